// The machine's own network settings changed over rtnetlink: a temporary
// address with its lifetimes, a pinned neighbour entry, and their removal.
// Runs only inside the namespaces of run_in_namespaces.sh (kvp0 there), never
// in the machine's own.

#include "platform/network_settings.h"

#include <QNetworkInterface>
#include <QProcess>
#include <QtTest>

#include <array>

using namespace korvane;

namespace {

// Reads the state back through the ip tool rather than through the functions under test, so the
// checks don't rest on the code they check. The wait ends after 5 s, and an ip that cannot start
// gives an empty text.
QString ipOutput(const QStringList& arguments)
{
    QProcess ip;
    ip.start(QStringLiteral("ip"), arguments);
    ip.waitForFinished(5000);
    return QString::fromUtf8(ip.readAllStandardOutput());
}

} // namespace

class NetworkSettingsTest : public QObject {
    Q_OBJECT
private slots:
    // A skip or a failed check here keeps the test functions below from running at all, so none of
    // them touches an adapter.
    void initTestCase()
    {
        if (qEnvironmentVariableIsEmpty("KORVANE_E2E_DEVICE_NS"))
            QSKIP("runs only inside the namespaces of run_in_namespaces.sh");
        // Gives 0 when no interface has that name, hence the check for a positive index.
        adapter_ = QNetworkInterface::interfaceIndexFromName(QStringLiteral("kvp0"));
        QVERIFY(adapter_ > 0);
        QVERIFY2(mayChangeNetwork(), "run as root in the namespace");
    }

    void temporaryAddressLivesBrieflyAndGoes()
    {
        const quint32 address = QHostAddress(QStringLiteral("198.19.7.254")).toIPv4Address();
        QCOMPARE(addTemporaryAddress(adapter_, address, 24, 300), std::nullopt);
        const QString shown = ipOutput({"-4", "addr", "show", "dev", "kvp0"});
        QVERIFY2(shown.contains("inet 198.19.7.254/24 brd 198.19.7.255"), qPrintable(shown));
        // A preferred lifetime of 0 makes the address deprecated from the start: valid for 300 s,
        // but avoided as the source of new connections. 299 is accepted because a second may tick
        // over between the add and the listing.
        QVERIFY2(shown.contains("valid_lft 300sec preferred_lft 0sec") || shown.contains("valid_lft 299sec preferred_lft 0sec"),
                 qPrintable(shown));
        // A second add of the same address is refused, not doubled.
        QVERIFY(addTemporaryAddress(adapter_, address, 24, 300).has_value());
        QCOMPARE(removeAddress(adapter_, address, 24), std::nullopt);
        QVERIFY(!ipOutput({"-4", "addr", "show", "dev", "kvp0"}).contains("198.19.7.254"));
        QVERIFY(removeAddress(adapter_, address, 24).has_value());
    }

    void pinnedNeighbourPointsAtOneUnitUntilRemoved()
    {
        const quint32 address = QHostAddress(QStringLiteral("198.18.1.250")).toIPv4Address();
        const std::array<std::uint8_t, 6> first{0x02, 0x4B, 0x56, 0x12, 0x01, 0xFA};
        // Differs from the first only in its third byte, 57 for 56, so finding "56:12" below would
        // mean the old entry remained.
        const std::array<std::uint8_t, 6> second{0x02, 0x4B, 0x57, 0x12, 0x01, 0xFA};
        QCOMPARE(pinNeighbour(adapter_, address, first), std::nullopt);
        // The pinned entry alone counts as an answer; no device has replied here.
        QVERIFY(neighbourAnswered(adapter_, address));
        QVERIFY(ipOutput({"neigh", "show", "198.18.1.250", "dev", "kvp0"}).contains("lladdr 02:4b:56:12:01:fa PERMANENT"));
        // Replaced, not added beside it.
        QCOMPARE(pinNeighbour(adapter_, address, second), std::nullopt);
        const QString shown = ipOutput({"neigh", "show", "198.18.1.250", "dev", "kvp0"});
        QVERIFY2(shown.contains("lladdr 02:4b:57:12:01:fa PERMANENT") && !shown.contains("56:12"), qPrintable(shown));
        QCOMPARE(removeNeighbour(adapter_, address), std::nullopt);
        QVERIFY(ipOutput({"neigh", "show", "198.18.1.250", "dev", "kvp0"}).trimmed().isEmpty());
        QVERIFY(!neighbourAnswered(adapter_, address));
    }

private:
    int adapter_ = 0;
};

QTEST_MAIN(NetworkSettingsTest)
#include "tst_network_settings.moc"
