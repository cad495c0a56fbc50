/*
 * Makes one target from the first address, which must exist, and the given changes.
 */
#include "write_command.h"

namespace korvane {

std::optional<int> WriteCommand::prepare()
{
    targets_.append({invocation_.addresses.front(), invocation_.changes, {}});
    return std::nullopt;
}

} // namespace korvane
