#include "reboot_command.h"

#include "cli/console.h"
#include "cli/exit_status.h"
#include "protocol/command_request.h"

namespace korvane {

void RebootCommand::start()
{
    const CommandRequest request = encodeCommandRequest(CommandCode::Reboot);
    const QByteArray datagram(reinterpret_cast<const char*>(request.data()), static_cast<qsizetype>(request.size()));
    // Devices acknowledge no command: sent is all that can be said.
    for (const QString& device : invocation_.addresses) {
        link_.send(device, datagram);
        printOut(QStringLiteral("%1  已发送重启命令\n").arg(device).toUtf8());
    }
    emit done(kExitDone);
}

} // namespace korvane
