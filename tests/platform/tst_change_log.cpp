// The change log: where it lives, what a line holds, whole lines, rotation,
// and that a log that cannot be written only warns.

#include "platform/change_log.h"
#include "tests/support/sample_device.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include <thread>
#include <vector>

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#endif

using namespace korvane;

namespace {

// Splitting "a\nb\n" gives a, b and an empty piece, which is dropped. A last line without its
// newline is kept, so a torn write would show in the count. A file that cannot be opened gives an
// empty list.
QByteArrayList fileLines(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QByteArrayList lines = file.readAll().split('\n');
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

} // namespace

// The tests reach the log through XDG_STATE_HOME, which points into a temporary folder, so they do
// not touch the user's own log. That variable and the folder in state are what the tests share;
// init renews both.
class ChangeLogTest : public QObject {
    Q_OBJECT
private slots:
    // Qt Test runs this before each test function. Assigning the new folder deletes the previous
    // one with its logs, and setting the variable again undoes what defaultPathFollowsXdgStateHome
    // did to it.
    void init()
    {
        state = std::make_unique<QTemporaryDir>();
        QVERIFY(state->isValid());
        qputenv("XDG_STATE_HOME", state->path().toUtf8());
    }

    void defaultPathFollowsXdgStateHome()
    {
        QCOMPARE(ChangeLog::defaultPath(), state->path() + "/korvane/changes.jsonl");
#ifdef Q_OS_WIN
        const QString fallback = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + "/korvane/changes.jsonl";
        QVERIFY2(fallback.endsWith("/AppData/Local/korvane/changes.jsonl"), qPrintable(fallback));
#else
        const QString fallback = QDir::homePath() + "/.local/state/korvane/changes.jsonl";
#endif
        // A relative path counts as if the variable were not set; otherwise the log's place would
        // depend on the current directory.
        qputenv("XDG_STATE_HOME", "relative/dir");
        QCOMPARE(ChangeLog::defaultPath(), fallback);
        qunsetenv("XDG_STATE_HOME");
        QCOMPARE(ChangeLog::defaultPath(), fallback);
    }

    void aWriteIsOneLineWithTypedBeforeAndAfter()
    {
        // Read with a trailing blank in its device ID: no change there.
        DeviceRecord read = sample::record();
        // Port, DHCP and gateway now differ from sample::parameters(), so exactly these three must
        // appear under "fields".
        read.settings.serverPort = 8136;
        read.settings.dhcp = true;
        read.settings.gateway = Ipv4::parse("198.18.1.254");
        read.settings.deviceId = "KV1010100 ";
        ChangeLog log(QStringLiteral("korvane"));
        log.recordWrite({"198.18.1.10", "02:4B:56:12:01:0A", writtenFields(&read, sample::parameters())},
                        WriteVerdict{.confirmed = true, .differing = {}});

        const QByteArrayList lines = fileLines(log.path());
        QCOMPARE(lines.size(), 1);
        QJsonObject line = QJsonDocument::fromJson(lines[0]).object();
        // time, host and user vary with the run and the machine. Taking them out leaves an object
        // that can be compared whole, so an unexpected extra key would fail too.
        const QString time = line.take("time").toString();
        // Local time with the offset written out: 2026-12-14T03:01:02+01:00.
        QVERIFY2(QRegularExpression(R"(^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d[+-]\d\d:\d\d$)").match(time).hasMatch(),
                 qPrintable(time));
        QCOMPARE(line.take("host").toString(), QSysInfo::machineHostName());
        QVERIFY(line.take("user").isString());
        // The port must be a JSON number and DHCP a JSON boolean; the same values as strings would
        // not compare equal. The order of the keys does not matter.
        const auto expected = QJsonDocument::fromJson(R"({
            "program": "korvane", "action": "write", "device": "198.18.1.10", "mac": "02:4B:56:12:01:0A",
            "fields": {
                "gateway": {"before": "198.18.1.254", "after": "198.18.1.1"},
                "serverPort": {"before": 8136, "after": 8010},
                "dhcp": {"before": true, "after": false}
            },
            "verdict": "confirmed"})");
        QCOMPARE(line, expected.object());
    }

    void aTextNotUtf8IsLoggedWithItsBytes()
    {
        DeviceRecord read = sample::record();
        read.settings.deviceId = "\uFFFD\uFFFD\uFFFD\uFFFD01";
        // The literal is split because a hex escape takes as many hex digits as follow, and would
        // swallow the 01. The first four bytes are not valid UTF-8.
        read.settings.deviceId = "\xB4\xF3\xCC\xFC" "01";
        Settings written = sample::parameters();
        written.deviceId = "NEW-01";
        ChangeLog log(QStringLiteral("korvane"));
        log.recordWrite({"198.18.1.10", "02:4B:56:12:01:0A", writtenFields(&read, written)},
                        WriteVerdict{.confirmed = true, .differing = {}});
        // value(0) gives an empty array when no line was written, so the comparisons below fail
        // instead of reading past the list.
        const QJsonObject field = QJsonDocument::fromJson(fileLines(log.path()).value(0)).object()["fields"].toObject()["deviceId"].toObject();
        // The readable text has one replacement character for each bad byte and no longer tells
        // which bytes they were; beforeHex keeps all six, with 01 as 3031.
        QCOMPARE(field["before"].toString(), QString::fromUtf8("\uFFFD\uFFFD\uFFFD\uFFFD01"));
        QCOMPARE(field["beforeHex"].toString(), "B4F3CCFC3031");
        QCOMPARE(field["after"].toString(), "NEW-01");
        // Valid text needs no copy of its bytes, so the extra key is absent rather than empty.
        QVERIFY(!field.contains("afterHex"));
    }

    void verdictsAndCommands()
    {
        ChangeLog log(QStringLiteral("window"));
        // The empty MAC must be logged as null, and the null record stands for a device that was
        // not read before the write.
        const LoggedWrite write{"198.18.1.10", {}, writtenFields(nullptr, sample::parameters())};
        log.recordWrite(write, WriteVerdict{.anyReply = false, .differing = {}}, "下发参数未被设备确认：198.18.1.10\n设备没有应答");
        // No message is passed here, so the entry must have no such key at all.
        log.recordWrite(write, WriteVerdict{.differing = {}, .superseded = true});
        log.recordCommand("reboot", "198.18.1.10", "00:1A:2B:3C:4D:5E");
        const QList<QJsonObject> entries = ChangeLog::readAll(log.path());
        QCOMPARE(entries.size(), 3);
        QCOMPARE(entries[0]["verdict"].toString(), "unconfirmed");
        QCOMPARE(entries[0]["message"].toString(), "下发参数未被设备确认：198.18.1.10\n设备没有应答");
        QVERIFY(entries[0]["mac"].isNull());
        // Never read: every field written, none with a value before.
        QCOMPARE(entries[0]["fields"].toObject().size(), 9);
        QVERIFY(entries[0]["fields"]["ip"]["before"].isNull());
        QCOMPARE(entries[1]["verdict"].toString(), "superseded");
        QVERIFY(!entries[1].contains("message"));
        QCOMPARE(entries[2]["action"].toString(), "reboot");
        // A command has no verdict to pass in, so the log records that it was sent and does not
        // claim that the device carried it out.
        QCOMPARE(entries[2]["verdict"].toString(), "sent");
    }

    void rotatesAtTheLimitAndReadsOldestFirst()
    {
        ChangeLog log(QStringLiteral("korvane"));
        // The limit is small enough for twelve short lines to cause several rotations.
        log.setRotateBytes(400);
        for (int i = 0; i < 12; ++i)
            log.recordCommand("reboot", QStringLiteral("198.18.1.%1").arg(i));
        // The pattern needs a dash after "changes", so the current changes.jsonl is not among the
        // results.
        const QStringList rotated = QDir(state->path() + "/korvane").entryList({"changes-*.jsonl"}, QDir::Files);
        QVERIFY2(rotated.size() >= 2, qPrintable(rotated.join(' ')));
        for (const QString& name : rotated) {
            // The time in the name goes down to the second and has no colons, which Windows file
            // names do not allow. The optional number tells files rotated within one second apart.
            QVERIFY2(QRegularExpression(R"(^changes-\d{4}-\d\d-\d\dT\d{6}(-\d+)?\.jsonl$)").match(name).hasMatch(),
                     qPrintable(name));
            // A file must not be put aside before it has reached the limit.
            QVERIFY(QFileInfo(state->path() + "/korvane/" + name).size() >= 400);
        }
        // The current file may pass the limit by the one line that takes it there, for which 300
        // bytes are allowed.
        QVERIFY(QFileInfo(log.path()).size() < 400 + 300);

        QFile file(log.path());
        QVERIFY(file.open(QIODevice::Append));
        file.write("{\"device\": \"half a li\n");  // left by a crash elsewhere
        file.close();
        // The broken line is counted and passed over; it must not end the reading or hide the
        // twelve good entries.
        int skipped = 0;
        const QList<QJsonObject> entries = ChangeLog::readAll(log.path(), &skipped);
        QCOMPARE(skipped, 1);
        QCOMPARE(entries.size(), 12);
        // The counter in the address shows that the rotated files are read from oldest to newest,
        // with the current one last.
        for (int i = 0; i < 12; ++i)
            QCOMPARE(entries[i]["device"].toString(), QStringLiteral("198.18.1.%1").arg(i));
    }

#ifdef Q_OS_UNIX
    void theFolderAndTheLogAreTheUsersAlone()
    {
        // This umask would let others read new files and folders, so the strict modes below must
        // come from the log itself. It is put back before the first check, because a failing
        // QCOMPARE returns at once and would leave it set for later tests.
        const mode_t before = ::umask(022);
        ChangeLog log(QStringLiteral("korvane"));
        log.recordCommand("reboot", "198.18.1.10");
        ::umask(before);
        // The word struct is needed, since stat is also the name of the function.
        struct stat folder {}, file {};
        QCOMPARE(::stat(QFile::encodeName(state->path() + "/korvane").constData(), &folder), 0);
        QCOMPARE(::stat(QFile::encodeName(log.path()).constData(), &file), 0);
        QCOMPARE(folder.st_mode & 0777, 0700u);
        QCOMPARE(file.st_mode & 0777, 0600u);
    }

    void aLinkWhereTheLogGoesIsNotFollowed()
    {
        QVERIFY(QDir().mkpath(state->path() + "/korvane"));
        const QString elsewhere = state->filePath("elsewhere");
        // The link points to a file that does not exist. An open that followed it would create
        // that file, which is what the last check looks for.
        QVERIFY(QFile::link(elsewhere, state->path() + "/korvane/changes.jsonl"));
        ChangeLog log(QStringLiteral("korvane"));
        // The expected warning must be announced before the call; the test also fails if it does
        // not come.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^无法写入修改记录 .*/korvane/changes.jsonl："));
        QVERIFY(!log.append({{"action", "reboot"}}));
        QVERIFY(!QFileInfo::exists(elsewhere));
    }
#endif

    void programsRotatingAtOnceLoseNoLine()
    {
        // 900 lines with a limit of 600 bytes make the writers rotate often and at the same time.
        constexpr int kWriters = 6, kLines = 150;
        std::vector<std::thread> writers;
        for (int w = 0; w < kWriters; ++w)
            writers.emplace_back([w] {
                // A ChangeLog of its own for each thread means that the writers meet only at the
                // file, as separate programs would.
                ChangeLog log(QStringLiteral("korvane"));
                log.setRotateBytes(600);
                for (int i = 0; i < kLines; ++i)
                    log.recordCommand("reboot", QStringLiteral("198.18.%1.%2").arg(w).arg(i));
            });
        // All writers must be done before the count, and a std::thread destroyed without join
        // would end the program.
        for (std::thread& writer : writers)
            writer.join();
        // Lines lost in a rotation or torn by another writer would both make the count too small.
        QCOMPARE(ChangeLog::readAll(ChangeLog::defaultPath()).size(), kWriters * kLines);
    }

    void aLogThatCannotBeWrittenOnlyWarns()
    {
        // A file where the directory should be.
        QFile blocker(state->filePath("korvane"));
        // Opening for writing creates the file, so the log's folder of the same name cannot be
        // made.
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        ChangeLog log(QStringLiteral("korvane"));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^无法写入修改记录 .*/korvane/changes.jsonl："));
        // The failure is reported by the return value and a warning, so a caller can go on with
        // its work.
        QVERIFY(!log.append({{"action", "reboot"}}));
    }

    void fieldValuesConvertBothWays_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QJsonValue>("json");
        QTest::addRow("port is a number") << "serverPort" << "8136" << QJsonValue(8136);
        QTest::addRow("dhcp on is true") << "dhcp" << "on" << QJsonValue(true);
        QTest::addRow("dhcp off is false") << "dhcp" << "off" << QJsonValue(false);
        // As a number, the card would lose its leading zeros.
        QTest::addRow("card stays text") << "card" << "00BC614E" << QJsonValue("00BC614E");
        QTest::addRow("address stays text") << "ip" << "198.18.1.10" << QJsonValue("198.18.1.10");
    }

    void fieldValuesConvertBothWays()
    {
        QFETCH(QString, key);
        QFETCH(QString, text);
        QFETCH(QJsonValue, json);
        const std::string keyText = key.toStdString();
        QCOMPARE(ChangeLog::fieldValue(keyText, text.toStdString()), json);
        QCOMPARE(ChangeLog::fieldText(key, json), std::optional<QString>(text));
        // An absent value and JSON null stand for each other in both directions.
        QVERIFY(ChangeLog::fieldValue(keyText, std::nullopt).isNull());
        QCOMPARE(ChangeLog::fieldText(key, QJsonValue::Null), std::nullopt);
    }

private:
    // Deletes the folder from disk when it is replaced or when the test object goes.
    std::unique_ptr<QTemporaryDir> state;
};

QTEST_MAIN(ChangeLogTest)
#include "tst_change_log.moc"
