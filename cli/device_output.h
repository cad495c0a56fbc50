#pragma once

#include "platform/device_reader.h"

#include <QByteArray>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>

namespace korvane {

enum class OutputFormat { Table, Json, Csv };

// A device as JSON: source, mac, ip, mask, gateway, dns, serverAddr,
// serverPort (number), deviceId, card (8 hex digits), dhcp (boolean),
// cardList (array of 8-hex-digit strings), complete; for an address more than
// one device answers from, conflict (true) and macs (every MAC heard); for a
// device outside every network of the machine, otherSubnet (the adapter it
// answered on, which the tool sends to it through). A key
// is absent when the block that carries it never arrived; serverAddr is
// absent unless both of its halves arrived.
QJsonObject readingToJson(const DeviceReading& reading);

// JSON text of devices as readingToJson gives them, keys in the order above
// (QJsonObject would sort them), one key per line, each card list on one.
// With macAlways, a device whose block 0 never came has "mac": null.
QByteArray devicesJsonText(const QList<DeviceReading>& readings, int indent = 0, bool macAlways = false);

// The devices in one of the three output formats, ending with a line break.
QByteArray formatReadings(const QList<DeviceReading>& readings, OutputFormat format);

} // namespace korvane
