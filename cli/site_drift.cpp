#include "site_drift.h"

#include "cli/device_by_mac.h"
#include "cli/read_report.h"
#include "protocol/identity_proof.h"
#include "cli/mac_text.h"

#include <algorithm>

namespace korvane {

QString driftStatusKey(DriftStatus status)
{
    switch (status) {
    case DriftStatus::Same:
        return QStringLiteral("same");
    case DriftStatus::Changed:
        return QStringLiteral("changed");
    case DriftStatus::Missing:
        return QStringLiteral("missing");
    case DriftStatus::Conflict:
        return QStringLiteral("conflict");
    case DriftStatus::Ambiguous:
        return QStringLiteral("ambiguous");
    case DriftStatus::SavedConflict:
        return QStringLiteral("saved-conflict");
    case DriftStatus::Incomplete:
        return QStringLiteral("incomplete");
    case DriftStatus::NoMac:
        return QStringLiteral("no-mac");
    case DriftStatus::New:
        return QStringLiteral("new");
    }
    return {};
}

QList<DeviceDrift> compareSite(const QList<SavedDevice>& saved, const QList<DeviceReading>& readings,
                               const std::function<bool(const QString&)>& heardAll)
{
    QList<DeviceDrift> drift;
    const std::vector<HeardAddress> heard = heardAddresses(readings);
    for (const SavedDevice& device : saved) {
        DeviceDrift entry{DriftStatus::Missing, device.mac, device.source, {}, {}};
        if (device.conflict || device.mac.isEmpty()) {
            entry.status = device.conflict ? DriftStatus::SavedConflict : DriftStatus::NoMac;
            drift.append(entry);
            continue;
        }
        const MacLocation location = locateMac(heard, device.mac.toStdString());
        if (location.kind == MacLocation::Kind::Ambiguous) {
            QStringList addresses;
            for (const std::string& address : location.addresses)
                addresses.append(QString::fromStdString(address));
            entry.status = DriftStatus::Ambiguous;
            entry.address = addresses.join(QLatin1Char(' '));
            drift.append(entry);
            continue;
        }
        const auto found = location.kind == MacLocation::Kind::At
                             ? std::find_if(readings.begin(), readings.end(),
                                            [&](const DeviceReading& r) { return r.source.toStdString() == location.addresses.front(); })
                             : readings.end();
        if (found != readings.end()) {
            entry.address = found->source;
            if (found->conflict)
                entry.status = DriftStatus::Conflict;
            else if (!heardAll(found->source))
                entry.status = DriftStatus::Incomplete;
            else {
                entry.differences = fieldDifferences(found->record, device.values);
                entry.status = entry.differences.empty() ? DriftStatus::Same : DriftStatus::Changed;
            }
        }
        drift.append(entry);
    }
    const auto isSaved = [&](const std::string& mac) {
        return std::any_of(saved.begin(), saved.end(),
                           [&](const SavedDevice& device) { return sameMac(device.mac.toStdString(), mac); });
    };
    for (const DeviceReading& reading : readings) {
        // At an address in conflict every MAC heard is a device of its own.
        const std::vector<QString> macs = macsHeard(reading);
        if (macs.empty())
            drift.append({DriftStatus::New, {}, {}, reading.source, {}});
        for (const QString& mac : macs)
            if (!isSaved(mac.toStdString()))
                drift.append({DriftStatus::New, mac, {}, reading.source, {}});
    }
    return drift;
}

bool siteDiffers(const QList<DeviceDrift>& drift)
{
    return std::any_of(drift.begin(), drift.end(), [](const DeviceDrift& d) { return d.status != DriftStatus::Same; });
}

} // namespace korvane
