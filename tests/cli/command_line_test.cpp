/*
 * Feeds argument lists to parseCommandLine and checks which of three results comes back: an
 * Invocation for a line that can run, a UsageError with a message, or a HelpRequest with a text to
 * show. Lines expected to parse mostly go through accepted(), which unwraps the Invocation so that
 * its members can be compared one by one. Refused lines sit in a table beside the message they
 * must give, and help and version texts come last. No command is carried out; the checks stop at
 * the parsed values.
 */
#include "cli/command_line.h"

#include <gtest/gtest.h>

namespace korvane {
namespace {

// Puts the program name in front, because the parser takes the whole line as a program receives
// it. The lists below can then start at the command.
ParsedCommandLine parse(const QStringList& arguments)
{
    return parseCommandLine(QStringList{QStringLiteral("korvane")} + arguments);
}

// Unwraps a line that is expected to parse. ADD_FAILURE records the failure without leaving the
// function, so a refused line still yields a default Invocation and the caller's comparisons go
// on. A bare std::get on the wrong alternative would throw std::bad_variant_access instead.
Invocation accepted(const QStringList& arguments)
{
    const auto parsed = parse(arguments);
    if (const auto* error = std::get_if<UsageError>(&parsed))
        ADD_FAILURE() << arguments.join(' ').toStdString() << ": refused: " << error->message.toStdString();
    if (std::holds_alternative<HelpRequest>(parsed))
        ADD_FAILURE() << arguments.join(' ').toStdString() << ": taken for a help request";
    return std::holds_alternative<Invocation>(parsed) ? std::get<Invocation>(parsed) : Invocation{};
}

TEST(CommandLine, AcceptsEachCommandWithItsValues)
{
    auto scan = accepted({"scan", "--wait", "2.5", "--broadcast", "198.18.4.255", "--broadcast", "198.18.5.255", "--csv"});
    EXPECT_EQ(scan.command, Command::Scan);
    // Waits are given in seconds and may have a fraction: "2.5" is kept as 2500 ms.
    EXPECT_EQ(scan.wait, std::chrono::milliseconds(2500));
    EXPECT_EQ(scan.broadcasts, (QStringList{"198.18.4.255", "198.18.5.255"}));
    EXPECT_EQ(scan.format, OutputFormat::Csv);

    auto read = accepted({"read", "198.18.4.10", "--json"});
    EXPECT_EQ(read.command, Command::Read);
    EXPECT_EQ(read.addresses, QStringList{"198.18.4.10"});
    EXPECT_EQ(read.format, OutputFormat::Json);
    // The line has no --wait, so this is the default of one second.
    EXPECT_EQ(read.wait, std::chrono::milliseconds(1000));

    auto write = accepted({"write", "198.18.1.10", "--server-addr", "collector.example", "--server-port", "65535",
                           "--card10", "0305419896", "--ip", "10.0.0.7", "--mask", "255.255.0.0", "--gateway",
                           "10.0.0.1", "--dns", "10.0.0.2", "--device-id", "AB-01", "--dhcp", "off"});
    EXPECT_EQ(write.command, Command::Write);
    EXPECT_EQ(write.changes.serverAddr, "collector.example");
    // 65535 is the highest port that fits 16 bits; the refusals below start at 65536.
    EXPECT_EQ(write.changes.serverPort, 65535);
    // --card10 reads decimal digits: 305419896 is 0x12345678, and the leading zero only fills the
    // number up to ten digits.
    EXPECT_EQ(write.changes.card, 0x12345678u);
    EXPECT_EQ(write.changes.ip, (Ipv4{{10, 0, 0, 7}}));
    EXPECT_EQ(write.changes.mask, (Ipv4{{255, 255, 0, 0}}));
    EXPECT_EQ(write.changes.gateway, (Ipv4{{10, 0, 0, 1}}));
    EXPECT_EQ(write.changes.dns, (Ipv4{{10, 0, 0, 2}}));
    EXPECT_EQ(write.changes.deviceId, "AB-01");
    // Compared with false, not tested with EXPECT_FALSE, because the setting can also be unset.
    // "off" is a change to be written, while leaving --dhcp out changes nothing.
    EXPECT_EQ(write.changes.dhcp, false);

    // --card reads the same kind of number in hexadecimal, so the digits 12345678 give 0x12345678
    // and not twelve million.
    EXPECT_EQ(accepted({"write", "198.18.1.10", "--card", "12345678"}).changes.card, 0x12345678u);
    EXPECT_EQ(accepted({"write", "198.18.1.10", "--server-addr=两个字"}).changes.serverAddr, "两个字");
    // Text limits count UTF-8 bytes. These four characters take 3 bytes each, 12 in all, which is
    // just the longest device ID that fits.
    EXPECT_EQ(accepted({"write", "198.18.1.10", "--device-id", "一号楼三"}).changes.deviceId, "一号楼三");
    // Ten Chinese characters make 30 bytes and ".c" adds 2, so this address fills the 32 bytes
    // allowed. One byte more is refused in the table below.
    EXPECT_EQ(accepted({"write", "198.18.1.10", "--server-addr", "服务器服务器服务器服.c"}).changes.serverAddr,
              "服务器服务器服务器服.c");

    auto apply = accepted({"apply", "plan.csv", "--dry-run", "--parallel", "50"});
    EXPECT_EQ(apply.command, Command::Apply);
    EXPECT_EQ(apply.file, "plan.csv");
    EXPECT_TRUE(apply.dryRun);
    EXPECT_EQ(apply.parallel, 50);

    auto restore = accepted({"restore", "site.json", "198.18.1.10", "198.18.1.11"});
    EXPECT_EQ(restore.file, "site.json");
    // The first word after restore is the file and the rest are device addresses. With the file
    // alone the list stays empty, which is accepted too.
    EXPECT_EQ(restore.addresses, (QStringList{"198.18.1.10", "198.18.1.11"}));
    EXPECT_TRUE(accepted({"restore", "site.json"}).addresses.isEmpty());
    EXPECT_FALSE(restore.byAddress);
    EXPECT_TRUE(accepted({"restore", "site.json", "--by-address"}).byAddress);
    auto byMac = accepted({"write", "02-4b-56-12-01-0a", "--server-port", "80"});
    // A MAC is stored in device, with colons and capital letters whichever spelling was typed, and
    // addresses stays empty. Code that uses the result has to look at both members to find the
    // target.
    EXPECT_EQ(byMac.device, "02:4B:56:12:01:0A");
    EXPECT_TRUE(byMac.addresses.isEmpty());
    EXPECT_TRUE(accepted({"reboot", "198.18.1.255", "--yes"}).yes);
    EXPECT_FALSE(accepted({"reboot", "198.18.1.255"}).yes);

    EXPECT_EQ(accepted({"backup", "site.json", "--broadcast", "198.18.4.255"}).broadcasts, QStringList{"198.18.4.255"});
    // An address given twice is kept once, at its first place: .10, .11, .10 becomes .10, .11.
    EXPECT_EQ(accepted({"reboot", "198.18.1.10", "198.18.1.11", "198.18.1.10"}).addresses,
              (QStringList{"198.18.1.10", "198.18.1.11"}));
    // Addresses and MACs in any mix, each once, MACs in one spelling.
    auto rebootMixed = accepted({"reboot", "02-4b-56-12-01-0a", "198.18.1.11", "02:4B:56:12:01:0A", "02:4b:56:12:01:0b"});
    EXPECT_EQ(rebootMixed.addresses, QStringList{"198.18.1.11"});
    EXPECT_EQ(rebootMixed.macs, (QStringList{"02:4B:56:12:01:0A", "02:4B:56:12:01:0B"}));
    EXPECT_TRUE(accepted({"reboot", "198.18.1.10"}).macs.isEmpty());
    EXPECT_TRUE(accepted({"dhcp-on", "--yes"}).yes);
    // Refusing without --yes is the command's business, so it can say why.
    EXPECT_FALSE(accepted({"dhcp-on"}).yes);

    // The three commands that change devices share --json and --dry-run. Their first argument
    // differs: write needs a device address, while the others take any file name, since parsing
    // alone doesn't open it.
    for (const QString command : {"write", "apply", "restore"}) {
        QStringList arguments{command, command == "write" ? "198.18.1.10" : "file", "--json", "--dry-run"};
        // write without a single setting is refused as having nothing to change, so it gets one
        // here; the other two take their changes from the file.
        if (command == "write")
            arguments += {"--dhcp", "on"};
        const auto report = accepted(arguments);
        EXPECT_EQ(report.format, OutputFormat::Json) << command.toStdString();
        EXPECT_TRUE(report.dryRun) << command.toStdString();
    }

    auto history = accepted({"history", "--device", "00-1a-2b-3c-4d-5e", "--since", "2026-12-13", "--csv"});
    EXPECT_EQ(history.command, Command::History);
    EXPECT_EQ(history.device, "00:1A:2B:3C:4D:5E");
    // A bare date means the start of that day in local time, so the expected value is built with
    // startOfDay() and not as midnight UTC.
    EXPECT_EQ(history.since, QDate(2026, 12, 13).startOfDay());
    EXPECT_EQ(history.format, OutputFormat::Csv);
    EXPECT_EQ(accepted({"history", "--device", "198.18.1.10"}).device, "198.18.1.10");
    // A time with an offset is taken as that instant: 08:30 at +02:00 is 06:30 UTC. QDateTime
    // compares instants, so the two sides may differ in how they hold the zone.
    EXPECT_EQ(accepted({"history", "--since", "2026-12-13T08:30:00+02:00"}).since,
              QDateTime(QDate(2026, 12, 13), QTime(6, 30), Qt::UTC));
    // Without --since the time is invalid, which is how a caller tells "no limit given" from a
    // real date.
    EXPECT_FALSE(accepted({"history"}).since.isValid());

    auto revert = accepted({"revert", "00:1A:2B:3C:4D:5E", "--yes", "--json"});
    EXPECT_EQ(revert.command, Command::Revert);
    EXPECT_EQ(revert.device, "00:1A:2B:3C:4D:5E");
    EXPECT_TRUE(revert.yes);
    EXPECT_EQ(revert.format, OutputFormat::Json);
    EXPECT_FALSE(accepted({"revert", "198.18.1.10"}).yes);
}

TEST(CommandLine, RebootForceAndCommission)
{
    auto write = accepted({"write", "198.18.1.10", "--ip", "198.18.1.40", "--reboot", "--reboot-wait", "12.5", "--force"});
    EXPECT_TRUE(write.reboot.afterWrite);
    EXPECT_TRUE(write.force);
    // The reboot wait is a separate value from --wait, also in seconds: 12.5 becomes 12500 ms. The
    // plain line below shows its default, 30 seconds.
    EXPECT_EQ(write.reboot.wait, std::chrono::milliseconds(12500));

    auto plain = accepted({"apply", "plan.csv"});
    EXPECT_FALSE(plain.reboot.afterWrite);
    EXPECT_FALSE(plain.force);
    EXPECT_EQ(plain.reboot.wait, std::chrono::milliseconds(30000));

    EXPECT_TRUE(accepted({"restore", "site.json", "--reboot"}).reboot.afterWrite);

    auto commission = accepted({"commission", "plan.csv", "--at", "198.18.1.250", "--log", "box.csv", "--keep-going"});
    EXPECT_EQ(commission.command, Command::Commission);
    EXPECT_EQ(commission.file, "plan.csv");
    EXPECT_EQ(commission.at, "198.18.1.250");
    EXPECT_EQ(commission.log, "box.csv");
    EXPECT_TRUE(commission.keepGoing);
    EXPECT_FALSE(commission.all);
    // QString compares a null and an empty string as equal, so this accepts either for a log that
    // was not asked for. Giving an empty name with --log is an error, as the table of refusals
    // shows.
    EXPECT_EQ(accepted({"commission", "p.csv", "--at", "198.18.1.250"}).log, QString());
    EXPECT_TRUE(accepted({"commission", "p.csv", "--at", "198.18.1.250", "--all"}).all);
}

TEST(CommandLine, RefusesBadCommandLinesNamingTheValue)
{
    // The message is held as UTF-8 bytes and needs to be only a part of the full text, so wording
    // around it can change without touching the table.
    struct Case {
        QStringList arguments;
        const char* message;
    };
    // Many rows sit one step past a limit. Card 100000000 has nine hexadecimal digits and card10
    // 4294967296 is 2 to the 32nd, both just too big for 32 bits; the long server address has 33
    // bytes and ABCDEFGHIJKLM has 13. Others use an option that exists but belongs to a different
    // command, such as --force on reboot, and expect it to be called unknown.
    const Case cases[] = {
        {{}, "用法：korvane"},
        {{"frobnicate"}, "未知命令：frobnicate"},
        {{"--frob"}, "未知选项：--frob"},
        {{"scan", "--frob"}, "未知选项：--frob"},
        {{"scan", "--wait"}, "选项缺少值：--wait"},
        {{"scan", "--wait", "soon"}, "等待时间错误：--wait soon"},
        {{"scan", "--wait", "-1"}, "等待时间错误：--wait -1"},
        {{"scan", "--json", "--csv"}, "--json 和 --csv 只能选一个"},
        {{"scan", "--broadcast", "198.18.4"}, "ip地址错误：--broadcast 198.18.4"},
        {{"scan", "198.18.1.10"}, "多余的参数：198.18.1.10"},
        {{"read"}, "缺少设备地址"},
        {{"read", "198.18.1.256"}, "ip地址错误：设备地址 198.18.1.256"},
        {{"read", "198.18.1.10", "198.18.1.11"}, "多余的参数：198.18.1.11"},
        {{"write", "198.18.1.10"}, "没有要修改的参数"},
        {{"write", "198.18.1.10", "--gateway", "192.168.36."}, "ip地址错误：--gateway 192.168.36."},
        {{"write", "198.18.1.10", "--ip", "192.168.36.105.7"}, "ip地址错误：--ip 192.168.36.105.7"},
        {{"write", "198.18.1.10", "--mask", ""}, "ip地址错误：--mask "},
        {{"write", "198.18.1.10", "--card", "0"}, "卡号错误：--card 0"},
        {{"write", "198.18.1.10", "--card", "100000000"}, "卡号错误：--card 100000000"},
        {{"write", "198.18.1.10", "--card", "12G45678"}, "卡号错误：--card 12G45678"},
        {{"write", "198.18.1.10", "--card10", "4294967296"}, "卡号错误：--card10 4294967296"},
        {{"write", "198.18.1.10", "--card10", "00000000AB"}, "卡号错误：--card10 00000000AB"},
        {{"write", "198.18.1.10", "--card", "1", "--card10", "1"}, "--card 和 --card10 只能给一个"},
        {{"write", "198.18.1.10", "--server-port", "65536"}, "端口错误：--server-port 65536"},
        {{"write", "198.18.1.10", "--server-port", "80x"}, "端口错误：--server-port 80x"},
        {{"write", "198.18.1.10", "--server-addr", "123456789012345678901234567890123"},
         "服务器地址错误：--server-addr 123456789012345678901234567890123"},
        {{"write", "198.18.1.10", "--device-id", "ABCDEFGHIJKLM"}, "设备编号错误：--device-id ABCDEFGHIJKLM"},
        // Five characters, but 15 bytes: the datagram holds 12.
        {{"write", "198.18.1.10", "--device-id", "一号楼三层"}, "设备编号错误：--device-id 一号楼三层"},
        {{"write", "198.18.1.10", "--server-addr", "服务器服务器服务器服务器"}, "服务器地址错误：--server-addr 服务器服务器服务器服务器"},
        {{"write", "198.18.1.10", "--dhcp", "maybe"}, "DHCP 错误：--dhcp maybe"},
        {{"write", "198.18.1.10", "--ip", "10.0.0.1", "--ip", "10.0.0.2"}, "选项重复：--ip"},
        {{"apply"}, "缺少计划文件"},
        {{"apply", "plan.csv", "--parallel", "0"}, "并发数错误：--parallel 0"},
        {{"backup"}, "缺少备份文件名"},
        {{"restore", "site.json", "198.18.1"}, "ip地址错误：设备地址 198.18.1"},
        {{"reboot"}, "缺少设备地址"},
        {{"reboot", "02:4B:56:12:01:0A", "02:4B:56:12:01"}, "ip地址错误：设备地址 02:4B:56:12:01"},
        {{"dhcp-on", "--yes", "198.18.1.255"}, "多余的参数：198.18.1.255"},
        {{"write", "198.18.1.10", "--ip", "10.0.0.7", "--reboot-wait", "0"}, "等待时间错误：--reboot-wait 0"},
        {{"write", "198.18.1.10", "--ip", "10.0.0.7", "--reboot-wait", "soon"}, "等待时间错误：--reboot-wait soon"},
        {{"reboot", "198.18.1.10", "--force"}, "未知选项：--force"},
        {{"commission", "plan.csv"}, "缺少 --at 地址"},
        {{"commission", "--at", "198.18.1.250"}, "缺少计划文件"},
        {{"commission", "plan.csv", "--at", "198.18.1"}, "ip地址错误：--at 198.18.1"},
        {{"commission", "plan.csv", "--at", "198.18.1.250", "--log", ""}, "缺少日志文件名"},
        {{"commission", "plan.csv", "--at", "198.18.1.250", "--reboot"}, "未知选项：--reboot"},
        {{"write", "198.18.1.10", "--dhcp", "on", "--csv"}, "未知选项：--csv"},
        {{"history", "--device", "00:1A:2B:3C:4D"}, "ip地址错误：--device 00:1A:2B:3C:4D"},
        {{"history", "--since", "yesterday"}, "日期错误：--since yesterday"},
        {{"history", "--json", "--csv"}, "--json 和 --csv 只能选一个"},
        {{"history", "198.18.1.10"}, "多余的参数：198.18.1.10"},
        {{"revert"}, "缺少设备地址或 MAC"},
        {{"revert", "198.18.1"}, "ip地址错误：198.18.1"},
        {{"revert", "198.18.1.10", "198.18.1.11"}, "多余的参数：198.18.1.11"},
    };
    for (const auto& c : cases) {
        // Names the arguments in a failure message, since all rows fail at the same source lines.
        SCOPED_TRACE(c.arguments.join(' ').toStdString());
        const auto parsed = parse(c.arguments);
        // Has to come before std::get below, which would throw on another alternative. ASSERT
        // leaves the whole test, so the rows after a wrongly accepted one are not run.
        ASSERT_TRUE(std::holds_alternative<UsageError>(parsed));
        EXPECT_TRUE(std::get<UsageError>(parsed).message.contains(QString::fromUtf8(c.message)))
            << std::get<UsageError>(parsed).message.toStdString();
    }
}

TEST(CommandLine, HelpAndVersionEverywhere)
{
    const QStringList commands{"scan",    "read",   "write",   "apply",   "backup",
                               "restore", "reboot", "dhcp-on", "history", "revert"};
    for (const QString& command : commands) {
        SCOPED_TRACE(command.toStdString());
        const auto help = parse({command, "--help"});
        ASSERT_TRUE(std::holds_alternative<HelpRequest>(help));
        EXPECT_TRUE(std::get<HelpRequest>(help).text.startsWith(QStringLiteral("用法：korvane ") + command));
        // Help wins over everything else on the line, bad values included.
        EXPECT_TRUE(std::holds_alternative<HelpRequest>(parse({command, "-h", "--wait", "x"})));
        // The version text comes back as a HelpRequest as well, so a caller prints both in the
        // same way and there is no fourth alternative to handle.
        const auto version = parse({command, "--version"});
        ASSERT_TRUE(std::holds_alternative<HelpRequest>(version));
        EXPECT_TRUE(std::get<HelpRequest>(version).text.startsWith(QStringLiteral("korvane ")));
    }
    const auto general = parse({"--help"});
    ASSERT_TRUE(std::holds_alternative<HelpRequest>(general));
    // The two blanks before and the one after pin the name to an entry in the command list; a
    // mention of "read" inside a sentence would not match.
    for (const QString& command : commands)
        EXPECT_TRUE(std::get<HelpRequest>(general).text.contains(QStringLiteral("  ") + command + QLatin1Char(' ')))
            << command.toStdString();
    const auto writeHelp = std::get<HelpRequest>(parse({"write", "--help"})).text;
    // "--card " ends in a blank on purpose: without it, the text "--card10" alone would satisfy
    // the check and a missing --card would go unnoticed.
    for (const char* option : {"--server-addr", "--server-port", "--card ", "--card10", "--ip", "--mask", "--gateway",
                               "--dns", "--device-id", "--dhcp", "--dry-run"})
        EXPECT_TRUE(writeHelp.contains(QLatin1String(option))) << option;
}

} // namespace
} // namespace korvane
