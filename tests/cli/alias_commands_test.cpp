/*
 * Checks the commands printed for adding a temporary address by hand and the name under which an
 * adapter is shown. For the commands, each table row becomes a LocalInterface, and the complete
 * list aliasCommands returns is compared with lines built from the names each system expects. The
 * other test looks adapters up by index through adapterName, down to an index that no adapter has.
 */
#include "cli/temporary_alias.h"

#include <QHostAddress>

#include <gtest/gtest.h>

namespace korvane {
namespace {

// The commands printed for adding a temporary address by hand: `ip` takes
// the system's name of the adapter, `netsh` the name Windows shows, which on
// Windows is not Qt's internal one.
TEST(AliasCommands, EachSystemNamesTheAdapterItsOwnWay)
{
    // The adapter and shown members are the input; linuxName and windowsName say which of the two
    // must end up in each system's command.
    struct Case {
        const char* name;
        const char* adapter;
        const char* shown;
        const char* linuxName;
        const char* windowsName;
    };
    const Case cases[] = {
        {"Linux adapter", "eth0", "eth0", "eth0", "eth0"},
        {"Windows adapter, friendly name with a blank", "ethernet_32769", "Ethernet 2", "ethernet_32769", "Ethernet 2"},
        {"Windows wireless adapter", "wireless_32768", "WLAN", "wireless_32768", "WLAN"},
        {"Chinese Windows, default name", "ethernet_32770", "以太网 3", "ethernet_32770", "以太网 3"},
        {"no friendly name known", "kvp0", "", "kvp0", "kvp0"},
    };
    // toIPv4Address gives the number in host byte order, here 0xC61301FE.
    const quint32 address = QHostAddress(QStringLiteral("198.19.1.254")).toIPv4Address();
    for (const Case& c : cases) {
        LocalInterface adapter;
        adapter.index = 7;
        adapter.name = QString::fromUtf8(c.adapter);
        adapter.displayName = QString::fromUtf8(c.shown);
        const QString linuxName = QString::fromUtf8(c.linuxName);
        const QString windowsName = QString::fromUtf8(c.windowsName);
        // The order of the lines counts, as whole lists are compared. On Linux the address expires
        // after 300 seconds, and a preferred lifetime of 0 keeps the system from choosing it as
        // source address when another one fits.
        const QStringList expected{
            QStringLiteral("  Linux:   sudo ip addr add 198.19.1.254/24 dev %1 valid_lft 300 preferred_lft 0").arg(linuxName),
            QStringLiteral("  Windows: netsh interface ipv4 add address \"%1\" 198.19.1.254 255.255.255.0").arg(windowsName),
            QStringLiteral("  用完后删除：sudo ip addr del 198.19.1.254/24 dev %1；netsh interface ipv4 delete address \"%2\" 198.19.1.254")
                .arg(linuxName, windowsName),
        };
        EXPECT_EQ(aliasCommands(adapter, address), expected) << c.name;
    }
}

TEST(AliasCommands, AdapterNamesShownAsAPersonKnowsThem)
{
    // The indexes 3 and 4 differ from the list positions 0 and 1, so a lookup by position would
    // fail. The second adapter has no displayName and falls back to its name.
    QList<LocalInterface> adapters(2);
    adapters[0].index = 3;
    adapters[0].name = QStringLiteral("ethernet_32769");
    adapters[0].displayName = QStringLiteral("Ethernet 2");
    adapters[1].index = 4;
    adapters[1].name = QStringLiteral("eth1");
    EXPECT_EQ(adapterName(adapters, 3), QStringLiteral("Ethernet 2"));
    EXPECT_EQ(adapterName(adapters, 4), QStringLiteral("eth1"));
    // An index without an adapter comes back as its number in text.
    EXPECT_EQ(adapterName(adapters, 9), QStringLiteral("9"));
}

} // namespace
} // namespace korvane
