/*
 * Checks how the settings of an old unit are rebuilt from the change log, so that they can be
 * given to its replacement. Each case feeds JSON lines through entries() into loggedSettings(),
 * which looks for one fixed MAC and returns either the values or a refusal text. The values are
 * then flattened to "key=value" strings for comparison.
 */
#include "cli/replace_command.h"

#include <QJsonDocument>

#include <gtest/gtest.h>

namespace korvane {
namespace {

// Blank lines are skipped. A line that is not valid JSON becomes an empty object, so a typo in a
// case shows up as a missing field and not as a parse error.
QList<QJsonObject> entries(const char* jsonLines)
{
    QList<QJsonObject> list;
    for (const QByteArray& line : QByteArray(jsonLines).split('\n'))
        if (!line.trimmed().isEmpty())
            list.append(QJsonDocument::fromJson(line).object());
    return list;
}

struct LoggedCase {
    const char* name;
    const char* log;
    // "key=value" for each field the old unit's settings give, or the start of the refusal.
    std::vector<std::string> expected;
};

// Later entries override earlier ones, but a write counts only once confirmed: port 7001, then
// 7002, then an unconfirmed 7003 gives 7002. Observed changes count too. Without a logged ip
// change the entry's device address serves as the ip, except under DHCP, where the address is
// leased and must not be copied.
const LoggedCase kCases[] = {
    {"last_confirmed_write_wins",
     R"({"action":"write","device":"198.18.1.10","mac":"02:4B:56:12:01:0A","verdict":"confirmed","time":"t1","fields":{"serverPort":{"before":8010,"after":7001}}}
{"action":"write","device":"198.18.1.10","mac":"02:4b:56:12:01:0a","verdict":"confirmed","time":"t2","fields":{"serverPort":{"before":7001,"after":7002}}}
{"action":"write","device":"198.18.1.10","mac":"02:4B:56:12:01:0A","verdict":"unconfirmed","time":"t3","fields":{"serverPort":{"before":7002,"after":7003}}})",
     {"ip=198.18.1.10", "serverPort=7002"}},
    {"other_macs_ignored",
     R"({"action":"write","device":"198.18.1.10","mac":"02:4B:56:12:01:0A","verdict":"confirmed","time":"t1","fields":{"deviceId":{"before":"A","after":"B"}}}
{"action":"write","device":"198.18.1.10","mac":"02:4B:56:12:01:0B","verdict":"confirmed","time":"t2","fields":{"deviceId":{"before":"B","after":"C"}}})",
     {"ip=198.18.1.10", "deviceId=B"}},
    {"new_address_and_observed_move",
     R"({"action":"write","device":"198.18.1.10","mac":"02:4B:56:12:01:0A","verdict":"confirmed","time":"t1","fields":{"ip":{"before":"198.18.1.10","after":"198.18.1.20"}}}
{"action":"observed","event":"changed","device":"198.18.1.20","mac":"02:4B:56:12:01:0A","time":"t2","fields":{"serverPort":{"before":1,"after":2}}})",
     {"ip=198.18.1.20", "serverPort=2"}},
    {"dhcp_address_not_taken",
     R"({"action":"write","device":"198.18.1.10","mac":"02:4B:56:12:01:0A","verdict":"confirmed","time":"t1","fields":{"dhcp":{"before":false,"after":true}}}
{"action":"observed","event":"moved","device":"198.18.1.33","mac":"02:4B:56:12:01:0A","time":"t2"})",
     {"dhcp=on"}},
    {"unknown_mac", R"({"action":"reboot","device":"198.18.1.10","mac":"02:4B:56:12:01:0A","verdict":"sent","time":"t1"})",
     {"修改记录里没有这台设备已确认的状态"}},
};

class LoggedSettingsTest : public testing::TestWithParam<LoggedCase> {};

TEST_P(LoggedSettingsTest, Gives)
{
    const auto got = loggedSettings(entries(GetParam().log), QStringLiteral("02:4B:56:12:01:0A"));
    // A refusal is matched by its start only, so the message may go on with details.
    if (const auto* refusal = std::get_if<QString>(&got)) {
        ASSERT_EQ(GetParam().expected.size(), 1u);
        EXPECT_TRUE(refusal->startsWith(QString::fromStdString(GetParam().expected.front()))) << refusal->toStdString();
        return;
    }
    std::vector<std::string> fields;
    const Settings& values = std::get<ReplaceValues>(got).values;
    // The strings follow the order of kFields, so the expected lists must too. Unset fields have
    // empty text and are dropped.
    for (const FieldInfo& info : kFields)
        if (hasOwnColumn(info) && !changeText(values, info.id).empty())
            fields.push_back(std::string(info.key) + "=" + changeText(values, info.id));
    EXPECT_EQ(fields, GetParam().expected);
}

// The case name becomes part of the test name, so it must be unique and may hold only letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(Log, LoggedSettingsTest, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<LoggedCase>& info) { return std::string(info.param.name); });

} // namespace
} // namespace korvane
