/*
 * Turns the raw words into one of three results: a filled Invocation, a text to print, or an error
 * message. The first word picks a row of the command table, that row's options configure Qt's
 * parser, and interpret() lets the row fill the Invocation from what was parsed. Help and version
 * requests are answered on the way, before any value is checked. The help texts are built from the
 * same rows, so they list the options that the parser accepts.
 */
#include "command_line.h"

#include "cli/command_table.h"
#include "cli/mac_text.h"
#include "cli/program_version.h"
#include "cli/device_output.h"
#include "cli/text_table.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QRegularExpression>

#include <algorithm>
#include <optional>

namespace korvane {

namespace {

QString text(std::string_view utf8)
{
    // The size is passed along because a string_view need not end in a zero byte.
    return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
}

// A text of the tables below in the user's language: they keep the program's
// own Chinese and are translated where they are shown. A text with no
// translation (a name, or one already translated) comes back as it is.
QString translated(const QString& chinese)
{
    return QCoreApplication::translate("CommandLine", chinese.toUtf8().constData());
}

// A command's options and the two every command takes, which the program
// answers itself before any option is bound.
QList<OptionRow> withHelpAndVersion(const QList<OptionRow>& options)
{
    return options + QList<OptionRow>{{"help", "", QT_TRANSLATE_NOOP("CommandLine", "显示帮助"), {}},
                                      {"version", "", QT_TRANSLATE_NOOP("CommandLine", "显示版本"), {}}};
}

QString generalHelp()
{
    QString help = QCoreApplication::translate("CommandLine", "用法：korvane 命令 [选项]...\n\n"
                                                              "配置 Korvane 现场设备（UDP 端口 8888）的命令行工具。\n\n命令：\n");
    // Two spaces after the longest name: the completions find the commands by them.
    qsizetype width = 0;
    // The longest name, "commission", has 10 characters, so the column is 12 wide and "scan" is
    // followed by 8 spaces.
    for (const CommandRow& spec : commandTable())
        width = std::max(width, text(spec.name).size() + 2);
    // A negative field width makes arg() pad on the right, which keeps the names left-aligned.
    for (const CommandRow& spec : commandTable())
        help += QStringLiteral("  %1%2\n").arg(text(spec.name), -static_cast<int>(width)).arg(translated(text(spec.summary)));
    help += QCoreApplication::translate("CommandLine", "\n选项：\n  --help     显示帮助（korvane 命令 --help 显示该命令的帮助）\n"
                           "  --version  显示版本\n\n"
                           "退出码：0 全部完成并确认；1 有设备没有应答或没有确认（在 stderr 列出）；"
                           "2 命令行或参数值错误，什么也没发送；3 网络不可用（端口 8888 被占用、没有 IPv4 网络、地址不可达）；130 被 Ctrl-C 中断。\n");
    return help;
}

QString commandHelp(const CommandRow& spec)
{
    // One arg() call fills all three places in a single pass, so a percent sign inside a usage or
    // description is not taken for a place marker.
    QString help = QCoreApplication::translate("CommandLine", "用法：korvane %1 %2\n\n%3\n\n选项：\n")
                       .arg(text(spec.name), translated(text(spec.usage)), translated(spec.description));
    const QList<OptionRow> options = withHelpAndVersion(spec.options);
    QStringList names;
    for (const OptionRow& option : options)
        names.append(QStringLiteral("--%1%2").arg(option.name, option.valueName.isEmpty()
                                                                   ? QString()
                                                                   : QStringLiteral(" ") + translated(option.valueName)));
    // Measured with displayWidth() and not by character count, because a translated value name may
    // hold characters that take two columns.
    int width = 0;
    for (const QString& name : names)
        width = std::max(width, displayWidth(name));
    // names was filled in the order of options, so one index serves both lists.
    for (qsizetype i = 0; i < options.size(); ++i)
        help += QStringLiteral("  ") + names[i] + QString(width - displayWidth(names[i]) + 2, QLatin1Char(' '))
              + translated(options[i].description) + QLatin1Char('\n');
    return help;
}

UsageProblem interpret(const CommandRow& row, const QCommandLineParser& parser, Invocation& invocation)
{
    invocation.command = row.command;
    // Options come before positional arguments: writeArguments() refuses a write whose changes are
    // still empty, and the options are what fills them.
    if (auto refusal = applyOptions(row.options, parser, invocation))
        return refusal;
    CommandArguments arguments(parser.positionalArguments());
    if (row.arguments)
        if (auto refusal = row.arguments(arguments, invocation))
            return refusal;
    // Asked even when the row has no argument reader, so a stray word after such a command is
    // refused and not ignored.
    return arguments.extra();
}

} // namespace

std::optional<QString> normalizedMac(const QString& text)
{
    const auto mac = normalizedMacText(text.toStdString());
    if (!mac)
        return std::nullopt;
    return QString::fromStdString(*mac);
}

QString versionText()
{
    return QStringLiteral("korvane %1\n").arg(programVersion());
}

ParsedCommandLine parseCommandLine(const QStringList& arguments)
{
    // The program's name alone asks for nothing: the user gets the general help, but as an error.
    if (arguments.size() < 2)
        return UsageError{generalHelp()};
    const QString first = arguments.at(1);
    if (first == QLatin1String("--help") || first == QLatin1String("-h") || first == QLatin1String("help"))
        return HelpRequest{generalHelp()};
    if (first == QLatin1String("--version") || first == QLatin1String("-v"))
        return HelpRequest{versionText()};

    // The name must match exactly, letter case included; there is no matching by prefix.
    const auto spec = std::find_if(commandTable().begin(), commandTable().end(),
                                   [&](const CommandRow& s) { return first == text(s.name); });
    if (spec == commandTable().end()) {
        if (first.startsWith(QLatin1Char('-')))
            return UsageError{QCoreApplication::translate("CommandLine", "未知选项：%1（先写命令，见 korvane --help）").arg(first)};
        return UsageError{QCoreApplication::translate("CommandLine", "未知命令：%1（见 korvane --help）").arg(first)};
    }

    QCommandLineParser parser;
    // With this mode "-wait 5" means the same as "--wait 5"; Qt's default would read it as the
    // short options w, a, i and t.
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    for (const OptionRow& option : withHelpAndVersion(spec->options)) {
        QStringList names{option.name};
        if (option.name == QLatin1String("help"))
            names.prepend(QStringLiteral("h"));
        QCommandLineOption qtOption(names, option.description);
        // Qt expects a value after an option only when it has a value name, so an empty valueName
        // makes a plain switch.
        if (!option.valueName.isEmpty())
            qtOption.setValueName(option.valueName);
        parser.addOption(qtOption);
    }
    // Help is what someone lost needs, whatever else is on the line.
    const QStringList rest = arguments.mid(2);
    // Searched in the raw words before parse(), so an unknown option or a missing value elsewhere
    // on the line cannot hide the help.
    if (rest.contains(QLatin1String("--help")) || rest.contains(QLatin1String("-h")))
        return HelpRequest{commandHelp(*spec)};
    // parse() takes its first argument for the program's name: here that is
    // the command's name.
    if (!parser.parse(arguments.mid(1))) {
        // Only the first unknown option is named. Any other parse failure falls through to the
        // missing-value message.
        if (!parser.unknownOptionNames().isEmpty())
            return UsageError{QCoreApplication::translate("CommandLine", "未知选项：%1（见 korvane %2 --help）")
                                  .arg(QStringLiteral("--") + parser.unknownOptionNames().front(), text(spec->name))};
        // Qt names the option in quotes: "Missing value after '--wait'."
        const auto match = QRegularExpression(QStringLiteral("'([^']*)'")).match(parser.errorText());
        // Without a quoted name in Qt's text, the whole text is shown instead.
        return UsageError{QCoreApplication::translate("CommandLine", "选项缺少值：%1").arg(match.hasMatch() ? match.captured(1) : parser.errorText())};
    }
    // Still needed after the raw search: "-help" is parsed as the long option but is neither of
    // the two spellings looked for there.
    if (parser.isSet(QStringLiteral("help")))
        return HelpRequest{commandHelp(*spec)};
    // Answered before interpret(), so "read --version" does not complain about a missing address.
    if (parser.isSet(QStringLiteral("version")))
        return HelpRequest{versionText()};
    Invocation invocation;
    if (auto refusal = interpret(*spec, parser, invocation))
        return UsageError{*refusal};
    return invocation;
}

} // namespace korvane
