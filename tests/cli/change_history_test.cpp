// The change log as history and revert read it: selecting entries, the three
// output formats, the write-back plan, and the --json report of a change.

#include "cli/change_report.h"
#include "cli/history_command.h"
#include "cli/revert_command.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

namespace korvane {
namespace {

// Parses one log entry written as JSON. Bad JSON is reported with ADD_FAILURE, because the ASSERT
// macros return without a value and cannot stand in a function that returns one; the caller then
// goes on with an empty object.
QJsonObject entry(const char* json)
{
    const QJsonDocument document = QJsonDocument::fromJson(json);
    if (!document.isObject())
        ADD_FAILURE() << "not a JSON object: " << json;
    return document.object();
}

// Three changes to one device (MAC 00:1A:...) that moved from .10 to .20,
// and a reboot of another.
QList<QJsonObject> sampleLog()
{
    // The entries run from oldest to newest, and each device value is the address at the time of
    // the change: the move to .20 is still logged under .10, the write after it under .20. Several
    // tests use entries by position, so new ones belong at the end, and the expected counts change
    // with them.
    return {
        entry(R"({"time": "2026-12-13T09:00:00+01:00", "program": "window", "user": "li", "host": "lap",
                  "action": "write", "device": "198.18.1.10", "mac": "00:1A:2B:3C:4D:5E",
                  "fields": {"serverPort": {"before": 8136, "after": 9000}, "dhcp": {"before": true, "after": false}},
                  "verdict": "confirmed"})"),
        entry(R"({"time": "2026-12-13T10:00:00+01:00", "program": "korvane", "user": "li", "host": "lap",
                  "action": "write", "device": "198.18.1.10", "mac": "00:1A:2B:3C:4D:5E",
                  "fields": {"ip": {"before": "198.18.1.10", "after": "198.18.1.20"},
                             "deviceId": {"before": "AB-01", "after": "AB,02"}},
                  "verdict": "confirmed"})"),
        entry(R"({"time": "2026-12-14T08:00:00+01:00", "program": "korvane", "user": "li", "host": "lap",
                  "action": "write", "device": "198.18.1.20", "mac": "00:1A:2B:3C:4D:5E",
                  "fields": {"serverPort": {"before": 9000, "after": 9100}},
                  "verdict": "unconfirmed", "message": "下发参数未被设备确认：198.18.1.20\n设备没有应答"})"),
        entry(R"({"time": "2026-12-14T09:00:00+01:00", "program": "korvane", "user": "li", "host": "lap",
                  "action": "reboot", "device": "198.18.1.11", "mac": null, "verdict": "sent"})"),
    };
}

// Shortens each time to a key that is unique within the sample log: eight characters from position
// 5 turn 2026-12-13T09:00:00+01:00 into 12-13T09.
QStringList times(const QList<QJsonObject>& entries)
{
    QStringList result;
    for (const QJsonObject& e : entries)
        result.append(e["time"].toString().mid(5, 8));
    return result;
}

TEST(ChangeHistory, SelectsByAddressMacAndTime)
{
    const auto log = sampleLog();
    struct Case {
        const char* name;
        QString device;
        QDateTime since;
        QStringList expected;
    };
    // An empty device and an unset time put no limit on the selection. An address finds only
    // entries logged under it, while the MAC follows the device across its move. Times are
    // compared as instants: 09:00 UTC is 10:00 at +01:00, so the entry of 12-13T10 is just
    // included and the one of 12-13T09 is left out.
    const Case cases[] = {
        {"everything", {}, {}, {"12-13T09", "12-13T10", "12-14T08", "12-14T09"}},
        {"by the old address", "198.18.1.10", {}, {"12-13T09", "12-13T10"}},
        {"by MAC, across the move", "00:1A:2B:3C:4D:5E", {}, {"12-13T09", "12-13T10", "12-14T08"}},
        {"since a day", {}, QDate(2026, 12, 14).startOfDay(Qt::OffsetFromUTC, 3600), {"12-14T08", "12-14T09"}},
        {"since an instant, itself included", {}, QDateTime(QDate(2026, 12, 13), QTime(9, 0), Qt::UTC),
         {"12-13T10", "12-14T08", "12-14T09"}},
        {"a device never changed", "198.18.1.99", {}, {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(times(selectChanges(log, c.device, c.since)), c.expected) << c.name;
}

TEST(ChangeHistory, TableJsonAndCsv)
{
    const auto log = sampleLog();
    const QString table = QString::fromUtf8(formatChanges(log, OutputFormat::Table));
    // SkipEmptyParts drops the empty piece after a final line break, which leaves one heading and
    // four entries.
    const QStringList lines = table.split('\n', Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 5);
    EXPECT_TRUE(lines[0].startsWith("时间")) << lines[0].toStdString();
    EXPECT_TRUE(lines[1].endsWith("serverPort: 8136 -> 9000; dhcp: on -> off")) << lines[1].toStdString();
    // Of a message with two lines, the table puts the second, the reason, in brackets after the
    // verdict.
    EXPECT_TRUE(lines[3].contains("unconfirmed（设备没有应答）")) << lines[3].toStdString();
    EXPECT_TRUE(lines[4].contains("reboot")) << lines[4].toStdString();

    const QJsonDocument json = QJsonDocument::fromJson(formatChanges(log, OutputFormat::Json));
    ASSERT_TRUE(json.isArray());
    EXPECT_EQ(json.array().size(), 4);
    // JSON output passes a whole entry through unaltered.
    EXPECT_EQ(json.array()[1].toObject(), log[1]);

    const QStringList csv = QString::fromUtf8(formatChanges(log, OutputFormat::Csv)).split('\n', Qt::SkipEmptyParts);
    ASSERT_EQ(csv.size(), 1 + 2 + 2 + 1 + 1);  // one row per changed field, one for a command
    EXPECT_EQ(csv[0], "time,program,user,host,action,device,mac,field,before,after,verdict,message");
    EXPECT_EQ(csv[1], "2026-12-13T09:00:00+01:00,window,li,lap,write,198.18.1.10,00:1A:2B:3C:4D:5E,"
                      "serverPort,8136,9000,confirmed,");
    // The first entry takes rows 1 and 2, the second rows 3 and 4. QJsonObject sorts its keys,
    // which would put deviceId before ip; the output has its own field order, so deviceId comes
    // second. Its new value contains a comma and is therefore quoted.
    EXPECT_EQ(csv[4], "2026-12-13T10:00:00+01:00,korvane,li,lap,write,198.18.1.10,00:1A:2B:3C:4D:5E,"
                      "deviceId,AB-01,\"AB,02\",confirmed,");
    // A CSV row stays one line: the message's line break becomes a blank.
    EXPECT_TRUE(csv[5].endsWith(",unconfirmed,下发参数未被设备确认：198.18.1.20 设备没有应答")) << csv[5].toStdString();
    // A command has no fields, and this one has no MAC either, so mac, field, before and after
    // stay empty while the number of columns remains the same.
    EXPECT_EQ(csv[6], "2026-12-14T09:00:00+01:00,korvane,li,lap,reboot,198.18.1.11,,,,,sent,");
}

TEST(ChangeHistory, RevertUndoesTheLastConfirmedChangeWhereTheDeviceNowIs)
{
    const auto log = sampleLog();
    // The unconfirmed write of 12-14 is passed over; the address change
    // of 12-13T10 is the last confirmed one, so the device is at .20 now.
    for (const QString device : {"00:1A:2B:3C:4D:5E", "198.18.1.10"}) {
        // Both the MAC and the address from before the move lead to the same entry.
        const auto planned = planRevert(log, device);
        ASSERT_TRUE(std::holds_alternative<RevertPlan>(planned)) << std::get<QString>(planned).toStdString();
        const RevertPlan& plan = std::get<RevertPlan>(planned);
        EXPECT_EQ(plan.device, "198.18.1.20");
        // Only the fields of that one entry are undone, each with its value from before. The port
        // changed by the earlier entry is not part of the plan.
        Settings expected;
        expected.ip = Ipv4{{198, 18, 1, 10}};
        expected.deviceId = "AB-01";
        EXPECT_EQ(plan.changes, expected);
        EXPECT_EQ(plan.time, "2026-12-13T10:00:00+01:00");
    }
    // With only the first entry in the log, the JSON number and boolean have to come back as a
    // port and a switch, not as text.
    const auto typed = planRevert({log[0]}, "198.18.1.10");
    ASSERT_TRUE(std::holds_alternative<RevertPlan>(typed));
    EXPECT_EQ(std::get<RevertPlan>(typed).changes.serverPort, 8136);
    EXPECT_EQ(std::get<RevertPlan>(typed).changes.dhcp, true);

    // The log does know this device, but only through a reboot with the verdict "sent", which
    // leaves nothing to undo.
    const auto none = planRevert(log, "198.18.1.11");
    ASSERT_TRUE(std::holds_alternative<QString>(none));
    EXPECT_EQ(std::get<QString>(none), "修改记录里没有这台设备已确认的修改：198.18.1.11");
    // Values never read, and a card number of 0, cannot be written back.
    const auto unread = planRevert({entry(R"({"time": "t", "action": "write", "device": "198.18.1.10",
        "fields": {"ip": {"before": null, "after": "198.18.1.10"}, "card": {"before": "00000000", "after": "12345678"}},
        "verdict": "confirmed"})")}, "198.18.1.10");
    // When no field of the entry can be written back, the result is a message with the entry's
    // time, here the text t, and not a plan without changes.
    ASSERT_TRUE(std::holds_alternative<QString>(unread));
    EXPECT_EQ(std::get<QString>(unread), "198.18.1.10 在 t 的修改没有可以写回的值");
}

// A device ID of another encoding than UTF-8 is logged with its bytes, and a
// revert writes those bytes back, not the replacement marks.
TEST(ChangeHistory, RevertWritesBackTheBytesOfATextThatWasNotUtf8)
{
    // beforeHex takes precedence over before: B4F3CCFC3031 is the four original bytes followed by
    // 30 and 31, the digits 0 and 1.
    const auto planned = planRevert({entry(R"({"time": "t", "action": "write", "device": "198.18.1.10",
        "fields": {"deviceId": {"before": "\ufffd\ufffd\ufffd\ufffd01", "beforeHex": "B4F3CCFC3031", "after": "NEW-01"}},
        "verdict": "confirmed"})")}, "198.18.1.10");
    ASSERT_TRUE(std::holds_alternative<RevertPlan>(planned)) << std::get<QString>(planned).toStdString();
    EXPECT_EQ(std::get<RevertPlan>(planned).changes.deviceId, "\xB4\xF3\xCC\xFC" "01");
}

TEST(ChangeReport, OneObjectPerDeviceWithTypedValues)
{
    // The results hold texts, and the report turns them into typed JSON: "8136" becomes a number,
    // "on" becomes true, and a MAC that is not known becomes null.
    const QList<DeviceResult> results{
        {"198.18.1.10", "00:1A:2B:3C:4D:5E", "confirmed",
         {{"serverPort", "8136", "9000"}, {"dhcp", "on", "off"}}, {}},
        {"198.18.1.30", {}, "skipped", {}, "设备没有应答，没有写入：198.18.1.30"},
    };
    const QJsonDocument report = QJsonDocument::fromJson(changeReportJson(results));
    const QJsonDocument expected = QJsonDocument::fromJson(R"([
        {"address": "198.18.1.10", "mac": "00:1A:2B:3C:4D:5E", "result": "confirmed",
         "fields": {"serverPort": {"before": 8136, "after": 9000}, "dhcp": {"before": true, "after": false}},
         "message": ""},
        {"address": "198.18.1.30", "mac": null, "result": "skipped", "fields": {},
         "message": "设备没有应答，没有写入：198.18.1.30"}])");
    // Parsed documents are compared, so neither spacing nor the order of keys matters.
    EXPECT_EQ(report, expected);
}

TEST(ChangeReport, RebootedOnlyWhenAsked)
{
    // The last member has three states: true and false are reported as they are, while an unset
    // value leaves the key out altogether, so a reader can tell "not rebooted" from "not asked
    // for".
    const QList<DeviceResult> results{
        {"198.18.1.10", {}, "confirmed", {}, {}, true},
        {"198.18.1.11", {}, "unchanged", {}, {}, false},
        {"198.18.1.12", {}, "confirmed", {}, {}, std::nullopt},
    };
    const QJsonArray report = QJsonDocument::fromJson(changeReportJson(results)).array();
    ASSERT_EQ(report.size(), 3);
    EXPECT_EQ(report[0].toObject().value("rebooted"), QJsonValue(true));
    EXPECT_EQ(report[1].toObject().value("rebooted"), QJsonValue(false));
    EXPECT_FALSE(report[2].toObject().contains("rebooted"));
}

} // namespace
} // namespace korvane
