/*
 * Checks three uses of a site scan: SiteWatch turns successive scans into events, compareSite()
 * sets a scan against saved devices, and scanMetrics() with addSiteDrift() fills the figures that
 * prometheusText() prints. Scans are built from device() and shared(), and results are flattened
 * to strings so that a whole outcome can be compared at once. SiteWatch remembers earlier scans,
 * so the order of observe() calls matters, while the other two work from a single scan. Each of
 * them also takes a predicate that tells for an address whether its reading was complete.
 */
#include "cli/site_drift.h"
#include "cli/site_metrics.h"
#include "cli/site_watch.h"

#include "tests/support/sample_device.h"

#include <gtest/gtest.h>

namespace korvane {
namespace {

// A device alone at an address: the sample device with its own last MAC
// byte and server port.
DeviceReading device(const char* address, std::uint8_t macByte, std::uint16_t port = 8010)
{
    DeviceReading reading;
    reading.source = QString::fromLatin1(address);
    reading.record = sample::record();
    reading.record.mac = Mac{{0x02, 0x4B, 0x56, 0x12, 0x01, macByte}};
    reading.record.settings.serverPort = port;
    reading.complete = true;
    // The MAC list has to agree with the record's own MAC, since a reading carries both.
    reading.macs = {reading.record.mac->toString()};
    return reading;
}

// Two devices answering from one address.
DeviceReading shared(const char* address, std::uint8_t first, std::uint8_t second)
{
    // The record keeps the first device's MAC and the default port 8010; the second device appears
    // only in the MAC list.
    DeviceReading reading = device(address, first);
    reading.conflict = true;
    reading.macs.push_back(Mac{{0x02, 0x4B, 0x56, 0x12, 0x01, second}}.toString());
    return reading;
}

// Uses the same five leading bytes as device(), so the text matches the MAC of a reading made with
// the same last byte.
QString mac(std::uint8_t last)
{
    return QString::fromStdString(Mac{{0x02, 0x4B, 0x56, 0x12, 0x01, last}}.toString());
}

// "kind mac address" for each event, plus "from" and the fields where there are some.
QStringList described(const QList<SiteEvent>& events)
{
    QStringList lines;
    for (const SiteEvent& event : events) {
        QString line = siteEventKey(event.kind) + QLatin1Char(' ') + event.mac + QLatin1Char(' ') + event.address;
        if (!event.from.isEmpty())
            line += QStringLiteral(" from ") + event.from;
        // Written as column:before>after, for example serverPort:7001>7002.
        for (const FieldDifference& difference : event.differences)
            line += QStringLiteral(" %1:%2>%3").arg(QString::fromUtf8(difference.column.data(), qsizetype(difference.column.size())),
                                                      QString::fromStdString(difference.before), QString::fromStdString(difference.after));
        lines.append(line);
    }
    return lines;
}

struct WatchCase {
    const char* name;
    std::vector<QList<DeviceReading>> scans;
    QStringList lastEvents;  // the events of the last scan
};

class SiteWatchTest : public testing::TestWithParam<WatchCase> {};

TEST_P(SiteWatchTest, LastScanShows)
{
    // One watch sees all the scans of a case, because misses and changes are judged against what
    // it remembers.
    SiteWatch watch;
    QList<SiteEvent> events;
    // Each scan overwrites the events, so those of earlier scans are dropped unchecked. The
    // predicate reports every reading as complete.
    for (const auto& scan : GetParam().scans)
        events = watch.observe(scan, [](const QString&) { return true; }, QDateTime::currentDateTimeUtc());
    EXPECT_EQ(described(events), GetParam().lastEvents);
}

// A device vanishes only after two misses in a row; hit, miss, hit, miss reports nothing. Devices
// are followed by MAC, so a known MAC at a new address is one move and not a vanish plus an
// appearance. In conflict_is_no_change the shared record shows port 8010 between two readings of
// 7001, yet no change is reported, and MAC 4 has missed only one scan by the end.
const WatchCase kWatchCases[] = {
    {"first_scan_names_every_device", {{device("198.18.1.10", 1), device("198.18.1.11", 2)}},
     {"appeared " + mac(1) + " 198.18.1.10", "appeared " + mac(2) + " 198.18.1.11"}},
    {"nothing_new", {{device("198.18.1.10", 1)}, {device("198.18.1.10", 1)}}, {}},
    {"one_miss_is_not_vanished", {{device("198.18.1.10", 1), device("198.18.1.11", 2)}, {device("198.18.1.10", 1)}}, {}},
    {"two_misses_vanish",
     {{device("198.18.1.10", 1), device("198.18.1.11", 2)}, {device("198.18.1.10", 1)}, {device("198.18.1.10", 1)}},
     {"vanished " + mac(2) + " 198.18.1.11"}},
    {"heard_between_misses_stays",
     {{device("198.18.1.11", 2)}, {}, {device("198.18.1.11", 2)}, {}}, {}},
    {"changed_field", {{device("198.18.1.10", 1, 7001)}, {device("198.18.1.10", 1, 7002)}},
     {"changed " + mac(1) + " 198.18.1.10 serverPort:7001>7002"}},
    {"moved_by_mac", {{device("198.18.1.11", 2)}, {device("198.18.1.12", 2)}},
     {"moved " + mac(2) + " 198.18.1.12 from 198.18.1.11"}},
    {"moved_and_changed", {{device("198.18.1.11", 2, 7001)}, {device("198.18.1.12", 2, 7002)}},
     {"moved " + mac(2) + " 198.18.1.12 from 198.18.1.11", "changed " + mac(2) + " 198.18.1.12 serverPort:7001>7002"}},
    {"conflict_starts", {{device("198.18.1.14", 3)}, {shared("198.18.1.14", 3, 4)}},
     {"appeared " + mac(4) + " 198.18.1.14", "conflict " + mac(3) + " 198.18.1.14"}},
    {"conflict_goes_on", {{shared("198.18.1.14", 3, 4)}, {shared("198.18.1.14", 3, 4)}}, {}},
    // The mixed record of a conflict is no change of either device.
    {"conflict_is_no_change", {{device("198.18.1.14", 3, 7001)}, {shared("198.18.1.14", 3, 4)}, {device("198.18.1.14", 3, 7001)}},
     {"conflict-ended " + mac(3) + " 198.18.1.14"}},
};

// Case names become test names, so they must be unique and made of letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(Scans, SiteWatchTest, testing::ValuesIn(kWatchCases),
                         [](const testing::TestParamInfo<WatchCase>& info) { return std::string(info.param.name); });

TEST(SiteWatch, IncompleteReadingIsNoChange)
{
    SiteWatch watch;
    const auto all = [](const QString&) { return true; };
    const auto none = [](const QString&) { return false; };
    const QDateTime now = QDateTime::currentDateTimeUtc();
    watch.observe({device("198.18.1.10", 1, 7001)}, all, now);
    DeviceReading partial = device("198.18.1.10", 1);
    // Stands for a field whose block did not arrive: it is unset, which must not be taken for a
    // new value.
    partial.record.settings.serverPort.reset();
    EXPECT_TRUE(watch.observe({partial}, none, now).isEmpty());
    // The change is reported from 7001, which shows that the partial reading did not replace the
    // last complete values.
    EXPECT_EQ(described(watch.observe({device("198.18.1.10", 1, 7002)}, all, now)),
              QStringList{"changed " + mac(1) + " 198.18.1.10 serverPort:7001>7002"});
}

// Only the port is set. The other fields of a scanned sample device are then not compared, which
// is why a matching port gives zero differences.
SavedDevice saved(const char* address, std::uint8_t macByte, std::uint16_t port)
{
    SavedDevice device;
    device.source = QString::fromLatin1(address);
    device.mac = mac(macByte);
    device.values.serverPort = port;
    return device;
}

TEST(SiteDrift, EachSavedDeviceThenTheNewOnes)
{
    // Covers each status in one call. Saved devices come first in their own order, followed by
    // MACs that no saved device claims. MAC 5 is new even though it shares .13 with saved MAC 4,
    // and the entry without a MAC cannot be matched to any device.
    const QList<DeviceDrift> drift = compareSite(
        {saved("198.18.1.10", 1, 8010), saved("198.18.1.11", 2, 7000), saved("198.18.1.12", 3, 8010), saved("198.18.1.13", 4, 8010),
         SavedDevice{QStringLiteral("198.18.1.15"), {}, {}}},
        {device("198.18.1.10", 1), device("198.18.1.11", 2), shared("198.18.1.13", 4, 5), device("198.18.1.20", 6)},
        [](const QString&) { return true; });
    QStringList got;
    // An absent MAC or address leaves its place empty, which explains the double spaces in the
    // expected strings.
    for (const DeviceDrift& d : drift)
        got.append(QStringLiteral("%1 %2 %3 %4 %5").arg(driftStatusKey(d.status), d.mac, d.savedAddress, d.address).arg(d.differences.size()));
    EXPECT_EQ(got, (QStringList{"same " + mac(1) + " 198.18.1.10 198.18.1.10 0", "changed " + mac(2) + " 198.18.1.11 198.18.1.11 1",
                                "missing " + mac(3) + " 198.18.1.12  0", "conflict " + mac(4) + " 198.18.1.13 198.18.1.13 0",
                                "no-mac  198.18.1.15  0", "new " + mac(5) + "  198.18.1.13 0", "new " + mac(6) + "  198.18.1.20 0"}));
    // Stops the test before the indexing below if the list is empty.
    ASSERT_EQ(drift[1].differences.size(), 1u);
    EXPECT_EQ(drift[1].differences[0].before, "8010");  // now
    EXPECT_EQ(drift[1].differences[0].after, "7000");   // saved
    EXPECT_TRUE(siteDiffers(drift));
    // A device that is the same as saved does not count as a difference.
    EXPECT_FALSE(siteDiffers({drift[0]}));
}

TEST(SiteMetrics, ExpositionText)
{
    const QDateTime seen = QDateTime::fromSecsSinceEpoch(1798900000, Qt::UTC);
    // The predicate marks .14 as incomplete. Three MACs at two addresses therefore give 3 devices,
    // 1 conflict and 1 incomplete.
    SiteMetrics metrics = scanMetrics({device("198.18.1.10", 1), shared("198.18.1.14", 3, 4)},
                                      [](const QString& a) { return a != QStringLiteral("198.18.1.14"); }, seen, 0.5);
    // The MAC here is deliberately not a real one: its quote, backslash and newline must come out
    // escaped in the label, or they would break the line format.
    DeviceDrift drifted{DriftStatus::Changed, QStringLiteral("a\"b\\c\nd"), {}, {}, {{"serverPort", "1", "2"}}};
    // A missing device adds a korvane_device_up line with 0 but no last-seen line, as the scan has
    // no time for it. A changed device adds only its drift field.
    addSiteDrift(metrics, {drifted, DeviceDrift{DriftStatus::Missing, mac(9), QStringLiteral("198.18.1.19"), {}, {}}});
    const QString text = QString::fromUtf8(prometheusText(metrics));
    // Fixes the full text, including the order of the metrics, the HELP and TYPE lines, and the
    // three decimals on times: 0.5 is printed as 0.500.
    const QString expected =
        "# HELP korvane_devices Devices that answered the last scan.\n# TYPE korvane_devices gauge\nkorvane_devices 3\n"
        "# HELP korvane_device_up Whether the device answered the last scan (1) or not (0).\n# TYPE korvane_device_up gauge\n"
        "korvane_device_up{mac=\"" + mac(1) + "\",address=\"198.18.1.10\"} 1\n"
        "korvane_device_up{mac=\"" + mac(3) + "\",address=\"198.18.1.14\"} 1\n"
        "korvane_device_up{mac=\"" + mac(4) + "\",address=\"198.18.1.14\"} 1\n"
        "korvane_device_up{mac=\"" + mac(9) + "\",address=\"198.18.1.19\"} 0\n"
        "# HELP korvane_device_last_seen_timestamp_seconds When the device last answered, in seconds since the epoch.\n"
        "# TYPE korvane_device_last_seen_timestamp_seconds gauge\n"
        "korvane_device_last_seen_timestamp_seconds{mac=\"" + mac(1) + "\",address=\"198.18.1.10\"} 1798900000.000\n"
        "korvane_device_last_seen_timestamp_seconds{mac=\"" + mac(3) + "\",address=\"198.18.1.14\"} 1798900000.000\n"
        "korvane_device_last_seen_timestamp_seconds{mac=\"" + mac(4) + "\",address=\"198.18.1.14\"} 1798900000.000\n"
        "# HELP korvane_conflicts Addresses that more than one device answered from.\n# TYPE korvane_conflicts gauge\nkorvane_conflicts 1\n"
        "# HELP korvane_incomplete_devices Devices that did not send every block asked for.\n# TYPE korvane_incomplete_devices gauge\n"
        "korvane_incomplete_devices 1\n"
        "# HELP korvane_drift_fields A field whose value differs from the site file (1).\n# TYPE korvane_drift_fields gauge\n"
        "korvane_drift_fields{mac=\"a\\\"b\\\\c\\nd\",field=\"serverPort\"} 1\n"
        "# HELP korvane_scan_duration_seconds How long the last scan took.\n# TYPE korvane_scan_duration_seconds gauge\n"
        "korvane_scan_duration_seconds 0.500\n";
    EXPECT_EQ(text.toStdString(), expected.toStdString());
}

} // namespace
} // namespace korvane
