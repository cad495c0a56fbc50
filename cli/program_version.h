#pragma once

#include "korvane_version.h"

#include <QString>

namespace korvane {

// The version the build gives every program (the project's version).
inline QString programVersion()
{
    return QString::fromLatin1(kProgramVersion);
}

} // namespace korvane
