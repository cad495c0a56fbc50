/*
 * Checks how device readings are written as JSON, CSV and a table, and how saved JSON is read
 * back. A DeviceReading goes out through readingToJson, devicesJsonText or formatReadings;
 * parseSavedDevices takes the text in again and yields either a list of SavedDevice or a message.
 * The sample readings carry the awkward values: wide characters, separators, quotes, missing
 * parts, bytes that are not UTF-8 and an address shared by two devices. Tests alter a fresh copy
 * of them, so no state passes from one to the next.
 */
#include "cli/csv_cell.h"
#include "cli/device_output.h"
#include "cli/site_file.h"
#include "cli/text_table.h"

#include "protocol/parameter_memory.h"
#include "tests/support/sample_device.h"

#include <QJsonDocument>

#include <gtest/gtest.h>

namespace korvane {
namespace {

// The sample device with the values each format has to take care of.
DeviceReading fullReading()
{
    DeviceReading reading;
    reading.source = QStringLiteral("198.18.1.10");
    DeviceRecord& r = reading.record;
    // Replaces the whole record, so it has to come before the single values below or it would wipe
    // them out. r refers to the record inside reading, which is how these lines reach the result.
    r = sample::record();
    r.settings.serverPort = 40000;  // above 32767
    r.settings.deviceId = "设备,1";  // wide characters and a CSV separator
    r.serverAddrLow = "collector.exampl";
    r.serverAddrHigh = "e\"x";  // a quote
    // The address is held twice: in two halves, the first of 16 bytes, and joined in the settings.
    // Here "collector.exampl" and e"x make up the joined text. Change them together, or the
    // reading contradicts itself.
    r.settings.serverAddr = "collector.example\"x";
    // 1 shows the padding to eight digits and 0xFFFFFFFF the highest 32-bit value, which would
    // turn negative in a signed number.
    r.cardList = std::vector<std::uint32_t>{1, 0xFFFFFFFF};
    reading.complete = true;
    return reading;
}

TEST(DeviceOutput, JsonHasTheAgreedKeysAndTypes)
{
    const QJsonObject json = readingToJson(fullReading());
    const QJsonObject expected = QJsonDocument::fromJson(R"({
        "source": "198.18.1.10", "mac": "02:4B:56:12:01:0A", "ip": "198.18.1.10", "mask": "255.255.255.0",
        "gateway": "198.18.1.1", "dns": "198.18.1.2", "serverAddr": "collector.example\"x",
        "serverPort": 40000, "deviceId": "设备,1", "card": "A1B2000A", "dhcp": false,
        "cardList": ["00000001", "FFFFFFFF"], "complete": true})").object();
    // Objects are compared by keys and values, so order plays no part here, but types do: the port
    // must be a number and the cards strings.
    EXPECT_EQ(json, expected);

    DeviceReading partial;
    partial.source = QStringLiteral("198.18.1.11");
    partial.record.settings.serverPort = 80;
    const QJsonObject few = readingToJson(partial);
    // What was not read is left out, not written as null. QJsonObject returns its keys sorted,
    // hence the alphabetical list.
    EXPECT_EQ(few.keys(), (QStringList{"complete", "serverPort", "source"}));
    EXPECT_FALSE(few.value("complete").toBool());
}

TEST(DeviceOutput, JsonTextKeepsTheKeyOrderAndParsesBack)
{
    DeviceReading partial;
    partial.source = QStringLiteral("198.18.1.11");
    partial.record.settings.serverPort = 80;
    const QByteArray text = formatReadings({fullReading(), partial}, OutputFormat::Json);
    const QJsonDocument parsed = QJsonDocument::fromJson(text);
    ASSERT_TRUE(parsed.isArray()) << text.toStdString();
    // The text is written separately from readingToJson, so this comparison keeps the two from
    // drifting apart.
    EXPECT_EQ(parsed.array(), (QJsonArray{readingToJson(fullReading()), readingToJson(partial)}));
    const char* const order[] = {"\"source\"", "\"mac\"", "\"ip\"", "\"mask\"", "\"gateway\"", "\"dns\"",
                                 "\"serverAddr\"", "\"serverPort\"", "\"deviceId\"", "\"card\"", "\"dhcp\"",
                                 "\"cardList\"", "\"complete\""};
    // Each key is searched from the place of the one before. The first is found after 0 because
    // the text opens with a bracket, and a missing key gives -1 and fails. The complete reading
    // comes first in the list, so all the keys are met in its entry before the partial one starts.
    qsizetype at = 0;
    for (const char* key : order) {
        const qsizetype next = text.indexOf(key, at);
        EXPECT_GT(next, at) << key;
        at = next;
    }
    EXPECT_TRUE(text.contains("\"cardList\": [\"00000001\", \"FFFFFFFF\"]"));
    // An empty list must still be valid JSON, so that a program reading the output needs no
    // special case.
    EXPECT_EQ(formatReadings({}, OutputFormat::Json), QByteArray("[]\n"));
}

// The JSON text writes strings itself; it must write them as Qt's JSON
// writer does, whatever text it is given.
TEST(DeviceOutput, JsonTextEscapesStringsAsQtDoes)
{
    struct Case {
        const char* name;
        QString text;
    };
    // Lone surrogates are put together from QChar because a string literal cannot name them. The
    // nul is built from a QChar too, since a C string would end there and leave only "z" or
    // nothing.
    const Case cases[] = {
        {"plain", QStringLiteral("gate-7")},
        {"quote and backslash", QStringLiteral("a\"b\\c")},
        {"short escapes", QStringLiteral("\b\f\n\r\t")},
        {"other control characters", QString::fromUtf16(u"\u0001\u001f\u007f")},
        {"CJK", QStringLiteral("设备,1")},
        {"outside the BMP", QString::fromUtf16(u"\U0001F600x")},
        {"lone high surrogate", QString(QChar(0xD83D)) + QStringLiteral("x")},
        {"lone low surrogate at the end", QStringLiteral("x") + QChar(0xDE00)},
        {"nul", QString(QChar(0)) + QStringLiteral("z")},
    };
    for (const Case& c : cases) {
        // The source is kept as Qt text, so even a lone surrogate gets there.
        DeviceReading reading;
        reading.source = c.text;
        // Qt writes a document around an array, giving ["gate-7"]. Cutting the first and last
        // character leaves the quoted string alone, and the key and line end are added to match
        // one line of the device text.
        QByteArray expected = QJsonDocument(QJsonArray{c.text}).toJson(QJsonDocument::Compact);
        expected = "\"source\": " + expected.mid(1, expected.size() - 2) + ",\n";
        const QByteArray text = devicesJsonText({reading});
        EXPECT_TRUE(text.contains(expected)) << c.name << "\n" << text.toStdString();
    }
}

TEST(DeviceOutput, CsvQuotesWhatNeedsIt)
{
    const QByteArray csv = formatReadings({fullReading()}, OutputFormat::Csv);
    // Only two cells get quotes: the address, whose own quote is doubled, and the ID with its
    // comma. The cards are joined by a blank and need none. The last column, conflict, is empty,
    // so the row ends in a comma.
    EXPECT_EQ(csv, QByteArray("source,mac,ip,mask,gateway,dns,serverAddr,serverPort,deviceId,card,dhcp,cardList,complete,conflict\n"
                              "198.18.1.10,02:4B:56:12:01:0A,198.18.1.10,255.255.255.0,198.18.1.1,198.18.1.2,"
                              "\"collector.example\"\"x\",40000,\"设备,1\",A1B2000A,false,00000001 FFFFFFFF,true,\n"));
}

TEST(CsvCell, QuotesOnlyWhatNeedsIt)
{
    struct Case {
        const char* name;
        const char* text;
        const char* cell;
    };
    // Take say "hi": its two quotes become four and one is put at each end, so 8 characters grow
    // to 12. Control characters also cause quoting but are passed on unchanged, while blanks and
    // semicolons do not count as special.
    const Case cases[] = {
        {"plain text stays", "KV1010100", "KV1010100"},
        {"empty stays empty", "", ""},
        {"blanks and semicolons need no quotes", " a; b ", " a; b "},
        {"Chinese text stays", "设备没有应答", "设备没有应答"},
        {"a comma", "a,b", "\"a,b\""},
        {"a quote is doubled", "say \"hi\"", "\"say \"\"hi\"\"\""},
        {"only a quote", "\"", "\"\"\"\""},
        {"a line feed", "a\nb", "\"a\nb\""},
        {"a carriage return", "a\rb", "\"a\rb\""},
        {"all of them", "\",\r\n", "\"\"\",\r\n\""},
        {"an escape, kept as it is", "\x1B[2JID", "\"\x1B[2JID\""},
        {"a tab", "a\tb", "\"a\tb\""},
        {"DEL", "a\x7F", "\"a\x7F\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(csvCell(QString::fromUtf8(c.text)).toStdString(), c.cell);
    }
}

// One address at which two devices answered: the MACs differ in the third byte only, 56 against
// 57.
DeviceReading sharedReading()
{
    DeviceReading reading = fullReading();
    reading.conflict = true;
    reading.macs = {"02:4B:56:12:01:0A", "02:4B:57:12:01:0A"};
    return reading;
}

TEST(DeviceOutput, SharedAddressIsMarkedInEveryFormat)
{
    const QJsonObject json = readingToJson(sharedReading());
    EXPECT_EQ(json.value("conflict"), QJsonValue(true));
    EXPECT_EQ(json.value("macs"), (QJsonArray{"02:4B:56:12:01:0A", "02:4B:57:12:01:0A"}));
    // Without a conflict both keys are absent, not false or empty, so ordinary output looks the
    // same as if the check did not exist.
    EXPECT_FALSE(readingToJson(fullReading()).contains("conflict"));
    EXPECT_FALSE(readingToJson(fullReading()).contains("macs"));

    const QByteArray text = formatReadings({sharedReading()}, OutputFormat::Json);
    EXPECT_TRUE(text.contains("\"complete\": true,\n    \"conflict\": true,\n    \"macs\": [\"02:4B:56:12:01:0A\", \"02:4B:57:12:01:0A\"]\n"))
        << text.toStdString();
    EXPECT_EQ(QJsonDocument::fromJson(text).array().first().toObject(), json);

    const QList<QByteArray> csv = formatReadings({sharedReading(), fullReading()}, OutputFormat::Csv).split('\n');
    EXPECT_TRUE(csv[1].endsWith(",true,02:4B:56:12:01:0A 02:4B:57:12:01:0A")) << csv[1].toStdString();
    EXPECT_TRUE(csv[2].endsWith(",true,")) << csv[2].toStdString();

    const QStringList table = QString::fromUtf8(formatReadings({sharedReading(), fullReading()}, OutputFormat::Table)).split('\n');
    // The table has no column for conflicts; the mark is attached to the address, and the two
    // blanks after it separate the next column. The unmarked row and the heading must stay free of
    // it.
    EXPECT_TRUE(table[1].startsWith(QStringLiteral("198.18.1.10（地址冲突）  "))) << table[1].toStdString();
    EXPECT_FALSE(table[2].contains(QStringLiteral("冲突")));
    EXPECT_FALSE(table[0].contains(QStringLiteral("冲突")));
}

TEST(DeviceOutput, TableColumnsLineUpWithWideCharacters)
{
    const QStringList lines = QString::fromUtf8(formatReadings({fullReading()}, OutputFormat::Table)).split('\n');
    // The lines are indexed below, so a wrong count has to end the test first.
    ASSERT_EQ(lines.size(), 3);  // heading, device, the empty rest after the last line break
    // "管理卡" (6 columns wide) and the card start at the same column.
    const int heading = displayWidth(lines[0].left(lines[0].indexOf(QStringLiteral("管理卡"))));
    const int value = displayWidth(lines[1].left(lines[1].indexOf(QStringLiteral("A1B2000A"))));
    EXPECT_EQ(heading, value);
    // Widths are counted in terminal columns, where a Chinese character takes two: four of them
    // make 8, and "IP " with two more makes 3 + 4 = 7. Counting characters would shift the columns
    // after such text.
    EXPECT_EQ(displayWidth(QStringLiteral("设备编号")), 8);
    EXPECT_EQ(displayWidth(QStringLiteral("IP 地址")), 7);
}

TEST(DeviceOutput, BackupEntriesGiveBackTheWritableValues)
{
    QJsonObject backup;
    backup.insert("devices", QJsonArray{readingToJson(fullReading())});
    const auto parsed = parseSavedDevices(QJsonDocument(backup).toJson());
    // The message after << is evaluated only when the assertion fails. That matters here, because
    // std::get<QString> would throw while parsed holds the list.
    ASSERT_TRUE(std::holds_alternative<QList<SavedDevice>>(parsed)) << std::get<QString>(parsed).toStdString();
    const auto& devices = std::get<QList<SavedDevice>>(parsed);
    ASSERT_EQ(devices.size(), 1);
    EXPECT_EQ(devices[0].source, "198.18.1.10");
    Settings expected;
    expected.ip = Ipv4{{198, 18, 1, 10}};
    expected.mask = Ipv4{{255, 255, 255, 0}};
    expected.gateway = Ipv4{{198, 18, 1, 1}};
    expected.dns = Ipv4{{198, 18, 1, 2}};
    expected.serverAddr = "collector.example\"x";
    expected.serverPort = 40000;
    expected.deviceId = "设备,1";
    expected.card = 0xA1B2000A;
    expected.dhcp = false;
    // Compares the settings as a whole, so a value that is lost and one that appears unasked both
    // fail. The card text "A1B2000A" has to come back as the number 0xA1B2000A.
    EXPECT_EQ(devices[0].values, expected);

    // A bare array (scan --json) serves as well; a never-set card is left to the device.
    const auto bare = parseSavedDevices(R"([{"source": "198.18.1.11", "card": "00000000", "serverPort": 80}])");
    ASSERT_TRUE(std::holds_alternative<QList<SavedDevice>>(bare));
    Settings portOnly;
    portOnly.serverPort = 80;
    EXPECT_EQ(std::get<QList<SavedDevice>>(bare)[0].values, portOnly);
}

// A device that holds its texts in another encoding: shown with replacement
// marks, the bytes in hex beside them, and a backup gives back the bytes.
TEST(DeviceOutput, TextsNotUtf8AreSavedAsBytesAndRestoredAsThem)
{
    DeviceReading reading = fullReading();
    reading.record.settings.deviceId = "\uFFFD\uFFFD\uFFFD\uFFFD01";
    // The literal is split before 01 because a hexadecimal escape takes in every hex digit that
    // follows; in one piece, \xFC01 would be read as a single, too large character.
    reading.record.settings.deviceId = "\xB4\xF3\xCC\xFC" "01";
    reading.record.serverAddrLow = "srv-\xB7\xFE";
    // Empty is not the same as missing: this half was read and holds nothing, so the address is
    // complete and gets saved.
    reading.record.serverAddrHigh = "";
    reading.record.settings.serverAddr = "srv-\xB7\xFE";
    const QJsonObject json = readingToJson(reading);
    EXPECT_EQ(json["deviceId"].toString().toStdString(), "\uFFFD\uFFFD\uFFFD\uFFFD01");
    // The hex text covers the whole value, not just the bytes that could not be shown: 3031 at the
    // end is the plain "01".
    EXPECT_EQ(json["deviceIdHex"].toString(), "B4F3CCFC3031");
    EXPECT_EQ(json["serverAddr"].toString().toStdString(), "srv-\uFFFD\uFFFD");
    EXPECT_EQ(json["serverAddrHex"].toString(), "7372762DB7FE");
    EXPECT_FALSE(readingToJson(fullReading()).contains("deviceIdHex")) << "UTF-8 texts need no bytes beside them";
    EXPECT_FALSE(formatReadings({reading}, OutputFormat::Csv).contains("Hex"));

    // Both forms are in the file, and the bytes must win. Restoring the visible text would write
    // replacement marks to the device in place of its own characters.
    const auto parsed = parseSavedDevices(devicesJsonText({reading}));
    ASSERT_TRUE(std::holds_alternative<QList<SavedDevice>>(parsed)) << std::get<QString>(parsed).toStdString();
    const Settings& values = std::get<QList<SavedDevice>>(parsed)[0].values;
    EXPECT_EQ(values.deviceId, "\xB4\xF3\xCC\xFC" "01");
    EXPECT_EQ(values.serverAddr, "srv-\xB7\xFE");

    struct Bad {
        const char* name;
        const char* hex;
    };
    // The long value has 26 digits, 13 bytes, one more than a device ID holds. The quotes belong
    // to the samples, so that the last one can reach the parser as a JSON number.
    const Bad bad[] = {{"not hex", "\"B4Z3\""}, {"too long", "\"30313233343536373839303132\""},
                       {"a zero byte", "\"B400\""}, {"a number", "12"}};
    for (const Bad& b : bad) {
        const auto refused = parseSavedDevices(QByteArray(R"([{"source": "198.18.1.11", "deviceId": "x", "deviceIdHex": )") + b.hex + "}]");
        ASSERT_TRUE(std::holds_alternative<QString>(refused)) << b.name;
        // The message must point to deviceIdHex, not to deviceId, whose value in these entries is
        // fine.
        EXPECT_TRUE(std::get<QString>(refused).contains("deviceIdHex")) << b.name;
    }
}

TEST(DeviceOutput, TheTableEscapesControlCharacters)
{
    DeviceReading reading = fullReading();
    reading.record.settings.deviceId = "\x1B[2JID";
    const QByteArray table = formatReadings({reading}, OutputFormat::Table);
    EXPECT_FALSE(table.contains('\x1B'));
    EXPECT_TRUE(table.contains("\\x1B[2JID"));
    EXPECT_TRUE(devicesJsonText({reading}).contains("\\u001b[2JID"));
    EXPECT_TRUE(formatReadings({reading}, OutputFormat::Csv).contains("\"\x1B[2JID\""));
}

TEST(DeviceOutput, HalfAServerAddressIsNeitherSavedNorRestored)
{
    DeviceReading halfLost = fullReading();
    // The joined address in the settings is left in place on purpose: the output must notice the
    // missing half by itself and leave the address out.
    halfLost.record.serverAddrHigh.reset();
    halfLost.complete = false;
    EXPECT_FALSE(readingToJson(halfLost).contains("serverAddr"));
    DeviceReading lowLost = fullReading();
    lowLost.record.serverAddrLow.reset();
    lowLost.record.settings.serverAddr.reset();
    EXPECT_FALSE(readingToJson(lowLost).contains("serverAddr"));

    // A file of an earlier version kept the first half of an incomplete entry.
    const auto parsed = parseSavedDevices(R"([
        {"source": "198.18.1.10", "serverAddr": "collector.exampl", "serverPort": 80, "complete": false},
        {"source": "198.18.1.11", "serverAddr": "collector.example.net", "complete": true},
        {"source": "198.18.1.12", "serverAddr": "collector.example.net"}])");
    ASSERT_TRUE(std::holds_alternative<QList<SavedDevice>>(parsed)) << std::get<QString>(parsed).toStdString();
    const auto& devices = std::get<QList<SavedDevice>>(parsed);
    // Only the doubtful value of the incomplete entry is dropped; its port is still used. An entry
    // marked complete keeps its address, and so does one without the complete key.
    EXPECT_FALSE(devices[0].values.serverAddr);
    EXPECT_EQ(devices[0].values.serverPort, 80);
    EXPECT_EQ(devices[1].values.serverAddr, "collector.example.net");
    EXPECT_EQ(devices[2].values.serverAddr, "collector.example.net");
}

TEST(DeviceOutput, SavedMacsAreReadInOneForm)
{
    const auto parsed = parseSavedDevices(R"([
        {"source": "198.18.1.10", "mac": "02-4b-56-12-01-0a"},
        {"source": "198.18.1.11", "mac": null},
        {"source": "198.18.1.12"}])");
    ASSERT_TRUE(std::holds_alternative<QList<SavedDevice>>(parsed)) << std::get<QString>(parsed).toStdString();
    const auto& devices = std::get<QList<SavedDevice>>(parsed);
    EXPECT_EQ(devices[0].mac, "02:4B:56:12:01:0A");
    // A null MAC and a missing one both read as an empty string, so code that matches devices by
    // MAC has one case to test for, not two.
    EXPECT_EQ(devices[1].mac, "");
    EXPECT_EQ(devices[2].mac, "");
}

TEST(DeviceOutput, BackupAlwaysHasTheMac)
{
    DeviceReading noBlockZero = fullReading();
    // With the MAC unread, the key is normally left out like any other. The true passed as last
    // argument keeps it in as null, so a backup shows that the MAC was not known; reading it back
    // gives an empty string.
    noBlockZero.record.mac.reset();
    EXPECT_FALSE(devicesJsonText({noBlockZero}).contains("\"mac\""));
    EXPECT_TRUE(devicesJsonText({noBlockZero}, 0, true).contains("\"mac\": null"));
    EXPECT_TRUE(devicesJsonText({fullReading()}, 0, true).contains("\"mac\": \"" + QByteArray::fromStdString(fullReading().record.mac->toString()) + '"'));
}

TEST(DeviceOutput, BadBackupsAreNamed)
{
    struct Case {
        const char* json;
        const char* message;
    };
    const Case cases[] = {
        {"not json", "不是 JSON 文件"},
        {R"({"devices": 3})", "找不到设备列表"},
        {R"([{"ip": "1.2.3.4"}])", "第 1 个设备：source 不是设备地址"},
        {R"([{"source": "198.18.1.10"}, {"source": "198.18.1.11", "gateway": "192.168.36."}])",
         "第 2 个设备（198.18.1.11）：ip地址错误：gateway 192.168.36."},
        {R"([{"source": "198.18.1.10", "serverPort": 70000}])", "端口错误：serverPort 70000"},
        {R"([{"source": "198.18.1.10", "dhcp": [1]}])", "dhcp 的值不对"},
        {R"([{"source": "198.18.1.10", "card": "XYZ"}])", "第 1 行：card 须是 8 位十六进制数字的字符串，如 \"0000ABCD\"：\"XYZ\"（198.18.1.10）"},
        // A number loses its leading zeros and says nothing of its base.
        {"[\n {\"source\": \"198.18.1.10\", \"card\": \"0000ABCD\"},\n {\"source\": \"198.18.1.11\",\n  \"card\": 12345678}\n]",
         "第 4 行：card 须是 8 位十六进制数字的字符串，如 \"0000ABCD\"：12345678（198.18.1.11）"},
        {R"([{"source": "198.18.1.10", "card": "ABCD"}])", "card 须是 8 位十六进制数字的字符串"},
        {R"([{"source": "198.18.1.10", "mac": "02:4B:56:12:01"}])", "第 1 个设备（198.18.1.10）：mac 不是 MAC：02:4B:56:12:01"},
        {R"([{"source": "198.18.1.10", "mac": 7}])", "mac 不是 MAC"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.json);
        const auto parsed = parseSavedDevices(c.json);
        ASSERT_TRUE(std::holds_alternative<QString>(parsed));
        // Only a part of the message is compared, so a row can check the reason alone or the
        // device it names as well.
        EXPECT_TRUE(std::get<QString>(parsed).contains(QString::fromUtf8(c.message))) << std::get<QString>(parsed).toStdString();
    }
}

} // namespace
} // namespace korvane
