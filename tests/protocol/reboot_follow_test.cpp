/*
 * Follows a device through a reboot by feeding block replies to a RebootFollow. Its MAC in block 0
 * tells where it answers; from then on the blocks coming from that address are compared with the
 * parameters written. The verdict moves from NotSeen to Differs, UnexpectedAddress or Confirmed. A
 * ParameterMemory built from chosen parameters plays the device, so a test can vary its values,
 * its MAC and its source address separately.
 */
#include "protocol/block_reply.h"
#include "protocol/memory_map.h"
#include "protocol/parameter_memory.h"
#include "protocol/reboot_follow.h"
#include "tests/support/sample_device.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace korvane {
namespace {

// The sample device, given a new address by the write.
WriteParameters written()
{
    WriteParameters p = sample::parameters();
    p.ip = {198, 18, 1, 40};
    return p;
}

// Another device's MAC.
constexpr std::array<std::uint8_t, kMacSize> kOtherMac{0x02, 0x4B, 0x56, 0x12, 0x01, 0x0B};

// The block is dereferenced unchecked, so the offset must be one that the memory can serve.
std::vector<std::uint8_t> reply(const ParameterMemory& memory, std::uint16_t offset)
{
    const auto block = memory.readBlock(offset);
    const auto bytes = encodeBlockReply(offset, block->data);
    return {bytes.begin(), bytes.end()};
}

// Block 0 has to go first: until it has matched the MAC, the other blocks from that address are
// not counted.
void answerAll(RebootFollow& follow, const std::string& source, const ParameterMemory& memory)
{
    for (const std::uint16_t offset : {0, 16, 48, 64, 80})
        follow.receive(source, reply(memory, offset));
}

TEST(RebootFollow, FoundByItsMacThenComparedWhereItAnswers)
{
    RebootFollow follow(sample::kMacText, written(), "198.18.1.40");
    EXPECT_EQ(follow.verdict().kind, RebootVerdict::Kind::NotSeen);

    // Another device's block 0, and our device's other blocks before it is
    // seen, find nothing.
    follow.receive("198.18.1.11", reply(sample::memory(written(), kOtherMac), 0));
    // This block is not remembered either: 16 is still among the missing offsets once the device
    // has been found.
    follow.receive("198.18.1.40", reply(sample::memory(written()), 16));
    EXPECT_FALSE(follow.seenAt());

    follow.receive("198.18.1.40", reply(sample::memory(written()), 0));
    ASSERT_EQ(follow.seenAt(), "198.18.1.40");
    // Block 0 is not listed, as the reply that identified the device also counts as heard.
    EXPECT_EQ(follow.missingOffsets(), (std::vector<std::uint16_t>{16, 48, 64, 80}));
    EXPECT_FALSE(follow.isComplete());

    // Replies from elsewhere do not count for it.
    answerAll(follow, "198.18.1.99", sample::memory(written()));
    EXPECT_FALSE(follow.isComplete());
    // Nothing heard so far contradicts the write, but missing blocks count as differing, so an
    // incomplete follow is never Confirmed.
    EXPECT_EQ(follow.verdict().kind, RebootVerdict::Kind::Differs);

    answerAll(follow, "198.18.1.40", sample::memory(written()));
    EXPECT_TRUE(follow.isComplete());
    EXPECT_EQ(follow.verdict(), (RebootVerdict{RebootVerdict::Kind::Confirmed, "198.18.1.40", {}}));
}

TEST(RebootFollow, Verdicts)
{
    WriteParameters other = written();
    other.deviceId = "SITE-41";
    other.port = 81;
    struct Case {
        const char* name;
        std::optional<std::string> expectedAt;
        std::string answersAt;
        ParameterMemory memory;
        RebootVerdict verdict;
    };
    // An address other than the expected one gives UnexpectedAddress with no fields, even though
    // the values match. With no expected address, any will do. The differing fields come as Port,
    // then DeviceId, whatever order they were changed in.
    const Case cases[] = {
        {"at the new address, as written", "198.18.1.40", "198.18.1.40", sample::memory(written()),
         {RebootVerdict::Kind::Confirmed, "198.18.1.40", {}}},
        {"stayed at its old address", "198.18.1.40", "198.18.1.10", sample::memory(written()),
         {RebootVerdict::Kind::UnexpectedAddress, "198.18.1.10", {}}},
        {"DHCP: anywhere will do", std::nullopt, "198.18.1.77", sample::memory(written()),
         {RebootVerdict::Kind::Confirmed, "198.18.1.77", {}}},
        {"holding other values", "198.18.1.40", "198.18.1.40", sample::memory(other),
         {RebootVerdict::Kind::Differs, "198.18.1.40", {WriteField::Port, WriteField::DeviceId}}},
    };
    for (const Case& c : cases) {
        RebootFollow follow(sample::kMacText, written(), c.expectedAt);
        answerAll(follow, c.answersAt, c.memory);
        EXPECT_EQ(follow.verdict(), c.verdict) << c.name;
    }
}

TEST(RebootFollow, UnheardBlocksCountWithAllTheirFields)
{
    RebootFollow follow(sample::kMacText, written(), "198.18.1.40");
    const auto memory = sample::memory(written());
    for (const std::uint16_t offset : {0, 16, 48})
        follow.receive("198.18.1.40", reply(memory, offset));
    EXPECT_EQ(follow.missingOffsets(), (std::vector<std::uint16_t>{64, 80}));
    // Blocks 64 and 80 are both unheard, but they carry the halves of one field, so ServerAddr is
    // listed once.
    EXPECT_EQ(follow.verdict(), (RebootVerdict{RebootVerdict::Kind::Differs, "198.18.1.40", {WriteField::ServerAddr}}));
}

} // namespace
} // namespace korvane
