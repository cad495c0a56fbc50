#pragma once

#include <QString>

namespace korvane::emulator {

class EmulatorServer;

struct ConsoleReply {
    QString line;       // the one line that answers the command
    bool stop = false;  // the command asked the emulator to stop
};

// Runs one command line of standard input against the devices.
ConsoleReply runConsoleCommand(EmulatorServer& server, const QString& line);

} // namespace korvane::emulator
