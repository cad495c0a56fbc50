#pragma once

#include "form/field_values.h"
#include "form/write_check.h"
#include "protocol/device_record.h"

#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace korvane {

// The form the window would show for the device with the changes typed in:
// every field the changes leave alone keeps the device's present value.
WriteForm changedForm(std::string_view device, const DeviceRecord& current, const FieldChanges& changes);

// One field whose value the write changes, as the user wrote the field.
struct FieldDifference {
    std::string_view column;  // the plan column: "ip", "serverAddr", ...
    std::string before;
    std::string after;
};

// What a write would change, in the order of the plan columns.
std::vector<FieldDifference> formDifferences(const WriteForm& before, const WriteForm& after);

struct CheckedChange {
    WritePlan plan;
    std::vector<FieldDifference> differences;  // empty: the device holds these values already
};

// Whether the device holds every value the changes give already: then there
// is nothing to write, whatever its values are (a card of 0 included).
bool holdsChanges(std::string_view device, const DeviceRecord& current, const FieldChanges& changes);

// Checks a device's changed form with the window's rules. The message says
// which value was refused: only the device's own present values can fail
// here (a card number of 0, say), since the changes were checked as they
// were read. A device ID beginning with "QZ" is locked against changes, as
// in the window.
std::variant<CheckedChange, std::string> checkChange(std::string_view device, const DeviceRecord& current,
                                                     const FieldChanges& changes);

} // namespace korvane
