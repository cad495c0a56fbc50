#pragma once

#include "cli/device_output.h"
#include "cli/site_file.h"
#include "cli/site_drift.h"
#include "platform/device_reader.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>

#include <functional>
#include <optional>

namespace korvane {

struct DeviceMetric {
    QString mac;
    QString address;
    bool up = false;
    QDateTime lastSeen;  // invalid: never heard by this program
};

// One scan of a site as Prometheus sees it.
struct SiteMetrics {
    QList<DeviceMetric> devices;
    int heard = 0;       // devices (MACs) that answered
    int conflicts = 0;   // addresses more than one device answered from
    int incomplete = 0;  // addresses that did not send every block asked for
    std::optional<QList<DeviceDrift>> drift;  // against a site file, when one was given
    double scanSeconds = 0;
};

// The devices of one scan, each up and seen now; heardAll as DeviceReader::hasWanted.
SiteMetrics scanMetrics(const QList<DeviceReading>& readings, const std::function<bool(const QString&)>& heardAll,
                        const QDateTime& now, double scanSeconds);

// Puts the comparison with a site file in: each saved device not heard is
// down, each field that differs is a drift.
void addSiteDrift(SiteMetrics& metrics, const QList<DeviceDrift>& drift);

// The metrics in Prometheus' text exposition format (version 0.0.4), each
// with its HELP and TYPE lines, label values escaped.
QByteArray prometheusText(const SiteMetrics& metrics);

// Writes the text to a temporary file beside path and renames it over path,
// so that node_exporter's textfile collector never reads half a file. The
// reason when it could not be written.
std::optional<QString> writeMetricsFile(const QString& path, const QByteArray& text);

// --prometheus and --site before the first scan: the site file read into
// site, and the metrics file found writable (the file itself not touched).
// An exit status, said on standard error, when either is not: 2 for a bad
// site file, 3 for a metrics file that cannot be written.
std::optional<int> prepareMetrics(const QString& metricsPath, const QString& sitePath,
                                  std::optional<QList<SavedDevice>>& site);

} // namespace korvane
