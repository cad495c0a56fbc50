#pragma once

#include "platform/device_reader.h"

#include <QList>

#include <string_view>
#include <vector>

namespace korvane {

// The reading, among those a scan heard, of the device with this MAC: the
// address it answers from now. Heard at an address in conflict, the MAC is
// one of the address's MACs and that reading is returned, for the caller to
// refuse. Nothing when no device gave this MAC.
const DeviceReading* readingWithMac(const QList<DeviceReading>& readings, std::string_view mac);

// Every MAC heard from the reading's address, normalised ("02:4B:56:12:01:0A"):
// more than one at an address in conflict, none when block 0 never came.
std::vector<QString> macsHeard(const DeviceReading& reading);

} // namespace korvane
