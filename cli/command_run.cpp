#include "command_run.h"

#include "cli/apply_command.h"
#include "cli/backup_command.h"
#include "cli/console.h"
#include "cli/dhcp_on_command.h"
#include "cli/exit_status.h"
#include "cli/history_command.h"
#include "cli/interrupt_signal.h"
#include "cli/network_check.h"
#include "cli/read_command.h"
#include "cli/reboot_command.h"
#include "cli/restore_command.h"
#include "cli/revert_command.h"
#include "cli/scan_command.h"
#include "cli/write_command.h"
#include "platform/udp_link.h"

#include <QCoreApplication>
#include <QTimer>

#include <utility>

namespace korvane {

CommandRun::CommandRun(const Invocation& invocation, DeviceLink& link, QObject* parent)
    : QObject(parent), invocation_(invocation), link_(link)
{
}

void CommandRun::interrupt()
{
    printError(QStringLiteral("已中断"));
    emit done(kExitInterrupted);
}

std::unique_ptr<CommandRun> makeCommandRun(const Invocation& invocation, DeviceLink& link)
{
    switch (invocation.command) {
    case Command::Scan:
        return std::make_unique<ScanCommand>(invocation, link);
    case Command::Read:
        return std::make_unique<ReadCommand>(invocation, link);
    case Command::Write:
        return std::make_unique<WriteCommand>(invocation, link);
    case Command::Apply:
        return std::make_unique<ApplyCommand>(invocation, link);
    case Command::Backup:
        return std::make_unique<BackupCommand>(invocation, link);
    case Command::Restore:
        return std::make_unique<RestoreCommand>(invocation, link);
    case Command::Reboot:
        return std::make_unique<RebootCommand>(invocation, link);
    case Command::DhcpOn:
        return std::make_unique<DhcpOnCommand>(invocation, link);
    case Command::Revert:
        return std::make_unique<RevertCommand>(invocation, link);
    case Command::History:
        break;  // sends nothing: runHistory
    }
    return nullptr;
}

int runCommand(const Invocation& invocation)
{
    if (invocation.command == Command::History)
        return runHistory(invocation);
    UdpLink link;
    const auto run = makeCommandRun(invocation, link);
    if (const auto status = run->prepare())
        return *status;

    QString bindFailure;
    QObject::connect(&link, &DeviceLink::bindFailed, [&](const QString& reason) { bindFailure = reason; });
    link.bind();
    if (!link.isBound()) {
        // The window's words, so that both programs say the same.
        printError(QStringLiteral("无法使用 UDP 端口 8888：") + bindFailure);
        return kExitNoNetwork;
    }
    if (run->broadcastsEverywhere() && !hasBroadcastNetwork()) {
        printError(QStringLiteral("没有可用的 IPv4 网络"));
        return kExitNoNetwork;
    }
    if (const auto unreachable = firstUnreachable(run->unicastDestinations())) {
        printError(*unreachable);
        return kExitNoNetwork;
    }

    InterruptSignal interrupt;
    QObject::connect(&interrupt, &InterruptSignal::interrupted, run.get(), &CommandRun::interrupt);
    // The first status is the run's: an interrupted run may still report
    // the end of what it was finishing.
    bool ended = false;
    QObject::connect(run.get(), &CommandRun::done, QCoreApplication::instance(),
                     [&ended](int status) {
                         if (!std::exchange(ended, true))
                             QCoreApplication::exit(status);
                     },
                     Qt::QueuedConnection);
    QTimer::singleShot(0, run.get(), &CommandRun::start);
    return QCoreApplication::exec();
}

} // namespace korvane
