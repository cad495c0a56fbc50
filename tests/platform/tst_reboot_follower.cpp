// The reboot follower over a link to emulated devices: a reboot counts only
// when the device pauses after the command, a device that answers right
// through is sent the command once more and then reported as not rebooted,
// and every command sent is a line of the change log.

#include "tests/support/emulated_link.h"
#include "tests/support/sample_device.h"
#include "platform/change_log.h"
#include "platform/reboot_follower.h"
#include "protocol/command_request.h"

#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

using namespace std::chrono_literals;
using korvane::RebootVerdict;

Q_DECLARE_METATYPE(RebootVerdict::Kind)

namespace {

// The sample device after a write that gave it a new address: it still
// answers at its old one until it reboots.
korvane::Settings moved()
{
    korvane::Settings p = korvane::sample::parameters();
    p.ip = {198, 18, 1, 40};
    return p;
}

} // namespace

class TestRebootFollower : public QObject {
    Q_OBJECT
private slots:
    void follow_data();
    void follow();
};

void TestRebootFollower::follow_data()
{
    QTest::addColumn<quint64>("ignoredReboots");
    QTest::addColumn<int>("bootMs");
    QTest::addColumn<RebootVerdict::Kind>("kind");
    QTest::addColumn<QString>("seenAt");
    QTest::addColumn<int>("commands");

    QTest::addRow("reboots, back at its new address") << quint64(0) << 400 << RebootVerdict::Kind::Confirmed
                                                      << "198.18.1.40" << 1;
    QTest::addRow("takes the second command") << quint64(1) << 400 << RebootVerdict::Kind::Confirmed << "198.18.1.40"
                                              << 2;
    // What the follower once took for the device back: its answers from
    // before any reboot.
    QTest::addRow("answers throughout") << quint64(100) << 400 << RebootVerdict::Kind::NotRebooted << "198.18.1.10"
                                        << 2;
    QTest::addRow("falls silent, never back in time") << quint64(0) << 60000 << RebootVerdict::Kind::NotSeen << ""
                                                      << 1;
}

void TestRebootFollower::follow()
{
    QFETCH(quint64, ignoredReboots);
    QFETCH(int, bootMs);
    QFETCH(RebootVerdict::Kind, kind);
    QFETCH(QString, seenAt);
    QFETCH(int, commands);

    EmulatedLink link;
    link.bootTime = std::chrono::milliseconds(bootMs);
    korvane::emulator::DeviceBehaviour behaviour;
    behaviour.timing.delay = 1ms;
    behaviour.ignoredReboots = ignoredReboots;
    link.add(korvane::sample::kAddress, korvane::sample::memory(moved()), behaviour);

    QTemporaryDir state;
    korvane::ChangeLog log(QStringLiteral("korvane"), state.filePath(QStringLiteral("changes.jsonl")));
    korvane::RebootFollower::Timing timing;
    timing.wait = 4s;
    timing.pace.answering = 700ms;
    korvane::RebootFollower follower(link, timing);
    follower.recordTo(&log);
    QSignalSpy finished(&follower, &korvane::RebootFollower::finished);
    follower.follow(korvane::sample::kAddress, korvane::sample::kMacText, moved(), QStringLiteral("198.18.1.40"));
    QVERIFY(finished.wait(10000));

    const auto verdict = finished.at(0).at(2).value<RebootVerdict>();
    QCOMPARE(verdict.kind, kind);
    QCOMPARE(QString::fromStdString(verdict.seenAt), seenAt);
    QCOMPARE(verdict.commands, commands);

    const QByteArray reboot = korvane::toByteArray(korvane::encodeCommandRequest(korvane::CommandCode::Reboot));
    int sent = 0;
    for (const MemoryLink::Sent& datagram : std::as_const(link.sent))
        if (datagram.bytes == reboot) {
            QCOMPARE(datagram.destination, QString(korvane::sample::kAddress));
            ++sent;
        }
    QCOMPARE(sent, commands);
    const QList<QJsonObject> lines = korvane::ChangeLog::readAll(log.path());
    QCOMPARE(lines.size(), commands);
    for (const QJsonObject& line : lines) {
        QCOMPARE(line.value(QStringLiteral("action")).toString(), QStringLiteral("reboot"));
        QCOMPARE(line.value(QStringLiteral("device")).toString(), QString(korvane::sample::kAddress));
        QCOMPARE(line.value(QStringLiteral("mac")).toString(), QString(korvane::sample::kMacText));
    }
}

QTEST_GUILESS_MAIN(TestRebootFollower)
#include "tst_reboot_follower.moc"
