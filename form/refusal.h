#pragma once

#include "form/fields.h"

#include <string>
#include <string_view>

namespace korvane {

// A value refused before anything is sent, in one shape wherever it was
// given: in the window's form, on the command line, in a plan or in a
// backup, or held by a device. Each front end says it in its own way
// (refusalText, formatPlanError, the window's message).
struct Refusal {
    std::string where;    // where the value came from: "--gateway", a plan's line "7", a backup's key "card", a control "txtGateway", a device "198.18.1.10"
    std::string field;    // the field's key or a plan column ("gateway", "device"); empty when a whole row or file is meant
    std::string value;    // as it was given; empty when there is none
    // Why, in the user's language: "ip地址错误". The checks of a device's
    // present values and of a new address say it whole, where and value
    // included (checkChange, addressRefusal).
    std::string message;

    bool operator==(const Refusal&) const = default;
};

// The refusal of a value given for a field: the field's own message.
Refusal fieldRefusal(Field field, std::string_view where, std::string_view value);

// "ip地址错误：--gateway 192.168.36." style: the message, where the value came
// from and the value itself.
std::string refusalText(const Refusal& refusal);

} // namespace korvane
