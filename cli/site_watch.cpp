#include "site_watch.h"

#include "cli/device_by_mac.h"

namespace korvane {

QString siteEventKey(SiteEventKind kind)
{
    switch (kind) {
    case SiteEventKind::Appeared:
        return QStringLiteral("appeared");
    case SiteEventKind::Vanished:
        return QStringLiteral("vanished");
    case SiteEventKind::Changed:
        return QStringLiteral("changed");
    case SiteEventKind::Moved:
        return QStringLiteral("moved");
    case SiteEventKind::Conflict:
        return QStringLiteral("conflict");
    case SiteEventKind::ConflictEnded:
        return QStringLiteral("conflict-ended");
    }
    return {};
}

QList<SiteEvent> SiteWatch::observe(const QList<DeviceReading>& readings,
                                    const std::function<bool(const QString&)>& heardAll, const QDateTime& now)
{
    QList<SiteEvent> events;
    QMap<QString, QStringList> conflicts;
    QStringList heard;
    for (const DeviceReading& reading : readings) {
        if (reading.conflict) {
            const std::vector<QString> macs = macsHeard(reading);
            conflicts.insert(reading.source, QStringList(macs.begin(), macs.end()));
        }
        for (const QString& mac : macsHeard(reading)) {
            // A MAC heard from two addresses in one scan: the first one counts.
            if (heard.contains(mac))
                continue;
            heard.append(mac);
            std::optional<Settings> values;
            if (!reading.conflict && heardAll(reading.source))
                values = heldValues(reading.record);
            auto known = devices_.find(mac);
            if (known == devices_.end()) {
                devices_.insert(mac, {reading.source, values, now, 0});
                order_.append(mac);
                events.append({SiteEventKind::Appeared, mac, reading.source, {}, {}, {}});
                continue;
            }
            if (known->address != reading.source) {
                events.append({SiteEventKind::Moved, mac, reading.source, known->address, {}, {}});
                known->address = reading.source;
            }
            if (values && known->values) {
                auto differences = valueDifferences(*known->values, *values);
                if (!differences.empty())
                    events.append({SiteEventKind::Changed, mac, reading.source, {}, {}, std::move(differences)});
            }
            if (values)
                known->values = values;
            known->lastSeen = now;
            known->misses = 0;
        }
    }
    for (const QString& mac : QStringList(order_)) {
        if (heard.contains(mac))
            continue;
        WatchedDevice& device = devices_[mac];
        if (++device.misses < 2)
            continue;
        events.append({SiteEventKind::Vanished, mac, device.address, {}, {}, {}});
        devices_.remove(mac);
        order_.removeOne(mac);
    }
    for (auto it = conflicts.cbegin(); it != conflicts.cend(); ++it)
        if (conflicts_.value(it.key()) != it.value())
            events.append({SiteEventKind::Conflict, it.value().value(0), it.key(), {}, it.value(), {}});
    for (auto it = conflicts_.cbegin(); it != conflicts_.cend(); ++it) {
        if (conflicts.contains(it.key()))
            continue;
        QString answering;
        for (const DeviceReading& reading : readings)
            if (reading.source == it.key() && !macsHeard(reading).empty())
                answering = macsHeard(reading).front();
        events.append({SiteEventKind::ConflictEnded, answering, it.key(), {}, it.value(), {}});
    }
    conflicts_ = conflicts;
    return events;
}

} // namespace korvane
