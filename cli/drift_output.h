#pragma once

#include "cli/device_output.h"
#include "cli/site_drift.h"

#include <QByteArray>
#include <QJsonObject>
#include <QList>

namespace korvane {

// diff's output. Table: a line per field that differs (saved → now), per
// saved device not heard and per device the file lacks, then a summary.
// JSON: an array with an object per device (mac, address, savedAddress,
// status, fields: {key: {saved, now}}). CSV: a row per differing field and
// one per other device (mac,address,savedAddress,status,field,saved,now).
QByteArray formatDrift(const QList<DeviceDrift>& drift, OutputFormat format);

// The fields of differences as JSON: {key: {beforeKey: value, afterKey: value}},
// values typed as the change log types them, a value never read null.
QJsonObject differencesJson(const std::vector<FieldDifference>& differences, const QString& beforeKey, const QString& afterKey);

} // namespace korvane
