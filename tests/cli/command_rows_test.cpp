/*
 * Checks the command line one row at a time: what a single option sets, which options exclude or
 * need each other, which setting a field option changes, and which class carries out a command.
 * The first two tests use tables written here, while the last two walk kFields and commandTable()
 * themselves, so a row added there is tested without a new case or makes the test fail until its
 * expected class is named. Parsed lines end as an Invocation or a UsageError; makeCommandRun then
 * turns a command into its run object.
 */
#include "cli/command_line.h"
#include "cli/command_table.h"
#include "form/fields.h"
#include "tests/support/memory_link.h"

#include <gtest/gtest.h>

#include <QSet>

#include <functional>

namespace korvane {
namespace {

ParsedCommandLine parse(const QStringList& arguments)
{
    return parseCommandLine(QStringList{QStringLiteral("korvane")} + arguments);
}

// Each option lands in its own member, whatever the other options on the line.
TEST(CommandRows, EachOptionBindsItsOwnValue)
{
    using namespace std::chrono_literals;
    // bound looks at the expected member and often at its neighbours too, because an option wired
    // to the wrong member could otherwise pass. The --force row, for example, also demands that
    // dryRun and reboot.afterWrite stay false.
    struct Case {
        const char* name;
        QStringList arguments;
        std::function<bool(const Invocation&)> bound;
    };
    // Several rows fix a default or a side effect next to the value. --reboot-wait 7 must leave
    // wait at 1 s, and replace turns reboot.afterWrite on without any --reboot, with the old
    // device in replaced and the new one in device. Repeating a switch is harmless and a repeated
    // broadcast is dropped, while options with a single value are refused when repeated, as the
    // next test shows.
    const Case cases[] = {
        {"dry-run", {"apply", "p.csv", "--dry-run"}, [](const Invocation& i) { return i.dryRun && !i.force && !i.reboot.afterWrite; }},
        {"force", {"apply", "p.csv", "--force"}, [](const Invocation& i) { return i.force && !i.dryRun && !i.reboot.afterWrite; }},
        {"reboot", {"apply", "p.csv", "--reboot"}, [](const Invocation& i) { return i.reboot.afterWrite && !i.dryRun && !i.force; }},
        {"follow", {"reboot", "198.18.1.10", "--follow"}, [](const Invocation& i) { return i.reboot.follow && !i.yes; }},
        {"yes on reboot", {"reboot", "198.18.1.10", "--yes"}, [](const Invocation& i) { return i.yes && !i.reboot.follow; }},
        {"keep-going", {"commission", "p.csv", "--at", "198.18.1.250", "--keep-going"},
         [](const Invocation& i) { return i.keepGoing && i.at == "198.18.1.250" && i.file == "p.csv"; }},
        {"by-address", {"restore", "s.json", "--by-address"}, [](const Invocation& i) { return i.byAddress && !i.dryRun; }},
        {"a switch given twice", {"dhcp-on", "--yes", "--yes"}, [](const Invocation& i) { return i.yes; }},
        {"wait", {"diff", "s.json", "--wait", "0.25"}, [](const Invocation& i) { return i.wait == 250ms && i.file == "s.json"; }},
        {"reboot-wait", {"replace", "02:4B:56:12:01:0A", "198.18.1.250", "--reboot-wait", "7"},
         [](const Invocation& i) { return i.reboot.wait == 7s && i.wait == 1s; }},
        {"interval", {"watch", "--interval", "1.5"}, [](const Invocation& i) { return i.interval == 1500ms && i.wait == 1s; }},
        {"parallel", {"restore", "s.json", "--parallel", "3"}, [](const Invocation& i) { return i.parallel == 3; }},
        {"broadcast repeated", {"dhcp-on", "--yes", "--broadcast", "198.18.4.255", "--broadcast", "198.18.5.255", "--broadcast", "198.18.4.255"},
         [](const Invocation& i) { return i.broadcasts == QStringList{"198.18.4.255", "198.18.5.255"}; }},
        {"prometheus and site in either order", {"watch", "--site", "s.json", "--prometheus", "m.prom"},
         [](const Invocation& i) { return i.metrics.file == "m.prom" && i.metrics.site == "s.json" && i.file.isEmpty(); }},
        {"prometheus alone", {"scan", "--prometheus", "m.prom"}, [](const Invocation& i) { return i.metrics.file == "m.prom" && i.metrics.site.isEmpty(); }},
        {"json lines", {"watch", "--json"}, [](const Invocation& i) { return i.format == OutputFormat::Json; }},
        {"csv", {"diff", "s.json", "--csv"}, [](const Invocation& i) { return i.format == OutputFormat::Csv; }},
        {"from", {"replace", "02:4B:56:12:01:0A", "198.18.1.250", "--from", "s.json"},
         [](const Invocation& i) { return i.file == "s.json" && i.reboot.afterWrite && i.device == "198.18.1.250"; }},
        {"replace reboots without from", {"replace", "02:4B:56:12:01:0A", "02-4b-56-12-01-0b"},
         [](const Invocation& i) { return i.file.isEmpty() && i.reboot.afterWrite && i.replaced == "02:4B:56:12:01:0A" && i.device == "02:4B:56:12:01:0B"; }},
        {"log", {"commission", "p.csv", "--log", "box.csv", "--at", "198.18.1.250"}, [](const Invocation& i) { return i.log == "box.csv"; }},
        {"value after =", {"scan", "--wait=3"}, [](const Invocation& i) { return i.wait == 3s; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto parsed = parse(c.arguments);
        // FAIL prints the parser's own message and leaves the test. What remains for the ASSERT
        // below to catch is a line taken for a help request.
        if (const auto* error = std::get_if<UsageError>(&parsed))
            FAIL() << error->message.toStdString();
        ASSERT_TRUE(std::holds_alternative<Invocation>(parsed));
        EXPECT_TRUE(c.bound(std::get<Invocation>(parsed)));
    }
}

// The rules between options hold in any order on the line.
TEST(CommandRows, RulesHoldInEitherOrder)
{
    struct Case {
        QStringList arguments;
        const char* message;
    };
    // Some rows are the mirror image of lines in the command line tests, such as --csv before
    // --json. Repeats are refused even when both values agree, as with --wait 1 twice. The two
    // MACs of replace differ only in letter case, so they must be brought to one spelling before
    // they are compared, and the message shows that spelling. An interval of 0.5 is too short,
    // though 1.5 is accepted above.
    const Case cases[] = {
        {{"diff", "s.json", "--csv", "--json"}, "--json 和 --csv 只能选一个"},
        {{"write", "198.18.1.10", "--card10", "1", "--card", "1"}, "--card 和 --card10 只能给一个"},
        {{"scan", "--site", "s.json"}, "--site 只与 --prometheus 一起用"},
        {{"watch", "--prometheus", ""}, "缺少文件名：--prometheus"},
        {{"scan", "--prometheus", "m.prom", "--site", ""}, "缺少文件名：--site"},
        {{"replace", "02:4B:56:12:01:0A", "198.18.1.250", "--from="}, "缺少文件名：--from"},
        {{"replace", "02:4B:56:12:01:0A", "02:4b:56:12:01:0a"}, "新设备和旧设备是同一个 MAC：02:4B:56:12:01:0A"},
        {{"replace", "198.18.1.9", "198.18.1.250"}, "旧设备要用 MAC 给出：198.18.1.9"},
        {{"replace", "02:4B:56:12:01:0A"}, "要给出旧设备的 MAC 和新设备的地址或 MAC"},
        {{"diff"}, "缺少备份文件"},
        {{"diff", "a.json", "b.json"}, "多余的参数：b.json"},
        {{"watch", "--interval", "0.5"}, "间隔错误：--interval 0.5"},
        {{"watch", "--interval", "1", "--interval", "2"}, "选项重复：--interval"},
        {{"scan", "--wait", "1", "--wait", "1"}, "选项重复：--wait"},
        {{"commission", "p.csv", "--at", "198.18.1.250", "--at", "198.18.1.251"}, "选项重复：--at"},
        {{"history", "--since", "2026-12-13", "--since", "2026-12-14"}, "选项重复：--since"},
        {{"revert", "198.18.1.10", "--csv"}, "未知选项：--csv"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments.join(' ').toStdString());
        const auto parsed = parse(c.arguments);
        ASSERT_TRUE(std::holds_alternative<UsageError>(parsed));
        EXPECT_TRUE(std::get<UsageError>(parsed).message.contains(QString::fromUtf8(c.message)))
            << std::get<UsageError>(parsed).message.toStdString();
    }
}

// Each field's option changes that field and no other.
TEST(CommandRows, EachFieldOptionChangesItsField)
{
    // Taken from the field table itself, so a new field is covered as soon as it has a row,
    // provided its kind has a sample value below.
    for (const FieldInfo& info : kFields) {
        // The option name is passed with its length, so the text need not end in a zero byte.
        const QString option = QString::fromUtf8(info.option.data(), static_cast<qsizetype>(info.option.size()));
        SCOPED_TRACE(option.toStdString());
        const char* value = "";
        // One valid sample for each kind. The value only has to be accepted; what it turns into is
        // not compared here, just which fields end up set.
        switch (info.kind) {
        case FieldKind::Address: value = "10.0.0.9"; break;
        case FieldKind::Text: value = "AB"; break;
        case FieldKind::Number: value = "81"; break;
        // The two card options differ in base and length: 0000002A is eight hexadecimal digits,
        // 0000000042 ten decimal ones, and both mean 42.
        case FieldKind::Card: value = info.id == Field::Card ? "0000002A" : "0000000042"; break;
        case FieldKind::Switch: value = "on"; break;
        }
        const auto parsed = parse({"write", "198.18.1.10", "--" + option, value});
        ASSERT_TRUE(std::holds_alternative<Invocation>(parsed));
        const Settings& changes = std::get<Invocation>(parsed).changes;
        for (const FieldInfo& other : kFields) {
            // The card in decimal is the same value as the card.
            const bool same = other.id == info.id || (info.kind == FieldKind::Card && other.kind == FieldKind::Card);
            // An empty text stands for a field that is not changed. The named field must therefore
            // give some text and the others none. For --ip that is one filled field; for either
            // card option it is two, since both rows show the one stored card.
            EXPECT_EQ(changeText(changes, other.id).empty(), !same) << other.option;
        }
    }
}

// Every command can be named, takes each option once, and makes its own run.
TEST(CommandRows, EachCommandMakesItsRun)
{
    // Class names are written in full with their namespace, as the meta-object reports them.
    // nullptr marks history, for which no run object is made.
    const std::pair<const char*, const char*> runs[] = {
        {"scan", "korvane::ReadCommand"},         {"read", "korvane::ReadCommand"},
        {"write", "korvane::ChangeCommand"},      {"apply", "korvane::ChangeCommand"},
        {"backup", "korvane::ReadCommand"},       {"restore", "korvane::ChangeCommand"},
        {"reboot", "korvane::RebootCommand"},     {"dhcp-on", "korvane::DhcpOnCommand"},
        {"commission", "korvane::CommissionCommand"}, {"history", nullptr},
        {"revert", "korvane::RevertCommand"},     {"diff", "korvane::DiffCommand"},
        {"watch", "korvane::WatchCommand"},       {"replace", "korvane::ReplaceCommand"},
    };
    // A command added to the table without an entry in runs stops the test here, before any row is
    // looked at.
    ASSERT_EQ(commandTable().size(), static_cast<qsizetype>(std::size(runs)));
    MemoryLink link;
    QSet<Command> commands;
    for (const CommandRow& row : commandTable()) {
        SCOPED_TRACE(row.name);
        commands.insert(row.command);
        // Starts empty for each command: an option may occur in many commands, but only once
        // within one.
        QSet<QString> names;
        for (const OptionRow& option : row.options) {
            EXPECT_FALSE(names.contains(option.name)) << option.name.toStdString();
            names.insert(option.name);
            EXPECT_TRUE(option.apply) << option.name.toStdString();
        }
        // Both names are C strings, so == would compare their addresses; qstrcmp compares the
        // characters.
        const auto expected = std::find_if(std::begin(runs), std::end(runs),
                                           [&](const auto& run) { return qstrcmp(run.first, row.name) == 0; });
        ASSERT_NE(expected, std::end(runs));
        // Only the command is filled in. The run object is created to learn its class and is not
        // started, so the other members can keep their defaults.
        Invocation invocation;
        invocation.command = row.command;
        const auto run = makeCommandRun(invocation, link);
        const char* made = run ? run->metaObject()->className() : nullptr;
        // EXPECT_STREQ accepts null pointers: two nulls are equal and a null differs from any
        // text. history thus passes only if no object was made, and another command that yields
        // none is reported, not dereferenced.
        EXPECT_STREQ(made, expected->second);
    }
    // A set drops duplicates, so the sizes differ if two rows carry the same Command under
    // different names.
    EXPECT_EQ(commands.size(), commandTable().size());
}

} // namespace
} // namespace korvane
