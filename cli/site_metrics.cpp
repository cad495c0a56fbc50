#include "site_metrics.h"

#include "cli/device_by_mac.h"
#include "cli/console.h"
#include "cli/exit_status.h"
#include "cli/mac_text.h"
#include "cli/site_file.h"

#include <QCoreApplication>

#include <QSaveFile>

#include <algorithm>

namespace korvane {

namespace {

// A label value as the exposition format wants it: backslash, double quote
// and line feed escaped.
QString labelValue(const QString& value)
{
    QString escaped;
    for (const QChar c : value) {
        if (c == QLatin1Char('\\'))
            escaped += QStringLiteral("\\\\");
        else if (c == QLatin1Char('"'))
            escaped += QStringLiteral("\\\"");
        else if (c == QLatin1Char('\n'))
            escaped += QStringLiteral("\\n");
        else
            escaped += c;
    }
    return escaped;
}

QString labels(std::initializer_list<std::pair<const char*, QString>> pairs)
{
    QStringList parts;
    for (const auto& [name, value] : pairs)
        parts.append(QStringLiteral("%1=\"%2\"").arg(QLatin1String(name), labelValue(value)));
    return QLatin1Char('{') + parts.join(QLatin1Char(',')) + QLatin1Char('}');
}

void family(QString& out, const char* name, const char* help)
{
    out += QStringLiteral("# HELP %1 %2\n# TYPE %1 gauge\n").arg(QLatin1String(name), QLatin1String(help));
}

} // namespace

SiteMetrics scanMetrics(const QList<DeviceReading>& readings, const std::function<bool(const QString&)>& heardAll,
                        const QDateTime& now, double scanSeconds)
{
    SiteMetrics metrics;
    metrics.scanSeconds = scanSeconds;
    for (const DeviceReading& reading : readings) {
        if (reading.conflict)
            ++metrics.conflicts;
        if (!heardAll(reading.source))
            ++metrics.incomplete;
        const std::vector<QString> macs = macsHeard(reading);
        if (macs.empty())
            ++metrics.heard;  // a device all the same, though its MAC never came
        for (const QString& mac : macs) {
            ++metrics.heard;
            metrics.devices.append({mac, reading.source, true, now});
        }
    }
    return metrics;
}

void addSiteDrift(SiteMetrics& metrics, const QList<DeviceDrift>& drift)
{
    metrics.drift = drift;
    for (const DeviceDrift& device : drift) {
        if (device.status != DriftStatus::Missing)
            continue;
        const bool listed = std::any_of(metrics.devices.begin(), metrics.devices.end(),
                                        [&](const DeviceMetric& d) { return sameMac(d.mac.toStdString(), device.mac.toStdString()); });
        if (!listed)
            metrics.devices.append({device.mac, device.savedAddress, false, {}});
    }
}

QByteArray prometheusText(const SiteMetrics& metrics)
{
    QString out;
    family(out, "korvane_devices", "Devices that answered the last scan.");
    out += QStringLiteral("korvane_devices %1\n").arg(metrics.heard);
    family(out, "korvane_device_up", "Whether the device answered the last scan (1) or not (0).");
    for (const DeviceMetric& device : metrics.devices)
        out += QStringLiteral("korvane_device_up%1 %2\n")
                   .arg(labels({{"mac", device.mac}, {"address", device.address}}))
                   .arg(device.up ? 1 : 0);
    family(out, "korvane_device_last_seen_timestamp_seconds", "When the device last answered, in seconds since the epoch.");
    for (const DeviceMetric& device : metrics.devices)
        if (device.lastSeen.isValid())
            out += QStringLiteral("korvane_device_last_seen_timestamp_seconds%1 %2\n")
                       .arg(labels({{"mac", device.mac}, {"address", device.address}}))
                       .arg(QString::number(static_cast<double>(device.lastSeen.toMSecsSinceEpoch()) / 1000.0, 'f', 3));
    family(out, "korvane_conflicts", "Addresses that more than one device answered from.");
    out += QStringLiteral("korvane_conflicts %1\n").arg(metrics.conflicts);
    family(out, "korvane_incomplete_devices", "Devices that did not send every block asked for.");
    out += QStringLiteral("korvane_incomplete_devices %1\n").arg(metrics.incomplete);
    if (metrics.drift) {
        family(out, "korvane_drift_fields", "A field whose value differs from the site file (1).");
        for (const DeviceDrift& device : *metrics.drift)
            for (const FieldDifference& difference : device.differences)
                out += QStringLiteral("korvane_drift_fields%1 1\n")
                           .arg(labels({{"mac", device.mac},
                                        {"field", QString::fromUtf8(difference.column.data(), static_cast<qsizetype>(difference.column.size()))}}));
    }
    family(out, "korvane_scan_duration_seconds", "How long the last scan took.");
    out += QStringLiteral("korvane_scan_duration_seconds %1\n").arg(QString::number(metrics.scanSeconds, 'f', 3));
    return out.toUtf8();
}

std::optional<QString> writeMetricsFile(const QString& path, const QByteArray& text)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(text) != text.size() || !file.commit())
        return file.errorString();
    return std::nullopt;
}

std::optional<int> prepareMetrics(const QString& metricsPath, const QString& sitePath,
                                  std::optional<QList<SavedDevice>>& site)
{
    if (!sitePath.isEmpty()) {
        site = readSiteFile(sitePath);
        if (!site)
            return kExitBadInput;
    }
    if (metricsPath.isEmpty())
        return std::nullopt;
    QSaveFile file(metricsPath);
    if (!file.open(QIODevice::WriteOnly)) {
        printError(QCoreApplication::translate("CommandLine", "无法写入指标文件：%1（%2）").arg(metricsPath, file.errorString()));
        return kExitNoNetwork;
    }
    file.cancelWriting();
    return std::nullopt;
}

} // namespace korvane
