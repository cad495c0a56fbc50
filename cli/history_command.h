#pragma once

#include "cli/command_line.h"

#include <QByteArray>
#include <QJsonObject>
#include <QList>

namespace korvane {

// The entries of the change log that the invocation's --device and --since
// select, oldest first. A device is matched by its address or its MAC.
QList<QJsonObject> selectChanges(const QList<QJsonObject>& entries, const QString& device, const QDateTime& since);

// The entries as a table, a JSON array or CSV (one row per changed field).
QByteArray formatChanges(const QList<QJsonObject>& entries, OutputFormat format);

// korvane history: reads the change log and prints it; sends nothing.
int runHistory(const Invocation& invocation);

} // namespace korvane
