#include "tests/support/hex.h"

#include "protocol/block_reply.h"
#include "protocol/device_list.h"

#include <gtest/gtest.h>

#include <string>

namespace korvane {
namespace {

// Builds a whole block reply from hex that may be shorter than a block; the rest is filled with
// zeros, so "" stands for an all-zero block.
std::vector<std::uint8_t> reply(std::uint16_t offset, std::string_view data)
{
    auto bytes = hex(data);
    // The fixed-size span below requires exactly kBlockSize bytes behind the pointer, so the
    // padding has to come first.
    bytes.resize(kBlockSize, 0);
    const auto datagram = encodeBlockReply(offset, std::span<const std::uint8_t, kBlockSize>(bytes.data(), kBlockSize));
    return toVector(datagram);
}

// Like reply(), but from plain text. Text longer than a block is cut, and text that fills the
// block leaves no zero byte after it.
std::vector<std::uint8_t> textReply(std::uint16_t offset, std::string_view text)
{
    std::vector<std::uint8_t> data(kBlockSize, 0);
    std::copy_n(text.begin(), std::min(text.size(), kBlockSize), data.begin());
    return toVector(encodeBlockReply(offset, std::span<const std::uint8_t, kBlockSize>(data.data(), kBlockSize)));
}

// Sends all datagrams from one address, so they build up the single record in row 0. At least one
// datagram is needed for that row to exist. If none of them yields a record, the result is a
// default one, which looks like a record with no field set.
DeviceRecord decode(std::initializer_list<std::vector<std::uint8_t>> datagrams)
{
    DeviceList list;
    for (const auto& d : datagrams)
        list.receive("192.168.36.105", d);
    return list.at(0).record.value_or(DeviceRecord{});
}

TEST(DeviceRecordDecoding, SettingsBlock)
{
    struct Case {
        const char* name;
        const char* data;
        const char* mac;
        std::uint16_t port;
        bool dhcp;
        std::uint32_t mCard;
    };
    const Case cases[] = {
        {"typical", "00 1A 2B 3C 4D 5E 50 00 00 00 00 00 0F 00 00 00", "00:1A:2B:3C:4D:5E", 80, false, 0x0000000F},
        {"dhcp on, port 40000, all-ones card", "FF FF FF FF FF FF 40 9C 01 00 00 00 FF FF FF FF", "FF:FF:FF:FF:FF:FF",
         40000, true, 0xFFFFFFFF},
        {"any non-zero flag is on", "01 02 03 04 05 06 00 00 7F 11 22 33 78 56 34 12", "01:02:03:04:05:06", 0, true,
         0x12345678},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(decode({reply(0, c.data)}),
                  (DeviceRecord{.mac = Mac::parse(c.mac), .settings = {.serverPort = c.port, .card = c.mCard, .dhcp = c.dhcp}}));
    }
}

TEST(DeviceRecordDecoding, AddressBlock)
{
    EXPECT_EQ(decode({reply(16, "C0 A8 24 69 C0 A8 24 01 FF FF FF 00 08 08 04 04")}),
              (DeviceRecord{.settings = {.ip = Ipv4{{192, 168, 36, 105}},
                                          .mask = Ipv4{{255, 255, 255, 0}},
                                          .gateway = Ipv4{{192, 168, 36, 1}},
                                          .dns = Ipv4{{8, 8, 4, 4}}}}));
    EXPECT_EQ(decode({reply(16, "")}).settings.ip, Ipv4{});
}

TEST(DeviceRecordDecoding, DeviceIdTakesAtMostTwelveBytes)
{
    EXPECT_EQ(shownText(decode({textReply(48, "QZ0012")}).settings.deviceId), "QZ0012");
    EXPECT_EQ(shownText(decode({textReply(48, "ABCDEFGHIJKLMNOP")}).settings.deviceId), "ABCDEFGHIJKL");
    // An ID cut inside a character by a device comes out with a replacement mark.
    EXPECT_EQ(shownText(decode({textReply(48, "ABCDEFGHIJK\xE4\xB8\xAD")}).settings.deviceId), "ABCDEFGHIJK\xEF\xBF\xBD");
}

TEST(DeviceRecordDecoding, ServerAddressHalvesInEitherOrder)
{
    const auto low = textReply(64, "http://example.c");
    const auto high = textReply(80, "om:8080");
    EXPECT_EQ(shownText(decode({low, high}).settings.serverAddr), "http://example.com:8080");
    EXPECT_EQ(shownText(decode({high, low}).settings.serverAddr), "http://example.com:8080");
    EXPECT_EQ(shownText(decode({low}).settings.serverAddr), "http://example.c");
    EXPECT_FALSE(shownText(decode({high}).settings.serverAddr)) << "the second half alone is no address";
    EXPECT_EQ(shownText(decode({textReply(64, "10.0.0.1"), textReply(80, "")}).settings.serverAddr), "10.0.0.1");
}

TEST(DeviceRecordDecoding, ServerAddressCharacterAcrossTheHalvesStaysWhole)
{
    // "服" is E6 9C 8D: put its first byte at the end of the first half.
    const std::string text = "abcdefghijklmno\xE6\x9C\x8D";
    const auto record = decode({textReply(80, text.substr(16)), textReply(64, text.substr(0, 16))});
    EXPECT_EQ(shownText(record.settings.serverAddr), text);
}

TEST(DeviceRecordDecoding, CardBlocksAppendInArrivalOrder)
{
    // A card block holds four numbers, low byte first. Zero and FFFFFFFF are kept as cards like
    // the others.
    const auto first = reply(256, "01 00 00 00 02 00 00 00 00 00 00 00 FF FF FF FF");
    const auto last = reply(752, "05 00 00 00 06 00 00 00 07 00 00 00 08 00 00 00");
    // The first block comes twice and its four cards are appended twice, giving 12 entries:
    // repeats are neither dropped nor merged by offset.
    const auto record = decode({first, last, first});
    ASSERT_TRUE(record.cardList);
    EXPECT_EQ(*record.cardList, (std::vector<std::uint32_t>{1, 2, 0, 0xFFFFFFFF, 5, 6, 7, 8, 1, 2, 0, 0xFFFFFFFF}));
}

TEST(DeviceList, OneRowPerAddressInFirstSeenOrder)
{
    DeviceList list;
    EXPECT_TRUE(list.receive("10.0.0.2", reply(0, "")).rowAdded);
    EXPECT_TRUE(list.receive("10.0.0.1", reply(0, "")).rowAdded);
    const auto again = list.receive("10.0.0.2", reply(16, ""));
    EXPECT_FALSE(again.rowAdded);
    EXPECT_EQ(again.row, 0u);
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list.at(0).address, "10.0.0.2");
    EXPECT_EQ(list.at(1).address, "10.0.0.1");
    EXPECT_EQ(list.find("10.0.0.1"), 1u);
    EXPECT_FALSE(list.find("10.0.0.3"));
    list.clear();
    EXPECT_TRUE(list.empty());
    EXPECT_FALSE(list.find("10.0.0.2"));
    // After clear() an address seen before counts as new again.
    EXPECT_TRUE(list.receive("10.0.0.1", reply(0, "")).rowAdded);
}

TEST(DeviceList, ManySendersShortAndLongAreFoundAgain)
{
    // Dotted addresses up to 15 characters, texts longer than that, and
    // texts that share a long start: enough rows for the table to grow.
    std::vector<std::string> sources;
    for (int i = 0; i < 3000; ++i) {
        sources.push_back("198.18." + std::to_string(i / 250) + "." + std::to_string(i % 250 + 1));
        if (i % 7 == 0)
            sources.push_back("fe80::1234:5678:9abc:" + std::to_string(i));
    }
    sources.push_back("255.255.255.255");
    // An empty source text is a sender like any other and gets its own row.
    sources.push_back("");
    DeviceList list;
    for (std::size_t i = 0; i < sources.size(); ++i) {
        const auto change = list.receive(sources[i], reply(0, ""));
        ASSERT_TRUE(change.rowAdded) << sources[i];
        ASSERT_EQ(change.row, i);
    }
    // The second pass runs after all growth is done, so it shows that rows added early are still
    // found under their old numbers.
    for (std::size_t i = 0; i < sources.size(); ++i) {
        const auto change = list.receive(sources[i], reply(16, ""));
        ASSERT_FALSE(change.rowAdded) << sources[i];
        ASSERT_EQ(change.row, i) << sources[i];
        ASSERT_EQ(list.find(sources[i]), i);
    }
    // The first address past the generated range, then a text that was never added although it is
    // the beginning of others, such as the one ending in 14.
    EXPECT_FALSE(list.find("198.18.12.1"));
    EXPECT_FALSE(list.find("fe80::1234:5678:9abc:1"));
    EXPECT_EQ(list.size(), sources.size());
}

TEST(DeviceList, SendersOfOtherDatagramsAreListedWithoutRecord)
{
    struct Case {
        const char* name;
        const char* bytes;
    };
    // The truncated reply starts with the right two bytes, yet its few data bytes must not create
    // a record.
    const Case cases[] = {
        {"read request of another copy", "01 0A 00 00"},
        {"empty datagram", ""},
        {"truncated reply", "FE 0A 00 00 00 1A 2B"},
        {"command", "0C 00 00 0D"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        DeviceList list;
        const auto change = list.receive("10.1.1.1", hex(c.bytes));
        EXPECT_TRUE(change.rowAdded);
        EXPECT_FALSE(change.recordChanged);
        EXPECT_FALSE(list.at(0).record);
    }
}

TEST(DeviceList, ForeignDatagramLeavesAnExistingRecordAlone)
{
    DeviceList list;
    list.receive("10.1.1.1", reply(0, "00 1A 2B 3C 4D 5E 50 00"));
    // A copy, so that later datagrams cannot change what is compared against.
    const DeviceRecord before = *list.at(0).record;
    // A reply for the address block cut after two data bytes: no part of it may be applied.
    list.receive("10.1.1.1", hex("FE 0A 10 00 C0 A8"));
    list.receive("10.1.1.1", hex("01 0A 00 00"));
    EXPECT_EQ(list.at(0).record, before);
}

TEST(DeviceList, BatchIsTakenAsItsDatagramsOneByOne)
{
    const auto mac = reply(0, "00 1A 2B 3C 4D 5E 50 00");
    const auto address = reply(16, "C0 A8 24 69");
    const auto cards = reply(256, "01 00 00 00 02 00 00 00");
    const auto request = hex("01 0A 00 00");
    const std::vector<IncomingDatagram> first{{"10.0.0.2", mac}, {"10.0.0.1", mac}, {"10.0.0.2", address}};
    const std::vector<IncomingDatagram> second{
        {"10.0.0.1", cards}, {"10.0.0.3", request}, {"10.0.0.2", cards}, {"10.0.0.1", cards}, {"10.0.0.4", address}};

    DeviceList batched;
    // The batch call returns the number of rows added, not of datagrams taken: three datagrams
    // from two senders give 2, and the five below bring two new senders.
    EXPECT_EQ(batched.receive(first), 2u);
    EXPECT_EQ(batched.receive(second), 2u);
    EXPECT_EQ(batched.receive(std::span<const IncomingDatagram>{}), 0u);

    DeviceList single;
    for (const auto* batch : {&first, &second})
        for (const IncomingDatagram& datagram : *batch)
            single.receive(datagram.source, datagram.bytes);

    ASSERT_EQ(batched.size(), 4u);
    EXPECT_EQ(batched.at(2).address, "10.0.0.3");
    EXPECT_EQ(batched.at(3).address, "10.0.0.4");
    ASSERT_EQ(batched.size(), single.size());
    for (std::size_t row = 0; row < single.size(); ++row) {
        EXPECT_EQ(batched.at(row).address, single.at(row).address);
        EXPECT_EQ(batched.at(row).record, single.at(row).record);
    }
}

TEST(DeviceList, ALargeBatchGrowingTheListAsItGoesMatchesOneByOne)
{
    // More senders than the room made at once and many times the first
    // table of addresses, so both grow in the middle of a group of the
    // batch; a sender repeated within a group, long texts among dotted
    // ones, card blocks appended while the rows are still being added.
    std::vector<std::string> sources;
    for (int i = 0; i < 5000; ++i)
        sources.push_back(i % 11 == 0 ? "fe80::1234:5678:9abc:" + std::to_string(i)
                                      : "198.18." + std::to_string(i / 250) + "." + std::to_string(i % 250 + 1));
    const auto mac = reply(0, "00 1A 2B 3C 4D 5E 50 00");
    const auto cards = reply(256, "01 00 00 00 02 00 00 00");
    const auto request = hex("01 0A 00 00");
    // Some datagrams bring their sender's hash, as the link's do; the rest
    // leave it to the list, and both must find the same row.
    const auto hashEvery = [](const std::string& source, std::size_t i) {
        // Called with i and then i + 1, so just one datagram of each pair carries a hash.
        return i % 2 == 0 ? std::optional(DeviceList::hashOf(source)) : std::nullopt;
    };
    std::vector<IncomingDatagram> batch;
    // The second datagram of a pair goes to a sender at half the index, already listed by then.
    // Source 500 gets cards at i = 1000 without a hash and at i = 1001 with one, and both must
    // reach its row. Where i is a multiple of 3 the sender is first listed without a record.
    for (std::size_t i = 0; i < sources.size(); ++i) {
        batch.push_back({sources[i], i % 3 == 0 ? request : mac, hashEvery(sources[i], i)});
        batch.push_back({sources[i / 2], cards, hashEvery(sources[i / 2], i + 1)});
    }

    DeviceList batched;
    EXPECT_EQ(batched.receive(batch), sources.size());
    DeviceList single;
    // The hash is left out here, so the comparison also covers hashes given against hashes worked
    // out by the list.
    for (const IncomingDatagram& datagram : batch)
        single.receive(datagram.source, datagram.bytes);

    ASSERT_EQ(batched.size(), single.size());
    for (std::size_t row = 0; row < single.size(); ++row) {
        ASSERT_EQ(batched.at(row).address, single.at(row).address) << row;
        ASSERT_EQ(batched.at(row).record, single.at(row).record) << row;
        ASSERT_EQ(batched.find(single.at(row).address), row);
    }
}

TEST(DeviceList, ASourceBufferReusedForAnotherSenderFindsThatSender)
{
    // A caller may keep its source text in one buffer and rewrite it.
    const auto mac = reply(0, "00 1A 2B 3C 4D 5E 50 00");
    const auto address = reply(16, "C0 A8 24 69");
    char text[] = "10.0.0.1";
    DeviceList list;
    list.receive(text, mac);
    text[7] = '2';
    EXPECT_TRUE(list.receive(text, address).rowAdded);
    text[7] = '1';
    EXPECT_EQ(list.receive(text, address).row, 0u);
    list.clear();
    EXPECT_TRUE(list.receive(text, mac).rowAdded);
    ASSERT_EQ(list.size(), 1u);
    EXPECT_FALSE(list.at(0).record->settings.ip);
}

} // namespace
} // namespace korvane
