/*
 * Gives runs their common base: the invocation and the link are held by reference and must outlive
 * the run, Ctrl-C ends it through done, and an empty broadcast list means every network.
 */
#include "command_run.h"

#include "cli/console.h"
#include "cli/exit_status.h"
#include <QCoreApplication>

namespace korvane {

CommandRun::CommandRun(const Invocation& invocation, DeviceLink& link, QObject* parent)
    : QObject(parent), invocation_(invocation), link_(link)
{
}

void CommandRun::interrupt()
{
    printError(QCoreApplication::translate("CommandLine", "已中断"));
    emit done(kExitInterrupted);
}

NetworkUse BroadcastRun::networkUse() const
{
    return {invocation_.broadcasts, invocation_.broadcasts.isEmpty()};
}

} // namespace korvane
