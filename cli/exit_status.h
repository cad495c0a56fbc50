#pragma once

namespace korvane {

// What the program's exit status tells a script.
enum ExitStatus : int {
    kExitDone = 0,          // everything done and confirmed
    kExitUnconfirmed = 1,   // a device did not answer or did not confirm
    kExitBadInput = 2,      // bad command line or values; nothing was sent
    kExitNoNetwork = 3,     // the port is taken, no IPv4 network, an address out of reach, a send
                            // that failed, a backup file that cannot be written
    kExitInterrupted = 130, // Ctrl-C, as shells report it
};

} // namespace korvane
