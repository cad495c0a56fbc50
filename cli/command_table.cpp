/*
 * Binds each command name to its help, options, argument reader and run, so that parsing, help and
 * execution follow one list. A command line meets its row twice: the parser finds it by name and
 * has its reader fill the Invocation, and later makeCommandRun() finds it by command and builds
 * the run from that Invocation. The readers take words from the front in order, return a text to
 * refuse or nothing on success, and leave surplus words in the list for the parser to refuse.
 */
#include "command_table.h"

#include "cli/box_commission.h"
#include "cli/change_command.h"
#include "cli/commission_command.h"
#include "cli/device_commands.h"
#include "cli/diff_command.h"
#include "cli/option_rows.h"
#include "cli/read_commands.h"
#include "cli/replace_command.h"
#include "cli/revert_command.h"
#include "cli/watch_command.h"
#include "form/fields.h"
#include "platform/network_settings.h"

#include <QCoreApplication>

#include <algorithm>

namespace korvane {

namespace {

// Gives each run class a plain function whose address fits CommandRow::make. The run gets no
// QObject parent, so the returned pointer is its sole owner.
template <typename Run>
std::unique_ptr<CommandRun> makeRun(const Invocation& invocation, DeviceLink& link)
{
    return std::make_unique<Run>(invocation, link);
}

// A box at once needs the neighbour entries; without them, one unit at a time.
std::unique_ptr<CommandRun> makeCommission(const Invocation& invocation, DeviceLink& link)
{
    // Both conditions must hold. When --all was given but the network may not be changed,
    // CommissionCommand receives the invocation with all still set and tells the user why it goes
    // one by one.
    if (invocation.all && mayChangeNetwork())
        return std::make_unique<BoxCommission>(invocation, link);
    return std::make_unique<CommissionCommand>(invocation, link);
}

// "ip, mask, ..., dhcp": the plan's columns besides device.
QString planColumns()
{
    QStringList keys;
    // Follows the order of kFields, so a field added there shows up in the help of apply without a
    // change here.
    for (const FieldInfo& info : kFields)
        keys.append(QString::fromUtf8(info.key.data(), static_cast<qsizetype>(info.key.size())));
    return keys.join(QStringLiteral(", "));
}

// Translates at the moment of the call. The callers wrap their literals in QT_TRANSLATE_NOOP
// because Qt's text extraction cannot see a string that reaches translate() through a variable.
QString what(const char* chinese)
{
    return QCoreApplication::translate("CommandLine", chinese);
}

// Exactly one address: none is refused here, and a second one stays in the list and is refused as
// extra.
UsageProblem readArguments(CommandArguments& arguments, Invocation& invocation)
{
    return arguments.addresses(1, 1, invocation.addresses);
}

UsageProblem writeArguments(CommandArguments& arguments, Invocation& invocation)
{
    // A device named by MAC is found by a scan.
    if (const auto mac = arguments.mac())
        invocation.device = *mac;
    else if (auto refusal = arguments.addresses(1, 1, invocation.addresses))
        return refusal;
    // The options have been applied by now, so "write" with an address and no field option arrives
    // here with empty changes and is refused before any datagram is sent.
    if (invocation.changes.empty())
        return QCoreApplication::translate("CommandLine", "没有要修改的参数（见 korvane write --help）");
    return std::nullopt;
}

// Shared by apply and commission; what the file must contain is not checked at this stage.
UsageProblem planArguments(CommandArguments& arguments, Invocation& invocation)
{
    return arguments.file(what(QT_TRANSLATE_NOOP("CommandLine", "计划文件")), invocation.file);
}

UsageProblem backupNameArguments(CommandArguments& arguments, Invocation& invocation)
{
    return arguments.file(what(QT_TRANSLATE_NOOP("CommandLine", "备份文件名")), invocation.file);
}

UsageProblem backupFileArguments(CommandArguments& arguments, Invocation& invocation)
{
    return arguments.file(what(QT_TRANSLATE_NOOP("CommandLine", "备份文件")), invocation.file);
}

UsageProblem restoreArguments(CommandArguments& arguments, Invocation& invocation)
{
    // The file must come first: it takes the front word whatever that looks like, so an address
    // typed before it would be taken as the file's name.
    if (auto refusal = backupFileArguments(arguments, invocation))
        return refusal;
    // Zero is allowed as the lower limit. "restore b.json" leaves the address list empty, which
    // stands for every device of the backup.
    return arguments.addresses(0, CommandArguments::kAny, invocation.addresses);
}

UsageProblem rebootArguments(CommandArguments& arguments, Invocation& invocation)
{
    // Checked before the loop, which would otherwise run zero times and accept a reboot without
    // any device.
    if (arguments.isEmpty())
        return QCoreApplication::translate("CommandLine", "缺少设备地址");
    // Each device by its address or by its MAC, in any mix.
    while (!arguments.isEmpty()) {
        // Each turn either takes one word or returns a refusal, so the loop ends. mac() is tried
        // first because it leaves the word in place when it is no MAC, and addresses() can then
        // judge the same word.
        if (const auto mac = arguments.mac()) {
            // mac() returns one spelling, so "00-1a-2b-3c-4d-5e" and "00:1A:2B:3C:4D:5E" are one
            // entry and the device is not listed twice.
            if (!invocation.macs.contains(*mac))
                invocation.macs.append(*mac);
        } else if (auto refusal = arguments.addresses(1, 1, invocation.addresses)) {
            return refusal;
        }
    }
    return std::nullopt;
}

// Address and MAC both land in invocation.device; the run has to tell them apart by their form.
UsageProblem revertArguments(CommandArguments& arguments, Invocation& invocation)
{
    return arguments.device(QCoreApplication::translate("CommandLine", "缺少设备地址或 MAC"), invocation.device);
}

UsageProblem replaceArguments(CommandArguments& arguments, Invocation& invocation)
{
    // Both words are required before either is taken. That is why device() below can be given an
    // empty text for a missing argument: the list still holds one word by then.
    if (arguments.size() < 2)
        return QCoreApplication::translate("CommandLine", "要给出旧设备的 MAC 和新设备的地址或 MAC");
    const auto old = arguments.mac();
    // A word that is no MAC was left at the front, so front() still names what the user typed.
    if (!old)
        return QCoreApplication::translate("CommandLine", "旧设备要用 MAC 给出：%1").arg(arguments.front());
    invocation.replaced = *old;
    // The new unit starts from what the old one held.
    invocation.reboot.afterWrite = true;
    if (auto refusal = arguments.device(QString(), invocation.device))
        return refusal;
    // Only a second MAC can match here, since replaced holds a MAC. An address that belongs to the
    // old device is a different text and passes this check.
    if (invocation.device == invocation.replaced)
        return QCoreApplication::translate("CommandLine", "新设备和旧设备是同一个 MAC：%1").arg(invocation.replaced);
    return std::nullopt;
}

} // namespace

// Returns the same list on every call. The parser depends on that, because it compares iterators
// taken from separate calls, and so does anyone who keeps a reference to a row.
const QList<CommandRow>& commandTable()
{
    // Built on the first call. The description of apply is translated and filled with the plan's
    // columns right then, so a translator has to be installed earlier; the other texts stay
    // Chinese and are translated when shown. Scan, read and backup share one run class, as do
    // write, apply and restore, and only the Invocation tells those runs what to do. A row without
    // an argument reader accepts no positional words.
    static const QList<CommandRow> table{
        {Command::Scan, "scan", QT_TRANSLATE_NOOP("CommandLine", "[--wait 秒] [--broadcast 地址]... [--json | --csv] [--prometheus 文件 [--site 备份.json]]"), QT_TRANSLATE_NOOP("CommandLine", "读取网络上所有设备的参数"),
         QT_TRANSLATE_NOOP("CommandLine", "向本机所在的每个 IPv4 网络（或只向 --broadcast 给出的广播地址）广播 37 个读取请求，"
         "再等 --wait 秒，然后按应答顺序列出每台应答的设备。缺块的设备会再单播补读。"),
         {kWaitOption, kBroadcastOption, kJsonOption, kCsvOption, kPrometheusOption, kSiteOption}, nullptr, makeRun<ReadCommand>},
        {Command::Read, "read", QT_TRANSLATE_NOOP("CommandLine", "地址 [--wait 秒] [--json | --csv]"), QT_TRANSLATE_NOOP("CommandLine", "读取一台设备的参数"),
         QT_TRANSLATE_NOOP("CommandLine", "向一台设备单播 37 个读取请求（可以跨路由器），输出格式同 scan。"), {kWaitOption, kJsonOption, kCsvOption}, readArguments, makeRun<ReadCommand>},
        {Command::Write, "write", QT_TRANSLATE_NOOP("CommandLine", "地址|MAC [选项]..."), QT_TRANSLATE_NOOP("CommandLine", "修改一台设备的参数并核对"),
         QT_TRANSLATE_NOOP("CommandLine", "先单播读取设备（给出 MAC 时先广播读取找到它），替换给出的参数，按窗口的规则检查全部参数，再下发并回读核对。"
         "没给出的参数保持设备现有的值；第一次读取没有应答的设备不会被写入。"),
         fieldOptions() + QList<OptionRow>{kDryRunOption, kForceOption, kRebootOption, kRebootWaitOption, kJsonReportOption}, writeArguments, makeRun<ChangeCommand>},
        {Command::Apply, "apply", QT_TRANSLATE_NOOP("CommandLine", "计划.csv [--dry-run] [--parallel N]"), QT_TRANSLATE_NOOP("CommandLine", "按计划文件修改多台设备"),
         QCoreApplication::translate("CommandLine", "计划是 CSV 文件：第一行是列名，device 列是设备现在的地址或它的 MAC（按 MAC 的行先广播读取找到设备），其余可用的列有 %1；"
                        "空格保持设备现有的值。先读取并检查每一行，任何一行有错就整个计划不执行（退出码 2，什么也不发送）；"
                        "新 IP 地址不能是别的设备在用的地址，一台设备也不能有两行。"
                        "然后逐台下发并回读核对，每台设备输出一行结果；现有参数写不进去的设备（如管理卡 00000000）跳过并列出（退出码 1）。")
             .arg(planColumns()),
         {kDryRunOption, kParallelOption, kWaitOption, kForceOption, kRebootOption, kRebootWaitOption, kJsonReportOption}, planArguments, makeRun<ChangeCommand>},
        {Command::Backup, "backup", QT_TRANSLATE_NOOP("CommandLine", "文件.json [--broadcast 地址]... [--wait 秒]"), QT_TRANSLATE_NOOP("CommandLine", "把 scan 的结果存成 JSON 文件"),
         QT_TRANSLATE_NOOP("CommandLine", "与 scan --json 相同，另记下时间和程序版本。"), {kBroadcastOption, kWaitOption}, backupNameArguments, makeRun<ReadCommand>},
        {Command::Restore, "restore", QT_TRANSLATE_NOOP("CommandLine", "文件.json [地址]... [--by-address] [--dry-run] [--parallel N]"), QT_TRANSLATE_NOOP("CommandLine", "把备份写回设备"),
         QT_TRANSLATE_NOOP("CommandLine", "先广播读取网络上的设备，按 MAC 找到备份中每台设备（或只是给出的备份地址的设备）现在的地址，"
         "把它的可写参数写回这台设备，并回读核对。没有找到的 MAC 逐个列出（退出码 1）；"
         "MAC 所在的地址有多台设备应答时不写入。--by-address 按备份时的地址写回（换过设备时用），"
         "MAC 与备份不同时在 stderr 逐台说明。"),
         {kByAddressOption, kDryRunOption, kParallelOption, kWaitOption, kForceOption,
          kRebootOption, kRebootWaitOption, kJsonReportOption}, restoreArguments, makeRun<ChangeCommand>},
        {Command::Reboot, "reboot", QT_TRANSLATE_NOOP("CommandLine", "地址|MAC... [--yes] [--follow [--reboot-wait 秒]]"), QT_TRANSLATE_NOOP("CommandLine", "重启设备"),
         QT_TRANSLATE_NOOP("CommandLine", "向每台给出的设备发送一次重启命令。给出 MAC 时先广播读取，找到它现在的地址；"
         "没有找到的 MAC 逐个列出，不发送（退出码 1），MAC 所在的地址有多台设备应答时也不发送。"
         "广播地址（255.255.255.255 或本机网络的广播地址）会重启收到的每台设备，要加 --yes。"
         "读取时有设备从别的地址应答的地址（定向广播）也要加 --yes。读取时没有应答的地址仍会发送，但退出码为 1。没有 --follow 时只发送命令，不跟随设备。"),
         {yesOption(QT_TRANSLATE_NOOP("CommandLine", "确认要重启广播地址上的所有设备")), kFollowOption, kRebootWaitOption}, rebootArguments, makeRun<RebootCommand>},
        {Command::DhcpOn, "dhcp-on", QT_TRANSLATE_NOOP("CommandLine", "--yes [--broadcast 地址]..."), QT_TRANSLATE_NOOP("CommandLine", "打开网络上所有设备的 DHCP"),
         QT_TRANSLATE_NOOP("CommandLine", "广播 DHCP ON：收到的每台设备都会打开 DHCP。没有 --yes 时拒绝执行，什么也不发送。"),
         {yesOption(QT_TRANSLATE_NOOP("CommandLine", "确认要改动网络上的所有设备")), kBroadcastOption}, nullptr, makeRun<DhcpOnCommand>},
        {Command::Commission, "commission", QT_TRANSLATE_NOOP("CommandLine", "计划.csv --at 地址 [--all] [--log 文件] [--keep-going]"), QT_TRANSLATE_NOOP("CommandLine", "给出厂地址相同的新设备逐台分配地址"),
         QT_TRANSLATE_NOOP("CommandLine", "每秒四次向 --at 地址读取。出现一台还没处理过的设备（按 MAC）时，读取它的参数，写入计划的下一行并核对，"
         "重启它，在新地址找到它并读回核对，输出一行并记入日志，然后等下一台。计划的列同 apply，但没有 device 列，"
         "每一行都要有 ip。两台设备同时从这个地址应答时不写入，等到只剩一台。"
         "计划用完时退出码 0；Ctrl-C 退出码 130（日志记到那时为止）；有设备失败时退出码 1"
         "（没有 --keep-going 时在第一次失败后停止）。"
         "计划可以有 mac 列：每一行给这个 MAC 的设备，计划里没有的设备不写入。"
         "--all：先广播收集 2 秒，读出出厂地址上所有设备的 MAC，按 MAC 顺序（或按 mac 列）给每台一行；"
         "然后同时读取、核对、写入并重启所有设备：每个发往出厂地址的数据报发出之前，把本机对它的邻居表项固定到收件设备的 MAC；"
         "先核对完所有设备再写入（有一台被拒绝时都不写入，除非 --keep-going）。同时跟随所有设备到新地址，最后删除固定的表项。"
         "没有行的设备不写入，没有设备的行逐个列出（退出码 1）。"),
         {kAtOption, kAllOption, kLogOption, kKeepGoingOption, kForceOption, kRebootWaitOption, kWaitOption}, planArguments, makeCommission},
        {Command::History, "history", QT_TRANSLATE_NOOP("CommandLine", "[--device 地址|MAC] [--since 日期] [--json | --csv]"), QT_TRANSLATE_NOOP("CommandLine", "列出修改记录"),
         QT_TRANSLATE_NOOP("CommandLine", "列出本机的窗口和命令行工具做过的每一次下发、重启和 DHCP ON（记录在 "
         "$XDG_STATE_HOME/korvane/changes.jsonl，默认 ~/.local/state/korvane/changes.jsonl，"
         "Windows 上默认 %LOCALAPPDATA%\\korvane\\changes.jsonl），从旧到新。"),
         {kDeviceOption, kSinceOption, kJsonOption, kCsvOption}, nullptr, nullptr},
        {Command::Revert, "revert", QT_TRANSLATE_NOOP("CommandLine", "地址|MAC [--yes] [--wait 秒] [--json]"), QT_TRANSLATE_NOOP("CommandLine", "撤销一台设备最近一次确认的修改"),
         QT_TRANSLATE_NOOP("CommandLine", "在修改记录里找这台设备最近一次已确认的下发，把改动过的参数写回修改前的值，并回读核对、记录。"
         "没有 --yes 时只列出会写回的值，不下发。"),
         {kYesOption, kWaitOption, kJsonReportOption}, revertArguments, makeRun<RevertCommand>},
        {Command::Diff, "diff", QT_TRANSLATE_NOOP("CommandLine", "备份.json [--wait 秒] [--broadcast 地址]... [--json | --csv]"), QT_TRANSLATE_NOOP("CommandLine", "比较网络上的设备与备份"),
         QT_TRANSLATE_NOOP("CommandLine", "广播读取网络上的设备，按 MAC 找到备份中的每台设备，像 restore --dry-run 一样比较它的可写参数，"
         "逐台逐项列出不同之处（备份 → 现在），以及没有应答的备份设备和备份里没有的设备。"
         "退出码：0 没有差异；1 有差异；2 备份文件错误。"),
         {kWaitOption, kBroadcastOption, kJsonOption, kCsvOption}, backupFileArguments, makeRun<DiffCommand>},
        {Command::Watch, "watch", QT_TRANSLATE_NOOP("CommandLine", "[--interval 秒] [--json] [--prometheus 文件 [--site 备份.json]]"), QT_TRANSLATE_NOOP("CommandLine", "持续扫描，报告设备的出现、消失和改变"),
         QT_TRANSLATE_NOOP("CommandLine", "每 --interval 秒广播读取一次，按 MAC 比较前后两次扫描：设备出现、消失（连续两次扫描没有应答）、"
         "参数改变（改前 → 改后）、换了地址、地址冲突开始或结束时各输出一行，并记入修改记录（action: observed）。"
         "第一次扫描列出每台设备。按 Ctrl-C 结束（退出码 130）。"),
         {kIntervalOption, kWaitOption, kBroadcastOption, kJsonLinesOption, kPrometheusOption, kSiteOption}, nullptr, makeRun<WatchCommand>},
        {Command::Replace, "replace", QT_TRANSLATE_NOOP("CommandLine", "旧MAC 新地址|新MAC [--from 备份.json] [--dry-run] [--json]"), QT_TRANSLATE_NOOP("CommandLine", "让新设备接替旧设备的参数"),
         QT_TRANSLATE_NOOP("CommandLine", "新设备（按它现在应答的地址，如出厂地址，或按它的 MAC）写入旧设备的参数：取自 --from 给出的备份，"
         "或修改记录里旧 MAC 最后确认的状态。先广播读取：旧设备仍在应答时拒绝（两台设备会用同一个地址，退出码 1）。"
         "然后按 write 的规则检查、下发并回读核对，重启新设备，在新地址找到它并读回核对；修改记录里这一行同时记下新旧两个 MAC（replaces）。"),
         {kFromOption, kDryRunOption, kWaitOption, kForceOption, kRebootWaitOption, kJsonReportOption}, replaceArguments, makeRun<ReplaceCommand>},
    };
    return table;
}

std::unique_ptr<CommandRun> makeCommandRun(const Invocation& invocation, DeviceLink& link)
{
    const auto& table = commandTable();
    // Looked up by the enum and not by name, so a row's command value must be unique: of two rows
    // with the same value, the first would win.
    const auto row = std::find_if(table.begin(), table.end(),
                                  [&](const CommandRow& r) { return r.command == invocation.command; });
    // The result is null for history, whose row has no run, so the caller must test it before use.
    if (row == table.end() || !row->make)
        return nullptr;
    return row->make(invocation, link);
}

} // namespace korvane
