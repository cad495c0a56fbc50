#pragma once

#include "form/field_values.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>
#include <variant>

namespace korvane {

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

// The devices of a backup file (restore, diff, --site), or nothing when the
// file cannot be read or is not a backup: said on standard error, naming
// the file and the first bad entry.
std::optional<QList<SavedDevice>> readSiteFile(const QString& path);

// The whole file, or nothing when it cannot be read (said on standard
// error; what: the file's part, "计划文件").
std::optional<QByteArray> readInputFile(const QString& path, const QString& what);

} // namespace korvane
