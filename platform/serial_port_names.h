#pragma once

#include <QStringList>

namespace korvane {

// The names under which the machine's serial ports are opened (COM3 on
// Windows, ttyUSB0 on Linux), in the order the system lists them.
QStringList serialPortNames();

} // namespace korvane
