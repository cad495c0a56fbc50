#pragma once

#include <QString>

namespace korvane {

// What the programs keep between runs, by kind.
enum class UserFolder {
    State,  // the change log
    Cache,  // the addresses of the last scan
};

// The folder of that kind, without a trailing slash, which may not exist
// yet: $XDG_STATE_HOME/korvane and $XDG_CACHE_HOME/korvane where these are
// set to an absolute path (on Windows too, as in an MSYS2 shell); else
// ~/.local/state/korvane and ~/.cache/korvane, and on Windows
// %LOCALAPPDATA%\korvane for both.
QString userFolder(UserFolder kind);

} // namespace korvane
