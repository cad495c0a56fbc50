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

// Names every address that more than one device answered from, with the
// MACs heard, on standard error; gives how many there were.
int reportConflicts(const QList<DeviceReading>& readings);

// "地址冲突：198.18.1.10（02:4B:56:12:01:0A 02:4B:57:12:01:0A）".
QString conflictText(const DeviceReading& reading);

} // namespace korvane
