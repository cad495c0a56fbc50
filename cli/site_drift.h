#pragma once

#include "cli/change_check.h"
#include "cli/device_output.h"
#include "cli/site_file.h"
#include "platform/device_reader.h"

#include <QList>
#include <QString>

#include <functional>
#include <vector>

namespace korvane {

// How one device of a site file compares with what answers now.
enum class DriftStatus {
    Same,        // heard, every saved value held
    Changed,     // heard, some saved value not held
    Missing,     // saved, its MAC not heard
    Conflict,    // its MAC heard from an address more than one device answers from
    Ambiguous,   // its MAC heard from more than one address
    SavedConflict,  // saved while more than one device answered from its address
    Incomplete,  // heard, but not every block that holds a saved value
    NoMac,       // saved without a MAC: nothing tells which device it is now
    New,         // heard, not in the file
};

// "same", "changed", "missing", "conflict", "ambiguous", "saved-conflict",
// "incomplete", "no-mac", "new".
QString driftStatusKey(DriftStatus status);

struct DeviceDrift {
    DriftStatus status = DriftStatus::Same;
    QString mac;           // empty: saved without one, or heard without block 0
    QString savedAddress;  // empty for a new device
    QString address;       // where it answers now; empty when not heard (ambiguous: every address, blank-separated)
    // Changed: each field as the device holds it (before) and as saved (after).
    std::vector<FieldDifference> differences;
};

// Every saved device in the file's order, then each device heard that the
// file lacks in the order heard. A saved device is found by its MAC, as
// restore finds it (locateMac), and compared through fieldDifferences(), as restore
// --dry-run compares it; heardAll says whether an address sent every block
// that was asked for.
QList<DeviceDrift> compareSite(const QList<SavedDevice>& saved, const QList<DeviceReading>& readings,
                               const std::function<bool(const QString&)>& heardAll);

// Whether any device is other than Same.
bool siteDiffers(const QList<DeviceDrift>& drift);

} // namespace korvane
