#pragma once

#include "protocol/write_sequence.h"

#include <optional>
#include <string_view>

namespace korvane {

// Four bytes from a dotted IPv4 address: exactly four parts, each of 1 to 3
// decimal digits with a value up to 255; blanks around the whole text are
// ignored. Anything else (a fifth part, an empty part, a letter, 256) gives nothing.
std::optional<Ipv4Bytes> parseDottedAddress(std::string_view text);

} // namespace korvane
