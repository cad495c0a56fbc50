/*
 * Keeps references to the invocation and the link, which must outlive the run; by default an
 * interrupt ends it at once.
 */
#include "command_run.h"

#include "cli/console.h"
#include "cli/exit_status.h"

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

} // namespace korvane
