#include "cli/command_line.h"
#include "cli/command_run.h"
#include "cli/console.h"
#include "cli/exit_status.h"
#include "cli/program_version.h"
#include "platform/translation.h"

#include <QCoreApplication>

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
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
    return korvane::runCommand(std::get<korvane::Invocation>(parsed));
}
