#include "watch_command.h"

#include "cli/console.h"
#include "cli/drift_output.h"
#include "cli/exit_status.h"
#include "cli/site_metrics.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace korvane {

namespace {

QString text(std::string_view utf8)
{
    return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
}

QJsonObject eventJson(const SiteEvent& event)
{
    QJsonObject object{{QStringLiteral("event"), siteEventKey(event.kind)},
                       {QStringLiteral("mac"), event.mac.isEmpty() ? QJsonValue(QJsonValue::Null) : QJsonValue(event.mac)},
                       {QStringLiteral("address"), event.address}};
    if (!event.from.isEmpty())
        object.insert(QStringLiteral("from"), event.from);
    if (!event.macs.isEmpty())
        object.insert(QStringLiteral("macs"), QJsonArray::fromStringList(event.macs));
    if (!event.differences.empty())
        object.insert(QStringLiteral("fields"), differencesJson(event.differences, QStringLiteral("before"), QStringLiteral("after")));
    return object;
}

// The event in a person's words, after the time.
QString eventText(const SiteEvent& event)
{
    const QString none = QCoreApplication::translate("CommandLine", "（无）");
    switch (event.kind) {
    case SiteEventKind::Appeared:
        return QCoreApplication::translate("CommandLine", "出现  %1  %2").arg(event.mac, event.address);
    case SiteEventKind::Vanished:
        return QCoreApplication::translate("CommandLine", "消失  %1  %2（两次扫描都没有应答）").arg(event.mac, event.address);
    case SiteEventKind::Moved:
        return QCoreApplication::translate("CommandLine", "移动  %1  %2（原来在 %3）").arg(event.mac, event.address, event.from);
    case SiteEventKind::Conflict:
        return QCoreApplication::translate("CommandLine", "地址冲突  %1  %2").arg(event.address, event.macs.join(QLatin1Char(' ')));
    case SiteEventKind::ConflictEnded:
        return QCoreApplication::translate("CommandLine", "冲突结束  %1  现在应答：%2").arg(event.address, event.mac.isEmpty() ? none : event.mac);
    case SiteEventKind::Changed:
        break;
    }
    QStringList fields;
    for (const FieldDifference& difference : event.differences)
        fields.append(QStringLiteral("%1: %2 → %3")
                          .arg(text(difference.column), difference.before.empty() ? none : terminalText(difference.before),
                               difference.after.empty() ? none : terminalText(difference.after)));
    return QCoreApplication::translate("CommandLine", "改变  %1  %2  %3").arg(event.mac, event.address, fields.join(QStringLiteral(", ")));
}

} // namespace

std::optional<int> WatchCommand::prepare()
{
    return prepareMetrics(invocation_.metrics.file, invocation_.metrics.site, site_);
}

void WatchCommand::start()
{
    next_.setSingleShot(true);
    connect(&next_, &QTimer::timeout, this, &WatchCommand::scan);
    scan();
}

void WatchCommand::interrupt()
{
    next_.stop();
    emit done(kExitInterrupted);
}

void WatchCommand::scan()
{
    DeviceReader::Options options;
    options.offsets = QList<quint16>(kLayoutBlocks.begin(), kLayoutBlocks.end());
    options.wait = invocation_.wait;
    scanner_ = std::make_unique<DeviceReader>(link_, options);
    connect(scanner_.get(), &DeviceReader::finished, this, &WatchCommand::scanned);
    started_.start();
    scanner_->scan(invocation_.broadcasts);
}

void WatchCommand::scanned()
{
    const double seconds = static_cast<double>(started_.nsecsElapsed()) / 1e9;
    const QDateTime now = QDateTime::currentDateTimeUtc();
    const QList<DeviceReading> readings = scanner_->readings();
    const auto heardAll = [this](const QString& address) { return scanner_->hasWanted(address); };
    for (const SiteEvent& event : watch_.observe(readings, heardAll, now))
        put(event, now);

    if (!invocation_.metrics.file.isEmpty()) {
        SiteMetrics metrics = scanMetrics(readings, heardAll, now, seconds);
        // Known devices missed by one scan only are down, not yet vanished.
        for (auto it = watch_.devices().cbegin(); it != watch_.devices().cend(); ++it)
            if (it->misses > 0)
                metrics.devices.append({it.key(), it->address, false, it->lastSeen});
        if (site_)
            addSiteDrift(metrics, compareSite(*site_, readings, heardAll));
        if (const auto failure = writeMetricsFile(invocation_.metrics.file, prometheusText(metrics)))
            printError(QCoreApplication::translate("CommandLine", "无法写入指标文件：%1（%2）").arg(invocation_.metrics.file, *failure));
    }
    // The scan is let go on the next turn of the loop: this runs in its signal.
    scanner_.release()->deleteLater();
    const qint64 elapsed = started_.elapsed();
    next_.start(static_cast<int>(std::max<qint64>(0, invocation_.interval.count() - elapsed)));
}

void WatchCommand::put(const SiteEvent& event, const QDateTime& time)
{
    QJsonObject object = eventJson(event);
    // Local time with its offset from UTC, as the change log writes it.
    const QDateTime local = time.toLocalTime();
    const QString when = local.toOffsetFromUtc(local.offsetFromUtc()).toString(Qt::ISODate);
    if (invocation_.format == OutputFormat::Json) {
        QJsonObject line{{QStringLiteral("time"), when}};
        for (auto it = object.begin(); it != object.end(); ++it)
            line.insert(it.key(), it.value());
        printOut(QJsonDocument(line).toJson(QJsonDocument::Compact) + '\n');
    } else {
        printOut((when + QStringLiteral("  ") + eventText(event) + QLatin1Char('\n')).toUtf8());
    }
    object.insert(QStringLiteral("action"), QStringLiteral("observed"));
    object.insert(QStringLiteral("device"), object.take(QStringLiteral("address")));
    log_.append(object);
}

} // namespace korvane
