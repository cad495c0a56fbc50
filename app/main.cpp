#include "app/app.h"
#include "app/frm_main.h"

#include <QCommandLineParser>
#include <QCoreApplication>

#include <cstring>

namespace {

void describeCommandLine(QCommandLineParser& parser)
{
    parser.setApplicationDescription(QStringLiteral(
        "Reads and writes the settings of Korvane devices on the local network (UDP port 8888)."));
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    parser.addHelpOption();
    parser.addVersionOption();
}

// --help and --version print and leave before any window or socket exists,
// so they work without a display and while another program holds the port.
bool asksForTextOnly(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i) {
        const char* arg = argv[i];
        if (std::strcmp(arg, "--") == 0)
            return false;
        for (const char* option : {"-h", "-?", "--help", "-v", "--version"}) {
            if (std::strcmp(arg, option) == 0)
                return true;
        }
    }
    return false;
}

int printTextAndQuit(int argc, char** argv)
{
    QCoreApplication core(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("korvane-setup"));
    QCoreApplication::setApplicationVersion(QString::fromLatin1(App::kVersion));
    QCommandLineParser parser;
    describeCommandLine(parser);
    // Qt's own options (-platform offscreen, ...) may stand beside these;
    // without a QApplication nothing takes them out, so they are let pass.
    parser.parse(QCoreApplication::arguments());
    if (parser.isSet(QStringLiteral("version")))
        parser.showVersion();
    parser.showHelp(0);
}

} // namespace

int main(int argc, char** argv)
{
    if (asksForTextOnly(argc, argv))
        return printTextAndQuit(argc, argv);

    // Qt 6 scales per monitor; fractional factors are passed through so a
    // 150% screen gets 150%, not a rounded 200%.
    QApplication::setHighDpiScaleFactorRoundingPolicy(Qt::HighDpiScaleFactorRoundingPolicy::PassThrough);
    App app(argc, argv);
    // Qt's own options (-platform, -style, ...) are gone by now; anything else
    // unknown is refused rather than silently ignored.
    QCommandLineParser parser;
    describeCommandLine(parser);
    parser.process(app);
    app.mainWindow().show();
    return App::exec();
}
