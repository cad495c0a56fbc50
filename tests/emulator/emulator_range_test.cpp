// Address ranges for many emulated devices, and the options that use them.

#include "emulator/address_range.h"
#include "emulator/emulator_options.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace korvane::emulator;

namespace {

// The prefix is kept in the text, so comparing strings also checks the prefix each address was
// given, and a failed comparison prints readable addresses.
std::vector<std::string> addresses(const std::vector<Ipv4Interface>& interfaces)
{
    std::vector<std::string> result;
    for (const auto& interface : interfaces)
        result.push_back(formatIpv4(interface.address) + "/" + std::to_string(interface.prefix));
    return result;
}

} // namespace

TEST(DeviceRange, EveryHostAddressBetweenTheEnds)
{
    struct Case {
        const char* text;
        std::size_t count;
        std::vector<std::string> firstTwo;
        std::string last;
    } const cases[] = {
        {"198.18.1.10-198.18.1.12", 3, {"198.18.1.10/24", "198.18.1.11/24"}, "198.18.1.12/24"},
        {"198.18.1.10-198.18.1.10", 1, {"198.18.1.10/24"}, "198.18.1.10/24"},
        // Across /24 boundaries the network and broadcast addresses of each
        // /24 are left out...
        {"198.18.1.250-198.18.2.5", 10, {"198.18.1.250/24", "198.18.1.251/24"}, "198.18.2.5/24"},
        // ...while in a /19 they are ordinary hosts.
        {"198.18.1.250-198.18.2.5/19", 12, {"198.18.1.250/19", "198.18.1.251/19"}, "198.18.2.5/19"},
        {"198.18.1.1-198.18.16.160/19", 4000, {"198.18.1.1/19", "198.18.1.2/19"}, "198.18.16.160/19"},
    };
    for (const auto& c : cases) {
        const auto parsed = parseDeviceRange(c.text);
        // The streamed std::get runs only when the assertion fails, so it does not throw for a
        // parsed list. It is an ASSERT because the next line would throw if an error string were
        // held.
        ASSERT_TRUE(std::holds_alternative<std::vector<Ipv4Interface>>(parsed)) << c.text << ": " << std::get<std::string>(parsed);
        const auto found = addresses(std::get<std::vector<Ipv4Interface>>(parsed));
        // The size has to be settled first: the checks below step firstTwo.size() elements in and
        // call back(), which needs a list at least that long and not empty.
        ASSERT_EQ(found.size(), c.count) << c.text;
        EXPECT_EQ(std::vector<std::string>(found.begin(), found.begin() + std::ptrdiff_t(c.firstTwo.size())), c.firstTwo) << c.text;
        EXPECT_EQ(found.back(), c.last) << c.text;
    }
}

TEST(DeviceRange, RefusesWhatNamesNoRange)
{
    // The /8 row spans 65536 + 1 = 65537 addresses, one over the limit. The .0 and .255 rows fail
    // because one end of the range is no host under the default /24.
    struct Case {
        const char* text;
        const char* message;  // a part of the message
    } const cases[] = {
        {"198.18.1.10", "not a range"},
        {"198.18.1.10-", "last address"},
        {"-198.18.1.10", "first address"},
        {"198.18.1.12-198.18.1.10", "comes before the first"},
        {"198.18.1.0-198.18.1.10", "network or broadcast"},
        {"198.18.1.10-198.18.1.255", "network or broadcast"},
        {"198.18.1.10-198.18.1.20/31", "prefix length"},
        {"10.0.0.1-10.1.0.1/8", "more than 65536"},
        {"224.0.0.1-224.0.0.9", "multicast"},
    };
    for (const auto& c : cases) {
        const auto parsed = parseDeviceRange(c.text);
        ASSERT_TRUE(std::holds_alternative<std::string>(parsed)) << c.text;
        EXPECT_NE(std::get<std::string>(parsed).find(c.message), std::string::npos) << c.text << ": " << std::get<std::string>(parsed);
    }
}

TEST(EmulatorOptions, RangesMixWithSingleDevicesAndTakeSettings)
{
    // Devices are expected in argument order: .5 at index 0, then .10 to .13 at 1 to 4. The delay
    // names one address inside the range, so it lands on index 3, while .11 at index 2 keeps zero.
    const auto parsed = parseEmulatorOptions(
        {"--device", "198.18.1.5", "--devices", "198.18.1.10-198.18.1.13", "--delay", "198.18.1.12:30", "--burst"});
    ASSERT_TRUE(std::holds_alternative<EmulatorOptions>(parsed)) << std::get<OptionError>(parsed).message;
    const auto& options = std::get<EmulatorOptions>(parsed);
    ASSERT_EQ(options.devices.size(), 5u);
    EXPECT_EQ(formatIpv4(options.devices[0].interface.address), "198.18.1.5");
    EXPECT_EQ(formatIpv4(options.devices[4].interface.address), "198.18.1.13");
    EXPECT_EQ(options.devices[3].behaviour.timing.delay, std::chrono::milliseconds(30));
    EXPECT_EQ(options.devices[2].behaviour.timing.delay, std::chrono::milliseconds(0));
    // --bulk was not passed here: --burst turns it on as well. The second parse shows that --bulk
    // does not turn on burst.
    EXPECT_TRUE(options.bulk);
    EXPECT_TRUE(options.burst);

    const auto bulkOnly = parseEmulatorOptions({"--devices", "198.18.1.10-198.18.1.13", "--bulk"});
    ASSERT_TRUE(std::holds_alternative<EmulatorOptions>(bulkOnly));
    EXPECT_TRUE(std::get<EmulatorOptions>(bulkOnly).bulk);
    EXPECT_FALSE(std::get<EmulatorOptions>(bulkOnly).burst);
}

TEST(EmulatorOptions, OverlappingRangesAreRefused)
{
    // The last range repeats both .9 and .10. The message has to name .9, the lower one, though
    // .10 was given earlier in the arguments.
    const auto parsed = parseEmulatorOptions({"--devices", "198.18.1.10-198.18.1.20", "--device", "198.18.1.9", "--devices", "198.18.1.5-198.18.1.10"});
    ASSERT_TRUE(std::holds_alternative<OptionError>(parsed));
    EXPECT_NE(std::get<OptionError>(parsed).message.find("198.18.1.9 is given twice"), std::string::npos)
        << std::get<OptionError>(parsed).message;
}
