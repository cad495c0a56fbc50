#include "command_line.h"

#include "form/wording.h"

#include "cli/mac_text.h"
#include "cli/program_version.h"
#include "form/fields.h"
#include "protocol/ipv4.h"

#include <algorithm>

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QRegularExpression>

#include <algorithm>
#include <cmath>
#include <optional>

namespace korvane {

namespace {

struct OptionSpec {
    QString name;
    QString valueName;  // empty: a switch
    QString description;
};

struct CommandSpec {
    Command command;
    const char* name;
    const char* usage;  // after "korvane NAME "
    const char* summary;
    QString description;
    QList<OptionSpec> options;
};

QString text(std::string_view utf8)
{
    return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
}

// A text of the tables below in the user's language: they keep the program's
// own Chinese and are translated where they are shown. A text with no
// translation (a name, or one already translated) comes back as it is.
QString translated(const QString& chinese)
{
    return QCoreApplication::translate("CommandLine", chinese.toUtf8().constData());
}

// A text of the fields table in the user's language.
QString fieldText(std::string_view chinese)
{
    return text(words("Fields", chinese));
}

const OptionSpec kJson{"json", "", QT_TRANSLATE_NOOP("CommandLine", "输出 JSON 数组")};
const OptionSpec kCsv{"csv", "", QT_TRANSLATE_NOOP("CommandLine", "输出 CSV：一行列名，每台设备一行")};
const OptionSpec kWait{"wait", QT_TRANSLATE_NOOP("CommandLine", "秒"), QT_TRANSLATE_NOOP("CommandLine", "最后一个请求之后再等多少秒收迟到的应答（默认 1）")};
const OptionSpec kBroadcast{"broadcast", QT_TRANSLATE_NOOP("CommandLine", "地址"), QT_TRANSLATE_NOOP("CommandLine", "只向这个广播地址发送（可重复；如路由另一侧网段的定向广播地址）")};
const OptionSpec kParallel{"parallel", "N", QT_TRANSLATE_NOOP("CommandLine", "同时读写的设备数（默认 256）")};
const OptionSpec kDryRun{"dry-run", "", QT_TRANSLATE_NOOP("CommandLine", "只读取并列出会修改的参数，不下发")};
const OptionSpec kForce{"force", "", QT_TRANSLATE_NOOP("CommandLine", "新 IP 地址本机到不了时也写入（本机会失去这台设备）")};
const OptionSpec kReboot{"reboot", "", QT_TRANSLATE_NOOP("CommandLine", "核对写入后重启设备，找到它重新应答的地址并读回核对")};
const OptionSpec kFollow{"follow", "", QT_TRANSLATE_NOOP("CommandLine", "发送后跟随每台设备，看到它停顿并重新应答才算已重启")};
const OptionSpec kRebootWait{"reboot-wait", QT_TRANSLATE_NOOP("CommandLine", "秒"), QT_TRANSLATE_NOOP("CommandLine", "重启后最多等多少秒设备重新应答（默认 30）")};
const OptionSpec kAt{"at", QT_TRANSLATE_NOOP("CommandLine", "地址"), QT_TRANSLATE_NOOP("CommandLine", "新设备出厂时共用的地址")};
const OptionSpec kLog{"log", QT_TRANSLATE_NOOP("CommandLine", "文件"), QT_TRANSLATE_NOOP("CommandLine", "日志文件，追加 mac,ip,deviceId,result,time（默认 commission-年月日-时分秒.csv）")};
const OptionSpec kKeepGoing{"keep-going", "", QT_TRANSLATE_NOOP("CommandLine", "一台设备失败后继续用下一行")};
const OptionSpec kJsonReport{"json", "", QT_TRANSLATE_NOOP("CommandLine", "输出 JSON 数组：每台设备一个对象（address, mac, result, fields, message）")};
const OptionSpec kYes{"yes", "", QT_TRANSLATE_NOOP("CommandLine", "确认执行")};
const OptionSpec kPrometheus{"prometheus", QT_TRANSLATE_NOOP("CommandLine", "文件"), QT_TRANSLATE_NOOP("CommandLine", "每次扫描后把指标写成 Prometheus 文本格式（供 node_exporter 的 textfile 收集器，先写临时文件再改名）")};
const OptionSpec kSite{"site", QT_TRANSLATE_NOOP("CommandLine", "备份.json"), QT_TRANSLATE_NOOP("CommandLine", "指标里按 MAC 与这个备份比较（korvane_drift_fields，没有应答的备份设备 korvane_device_up 为 0）")};
const OptionSpec kInterval{"interval", QT_TRANSLATE_NOOP("CommandLine", "秒"), QT_TRANSLATE_NOOP("CommandLine", "两次扫描开始之间的秒数（默认 60）")};
const OptionSpec kFrom{"from", QT_TRANSLATE_NOOP("CommandLine", "备份.json"), QT_TRANSLATE_NOOP("CommandLine", "从这个备份取旧设备的参数（默认取修改记录里它最后确认的状态）")};
const OptionSpec kJsonLines{"json", "", QT_TRANSLATE_NOOP("CommandLine", "每个事件输出一行 JSON 对象（event, mac, address, …）")};

QList<OptionSpec> fieldOptions()
{
    QList<OptionSpec> options;
    for (const FieldInfo& info : kFields) {
        QString help = fieldText(info.label) + fieldText(info.note);
        if (info.limit > 0)
            help += QCoreApplication::translate("CommandLine", "（最多 %1 个字符）").arg(info.limit);
        options.append({text(info.option), fieldText(info.valueName), help});
    }
    return options;
}

// "ip, mask, ..., dhcp": the plan's columns besides device.
QString planColumns()
{
    QStringList keys;
    for (const FieldInfo& info : kFields)
        keys.append(text(info.key));
    return keys.join(QStringLiteral(", "));
}

const QList<CommandSpec>& commands()
{
    static const QList<CommandSpec> list{
        {Command::Scan, "scan", QT_TRANSLATE_NOOP("CommandLine", "[--wait 秒] [--broadcast 地址]... [--json | --csv] [--prometheus 文件 [--site 备份.json]]"), QT_TRANSLATE_NOOP("CommandLine", "读取网络上所有设备的参数"),
         QT_TRANSLATE_NOOP("CommandLine", "向本机所在的每个 IPv4 网络（或只向 --broadcast 给出的广播地址）广播 37 个读取请求，"
         "再等 --wait 秒，然后按应答顺序列出每台应答的设备。缺块的设备会再单播补读。"),
         {kWait, kBroadcast, kJson, kCsv, kPrometheus, kSite}},
        {Command::Read, "read", QT_TRANSLATE_NOOP("CommandLine", "地址 [--wait 秒] [--json | --csv]"), QT_TRANSLATE_NOOP("CommandLine", "读取一台设备的参数"),
         QT_TRANSLATE_NOOP("CommandLine", "向一台设备单播 37 个读取请求（可以跨路由器），输出格式同 scan。"), {kWait, kJson, kCsv}},
        {Command::Write, "write", QT_TRANSLATE_NOOP("CommandLine", "地址|MAC [选项]..."), QT_TRANSLATE_NOOP("CommandLine", "修改一台设备的参数并核对"),
         QT_TRANSLATE_NOOP("CommandLine", "先单播读取设备（给出 MAC 时先广播读取找到它），替换给出的参数，按窗口的规则检查全部参数，再下发并回读核对。"
         "没给出的参数保持设备现有的值；第一次读取没有应答的设备不会被写入。"),
         fieldOptions() + QList<OptionSpec>{kDryRun, kForce, kReboot, kRebootWait, kJsonReport}},
        {Command::Apply, "apply", QT_TRANSLATE_NOOP("CommandLine", "计划.csv [--dry-run] [--parallel N]"), QT_TRANSLATE_NOOP("CommandLine", "按计划文件修改多台设备"),
         translated(QT_TRANSLATE_NOOP("CommandLine", "计划是 CSV 文件：第一行是列名，device 列是设备现在的地址或它的 MAC（按 MAC 的行先广播读取找到设备），其余可用的列有 %1；"
                        "空格保持设备现有的值。先读取并检查每一行，任何一行有错就整个计划不执行（退出码 2，什么也不发送）；"
                        "新 IP 地址不能是别的设备在用的地址，一台设备也不能有两行。"
                        "然后逐台下发并回读核对，每台设备输出一行结果；现有参数写不进去的设备（如管理卡 00000000）跳过并列出（退出码 1）。"))
             .arg(planColumns()),
         {kDryRun, kParallel, kWait, kForce, kReboot, kRebootWait, kJsonReport}},
        {Command::Backup, "backup", QT_TRANSLATE_NOOP("CommandLine", "文件.json [--broadcast 地址]... [--wait 秒]"), QT_TRANSLATE_NOOP("CommandLine", "把 scan 的结果存成 JSON 文件"),
         QT_TRANSLATE_NOOP("CommandLine", "与 scan --json 相同，另记下时间和程序版本。"), {kBroadcast, kWait}},
        {Command::Restore, "restore", QT_TRANSLATE_NOOP("CommandLine", "文件.json [地址]... [--by-address] [--dry-run] [--parallel N]"), QT_TRANSLATE_NOOP("CommandLine", "把备份写回设备"),
         QT_TRANSLATE_NOOP("CommandLine", "先广播读取网络上的设备，按 MAC 找到备份中每台设备（或只是给出的备份地址的设备）现在的地址，"
         "把它的可写参数写回这台设备，并回读核对。没有找到的 MAC 逐个列出（退出码 1）；"
         "MAC 所在的地址有多台设备应答时不写入。--by-address 按备份时的地址写回（换过设备时用），"
         "MAC 与备份不同时在 stderr 逐台说明。"),
         {{"by-address", "", QT_TRANSLATE_NOOP("CommandLine", "按备份时的地址而不是按 MAC 找设备")}, kDryRun, kParallel, kWait, kForce,
          kReboot, kRebootWait, kJsonReport}},
        {Command::Reboot, "reboot", QT_TRANSLATE_NOOP("CommandLine", "地址|MAC... [--yes] [--follow [--reboot-wait 秒]]"), QT_TRANSLATE_NOOP("CommandLine", "重启设备"),
         QT_TRANSLATE_NOOP("CommandLine", "向每台给出的设备发送一次重启命令。给出 MAC 时先广播读取，找到它现在的地址；"
         "没有找到的 MAC 逐个列出，不发送（退出码 1），MAC 所在的地址有多台设备应答时也不发送。"
         "广播地址（255.255.255.255 或本机网络的广播地址）会重启收到的每台设备，要加 --yes。"
         "读取时有设备从别的地址应答的地址（定向广播）也要加 --yes。读取时没有应答的地址仍会发送，但退出码为 1。没有 --follow 时只发送命令，不跟随设备。"),
         {{"yes", "", QT_TRANSLATE_NOOP("CommandLine", "确认要重启广播地址上的所有设备")}, kFollow, kRebootWait}},
        {Command::DhcpOn, "dhcp-on", QT_TRANSLATE_NOOP("CommandLine", "--yes [--broadcast 地址]..."), QT_TRANSLATE_NOOP("CommandLine", "打开网络上所有设备的 DHCP"),
         QT_TRANSLATE_NOOP("CommandLine", "广播 DHCP ON：收到的每台设备都会打开 DHCP。没有 --yes 时拒绝执行，什么也不发送。"),
         {{"yes", "", QT_TRANSLATE_NOOP("CommandLine", "确认要改动网络上的所有设备")}, kBroadcast}},
        {Command::Commission, "commission", QT_TRANSLATE_NOOP("CommandLine", "计划.csv --at 地址 [--log 文件] [--keep-going]"), QT_TRANSLATE_NOOP("CommandLine", "给出厂地址相同的新设备逐台分配地址"),
         QT_TRANSLATE_NOOP("CommandLine", "每秒向 --at 地址读取一次。出现一台还没处理过的设备（按 MAC）时，读取它的参数，写入计划的下一行并核对，"
         "重启它，在新地址找到它并读回核对，输出一行并记入日志，然后等下一台。计划的列同 apply，但没有 device 列，"
         "每一行都要有 ip。两台设备同时从这个地址应答时不写入，等到只剩一台。"
         "计划用完时退出码 0；Ctrl-C 退出码 130（日志记到那时为止）；有设备失败时退出码 1"
         "（没有 --keep-going 时在第一次失败后停止）。"),
         {kAt, kLog, kKeepGoing, kForce, kRebootWait, kWait}},
        {Command::History, "history", QT_TRANSLATE_NOOP("CommandLine", "[--device 地址|MAC] [--since 日期] [--json | --csv]"), QT_TRANSLATE_NOOP("CommandLine", "列出修改记录"),
         QT_TRANSLATE_NOOP("CommandLine", "列出本机的窗口和命令行工具做过的每一次下发、重启和 DHCP ON（记录在 "
         "$XDG_STATE_HOME/korvane/changes.jsonl，默认 ~/.local/state/korvane/changes.jsonl），从旧到新。"),
         {{"device", QT_TRANSLATE_NOOP("CommandLine", "地址|MAC"), QT_TRANSLATE_NOOP("CommandLine", "只列这台设备（按地址或 MAC）")},
          {"since", QT_TRANSLATE_NOOP("CommandLine", "日期"), QT_TRANSLATE_NOOP("CommandLine", "只列这个时间以后的（2026-12-13 或 2026-12-13T08:00，本地时间）")}, kJson, kCsv}},
        {Command::Revert, "revert", QT_TRANSLATE_NOOP("CommandLine", "地址|MAC [--yes] [--wait 秒] [--json]"), QT_TRANSLATE_NOOP("CommandLine", "撤销一台设备最近一次确认的修改"),
         QT_TRANSLATE_NOOP("CommandLine", "在修改记录里找这台设备最近一次已确认的下发，把改动过的参数写回修改前的值，并回读核对、记录。"
         "没有 --yes 时只列出会写回的值，不下发。"),
         {kYes, kWait, kJsonReport}},
        {Command::Diff, "diff", QT_TRANSLATE_NOOP("CommandLine", "备份.json [--wait 秒] [--broadcast 地址]... [--json | --csv]"), QT_TRANSLATE_NOOP("CommandLine", "比较网络上的设备与备份"),
         QT_TRANSLATE_NOOP("CommandLine", "广播读取网络上的设备，按 MAC 找到备份中的每台设备，像 restore --dry-run 一样比较它的可写参数，"
         "逐台逐项列出不同之处（备份 → 现在），以及没有应答的备份设备和备份里没有的设备。"
         "退出码：0 没有差异；1 有差异；2 备份文件错误。"),
         {kWait, kBroadcast, kJson, kCsv}},
        {Command::Watch, "watch", QT_TRANSLATE_NOOP("CommandLine", "[--interval 秒] [--json] [--prometheus 文件 [--site 备份.json]]"), QT_TRANSLATE_NOOP("CommandLine", "持续扫描，报告设备的出现、消失和改变"),
         QT_TRANSLATE_NOOP("CommandLine", "每 --interval 秒广播读取一次，按 MAC 比较前后两次扫描：设备出现、消失（连续两次扫描没有应答）、"
         "参数改变（改前 → 改后）、换了地址、地址冲突开始或结束时各输出一行，并记入修改记录（action: observed）。"
         "第一次扫描列出每台设备。按 Ctrl-C 结束（退出码 130）。"),
         {kInterval, kWait, kBroadcast, kJsonLines, kPrometheus, kSite}},
        {Command::Replace, "replace", QT_TRANSLATE_NOOP("CommandLine", "旧MAC 新地址|新MAC [--from 备份.json] [--dry-run] [--json]"), QT_TRANSLATE_NOOP("CommandLine", "让新设备接替旧设备的参数"),
         QT_TRANSLATE_NOOP("CommandLine", "新设备（按它现在应答的地址，如出厂地址，或按它的 MAC）写入旧设备的参数：取自 --from 给出的备份，"
         "或修改记录里旧 MAC 最后确认的状态。先广播读取：旧设备仍在应答时拒绝（两台设备会用同一个地址，退出码 1）。"
         "然后按 write 的规则检查、下发并回读核对，重启新设备，在新地址找到它并读回核对；修改记录里这一行同时记下新旧两个 MAC（replaces）。"),
         {kFrom, kDryRun, kWait, kForce, kRebootWait, kJsonReport}},
    };
    return list;
}

QString generalHelp()
{
    QString help = QCoreApplication::translate("CommandLine", "用法：korvane 命令 [选项]...\n\n"
                                                              "配置 Korvane 现场设备（UDP 端口 8888）的命令行工具。\n\n命令：\n");
    // Two spaces after the longest name: the completions find the commands by them.
    qsizetype width = 0;
    for (const CommandSpec& spec : commands())
        width = std::max(width, text(spec.name).size() + 2);
    for (const CommandSpec& spec : commands())
        help += QStringLiteral("  %1%2\n").arg(text(spec.name), -static_cast<int>(width)).arg(translated(text(spec.summary)));
    help += QCoreApplication::translate("CommandLine", "\n选项：\n  --help     显示帮助（korvane 命令 --help 显示该命令的帮助）\n"
                           "  --version  显示版本\n\n"
                           "退出码：0 全部完成并确认；1 有设备没有应答或没有确认（在 stderr 列出）；"
                           "2 命令行或参数值错误，什么也没发送；3 网络不可用（端口 8888 被占用、没有 IPv4 网络、地址不可达）；130 被 Ctrl-C 中断。\n");
    return help;
}

QString commandHelp(const CommandSpec& spec)
{
    QString help = QCoreApplication::translate("CommandLine", "用法：korvane %1 %2\n\n%3\n\n选项：\n")
                       .arg(text(spec.name), translated(text(spec.usage)), translated(spec.description));
    QList<OptionSpec> options = spec.options;
    options.append({"help", "", QT_TRANSLATE_NOOP("CommandLine", "显示帮助")});
    options.append({"version", "", QT_TRANSLATE_NOOP("CommandLine", "显示版本")});
    QStringList names;
    for (const OptionSpec& option : options)
        names.append(QStringLiteral("--%1%2").arg(option.name, option.valueName.isEmpty()
                                                                   ? QString()
                                                                   : QStringLiteral(" ") + translated(option.valueName)));
    int width = 0;
    for (const QString& name : names)
        width = std::max(width, displayWidth(name));
    for (qsizetype i = 0; i < options.size(); ++i)
        help += QStringLiteral("  ") + names[i] + QString(width - displayWidth(names[i]) + 2, QLatin1Char(' '))
              + translated(options[i].description) + QLatin1Char('\n');
    return help;
}

// The message for a refused command line; nothing when all is well.
using UsageProblem = std::optional<QString>;

// The value of an option that may be given once.
UsageProblem single(const QCommandLineParser& parser, const QString& name, std::optional<QString>& value)
{
    const QStringList values = parser.values(name);
    if (values.size() > 1)
        return QCoreApplication::translate("CommandLine", "选项重复：--%1").arg(name);
    if (!values.isEmpty())
        value = values.front();
    return std::nullopt;
}

UsageProblem checkedAddress(const QString& value, const QString& where, QStringList& addresses)
{
    const auto address = Ipv4::parse(value.toStdString());
    if (!address)
        return QCoreApplication::translate("CommandLine", "ip地址错误：%1 %2").arg(where, value);
    const QString dotted = QString::fromStdString(address->toString());
    if (!addresses.contains(dotted))
        addresses.append(dotted);
    return std::nullopt;
}

// A device by its address or its MAC, kept as "198.18.1.10" or "00:1A:2B:3C:4D:5E".
UsageProblem checkedDevice(const QString& value, const QString& where, QString& device)
{
    if (const auto mac = normalizedMac(value)) {
        device = *mac;
        return std::nullopt;
    }
    const auto address = Ipv4::parse(value.toStdString());
    if (!address)
        return QCoreApplication::translate("CommandLine", "ip地址错误：%1%2（要设备地址或 MAC）").arg(where, value);
    device = QString::fromStdString(address->toString());
    return std::nullopt;
}

// A day (from its local midnight) or a local time, or a time with its offset.
UsageProblem checkedSince(const QString& value, QDateTime& since)
{
    const QString text = value.trimmed();
    since = QDateTime::fromString(text, Qt::ISODate);
    if (!since.isValid()) {
        const QDate day = QDate::fromString(text, Qt::ISODate);
        if (day.isValid())
            since = day.startOfDay();
    }
    if (!since.isValid())
        return QCoreApplication::translate("CommandLine", "日期错误：--since %1（如 2026-12-13 或 2026-12-13T08:00）").arg(value);
    return std::nullopt;
}

UsageProblem checkedWait(const QString& value, std::chrono::milliseconds& wait)
{
    bool ok = false;
    const double seconds = value.toDouble(&ok);
    if (!ok || !std::isfinite(seconds) || seconds < 0 || seconds > 3600)
        return QCoreApplication::translate("CommandLine", "等待时间错误：--wait %1（0 到 3600 秒）").arg(value);
    wait = std::chrono::milliseconds(static_cast<long long>(std::llround(seconds * 1000)));
    return std::nullopt;
}

UsageProblem checkedParallel(const QString& value, int& count)
{
    bool ok = false;
    const int parsed = value.toInt(&ok);
    if (!ok || parsed < 1 || parsed > 100000)
        return QCoreApplication::translate("CommandLine", "并发数错误：--parallel %1（1 到 100000）").arg(value);
    count = parsed;
    return std::nullopt;
}

UsageProblem interpretOptions(const CommandSpec& spec, const QCommandLineParser& parser, Invocation& invocation)
{
    const auto has = [&](const OptionSpec& option) {
        return std::any_of(spec.options.begin(), spec.options.end(),
                           [&](const OptionSpec& o) { return o.name == option.name; });
    };
    if (has(kJson) && has(kCsv) && parser.isSet(QStringLiteral("json")) && parser.isSet(QStringLiteral("csv")))
        return QCoreApplication::translate("CommandLine", "--json 和 --csv 只能选一个");
    if (has(kJson) && parser.isSet(QStringLiteral("json")))
        invocation.format = OutputFormat::Json;
    if (has(kCsv) && parser.isSet(QStringLiteral("csv")))
        invocation.format = OutputFormat::Csv;
    if (has(kWait)) {
        std::optional<QString> wait;
        if (auto refusal = single(parser, kWait.name, wait))
            return refusal;
        if (wait)
            if (auto refusal = checkedWait(*wait, invocation.wait))
                return refusal;
    }
    if (has(kBroadcast))
        for (const QString& value : parser.values(QStringLiteral("broadcast")))
            if (auto refusal = checkedAddress(value, QStringLiteral("--broadcast"), invocation.broadcasts))
                return refusal;
    if (has(kParallel)) {
        std::optional<QString> parallel;
        if (auto refusal = single(parser, kParallel.name, parallel))
            return refusal;
        if (parallel)
            if (auto refusal = checkedParallel(*parallel, invocation.parallel))
                return refusal;
    }
    if (has(kDryRun))
        invocation.dryRun = parser.isSet(QStringLiteral("dry-run"));
    if (spec.command == Command::DhcpOn || spec.command == Command::Revert || spec.command == Command::Reboot)
        invocation.yes = parser.isSet(QStringLiteral("yes"));
    if (spec.command == Command::Restore)
        invocation.byAddress = parser.isSet(QStringLiteral("by-address"));
    if (has(kForce))
        invocation.force = parser.isSet(QStringLiteral("force"));
    if (has(kReboot))
        invocation.reboot = parser.isSet(QStringLiteral("reboot"));
    if (has(kFollow))
        invocation.follow = parser.isSet(QStringLiteral("follow"));
    if (has(kKeepGoing))
        invocation.keepGoing = parser.isSet(QStringLiteral("keep-going"));
    if (has(kRebootWait)) {
        std::optional<QString> wait;
        if (auto refusal = single(parser, "reboot-wait", wait))
            return refusal;
        bool ok = false;
        const double seconds = wait ? wait->toDouble(&ok) : 0;
        if (wait && (!ok || !std::isfinite(seconds) || seconds < 1 || seconds > 3600))
            return QCoreApplication::translate("CommandLine", "等待时间错误：--reboot-wait %1（1 到 3600 秒）").arg(*wait);
        if (wait)
            invocation.rebootWait = std::chrono::milliseconds(std::llround(seconds * 1000));
    }
    if (has(kAt)) {
        std::optional<QString> at;
        if (auto refusal = single(parser, "at", at))
            return refusal;
        if (!at)
            return QCoreApplication::translate("CommandLine", "缺少 --at 地址（新设备出厂时的地址）");
        QStringList addresses;
        if (auto refusal = checkedAddress(*at, QStringLiteral("--at"), addresses))
            return refusal;
        invocation.at = addresses.front();
    }
    if (has(kLog)) {
        std::optional<QString> log;
        if (auto refusal = single(parser, "log", log))
            return refusal;
        if (log && log->isEmpty())
            return QCoreApplication::translate("CommandLine", "缺少日志文件名：--log");
        invocation.log = log.value_or(QString());
    }
    if (has(kPrometheus)) {
        std::optional<QString> prometheus;
        if (auto refusal = single(parser, kPrometheus.name, prometheus))
            return refusal;
        std::optional<QString> site;
        if (auto refusal = single(parser, kSite.name, site))
            return refusal;
        if ((prometheus && prometheus->isEmpty()) || (site && site->isEmpty()))
            return QCoreApplication::translate("CommandLine", "缺少文件名：--%1").arg(prometheus && prometheus->isEmpty() ? kPrometheus.name : kSite.name);
        if (site && !prometheus)
            return QCoreApplication::translate("CommandLine", "--site 只与 --prometheus 一起用");
        invocation.prometheus = prometheus.value_or(QString());
        invocation.site = site.value_or(QString());
    }
    if (has(kFrom)) {
        std::optional<QString> from;
        if (auto refusal = single(parser, kFrom.name, from))
            return refusal;
        if (from && from->isEmpty())
            return QCoreApplication::translate("CommandLine", "缺少文件名：--%1").arg(kFrom.name);
        invocation.file = from.value_or(QString());
        // The new unit starts from what the old one held.
        invocation.reboot = true;
    }
    if (has(kInterval)) {
        std::optional<QString> interval;
        if (auto refusal = single(parser, kInterval.name, interval))
            return refusal;
        bool ok = false;
        const double seconds = interval ? interval->toDouble(&ok) : 0;
        if (interval && (!ok || !std::isfinite(seconds) || seconds < 1 || seconds > 86400))
            return QCoreApplication::translate("CommandLine", "间隔错误：--interval %1（1 到 86400 秒）").arg(*interval);
        if (interval)
            invocation.interval = std::chrono::milliseconds(std::llround(seconds * 1000));
    }
    if (spec.command == Command::History) {
        std::optional<QString> device;
        if (auto refusal = single(parser, QStringLiteral("device"), device))
            return refusal;
        if (device)
            if (auto refusal = checkedDevice(*device, QStringLiteral("--device "), invocation.device))
                return refusal;
        std::optional<QString> since;
        if (auto refusal = single(parser, QStringLiteral("since"), since))
            return refusal;
        if (since)
            if (auto refusal = checkedSince(*since, invocation.since))
                return refusal;
    }
    return std::nullopt;
}

UsageProblem interpretChanges(const QCommandLineParser& parser, FieldChanges& changes)
{
    const QString card = text(fieldInfo(Field::Card).option);
    const QString card10 = text(fieldInfo(Field::Card10).option);
    if (parser.isSet(card) && parser.isSet(card10))
        return QCoreApplication::translate("CommandLine", "--%1 和 --%2 只能给一个").arg(card, card10);
    for (const FieldInfo& info : kFields) {
        const QString option = text(info.option);
        std::optional<QString> value;
        if (auto refusal = single(parser, option, value))
            return refusal;
        if (value && !setChangeField(changes, info.id, value->toStdString()))
            return QString::fromStdString(
                refusalText(fieldRefusal(info.id, "--" + std::string(info.option), value->toStdString())));
    }
    if (changes.empty())
        return QCoreApplication::translate("CommandLine", "没有要修改的参数（见 korvane write --help）");
    return std::nullopt;
}

UsageProblem interpret(const CommandSpec& spec, const QCommandLineParser& parser, Invocation& invocation)
{
    invocation.command = spec.command;
    if (auto refusal = interpretOptions(spec, parser, invocation))
        return refusal;

    QStringList positional = parser.positionalArguments();
    const auto takeFile = [&](const QString& what) -> UsageProblem {
        if (positional.isEmpty())
            return QCoreApplication::translate("CommandLine", "缺少%1").arg(what);
        invocation.file = positional.takeFirst();
        return std::nullopt;
    };
    const auto takeAddresses = [&](qsizetype atLeast, qsizetype atMost) -> UsageProblem {
        if (positional.size() < atLeast)
            return QCoreApplication::translate("CommandLine", "缺少设备地址");
        for (qsizetype taken = 0; !positional.isEmpty() && taken < atMost; ++taken)
            if (auto refusal = checkedAddress(positional.takeFirst(), QCoreApplication::translate("CommandLine", "设备地址"), invocation.addresses))
                return refusal;
        return std::nullopt;
    };
    constexpr qsizetype kAny = std::numeric_limits<qsizetype>::max();

    UsageProblem refusal;
    switch (spec.command) {
    case Command::Scan:
    case Command::DhcpOn:
        break;
    case Command::Read:
        refusal = takeAddresses(1, 1);
        break;
    case Command::Write:
        // A device named by MAC is found by a scan.
        if (!positional.isEmpty() && normalizedMac(positional.front()))
            invocation.device = *normalizedMac(positional.takeFirst());
        else
            refusal = takeAddresses(1, 1);
        if (!refusal)
            refusal = interpretChanges(parser, invocation.changes);
        break;
    case Command::Apply:
        refusal = takeFile(QCoreApplication::translate("CommandLine", "计划文件"));
        break;
    case Command::Backup:
        refusal = takeFile(QCoreApplication::translate("CommandLine", "备份文件名"));
        break;
    case Command::Restore:
        refusal = takeFile(QCoreApplication::translate("CommandLine", "备份文件"));
        if (!refusal)
            refusal = takeAddresses(0, kAny);
        break;
    case Command::Reboot:
        // Each device by its address or by its MAC, in any mix.
        if (positional.isEmpty())
            refusal = QCoreApplication::translate("CommandLine", "缺少设备地址");
        while (!refusal && !positional.isEmpty()) {
            if (const auto mac = normalizedMac(positional.front())) {
                positional.removeFirst();
                if (!invocation.macs.contains(*mac))
                    invocation.macs.append(*mac);
            } else {
                refusal = takeAddresses(1, 1);
            }
        }
        break;
    case Command::Commission:
        refusal = takeFile(QCoreApplication::translate("CommandLine", "计划文件"));
        break;
    case Command::History:
    case Command::Watch:
        break;
    case Command::Diff:
        refusal = takeFile(QCoreApplication::translate("CommandLine", "备份文件"));
        break;
    case Command::Replace:
        if (positional.size() < 2) {
            refusal = QCoreApplication::translate("CommandLine", "要给出旧设备的 MAC 和新设备的地址或 MAC");
            break;
        }
        if (const auto old = normalizedMac(positional.front())) {
            invocation.replaced = *old;
            positional.removeFirst();
            refusal = checkedDevice(positional.takeFirst(), QString(), invocation.device);
            if (!refusal && invocation.device == invocation.replaced)
                refusal = QCoreApplication::translate("CommandLine", "新设备和旧设备是同一个 MAC：%1").arg(invocation.replaced);
        } else {
            refusal = QCoreApplication::translate("CommandLine", "旧设备要用 MAC 给出：%1").arg(positional.front());
        }
        break;
    case Command::Revert:
        if (positional.isEmpty())
            refusal = QCoreApplication::translate("CommandLine", "缺少设备地址或 MAC");
        else
            refusal = checkedDevice(positional.takeFirst(), QString(), invocation.device);
        break;
    }
    if (refusal)
        return refusal;
    if (!positional.isEmpty())
        return QCoreApplication::translate("CommandLine", "多余的参数：%1").arg(positional.join(QLatin1Char(' ')));
    return std::nullopt;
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
    if (arguments.size() < 2)
        return UsageError{generalHelp()};
    const QString first = arguments.at(1);
    if (first == QLatin1String("--help") || first == QLatin1String("-h") || first == QLatin1String("help"))
        return HelpRequest{generalHelp()};
    if (first == QLatin1String("--version") || first == QLatin1String("-v"))
        return HelpRequest{versionText()};

    const auto spec = std::find_if(commands().begin(), commands().end(),
                                   [&](const CommandSpec& s) { return first == text(s.name); });
    if (spec == commands().end()) {
        if (first.startsWith(QLatin1Char('-')))
            return UsageError{QCoreApplication::translate("CommandLine", "未知选项：%1（先写命令，见 korvane --help）").arg(first)};
        return UsageError{QCoreApplication::translate("CommandLine", "未知命令：%1（见 korvane --help）").arg(first)};
    }

    QCommandLineParser parser;
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    QList<OptionSpec> options = spec->options;
    options.append({"help", "", ""});
    options.append({"version", "", ""});
    for (const OptionSpec& option : options) {
        QStringList names{option.name};
        if (option.name == QLatin1String("help"))
            names.prepend(QStringLiteral("h"));
        QCommandLineOption qtOption(names, option.description);
        if (!option.valueName.isEmpty())
            qtOption.setValueName(option.valueName);
        parser.addOption(qtOption);
    }
    // Help is what someone lost needs, whatever else is on the line.
    const QStringList rest = arguments.mid(2);
    if (rest.contains(QLatin1String("--help")) || rest.contains(QLatin1String("-h")))
        return HelpRequest{commandHelp(*spec)};
    // parse() takes its first argument for the program's name: here that is
    // the command's name.
    if (!parser.parse(arguments.mid(1))) {
        if (!parser.unknownOptionNames().isEmpty())
            return UsageError{QCoreApplication::translate("CommandLine", "未知选项：%1（见 korvane %2 --help）")
                                  .arg(QStringLiteral("--") + parser.unknownOptionNames().front(), text(spec->name))};
        // Qt names the option in quotes: "Missing value after '--wait'."
        const auto match = QRegularExpression(QStringLiteral("'([^']*)'")).match(parser.errorText());
        return UsageError{QCoreApplication::translate("CommandLine", "选项缺少值：%1").arg(match.hasMatch() ? match.captured(1) : parser.errorText())};
    }
    if (parser.isSet(QStringLiteral("help")))
        return HelpRequest{commandHelp(*spec)};
    if (parser.isSet(QStringLiteral("version")))
        return HelpRequest{versionText()};
    Invocation invocation;
    if (auto refusal = interpret(*spec, parser, invocation))
        return UsageError{*refusal};
    return invocation;
}

} // namespace korvane
