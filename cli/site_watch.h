#pragma once

#include "cli/change_check.h"
#include "platform/device_reader.h"

#include <QDateTime>
#include <QHash>
#include <QMap>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <vector>

namespace korvane {

enum class SiteEventKind { Appeared, Vanished, Changed, Moved, Conflict, ConflictEnded };

// "appeared", "vanished", "changed", "moved", "conflict", "conflict-ended".
QString siteEventKey(SiteEventKind kind);

// What one scan showed that the scans before it did not.
struct SiteEvent {
    SiteEventKind kind = SiteEventKind::Appeared;
    QString mac;      // conflict: the first MAC heard there; conflict-ended: who answers now, or empty
    QString address;  // where the device answers now (vanished: where it answered last)
    QString from;     // moved: the address it answered from before
    QStringList macs;  // conflict: every MAC heard from the address
    std::vector<FieldDifference> differences;  // changed: before and after, field by field
};

// A device the watch knows, as its scans last heard it.
struct WatchedDevice {
    QString address;
    std::optional<Settings> values;  // the last complete values; none while they were never read whole
    QDateTime lastSeen;
    int misses = 0;  // scans in a row that did not hear it
};

// The state of a site between the scans of korvane watch, kept by MAC: each
// scan's readings go in and the events they show come out. A device heard
// for the first time has appeared (so the first scan names every device); one
// not heard in two scans in a row has vanished; one heard from another
// address has moved; a field changed only counts between two complete
// readings of a device alone at its address, since a conflict mixes two
// devices' values.
class SiteWatch {
public:
    // heardAll: whether an address sent every block that was asked for.
    QList<SiteEvent> observe(const QList<DeviceReading>& readings, const std::function<bool(const QString&)>& heardAll,
                             const QDateTime& now);

    const QHash<QString, WatchedDevice>& devices() const { return devices_; }

private:
    QHash<QString, WatchedDevice> devices_;    // by MAC
    QMap<QString, QStringList> conflicts_;     // by address: the MACs heard there
    QStringList order_;                        // MACs in the order first heard, for stable output
};

} // namespace korvane
