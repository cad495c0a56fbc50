#pragma once

#include <QString>

namespace korvane {

// The version the build gives the command-line tool (the project's version).
inline QString programVersion()
{
#ifdef KORVANE_VERSION
    return QStringLiteral(KORVANE_VERSION);
#else
    return QStringLiteral("0");
#endif
}

} // namespace korvane
