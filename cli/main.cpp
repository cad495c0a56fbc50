/*
 * Takes the program from its arguments to an exit status. Help and usage errors end in main; a
 * parsed Invocation goes to runCommand, which checks it, binds the UDP link and checks the network
 * before the run starts. From then on the run works inside the event loop, and its first done
 * signal supplies the status that the loop returns.
 */
#include "cli/command_line.h"
#include "cli/command_table.h"
#include "cli/console.h"
#include "cli/exit_status.h"
#include "cli/file_clash.h"
#include "cli/history_command.h"
#include "cli/interrupt_signal.h"
#include "cli/network_check.h"
#include "cli/other_subnet.h"
#include "cli/temporary_alias.h"
#include "cli/program_version.h"
#include "form/messages.h"
#include "platform/translation.h"
#include "platform/udp_link.h"

#include <QCoreApplication>
#include <QTimer>

#include <utility>

namespace {

using namespace korvane;

// Runs the command to its end in the application's event loop; gives the
// exit status.
int runCommand(const Invocation& invocation)
{
    // History returns before a link is made, so it needs neither a network nor a free port.
    if (invocation.command == Command::History)
        return runHistory(invocation);
    if (const auto clash = outputClash(invocation)) {
        printError(*clash);
        return kExitBadInput;
    }
    UdpLink link;
    // The run is given the link, so link is declared first and destroyed last.
    const auto run = makeCommandRun(invocation, link);
    if (const auto status = run->prepare())
        return *status;

    QString bindFailure;
    // Connected before bind(), because the reason arrives as a signal during that call and would
    // otherwise be lost.
    QObject::connect(&link, &DeviceLink::bindFailed, [&](const QString& reason) { bindFailure = reason; });
    link.bind();
    if (!link.isBound()) {
        printError(QString::fromStdString(bindFailedMessage(bindFailure.toStdString())));
        return kExitNoNetwork;
    }
    const NetworkUse use = run->networkUse();
    if (use.everywhere && !hasBroadcastNetwork()) {
        printError(QCoreApplication::translate("CommandLine", "没有可用的 IPv4 网络"));
        return kExitNoNetwork;
    }
    // Addresses outside the local networks leave this check when the run sets provesOutside, so
    // they cannot stop it here; the others must be reachable.
    QStringList destinations = use.unicast;
    if (use.provesOutside)
        destinations.removeIf([](const QString& address) { return outsideLocalNetworks(address); });
    if (const auto unreachable = firstUnreachable(destinations)) {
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
                         // exchange returns the old value: the first status finds false and exits
                         // the loop, a later one finds true and is ignored.
                         if (!std::exchange(ended, true))
                             QCoreApplication::exit(status);
                     },
                     Qt::QueuedConnection);
    // The start waits for the loop, and done is queued as well, because an exit() called before
    // exec() would have no effect.
    QTimer::singleShot(0, run.get(), &CommandRun::start);
    const int status = QCoreApplication::exec();
    // Reached however the run ended, as long as the loop returned.
    removeTemporaryAddresses();
    return status;
}

} // namespace

int main(int argc, char** argv)
{
    // The application object comes first: the translation is installed into it and arguments()
    // reads from it.
    QCoreApplication application(argc, argv);
    korvane::prepareConsole();
    korvane::installTranslation(application);
    QCoreApplication::setApplicationName(QStringLiteral("korvane"));
    QCoreApplication::setApplicationVersion(korvane::programVersion());

    const auto parsed = korvane::parseCommandLine(QCoreApplication::arguments());
    if (const auto* help = std::get_if<korvane::HelpRequest>(&parsed)) {
        korvane::printOut(help->text.toUtf8());
        return korvane::kExitDone;
    }
    if (const auto* error = std::get_if<korvane::UsageError>(&parsed)) {
        korvane::printError(error->message.trimmed());
        return korvane::kExitBadInput;
    }
    return runCommand(std::get<korvane::Invocation>(parsed));
}
