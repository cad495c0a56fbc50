/*
 * Maps the checked command to the class that carries it out and builds that object on the caller's
 * invocation and link.
 */
#include "command_table.h"

#include "cli/change_command.h"
#include "cli/commission_command.h"
#include "cli/device_commands.h"
#include "cli/read_commands.h"
#include "cli/revert_command.h"

namespace korvane {

std::unique_ptr<CommandRun> makeCommandRun(const Invocation& invocation, DeviceLink& link)
{
    // Commands that share a class are told apart by invocation.command. Without a default label, a
    // compiler can warn about a new Command value not handled here.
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
    case Command::History:
        break;  // sends nothing: runHistory, before any link is made
    }
    // Reached for History, so a caller must expect null.
    return nullptr;
}

} // namespace korvane
