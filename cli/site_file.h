#pragma once

#include "cli/device_output.h"

#include <QList>
#include <QString>

#include <optional>

namespace korvane {

// The devices of a backup file (restore, diff, --site), or nothing when the
// file cannot be read or is not a backup: said on standard error, naming
// the file and the first bad entry.
std::optional<QList<SavedDevice>> readSiteFile(const QString& path);

// The whole file, or nothing when it cannot be read (said on standard
// error; what: the file's part, "计划文件").
std::optional<QByteArray> readInputFile(const QString& path, const QString& what);

} // namespace korvane
