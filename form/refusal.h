#pragma once

#include "form/fields.h"

#include <string>
#include <string_view>

namespace korvane {

// A value refused before anything is sent, in one shape wherever it was
// given: on the command line, in a plan or in a backup. Each front end says
// it in its own way (refusalText, formatPlanError).
struct Refusal {
    std::string where;    // where the value came from: "--gateway", a plan's line "7", a backup's key "card"
    std::string field;    // the field's key or a plan column ("gateway", "device"); empty when a whole row or file is meant
    std::string value;    // as it was given; empty when there is none
    std::string message;  // why, in the user's language: "ip地址错误"

    bool operator==(const Refusal&) const = default;
};

// The refusal of a value given for a field: the field's own message.
Refusal fieldRefusal(Field field, std::string_view where, std::string_view value);

// "ip地址错误：--gateway 192.168.36." style: the message, where the value came
// from and the value itself.
std::string refusalText(const Refusal& refusal);

} // namespace korvane
