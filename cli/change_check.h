#pragma once

#include "form/field_values.h"
#include "form/write_check.h"
#include "protocol/device_record.h"

#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace korvane {

// One field whose value the write changes, as the user writes the field.
struct FieldDifference {
    std::string_view column;  // the plan column: "ip", "serverAddr", ...
    std::string before;
    std::string after;
};

struct CheckedChange {
    WritePlan plan;
    std::vector<FieldDifference> differences;  // empty: the device holds these values already
};

// The values a write of the device would send if nothing changed: what the
// window shows for each field, an address or card never reported absent.
Settings heldValues(const DeviceRecord& current);

// Each field (with a column of its own) whose text differs between two sets
// of values, in the fields table's order.
std::vector<FieldDifference> valueDifferences(const Settings& before, const Settings& after);

// Each field (with a column of its own) whose value the changes would change
// on this device, as it holds it (before) and as the changes leave it
// (after); empty when it holds them all. restore --dry-run and diff compare
// a saved device with what answers now through this alone.
std::vector<FieldDifference> fieldDifferences(const DeviceRecord& current, const Settings& changes);

// Whether the device holds every value the changes give already: then there
// is nothing to write, whatever its values are (a card of 0 included).
bool holdsChanges(std::string_view device, const DeviceRecord& current, const Settings& changes);

// Puts the changes in place of the device's present values, each field the
// changes leave alone keeping the value the window would show for it, and
// checks the result with the window's rules. Only the device's own present
// values can fail here (a card number of 0, say), since the changes were
// checked as they were read. A device ID beginning with "QZ" is locked
// against changes, as in the window. A refusal is of the device (where), the
// field's key and its present value; its message is the whole sentence:
// "卡号错误：198.18.1.10 现有管理卡 00000000，请用 card 或 card10 给出新卡号".
std::variant<CheckedChange, Refusal> checkChange(std::string_view device, const DeviceRecord& current,
                                                 const Settings& changes);

} // namespace korvane
