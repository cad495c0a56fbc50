// The Windows side of the machine's network settings, as far as it can be
// tried without changing them: on an adapter that does not exist every
// change is refused with a reason and nothing answers. Under wine, which has
// none of the IP Helper calls for unicast addresses and neighbour entries,
// the program still starts (they are found at run time) and each change
// names the call it lacks; adding and pinning for real is left to a
// Windows machine (README, "Windows").

#include "platform/network_settings.h"

#include <QtTest>

#include <windows.h>
#include <shlobj.h>

#include <array>

using namespace korvane;

class NetworkSettingsWindowsTest : public QObject {
    Q_OBJECT
private slots:
    void administratorWhereTheCallsExist()
    {
        // Elevation and membership of Administrators agree for the account
        // that runs this: both, or neither (with UAC, before "Run as
        // administrator"). Where a call is missing, as under wine, never.
        HMODULE helper = GetModuleHandleW(L"iphlpapi.dll");
        bool calls = helper != nullptr;
        for (const char* name : {"CreateUnicastIpAddressEntry", "DeleteUnicastIpAddressEntry", "CreateIpNetEntry2", "DeleteIpNetEntry2"})
            calls = calls && GetProcAddress(helper, name) != nullptr;
        QCOMPARE(mayChangeNetwork(), calls && IsUserAnAdmin());
    }

    void changesOnANonexistentAdapterAreRefused_data()
    {
        QTest::addColumn<int>("change");
        QTest::addColumn<QString>("call");
        QTest::addRow("add an address") << 0 << "CreateUnicastIpAddressEntry";
        QTest::addRow("remove an address") << 1 << "DeleteUnicastIpAddressEntry";
        QTest::addRow("pin a neighbour") << 2 << "CreateIpNetEntry2";
        QTest::addRow("remove a neighbour") << 3 << "DeleteIpNetEntry2";
    }

    void changesOnANonexistentAdapterAreRefused()
    {
        QFETCH(int, change);
        QFETCH(QString, call);
        constexpr int kNoAdapter = 0x7ffffff0;
        const quint32 address = QHostAddress(QStringLiteral("198.19.7.254")).toIPv4Address();
        const std::array<std::uint8_t, 6> mac{0x02, 0x4B, 0x56, 0x12, 0x01, 0xFA};
        std::optional<std::string> refused;
        switch (change) {
        case 0: refused = addTemporaryAddress(kNoAdapter, address, 24, 300); break;
        case 1: refused = removeAddress(kNoAdapter, address, 24); break;
        case 2: refused = pinNeighbour(kNoAdapter, address, mac); break;
        default: refused = removeNeighbour(kNoAdapter, address); break;
        }
        QVERIFY(refused.has_value());
        QVERIFY(!refused->empty());
        HMODULE helper = GetModuleHandleW(L"iphlpapi.dll");
        if (!helper || !GetProcAddress(helper, call.toLatin1().constData()))
            QCOMPARE(QString::fromStdString(*refused), call + " is not available on this system");
        QVERIFY(!neighbourAnswered(kNoAdapter, address));
    }
};

QTEST_MAIN(NetworkSettingsWindowsTest)
#include "tst_network_settings_windows.moc"
