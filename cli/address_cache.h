#pragma once

#include "platform/device_reader.h"

#include <QList>
#include <QString>

namespace korvane {

// The addresses of the devices that the last scan found, one a line, for the
// shell completions to offer: $XDG_CACHE_HOME/korvane/addresses (by default
// ~/.cache/korvane/addresses; %LOCALAPPDATA%\korvane\addresses on Windows).
// The only thing the tool keeps between runs.
QString addressCachePath();

// Replaces the list with these devices' addresses. A list that cannot be
// written is left as it was, silently: it only saves typing.
void rememberAddresses(const QList<DeviceReading>& readings);

} // namespace korvane
