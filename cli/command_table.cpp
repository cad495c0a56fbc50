#include "command_table.h"

#include "cli/change_command.h"
#include "cli/commission_command.h"
#include "cli/device_commands.h"
#include "cli/diff_command.h"
#include "cli/read_commands.h"
#include "cli/replace_command.h"
#include "cli/revert_command.h"
#include "cli/watch_command.h"

namespace korvane {

std::unique_ptr<CommandRun> makeCommandRun(const Invocation& invocation, DeviceLink& link)
{
    switch (invocation.command) {
    case Command::Scan:
    case Command::Read:
    case Command::Backup:
        return std::make_unique<ReadCommand>(invocation, link);
    case Command::Write:
    case Command::Apply:
    case Command::Restore:
        return std::make_unique<ChangeCommand>(invocation, link);
    case Command::Reboot:
        return std::make_unique<RebootCommand>(invocation, link);
    case Command::DhcpOn:
        return std::make_unique<DhcpOnCommand>(invocation, link);
    case Command::Commission:
        return std::make_unique<CommissionCommand>(invocation, link);
    case Command::Revert:
        return std::make_unique<RevertCommand>(invocation, link);
    case Command::Diff:
        return std::make_unique<DiffCommand>(invocation, link);
    case Command::Watch:
        return std::make_unique<WatchCommand>(invocation, link);
    case Command::Replace:
        return std::make_unique<ReplaceCommand>(invocation, link);
    case Command::History:
        break;  // sends nothing: runHistory, before any link is made
    }
    return nullptr;
}

} // namespace korvane
