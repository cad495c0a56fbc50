/*
 * Encodes the reboot command once and sends that same datagram to each address of the invocation
 * in turn. Each send is followed by its change log entry and its printed line, and done follows
 * the last address.
 */
#include "reboot_command.h"

#include "cli/console.h"
#include "cli/exit_status.h"
#include "platform/byte_array_bridge.h"
#include "platform/change_log.h"
#include "protocol/command_request.h"

namespace korvane {

void RebootCommand::start()
{
    const CommandRequest request = encodeCommandRequest(CommandCode::Reboot);
    const QByteArray datagram = toByteArray(request);
    // Devices acknowledge no command: sent is all that can be said.
    ChangeLog log(QStringLiteral("korvane"));
    for (const QString& device : invocation_.addresses) {
        link_.send(device, datagram);
        log.recordCommand(QStringLiteral("reboot"), device);
        printOut(QStringLiteral("%1  已发送重启命令\n").arg(device).toUtf8());
    }
    emit done(kExitDone);
}

} // namespace korvane
