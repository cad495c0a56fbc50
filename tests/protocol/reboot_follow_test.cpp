#include "protocol/block_reply.h"
#include "protocol/memory_map.h"
#include "protocol/parameter_memory.h"
#include "protocol/reboot_follow.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace korvane {
namespace {

const std::string kMac = "02:4B:00:00:00:01";

WriteParameters written()
{
    WriteParameters p;
    p.port = 8010;
    p.card = 0x12345678;
    p.ip = {198, 18, 1, 40};
    p.gateway = {198, 18, 1, 1};
    p.mask = {255, 255, 255, 0};
    p.dns = {198, 18, 1, 1};
    p.serverAddr = "collector.example";
    p.deviceId = "SITE-40";
    return p;
}

// The memory of a device holding what was written, under a MAC.
ParameterMemory holding(const WriteParameters& parameters, std::array<std::uint8_t, 6> mac = {2, 0x4B, 0, 0, 0, 1})
{
    ParameterMemory memory;
    for (const auto& datagram : encodeWriteSequence(parameters))
        memory.applyWrite(datagram);
    std::copy(mac.begin(), mac.end(), memory.bytes().begin());
    return memory;
}

std::vector<std::uint8_t> reply(const ParameterMemory& memory, std::uint16_t offset)
{
    const auto block = memory.readBlock(offset);
    const auto bytes = encodeBlockReply(offset, block->data);
    return {bytes.begin(), bytes.end()};
}

void answerAll(RebootFollow& follow, const std::string& source, const ParameterMemory& memory)
{
    for (const std::uint16_t offset : {0, 16, 48, 64, 80})
        follow.receive(source, reply(memory, offset));
}

TEST(RebootFollow, FoundByItsMacThenComparedWhereItAnswers)
{
    RebootFollow follow(kMac, written(), "198.18.1.40");
    EXPECT_EQ(follow.verdict().kind, RebootVerdict::Kind::NotSeen);

    // Another device's block 0, and our device's other blocks before it is
    // seen, find nothing.
    follow.receive("198.18.1.11", reply(holding(written(), {2, 0x4B, 0, 0, 0, 9}), 0));
    follow.receive("198.18.1.40", reply(holding(written()), 16));
    EXPECT_FALSE(follow.seenAt());

    follow.receive("198.18.1.40", reply(holding(written()), 0));
    ASSERT_EQ(follow.seenAt(), "198.18.1.40");
    EXPECT_EQ(follow.missingOffsets(), (std::vector<std::uint16_t>{16, 48, 64, 80}));
    EXPECT_FALSE(follow.isComplete());

    // Replies from elsewhere do not count for it.
    answerAll(follow, "198.18.1.99", holding(written()));
    EXPECT_FALSE(follow.isComplete());
    EXPECT_EQ(follow.verdict().kind, RebootVerdict::Kind::Differs);

    answerAll(follow, "198.18.1.40", holding(written()));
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
    const Case cases[] = {
        {"at the new address, as written", "198.18.1.40", "198.18.1.40", holding(written()),
         {RebootVerdict::Kind::Confirmed, "198.18.1.40", {}}},
        {"stayed at its old address", "198.18.1.40", "198.18.1.10", holding(written()),
         {RebootVerdict::Kind::UnexpectedAddress, "198.18.1.10", {}}},
        {"DHCP: anywhere will do", std::nullopt, "198.18.1.77", holding(written()),
         {RebootVerdict::Kind::Confirmed, "198.18.1.77", {}}},
        {"holding other values", "198.18.1.40", "198.18.1.40", holding(other),
         {RebootVerdict::Kind::Differs, "198.18.1.40", {WriteField::Port, WriteField::DeviceId}}},
    };
    for (const Case& c : cases) {
        RebootFollow follow(kMac, written(), c.expectedAt);
        answerAll(follow, c.answersAt, c.memory);
        EXPECT_EQ(follow.verdict(), c.verdict) << c.name;
    }
}

TEST(RebootFollow, UnheardBlocksCountWithAllTheirFields)
{
    RebootFollow follow(kMac, written(), "198.18.1.40");
    const auto memory = holding(written());
    for (const std::uint16_t offset : {0, 16, 48})
        follow.receive("198.18.1.40", reply(memory, offset));
    EXPECT_EQ(follow.missingOffsets(), (std::vector<std::uint16_t>{64, 80}));
    EXPECT_EQ(follow.verdict(), (RebootVerdict{RebootVerdict::Kind::Differs, "198.18.1.40", {WriteField::ServerAddr}}));
}

} // namespace
} // namespace korvane
