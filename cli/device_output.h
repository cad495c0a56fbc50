#pragma once

#include "platform/device_reader.h"
#include "form/field_values.h"

#include <QByteArray>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>
#include <variant>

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

// A saved device as restore needs it: where it was and its writable values.
struct SavedDevice {
    QString source;
    QString mac;  // as normalizedMacText() gives it; empty when the backup has none
    Settings values;
    // Saved while more than one device answered from its address: its values
    // mix those devices ("conflict": true, the MACs in "macs").
    bool conflict = false;
    QStringList macs;
};

// The devices of a backup file (the object that backup writes, or a bare
// array as scan --json prints). Gives a message naming the first bad entry;
// a card that is not a string of 8 hexadecimal digits is named with its line.
std::variant<QList<SavedDevice>, QString> parseSavedDevices(const QByteArray& json);

// Width of a text in terminal columns: CJK characters take two.
int displayWidth(const QString& text);

// The rows as lines of a text table: each cell but the last padded to its
// column's display width plus two blanks, the last one as it is.
QStringList alignedLines(const QList<QStringList>& rows);

} // namespace korvane
