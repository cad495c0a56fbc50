/*
 * Exercises the emulated device and its option parser in-process: requests are built with the
 * protocol encoders and handed straight to receive(), which returns a reply to send or nothing.
 * The device keeps logs of replies, writes, commands and reboots, and the tests check those logs
 * together with the memory, because a write or command has no reply to inspect. A reply is
 * complete once markSent() has been called with its log entry, which is why readCycle() does this
 * before collecting outcomes. Option parsing and device address parsing return variants holding
 * either a result or an error, so each test checks the alternative before reading it.
 */
#include "emulator/emulated_device.h"
#include "emulator/emulator_options.h"
#include "emulator/ipv4_interface.h"
#include "emulator/memory_image.h"
#include "protocol/block_reply.h"
#include "protocol/command_request.h"
#include "protocol/device_record.h"
#include "protocol/read_block_request.h"
#include "protocol/read_sequence.h"
#include "protocol/write_block_request.h"
#include "protocol/write_sequence.h"
#include "tests/support/sample_device.h"
#include "emulator_test_device.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <variant>
#include <vector>

using namespace korvane;
using namespace korvane::emulator;
using namespace std::chrono_literals;

namespace {

// Takes ints so that a literal list such as {0x0C, 9, 1, 0x0D} needs no cast per element. A value
// above 255 would keep just its low byte.
std::vector<std::uint8_t> bytes(std::initializer_list<int> values)
{
    std::vector<std::uint8_t> out;
    for (const int v : values)
        out.push_back(static_cast<std::uint8_t>(v));
    return out;
}

// Turns the encoders' array results into the vector type used for datagrams, so they can be passed
// to receive() and compared with reply->datagram.
template <class Array>
std::vector<std::uint8_t> vec(const Array& array)
{
    // The braces still select the iterator-range constructor, because an iterator doesn't convert
    // to a uint8_t element.
    return {array.begin(), array.end()};
}

// The outcomes of one whole read cycle, as the device logs them.
std::vector<ReplyOutcome> readCycle(EmulatedDevice& d)
{
    // A request that gets no reply, for example a lost one, skips markSent() and keeps the outcome
    // receive() logged for it.
    for (const auto& request : readSequence())
        if (const auto reply = d.receive(request, Delivery::Broadcast))
            d.markSent(reply->entry, 1);
    // Collected after the loop, because markSent() settles the outcome of an entry that receive()
    // has already logged.
    std::vector<ReplyOutcome> outcomes;
    for (const auto& entry : d.replies())
        outcomes.push_back(entry.outcome);
    return outcomes;
}

} // namespace

// --- addresses ---------------------------------------------------------------

TEST(DeviceInterface, AddressesAndTheirBroadcast)
{
    struct Case {
        const char* text;
        const char* broadcast;
    } const cases[] = {
        {"198.18.1.10", "198.18.1.255"},
        {"198.18.1.10/24", "198.18.1.255"},
        {"198.18.3.200/23", "198.18.3.255"},
        {"10.1.2.3/8", "10.255.255.255"},
        {"127.86.0.10/24", "127.86.0.255"},
        {"192.168.36.105/30", "192.168.36.107"},
    };
    for (const auto& c : cases) {
        const auto parsed = parseDeviceInterface(c.text);
        // The streamed std::get<std::string> runs just when the assertion fails, which is exactly
        // when the variant holds the error text. ASSERT rather than EXPECT, because the next line
        // would throw on the wrong alternative.
        ASSERT_TRUE(std::holds_alternative<Ipv4Interface>(parsed)) << c.text << ": " << std::get<std::string>(parsed);
        EXPECT_EQ(formatIpv4(std::get<Ipv4Interface>(parsed).broadcast()), c.broadcast) << c.text;
    }
}

TEST(DeviceInterface, RefusesWhatNoDeviceCanBe)
{
    for (const char* text : {"", "198.18.1", "198.18.1.10.1", "198.18.1.256", "198.18.1.x", "198.18.01.1000", "198.18.1.10/",
                             "198.18.1.10/31", "198.18.1.10/7", "198.18.1.10/24x", "0.0.0.0", "0.1.2.3", "224.0.0.1",
                             "255.255.255.255", "198.18.1.0/24", "198.18.1.255/24"}) {
        EXPECT_TRUE(std::holds_alternative<std::string>(parseDeviceInterface(text))) << text;
    }
}

// --- options -----------------------------------------------------------------

TEST(EmulatorOptions, DevicesAndTheirSettings)
{
    const auto parsed = parseEmulatorOptions({"--malformed", "198.18.1.11=short", "--device", "198.18.1.10", "--device=198.18.1.11/25",
                                              "--loss", "0.25", "--jitter", "30", "--delay", "198.18.1.11:70", "--lose-block", "16",
                                              "--hold-block", "198.18.1.10:64", "--silent", "198.18.1.10", "--seed", "9",
                                              "--dump", "/tmp/x.json"});
    ASSERT_TRUE(std::holds_alternative<EmulatorOptions>(parsed)) << std::get<OptionError>(parsed).message;
    const auto& options = std::get<EmulatorOptions>(parsed);
    ASSERT_EQ(options.devices.size(), 2u);

    // Devices keep the order of their --device options, whatever order their settings come in.
    const auto& first = options.devices[0];
    EXPECT_EQ(formatIpv4(first.interface.address), "198.18.1.10");
    EXPECT_EQ(first.interface.prefix, 24);
    EXPECT_TRUE(first.behaviour.silent);
    EXPECT_EQ(first.behaviour.malformation, Malformation::None);
    EXPECT_EQ(first.behaviour.timing.delay, 0ms);
    // --jitter was given without an address and so applies to both devices, whereas the 70 ms
    // delay names the second one and leaves the first at 0.
    EXPECT_EQ(first.behaviour.timing.jitter, 30ms);
    EXPECT_EQ(first.behaviour.heldBlocks, std::set<std::uint16_t>{64});
    // Offset 16 was given without an address, so it appears in the lost blocks of both devices.
    // The held block 64 was tied to the first device and must be missing from the second.
    EXPECT_EQ(first.behaviour.lostBlocks, std::set<std::uint16_t>{16});

    const auto& second = options.devices[1];
    EXPECT_EQ(second.interface.prefix, 25);
    EXPECT_FALSE(second.behaviour.silent);
    EXPECT_EQ(second.behaviour.malformation, Malformation::Short);
    EXPECT_EQ(second.behaviour.timing.delay, 70ms);
    EXPECT_DOUBLE_EQ(second.behaviour.timing.loss, 0.25);
    EXPECT_TRUE(second.behaviour.heldBlocks.empty());
    EXPECT_EQ(second.behaviour.lostBlocks, std::set<std::uint16_t>{16});

    EXPECT_EQ(options.seed, 9u);
    EXPECT_EQ(options.dumpFile, "/tmp/x.json");
    EXPECT_FALSE(options.allowHostNamespace);
}

TEST(EmulatorOptions, WriteImpairments)
{
    // Both values that name a device come before their general ones. If the last value simply won,
    // the second device would end up with a write loss of 0.1 instead of 0.3, and the third with a
    // delay of 4 ms instead of 9.
    const auto parsed = parseEmulatorOptions({"--device", "198.18.1.10", "--device", "198.18.1.11", "--device", "198.18.1.12",
                                              "--write-loss", "198.18.1.11:0.3", "--write-loss=0.1", "--ignore-writes", "198.18.1.12",
                                              "--silent-after", "198.18.1.10:42", "--delay", "198.18.1.12:9", "--delay", "4"});
    ASSERT_TRUE(std::holds_alternative<EmulatorOptions>(parsed)) << std::get<OptionError>(parsed).message;
    const auto& devices = std::get<EmulatorOptions>(parsed).devices;
    ASSERT_EQ(devices.size(), 3u);
    // A setting for one device wins over the setting for all, whatever their order.
    EXPECT_DOUBLE_EQ(devices[0].behaviour.writeLoss, 0.1);
    EXPECT_DOUBLE_EQ(devices[1].behaviour.writeLoss, 0.3);
    EXPECT_DOUBLE_EQ(devices[2].behaviour.writeLoss, 0.1);
    EXPECT_FALSE(devices[0].behaviour.ignoresWrites);
    EXPECT_TRUE(devices[2].behaviour.ignoresWrites);
    // An optional, so "never falls silent" (nullopt) stays distinct from a count of datagrams.
    EXPECT_EQ(devices[0].behaviour.silentAfter, std::optional<std::uint64_t>(42));
    EXPECT_EQ(devices[1].behaviour.silentAfter, std::nullopt);
    EXPECT_EQ(devices[1].behaviour.timing.delay, 4ms);
    EXPECT_EQ(devices[2].behaviour.timing.delay, 9ms);
}

TEST(EmulatorOptions, HelpWinsOverEverythingBeforeIt)
{
    // The arguments before --help are valid here, yet the result is the help request and not the
    // options.
    EXPECT_TRUE(std::holds_alternative<HelpRequested>(parseEmulatorOptions({"--device", "198.18.1.10", "--help"})));
    // On its own this list has no device, which would otherwise be an error, so help must be
    // recognised ahead of that check.
    EXPECT_TRUE(std::holds_alternative<HelpRequested>(parseEmulatorOptions({"-h"})));
}

TEST(EmulatorOptions, ErrorsNameTheProblem)
{
    struct Case {
        const char* name;
        std::vector<std::string> arguments;
        const char* message;  // a part of the message
    } const cases[] = {
        {"no device", {}, "no device given"},
        {"only options", {"--loss", "0.1"}, "no device given"},
        {"unknown option", {"--device", "198.18.1.10", "--frobnicate"}, "unknown option '--frobnicate'"},
        {"value missing at the end", {"--device"}, "Missing value after '--device'"},
        {"a stray argument", {"--device", "198.18.1.10", "198.18.1.11"}, "unexpected argument '198.18.1.11'"},
        {"bad address", {"--device", "198.18.1.300"}, "not an IPv4 address"},
        {"prefix too long", {"--device", "198.18.1.10/31"}, "prefix length must be 8 to 30"},
        {"twice the same device", {"--device", "198.18.1.10", "--device", "198.18.1.10/16"}, "given twice"},
        {"loss above 1", {"--device", "198.18.1.10", "--loss", "1.5"}, "not a probability"},
        {"loss not a number", {"--device", "198.18.1.10", "--loss", "half"}, "not a probability"},
        {"negative delay", {"--device", "198.18.1.10", "--delay", "-5"}, "not a number of milliseconds"},
        {"delay for no device", {"--device", "198.18.1.10", "--delay", "198.18.1.99:5"}, "not one of the --device addresses"},
        {"offset too large", {"--device", "198.18.1.10", "--lose-block", "65536"}, "not a block offset"},
        {"memory without file", {"--device", "198.18.1.10", "--memory", "198.18.1.10"}, "expected ADDRESS=FILE"},
        {"memory for no device", {"--device", "198.18.1.10", "--memory", "198.18.1.11=m.bin"}, "not one of the --device addresses"},
        {"unknown malformation", {"--device", "198.18.1.10", "--malformed", "198.18.1.10=wobbly"}, "unknown kind 'wobbly'"},
        {"flag with a value", {"--device", "198.18.1.10", "--allow-host-namespace=yes"}, "Unexpected value after '--allow-host-namespace'"},
        {"write loss above 1", {"--device", "198.18.1.10", "--write-loss", "198.18.1.10:2"}, "not a probability"},
        {"write loss for no device", {"--device", "198.18.1.10", "--write-loss", "198.18.1.9:0.1"}, "not one of the --device addresses"},
        {"ignore writes of no device", {"--device", "198.18.1.10", "--ignore-writes", "198.18.1.9"}, "not one of the --device addresses"},
        {"silent after a fraction", {"--device", "198.18.1.10", "--silent-after", "2.5"}, "not a whole number of datagrams"},
        {"seed not a number", {"--device", "198.18.1.10", "--seed", "x"}, "not a whole number"},
        {"shared without count", {"--device", "198.18.1.10", "--shared", "198.18.1.10"}, "expected ADDRESS=N"},
        {"shared by none", {"--device", "198.18.1.10", "--shared", "198.18.1.10=0"}, "expected ADDRESS=N"},
        {"shared address of no device", {"--device", "198.18.1.10", "--shared", "198.18.1.11=1"}, "not one of the --device addresses"},
        {"shared with one socket for all", {"--device", "198.18.1.10", "--shared", "198.18.1.10=1", "--bulk"}, "leave out --bulk"},
    };
    // The expected text is searched for within the message, so the wording around it may change
    // without breaking a row. The row's name is printed on failure, as the loop gives no other
    // hint which arguments were used.
    for (const auto& c : cases) {
        const auto parsed = parseEmulatorOptions(c.arguments);
        ASSERT_TRUE(std::holds_alternative<OptionError>(parsed)) << c.name;
        EXPECT_NE(std::get<OptionError>(parsed).message.find(c.message), std::string::npos)
            << c.name << ": " << std::get<OptionError>(parsed).message;
    }
}

TEST(EmulatorOptions, SharedAddressAddsDevicesThatTakeItsSettings)
{
    const auto parsed = parseEmulatorOptions({"--device", "198.18.1.10", "--device", "198.18.1.11", "--shared", "198.18.1.10=2",
                                              "--silent", "198.18.1.10", "--delay", "198.18.1.11:7"});
    ASSERT_TRUE(std::holds_alternative<EmulatorOptions>(parsed)) << std::get<OptionError>(parsed).message;
    const auto& devices = std::get<EmulatorOptions>(parsed).devices;
    struct Expected {
        const char* address;
        std::size_t sharer;
        bool silent;
    };
    // The sharers follow their original directly and are numbered from 0 within the address.
    // --silent names the address and not one device, so it reaches the three that share it.
    const Expected expected[] = {{"198.18.1.10", 0, true}, {"198.18.1.10", 1, true}, {"198.18.1.10", 2, true}, {"198.18.1.11", 0, false}};
    // Must hold before the loop, which indexes expected by the position in devices.
    ASSERT_EQ(devices.size(), std::size(expected));
    for (std::size_t i = 0; i < devices.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(formatIpv4(devices[i].interface.address), expected[i].address);
        EXPECT_EQ(devices[i].sharer, expected[i].sharer);
        EXPECT_EQ(devices[i].behaviour.silent, expected[i].silent);
    }
    // The second --device has moved to index 3 behind the sharers, and its delay must have moved
    // with it.
    EXPECT_EQ(devices[3].behaviour.timing.delay, std::chrono::milliseconds(7));
}

// --- default memory ----------------------------------------------------------

TEST(DefaultMemory, DistinctRealisticDevices)
{
    // The last octets 10 and 11 occur in both networks, so identities derived from the last octet
    // alone would collide and be caught by the set sizes below.
    const std::vector<const char*> addresses{"198.18.1.10/24", "198.18.1.11/24", "198.18.1.12/24", "198.18.2.10/24", "198.18.2.11/24"};
    // Each set collects one property over the devices. A duplicate isn't inserted, so a size equal
    // to the number of addresses proves the values distinct.
    std::set<std::string> macs, ids, cards, servers;
    std::set<std::vector<std::uint32_t>> cardLists;
    std::set<bool> dhcpFlags;
    for (std::size_t i = 0; i < addresses.size(); ++i) {
        const Ipv4Interface interface = at(addresses[i]);
        const ParameterMemory memory = defaultMemory(interface, i);
        DeviceRecord record;
        // Rebuilds the record the way a reader of the device would, block by block, instead of
        // looking at raw memory. The dereference relies on each offset of the read sequence lying
        // within memory.
        for (const std::uint16_t offset : kReadSequenceOffsets)
            applyBlockReply(record, *memory.readBlock(offset));

        // Stops here if a field was not decoded, because the lines below dereference these
        // optionals.
        ASSERT_TRUE(record.settings.ip && record.settings.gateway);
        EXPECT_EQ(record.settings.ip->toString(), formatIpv4(interface.address)) << addresses[i];
        EXPECT_EQ(record.settings.mask, Ipv4::parse("255.255.255.0"));
        EXPECT_EQ(record.settings.gateway->toString(), formatIpv4(interface.network() + 1));
        ASSERT_TRUE(shownText(record.settings.deviceId) && shownText(record.settings.serverAddr));
        EXPECT_LE(shownText(record.settings.deviceId)->size(), 12u);
        EXPECT_FALSE(shownText(record.settings.deviceId)->starts_with("QZ")) << "would lock the device-ID field";
        // Allowed lengths are 17 to 32. The lower limit is one more than half of 32, so at least
        // one character falls into the second half and a reader that drops that half gets a wrong
        // text.
        const std::size_t serverLength = shownText(record.settings.serverAddr)->size();
        EXPECT_GE(serverLength, 17u) << "both halves of the server address must matter";
        EXPECT_LE(serverLength, 32u);
        EXPECT_NE(record.settings.card, 0u);
        ASSERT_TRUE(record.cardList);
        EXPECT_EQ(record.cardList->size(), 128u);

        macs.insert(record.mac->toString());
        ids.insert(*shownText(record.settings.deviceId));
        cards.insert(formatHex8(*record.settings.card));
        servers.insert(*shownText(record.settings.serverAddr));
        cardLists.insert(*record.cardList);
        dhcpFlags.insert(*record.settings.dhcp);
    }
    EXPECT_EQ(macs.size(), addresses.size());
    EXPECT_EQ(ids.size(), addresses.size());
    EXPECT_EQ(cards.size(), addresses.size());
    EXPECT_EQ(cardLists.size(), addresses.size());
    EXPECT_EQ(dhcpFlags.size(), 2u) << "some devices with DHCP on, some off";
    // The first device fills the server address field to the last byte.
    const ParameterMemory first = defaultMemory(at(addresses[0]), 0);
    EXPECT_NE(first.bytes()[95], 0);
}

// --- memory images -----------------------------------------------------------

TEST(MemoryImage, HexDumpAndRawBytesGiveTheSameMemory)
{
    const ParameterMemory memory = defaultMemory(at("198.18.1.10"), 3);
    std::string hex = memoryToHex(memory);
    // 768 bytes of memory at two hex digits each.
    ASSERT_EQ(hex.size(), 1536u);
    // Position 32 lies between two bytes, after the digits of the first 16. The blanks must be
    // dropped before the digits are counted, or the size would no longer be 1536.
    hex.insert(32, "\n  ");  // blanks anywhere are fine
    const auto fromHex = parseMemoryImage(std::vector<std::uint8_t>(hex.begin(), hex.end()));
    ASSERT_TRUE(std::holds_alternative<ParameterMemory>(fromHex));
    EXPECT_EQ(std::get<ParameterMemory>(fromHex), memory);

    // The same parser has to tell the two forms apart by their contents, as nothing here says
    // which one it gets. Keeping the bytes in a named variable also makes begin() and end() refer
    // to one object.
    const auto raw = memory.bytes();
    const auto fromRaw = parseMemoryImage(std::vector<std::uint8_t>(raw.begin(), raw.end()));
    ASSERT_TRUE(std::holds_alternative<ParameterMemory>(fromRaw));
    EXPECT_EQ(std::get<ParameterMemory>(fromRaw), memory);
}

TEST(MemoryImage, RefusesImagesOfTheWrongSize)
{
    // The sizes lie one step beside the valid ones: 1535 and 1537 digits around 1536, and 767 raw
    // bytes below 768. The "not hex" row has the right length, so it is its last character that
    // must cause the refusal.
    struct Case {
        const char* name;
        std::string contents;
    } const cases[] = {
        {"empty", ""},
        {"hex one digit short", std::string(1535, 'A')},
        {"hex one digit long", std::string(1537, 'A')},
        {"not hex", std::string(1535, 'A') + "G"},
        {"raw one byte short", std::string(767, '\x01')},
    };
    for (const auto& c : cases)
        EXPECT_TRUE(std::holds_alternative<std::string>(parseMemoryImage(std::vector<std::uint8_t>(c.contents.begin(), c.contents.end()))))
            << c.name;
    // A file that can't be read is reported as an error text, the same way as one with bad
    // contents.
    EXPECT_TRUE(std::holds_alternative<std::string>(loadMemoryImage("/nonexistent/korvane/memory.bin")));
}

// --- one device --------------------------------------------------------------

TEST(EmulatedDevice, AnswersEveryReadWithItsOwnBlock)
{
    auto d = device();
    // A reply block covers 16 bytes, so 752 is the last offset that fits into 768 bytes. 17 and
    // 100 are not multiples of 16 and show that a read may start at any byte.
    for (const std::uint16_t offset : {0, 16, 48, 64, 80, 256, 752, 17, 100}) {
        const auto reply = d.receive(vec(encodeReadBlockRequest(offset)), Delivery::Unicast);
        ASSERT_TRUE(reply) << offset;
        EXPECT_EQ(reply->datagram, vec(encodeBlockReply(offset, d.memory().readBlock(offset)->data))) << offset;
        EXPECT_EQ(reply->delay, 0ms);
    }
    // A block reaching past the end of memory has no answer.
    EXPECT_FALSE(d.receive(vec(encodeReadBlockRequest(753)), Delivery::Unicast));
    // The refused read is logged too: 753 + 16 = 769 reaches one byte past the end.
    EXPECT_EQ(d.replies().back().outcome, ReplyOutcome::OutOfRange);
}

TEST(EmulatedDevice, AppliesWritesOnlyWhereTheyMayLand)
{
    // A write must end within the 768 bytes: 767 + 1 = 768 still fits, 760 + 16 = 776 does not,
    // and nothing of it may be stored. For offset 65535 the sum 65535 + 1 would wrap to 0 in 16
    // bits and look valid, so the bounds check needs a wider type. Of the two broadcasts, DHCP ON
    // is applied and the parameter write is not.
    struct Case {
        const char* name;
        std::vector<std::uint8_t> datagram;
        Delivery delivery;
        WriteResult result;
        bool changes;
    } const cases[] = {
        {"parameter write to the device", encodeWriteBlockRequest(6, bytes({0x50, 0, 1, 0, 0, 0, 1, 2, 3, 4})), Delivery::Unicast, WriteResult::Applied, true},
        {"DHCP ON broadcast", encodeDhcpOnRequest(), Delivery::Broadcast, WriteResult::Applied, true},
        {"parameter write broadcast", encodeWriteBlockRequest(16, std::vector<std::uint8_t>(16, 9)), Delivery::Broadcast, WriteResult::BroadcastIgnored, false},
        {"last byte of memory", encodeWriteBlockRequest(767, bytes({7})), Delivery::Unicast, WriteResult::Applied, true},
        {"past the end of memory", encodeWriteBlockRequest(760, std::vector<std::uint8_t>(16, 9)), Delivery::Unicast, WriteResult::OutOfRange, false},
        {"offset 65535", encodeWriteBlockRequest(65535, bytes({1})), Delivery::Unicast, WriteResult::OutOfRange, false},
    };
    for (const auto& c : cases) {
        // A new device per row, so the log holds exactly one write and the memory comparison sees
        // the effect of that row alone.
        auto d = device();
        const ParameterMemory before = d.memory();
        // Even an applied write gets no reply. Its result can be seen just in the log and in the
        // memory.
        EXPECT_FALSE(d.receive(c.datagram, c.delivery)) << c.name;
        ASSERT_EQ(d.writes().size(), 1u) << c.name;
        EXPECT_EQ(d.writes()[0].result, c.result) << c.name;
        EXPECT_EQ(d.memory() != before, c.changes) << c.name;
    }
}

TEST(EmulatedDevice, RecordsCommandsAndIgnoresStrangers)
{
    auto d = device();
    EXPECT_FALSE(d.receive(vec(encodeCommandRequest(CommandCode::Reboot)), Delivery::Unicast));
    EXPECT_FALSE(d.receive(vec(encodeCommandRequest(CommandCode::SetChannel, 15)), Delivery::Broadcast));
    EXPECT_FALSE(d.receive(bytes({0x0C, 9, 1, 0x0D}), Delivery::Unicast));  // unknown code: still a command
    // The unknown code 9 is recorded with the others: a datagram is a command by its frame and not
    // by whether the code has a meaning.
    ASSERT_EQ(d.commands().size(), 3u);
    EXPECT_EQ(d.commands()[0].code, 0);
    EXPECT_EQ(d.commands()[1].code, 3);
    EXPECT_EQ(d.commands()[1].argument, 15);
    EXPECT_EQ(d.commands()[1].delivery, Delivery::Broadcast);
    EXPECT_EQ(d.commands()[2].code, 9);

    const ParameterMemory before = d.memory();
    // Near misses rather than noise: {0x0C, 0, 0, 0x0E} has the length and first byte of a command
    // but another last byte, and the two starting with 1, 0x0A are three and five bytes long.
    // 65507 bytes is the largest UDP payload over IPv4 (65535 less 20 for the IP header and 8 for
    // the UDP header).
    const std::vector<std::vector<std::uint8_t>> strangers{
        {}, bytes({1}), bytes({1, 0x0A, 0}), bytes({1, 0x0A, 0, 0, 0}), bytes({1, 0x0D, 6, 0}), bytes({0x0C, 0, 0, 0x0E}),
        bytes({0xFE, 0x0A, 0, 0}), std::vector<std::uint8_t>(65507, 0xFF),
    };
    for (const auto& datagram : strangers)
        EXPECT_FALSE(d.receive(datagram, Delivery::Unicast));
    // Equality also shows that the three commands above, the unknown one included, were not
    // counted as ignored.
    EXPECT_EQ(d.ignored(), strangers.size());
    EXPECT_EQ(d.memory(), before);
    EXPECT_TRUE(d.replies().empty());
    EXPECT_TRUE(d.writes().empty());
}

TEST(EmulatedDevice, SilentDeviceHearsNothing)
{
    DeviceBehaviour behaviour;
    behaviour.silent = true;
    auto d = device(behaviour);
    const ParameterMemory before = d.memory();
    EXPECT_FALSE(d.receive(vec(encodeReadBlockRequest(0)), Delivery::Broadcast));
    EXPECT_FALSE(d.receive(encodeDhcpOnRequest(), Delivery::Broadcast));
    EXPECT_FALSE(d.receive(vec(encodeCommandRequest(CommandCode::Reboot)), Delivery::Unicast));
    EXPECT_EQ(d.memory(), before);
    EXPECT_TRUE(d.commands().empty());
    // Silence concerns the network and not the log: reads and writes are still entered, marked
    // Silent, whereas commands are not recorded. at() throws if the entry is missing, where []
    // would be undefined.
    EXPECT_EQ(d.replies().at(0).outcome, ReplyOutcome::Silent);
    EXPECT_EQ(d.writes().at(0).result, WriteResult::Silent);

    // Silence is a state that can change while the device runs, not a fixed setting.
    d.setSilent(false);
    EXPECT_TRUE(d.receive(vec(encodeReadBlockRequest(0)), Delivery::Broadcast));
}

TEST(EmulatedDevice, MalformedRepliesAreNeverBlockReplies)
{
    for (const Malformation kind : {Malformation::Short, Malformation::Header, Malformation::Empty, Malformation::Garbage, Malformation::Request}) {
        DeviceBehaviour behaviour;
        behaviour.malformation = kind;
        auto d = device(behaviour);
        for (const auto& request : readSequence()) {
            const auto reply = d.receive(request, Delivery::Broadcast);
            // Each kind, Empty included, produces a reply to send. A missing reply would be a
            // loss, which is a different outcome.
            ASSERT_TRUE(reply) << malformationName(kind);
            EXPECT_FALSE(std::holds_alternative<BlockReply>(parseBlockReply(reply->datagram))) << malformationName(kind);
            // A malformed reply that was sent must stay Malformed in the log and not turn into
            // Sent.
            d.markSent(reply->entry, 1);
            EXPECT_EQ(d.replies().back().outcome, ReplyOutcome::Malformed);
        }
    }
}

TEST(EmulatedDevice, LostAndHeldBlocks)
{
    DeviceBehaviour behaviour;
    behaviour.lostBlocks = {16, 272};
    behaviour.heldBlocks = {64};
    // Delay and hold add up: the held block 64 leaves after 5 + 150 = 155 ms, the other answered
    // blocks after 5 ms.
    behaviour.timing.delay = 5ms;
    behaviour.timing.hold = 150ms;
    auto d = device(behaviour);
    const auto outcomes = readCycle(d);
    ASSERT_EQ(outcomes.size(), 37u);
    for (std::size_t i = 0; i < outcomes.size(); ++i) {
        // The log has one entry per request in the order of the read sequence, lost ones included,
        // so index i belongs to kReadSequenceOffsets[i].
        const std::uint16_t offset = kReadSequenceOffsets[i];
        const bool lost = offset == 16 || offset == 272;
        EXPECT_EQ(outcomes[i], lost ? ReplyOutcome::Lost : ReplyOutcome::Sent) << offset;
        EXPECT_EQ(d.replies()[i].held, offset == 64) << offset;
        if (!lost) {
            EXPECT_EQ(d.replies()[i].delay, offset == 64 ? 155ms : 5ms) << offset;
        }
    }
}

TEST(EmulatedDevice, ChancesFollowTheSeedAndTheDevice)
{
    DeviceBehaviour behaviour;
    behaviour.timing.loss = 0.3;
    behaviour.timing.jitter = 50ms;
    behaviour.timing.reorder = 0.3;
    // Builds a new device for each call, so its random draws start afresh from the address and
    // seed. Delays are stored as plain counts of milliseconds to make the pairs comparable and
    // printable.
    const auto pattern = [&](const char* address, std::uint64_t seed) {
        auto d = device(behaviour, address, seed);
        readCycle(d);
        std::vector<std::pair<ReplyOutcome, long long>> seen;
        for (const auto& r : d.replies())
            seen.emplace_back(r.outcome, r.delay.count());
        return seen;
    };
    // The same address and seed must repeat the pattern exactly, and changing either one must
    // alter it. Mixing in the address keeps devices that share one seed from losing the same
    // blocks.
    const auto first = pattern("198.18.1.10", 4);
    EXPECT_EQ(first, pattern("198.18.1.10", 4));
    EXPECT_NE(first, pattern("198.18.1.10", 5));
    EXPECT_NE(first, pattern("198.18.1.11", 4));

    // With a loss of 0.3 about 11 of 37 replies are lost. The limits just exclude none and all,
    // and as the seed is fixed the result is the same in each run.
    const auto lost = std::count_if(first.begin(), first.end(), [](const auto& s) { return s.first == ReplyOutcome::Lost; });
    EXPECT_GT(lost, 0);
    EXPECT_LT(lost, 37);
    for (const auto& [outcome, delay] : first)
        if (outcome != ReplyOutcome::Lost) {
            // At most 50 ms of jitter, plus 150 ms for a reply that is held back to change the
            // order.
            EXPECT_LE(delay, 50 + 150);
        }
}

TEST(EmulatedDevice, WriteImpairments)
{
    const Settings written = sample::parameters();
    struct Case {
        const char* name;
        DeviceBehaviour behaviour;
        WriteResult result;
    };
    // Loss and ignoring have the same effect on memory, none at all, but must stay distinguishable
    // in the log.
    DeviceBehaviour lossy;
    lossy.writeLoss = 1.0;
    DeviceBehaviour ignoring;
    ignoring.ignoresWrites = true;
    const Case cases[] = {
        {"certain write loss", lossy, WriteResult::Lost},
        {"ignores writes", ignoring, WriteResult::Ignored},
        {"no impairment", DeviceBehaviour{}, WriteResult::Applied},
    };
    for (const Case& c : cases) {
        auto d = device(c.behaviour);
        const ParameterMemory before = d.memory();
        for (const auto& datagram : encodeWriteSequence(written))
            EXPECT_FALSE(d.receive(datagram, Delivery::Unicast)) << c.name;
        // The settings are sent as five datagrams, each logged as a write of its own.
        ASSERT_EQ(d.writes().size(), 5u) << c.name;
        for (const auto& entry : d.writes())
            EXPECT_EQ(entry.result, c.result) << c.name;
        // Memory may stay the same exactly when the result isn't Applied. This needs sample
        // settings that differ from the device's initial memory, or the unimpaired row would fail.
        EXPECT_EQ(d.memory() == before, c.result != WriteResult::Applied) << c.name;
        // Reads are answered all the same.
        EXPECT_TRUE(d.receive(vec(encodeReadBlockRequest(16)), Delivery::Unicast)) << c.name;
    }
}

TEST(EmulatedDevice, WriteLossFollowsItsShareAndLeavesReadsAlone)
{
    DeviceBehaviour behaviour;
    behaviour.writeLoss = 0.3;
    behaviour.timing.loss = 0.3;
    auto lossy = device(behaviour);
    // The comparison device has the same reply loss but no write loss. The lambda is called on the
    // spot because timing.loss is a nested field that has to be set after construction.
    auto plain = device([] {
        DeviceBehaviour b;
        b.timing.loss = 0.3;
        return b;
    }());
    int lost = 0;
    for (int i = 0; i < 1000; ++i) {
        // The fill byte wraps around after 255, which does no harm, as the test looks at the
        // logged result and not at the contents.
        lossy.receive(encodeWriteBlockRequest(16, std::vector<std::uint8_t>(16, static_cast<std::uint8_t>(i))), Delivery::Unicast);
        lost += lossy.writes().back().result == WriteResult::Lost ? 1 : 0;
    }
    // 1000 writes at 0.3 give 300 losses on average with a standard deviation of about 14.5, so
    // the limits leave roughly four deviations on either side.
    EXPECT_GT(lost, 240);
    EXPECT_LT(lost, 360);
    // Writes draw from their own stream: the reply losses are those of a device without writes.
    EXPECT_EQ(readCycle(lossy), readCycle(plain));
}

TEST(EmulatedDevice, FallsSilentAfterSoManyDatagrams)
{
    DeviceBehaviour behaviour;
    behaviour.silentAfter = 3;
    auto d = device(behaviour);
    EXPECT_TRUE(d.receive(vec(encodeReadBlockRequest(0)), Delivery::Broadcast));
    EXPECT_FALSE(d.receive(bytes({0xFE}), Delivery::Unicast));  // a stranger counts too
    EXPECT_FALSE(d.receive(encodeWriteBlockRequest(16, std::vector<std::uint8_t>(16, 1)), Delivery::Unicast));
    EXPECT_EQ(d.writes().back().result, WriteResult::Applied);
    // Three datagrams have been heard, which is the limit itself: the device still acts on the
    // third and falls silent when the fourth arrives.
    EXPECT_FALSE(d.silent());
    EXPECT_FALSE(d.receive(vec(encodeReadBlockRequest(0)), Delivery::Broadcast));
    EXPECT_TRUE(d.silent());
    EXPECT_EQ(d.replies().back().outcome, ReplyOutcome::Silent);
    // The datagram that met the silence counts as well: read, stranger, write and the second read.
    EXPECT_EQ(d.heard(), 4u);
    // Brought back by hand, it stays back.
    d.setSilent(false);
    // This is the fifth datagram, already beyond the limit of 3, so the limit must not take effect
    // a second time.
    EXPECT_TRUE(d.receive(vec(encodeReadBlockRequest(0)), Delivery::Broadcast));
}

TEST(EmulatedDevice, CertainLossAnswersNothing)
{
    DeviceBehaviour behaviour;
    // A loss of exactly 1 must leave no random draw that lets a reply through.
    behaviour.timing.loss = 1.0;
    auto d = device(behaviour);
    const auto outcomes = readCycle(d);
    EXPECT_TRUE(std::all_of(outcomes.begin(), outcomes.end(), [](ReplyOutcome o) { return o == ReplyOutcome::Lost; }));
}

namespace {

// Sets the memory's address area (ip, gateway, mask, dns) and DHCP flag.
void setNetwork(EmulatedDevice& d, const char* ip, const char* mask, bool dhcp)
{
    // Goes through the device's own write path instead of setting memory directly, so the device
    // must not be silent, booting or losing writes when this is called.
    Settings parameters;
    parameters.ip = Ipv4::parse(ip);
    parameters.gateway = Ipv4::parse("0.0.0.0");
    parameters.mask = Ipv4::parse(mask);
    parameters.dns = Ipv4::parse("0.0.0.0");
    parameters.card = 1;
    parameters.dhcp = dhcp;
    // Unicast is required, because a parameter write that arrives by broadcast is ignored.
    for (const auto& datagram : encodeWriteSequence(parameters))
        d.receive(datagram, Delivery::Unicast);
}

} // namespace

TEST(EmulatedDevice, RebootTakesTheDeviceOffTheNetworkUntilItsBootEnds)
{
    auto d = device();
    EXPECT_FALSE(d.takeRebootRequest());
    // ClearCards is recorded as a command like any other but must not raise a reboot request.
    d.receive(vec(encodeCommandRequest(CommandCode::ClearCards)), Delivery::Unicast);
    EXPECT_FALSE(d.takeRebootRequest()) << "only the reboot command reboots";
    d.receive(vec(encodeCommandRequest(CommandCode::Reboot)), Delivery::Unicast);
    // Receiving the command just leaves a request. The caller takes it, which clears it, and then
    // drives the boot with startBoot() and finishBoot().
    EXPECT_TRUE(d.takeRebootRequest());
    EXPECT_FALSE(d.takeRebootRequest()) << "one request, taken once";

    d.startBoot();
    EXPECT_TRUE(d.booting());
    const ParameterMemory before = d.memory();
    // A booting device drops datagrams and counts them as ignored. A silent one differs in that it
    // still logs the reads and writes it doesn't act on.
    EXPECT_FALSE(d.receive(vec(encodeReadBlockRequest(0)), Delivery::Unicast));
    EXPECT_FALSE(d.receive(encodeDhcpOnRequest(), Delivery::Broadcast));
    EXPECT_EQ(d.memory(), before);
    EXPECT_EQ(d.ignored(), 2u);

    // The caller decides the address the device comes back with. finishBoot() adopts it, and the
    // reboot log keeps both the old and the new one.
    d.finishBoot(at("198.18.1.40/24"));
    EXPECT_FALSE(d.booting());
    EXPECT_EQ(formatIpv4(d.interface().address), "198.18.1.40");
    EXPECT_TRUE(d.receive(vec(encodeReadBlockRequest(0)), Delivery::Unicast));
    ASSERT_EQ(d.reboots().size(), 1u);
    EXPECT_EQ(formatIpv4(d.reboots()[0].from.address), "198.18.1.10");
    EXPECT_EQ(d.reboots()[0].to, at("198.18.1.40/24"));

    // Back with no address: off the network for good.
    d.receive(vec(encodeCommandRequest(CommandCode::Reboot)), Delivery::Unicast);
    ASSERT_TRUE(d.takeRebootRequest());
    d.startBoot();
    // nullopt means that the device found no usable address. The boot ends, but reads stay
    // unanswered, and the log entry has no destination.
    d.finishBoot(std::nullopt);
    EXPECT_FALSE(d.receive(vec(encodeReadBlockRequest(0)), Delivery::Unicast));
    EXPECT_FALSE(d.reboots().back().to);
}

TEST(EmulatedDevice, SilentDeviceIgnoresTheRebootCommand)
{
    DeviceBehaviour behaviour;
    behaviour.silent = true;
    auto d = device(behaviour);
    // The command must not wait until the silence ends: no request may be left to take.
    d.receive(vec(encodeCommandRequest(CommandCode::Reboot)), Delivery::Unicast);
    EXPECT_FALSE(d.takeRebootRequest());
}

TEST(EmulatedDevice, IgnoredRebootsAreRecordedAndAnsweredThrough)
{
    DeviceBehaviour behaviour;
    // The first two reboot commands are used up without effect and the third one works. The
    // command log counts the three alike, so it shows what was received and not what was carried
    // out.
    behaviour.ignoredReboots = 2;
    auto d = device(behaviour);
    for (int i = 0; i < 2; ++i) {
        d.receive(vec(encodeCommandRequest(CommandCode::Reboot)), Delivery::Unicast);
        EXPECT_FALSE(d.takeRebootRequest()) << "reboot " << i + 1 << " changes nothing";
        EXPECT_TRUE(d.receive(vec(encodeReadBlockRequest(0)), Delivery::Unicast)) << "answers after reboot " << i + 1;
    }
    d.receive(vec(encodeCommandRequest(CommandCode::Reboot)), Delivery::Unicast);
    EXPECT_TRUE(d.takeRebootRequest()) << "the third one reboots";
    EXPECT_EQ(d.commands().size(), 3u);

    // The same setting by way of the options: given for one address, it leaves the other device at
    // 0.
    const auto parsed = parseEmulatorOptions({"--device", "198.18.1.10", "--device", "198.18.1.11", "--ignore-reboots",
                                              "198.18.1.11:5"});
    ASSERT_TRUE(std::holds_alternative<EmulatorOptions>(parsed)) << std::get<OptionError>(parsed).message;
    const auto& devices = std::get<EmulatorOptions>(parsed).devices;
    EXPECT_EQ(devices[0].behaviour.ignoredReboots, 0u);
    EXPECT_EQ(devices[1].behaviour.ignoredReboots, 5u);
    EXPECT_TRUE(std::holds_alternative<OptionError>(
        parseEmulatorOptions({"--device", "198.18.1.10", "--ignore-reboots", "many"})));
}

TEST(EmulatedDevice, AddressAfterBootComesFromItsMemory)
{
    struct Case {
        const char* name;
        const char* ip;
        const char* mask;
        bool dhcp;
        bool stays;
        std::optional<const char*> expected;  // nothing: off the network
    };
    const Case cases[] = {
        {"new address, same mask", "198.18.1.40", "255.255.255.0", false, false, "198.18.1.40/24"},
        {"new network and mask", "198.18.2.130", "255.255.255.128", false, false, "198.18.2.130/25"},
        {"the address it has", "198.18.1.10", "255.255.255.0", false, false, "198.18.1.10/24"},
        {"DHCP on keeps its place", "198.18.1.40", "255.255.255.0", true, false, "198.18.1.10/24"},
        {"stays on reboot", "198.18.1.40", "255.255.255.0", false, true, "198.18.1.10/24"},
        {"network address of its mask", "198.18.1.0", "255.255.255.0", false, false, std::nullopt},
        {"broadcast address of its mask", "198.18.1.255", "255.255.255.0", false, false, std::nullopt},
        {"mask with a hole", "198.18.1.40", "255.0.255.0", false, false, std::nullopt},
        {"mask /32", "198.18.1.40", "255.255.255.255", false, false, std::nullopt},
        {"mask 0.0.0.0", "198.18.1.40", "0.0.0.0", false, false, std::nullopt},
        {"address 0.0.0.0", "0.0.0.0", "255.255.255.0", false, false, std::nullopt},
        {"multicast", "224.0.0.5", "255.255.255.0", false, false, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DeviceBehaviour behaviour;
        behaviour.staysOnReboot = c.stays;
        auto d = device(behaviour);
        setNetwork(d, c.ip, c.mask, c.dhcp);
        // Computed from the memory alone, so no reboot is needed first. The caller would pass this
        // value to finishBoot().
        const auto place = d.addressAfterBoot();
        if (!c.expected) {
            // The message dereferences place, which is fine because it is built just when the
            // check fails, that is, when place holds an address.
            EXPECT_FALSE(place) << formatIpv4(place->address) << "/" << place->prefix;
            continue;
        }
        ASSERT_TRUE(place);
        // at() parses the prefix along with the address, so a right address with a wrong mask
        // fails here too.
        EXPECT_EQ(*place, at(*c.expected));
    }
}

TEST(EmulatorOptions, RebootSettings)
{
    // The MAC mixes upper and lower case digits (0a, FF), and both must be accepted.
    const auto parsed = parseEmulatorOptions({"--device", "198.18.1.10", "--device", "198.18.1.11", "--boot-time", "150",
                                              "--stay-on-reboot", "198.18.1.11", "--mac", "198.18.1.10=02:4B:00:00:0a:FF"});
    ASSERT_TRUE(std::holds_alternative<EmulatorOptions>(parsed)) << std::get<OptionError>(parsed).message;
    const auto& options = std::get<EmulatorOptions>(parsed);
    EXPECT_EQ(options.bootTime, 150ms);
    EXPECT_FALSE(options.devices[0].behaviour.staysOnReboot);
    EXPECT_TRUE(options.devices[1].behaviour.staysOnReboot);
    // The parentheses around the array are needed: the preprocessor would otherwise split the
    // macro argument at the commas inside the braces.
    EXPECT_EQ(options.devices[0].mac, (std::array<std::uint8_t, 6>{0x02, 0x4B, 0, 0, 0x0A, 0xFF}));
    // Empty when no --mac names the device, so a chosen MAC can be told from none.
    EXPECT_FALSE(options.devices[1].mac);

    const auto defaults = parseEmulatorOptions({"--device", "198.18.1.10"});
    EXPECT_EQ(std::get<EmulatorOptions>(defaults).bootTime, 2000ms);

    // Among the MACs, one is a byte short, one has digits that aren't hex, and one lacks the
    // device address before it. The last argument is the faulty one in each list, so printing
    // bad.back() identifies the failing row.
    for (const std::vector<std::string>& bad : std::vector<std::vector<std::string>>{
             {"--device", "198.18.1.10", "--boot-time", "-1"},
             {"--device", "198.18.1.10", "--stay-on-reboot", "198.18.1.99"},
             {"--device", "198.18.1.10", "--mac", "198.18.1.10=02:4B:00:00:0A"},
             {"--device", "198.18.1.10", "--mac", "198.18.1.10=02:4B:00:00:0A:GG"},
             {"--device", "198.18.1.10", "--mac", "02:4B:00:00:0A:01"},
         })
        EXPECT_TRUE(std::holds_alternative<OptionError>(parseEmulatorOptions(bad))) << bad.back();
}
