#pragma once

#include "platform/device_reader.h"

#include <QList>
#include <QString>

namespace korvane {

// The progress line of a read: requests sent, devices heard, blocks missing.
QString readProgressText(const DeviceReader::Progress& progress);

// Names every device that did not send all 37 blocks on standard error;
// gives how many there were.
int reportIncomplete(const QList<DeviceReading>& readings);

} // namespace korvane
