#pragma once

#include "form/fields.h"
#include "form/refusal.h"
#include "protocol/address_change.h"

#include <string>
#include <string_view>

namespace korvane {

// The field a refused new address is blamed on: ip, mask or gateway.
Field addressProblemField(AddressProblem problem);

// The message for a refused new address: the field's own message, where the
// value came from (an option or a plan column), the value, and why;
// "ip地址错误：--gateway 198.18.2.1（不在 198.18.1.0/24 网段内）". For Taken,
// otherDevice names who answers from the address already; an unreachable
// address is refused with the warning that this computer would lose the
// device, and how to insist.
std::string addressProblemMessage(AddressProblem problem, const AddressPlan& plan, std::string_view where,
                                  std::string_view otherDevice = {});

// The same as a refusal: where the blamed value came from, its field's key,
// the value, and addressProblemMessage() as the message, which says it whole.
Refusal addressRefusal(AddressProblem problem, const AddressPlan& plan, std::string_view where,
                       std::string_view otherDevice = {});

} // namespace korvane
