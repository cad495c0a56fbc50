#pragma once

#include "protocol/written_fields.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>
#include <vector>

namespace korvane {

// What a change command did to one device, for write, apply and restore
// with --json.
struct DeviceResult {
    QString address;
    QString mac;     // empty when the device did not answer
    QString result;  // confirmed, unchanged, unconfirmed, skipped, refused; with --dry-run would-change or unchanged
    std::vector<WrittenField> fields;  // changed (or, with --dry-run, to change)
    QString message;                   // why, for unconfirmed, skipped and refused
    // --reboot only: the command was sent, and the device paused and answered again.
    std::optional<bool> rebooted;
};

// A JSON array of one object per device: address, mac (null when unknown),
// result, fields as {"key": {"before": ..., "after": ...}} with the types of
// scan --json, message (empty when there is nothing to say), and with
// --reboot rebooted.
QByteArray changeReportJson(const QList<DeviceResult>& results);

} // namespace korvane
