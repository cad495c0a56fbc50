/*
 * Both directions only forward to the form's dotted-address code, so no format rule lives here.
 */
#include "address_text.h"

#include "form/dotted_address.h"
#include "protocol/device_record.h"

namespace korvane {

std::optional<Ipv4Bytes> parseAddress(std::string_view text)
{
    return parseDottedAddress(text);
}

std::string addressText(const Ipv4Bytes& address)
{
    return formatDotted(address);
}

} // namespace korvane
