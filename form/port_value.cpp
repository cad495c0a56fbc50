#include "port_value.h"

#include "form/numeric_value.h"

namespace korvane {

std::uint16_t parsePort(std::string_view text)
{
    return truncateToLow16(NumericValue(text));
}

} // namespace korvane
