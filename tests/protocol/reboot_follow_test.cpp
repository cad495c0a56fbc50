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
Settings written()
{
    Settings p = sample::parameters();
    p.ip = {198, 18, 1, 40};
    return p;
}

using namespace std::chrono_literals;

// Long enough after the command for any reply to end the pause of a reboot.
constexpr RebootFollow::Elapsed kBack = 1s;

// Another device's MAC.
constexpr std::array<std::uint8_t, kMacSize> kOtherMac{0x02, 0x4B, 0x56, 0x12, 0x01, 0x0B};

// The block is dereferenced unchecked, so the offset must be one that the memory can serve.
std::vector<std::uint8_t> reply(const ParameterMemory& memory, std::uint16_t offset)
{
    const auto block = memory.readBlock(offset);
    const auto bytes = encodeBlockReply(offset, block->data);
    return {bytes.begin(), bytes.end()};
}

void answerAll(RebootFollow& follow, const std::string& source, const ParameterMemory& memory)
{
    for (const std::uint16_t offset : {0, 16, 48, 64, 80})
        follow.receive(source, reply(memory, offset), kBack);
}

TEST(RebootFollow, FoundByItsMacThenComparedWhereItAnswers)
{
    RebootFollow follow(sample::kMacText, written(), "198.18.1.40");
    EXPECT_EQ(follow.verdict().kind, RebootVerdict::Kind::NotSeen);

    // Another device's block 0, and our device's other blocks before it is
    // seen, find nothing.
    follow.receive("198.18.1.11", reply(sample::memory(written(), kOtherMac), 0), kBack);
    follow.receive("198.18.1.40", reply(sample::memory(written()), 16), kBack);
    EXPECT_FALSE(follow.seenAt());

    follow.receive("198.18.1.40", reply(sample::memory(written()), 0), kBack);
    ASSERT_EQ(follow.seenAt(), "198.18.1.40");
    EXPECT_EQ(follow.missingOffsets(), (std::vector<std::uint16_t>{16, 48, 64, 80}));
    EXPECT_FALSE(follow.isComplete());

    // Replies from elsewhere do not count for it.
    answerAll(follow, "198.18.1.99", sample::memory(written()));
    EXPECT_FALSE(follow.isComplete());
    EXPECT_EQ(follow.verdict().kind, RebootVerdict::Kind::Differs);

    answerAll(follow, "198.18.1.40", sample::memory(written()));
    EXPECT_TRUE(follow.isComplete());
    EXPECT_EQ(follow.verdict(), (RebootVerdict{RebootVerdict::Kind::Confirmed, "198.18.1.40", {}}));
}

TEST(RebootFollow, Verdicts)
{
    Settings other = written();
    other.deviceId = "SITE-41";
    other.serverPort = 81;
    struct Case {
        const char* name;
        std::optional<std::string> expectedAt;
        std::string answersAt;
        ParameterMemory memory;
        RebootVerdict verdict;
    };
    const Case cases[] = {
        {"at the new address, as written", "198.18.1.40", "198.18.1.40", sample::memory(written()),
         {RebootVerdict::Kind::Confirmed, "198.18.1.40", {}}},
        {"stayed at its old address", "198.18.1.40", "198.18.1.10", sample::memory(written()),
         {RebootVerdict::Kind::UnexpectedAddress, "198.18.1.10", {}}},
        {"DHCP: anywhere will do", std::nullopt, "198.18.1.77", sample::memory(written()),
         {RebootVerdict::Kind::Confirmed, "198.18.1.77", {}}},
        {"holding other values", "198.18.1.40", "198.18.1.40", sample::memory(other),
         {RebootVerdict::Kind::Differs, "198.18.1.40", {"serverPort", "deviceId"}}},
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
        follow.receive("198.18.1.40", reply(memory, offset), kBack);
    EXPECT_EQ(follow.missingOffsets(), (std::vector<std::uint16_t>{64, 80}));
    EXPECT_EQ(follow.verdict(), (RebootVerdict{RebootVerdict::Kind::Differs, "198.18.1.40", {"serverAddr"}}));
}

TEST(RebootFollow, ARebootAloneIsCompleteOnceSeen)
{
    RebootFollow follow(sample::kMacText, std::nullopt, std::nullopt);
    follow.receive("198.18.1.10", reply(sample::memory(), 16), kBack);
    EXPECT_FALSE(follow.isComplete());
    follow.receive("198.18.1.10", reply(sample::memory(), 0), kBack);
    EXPECT_TRUE(follow.isComplete());
    EXPECT_TRUE(follow.missingOffsets().empty());
    EXPECT_EQ(follow.verdict(), (RebootVerdict{RebootVerdict::Kind::Confirmed, "198.18.1.10", {}}));
}

// A reboot is a pause in the device's answers after the command: answers
// before it find nothing, a device that never pauses is sent the command
// once more and then given up. Each event: the device's block 0 from a
// source at a time, or a step at a time with what it should ask for.
TEST(RebootFollow, OnlyAnAnswerAfterAPauseIsTheDeviceBack)
{
    struct Event {
        int at;                   // ms since the first command
        const char* answersFrom;  // nullptr: a step
        RebootStep step = RebootStep::Wait;
    };
    struct Case {
        const char* name;
        std::vector<Event> events;
        RebootVerdict::Kind kind;
        std::optional<std::string> seenAt;
        int commands;
    };
    const auto answers = [](int at, const char* from) { return Event{at, from}; };
    const auto step = [](int at, RebootStep expected = RebootStep::Wait) { return Event{at, nullptr, expected}; };
    // Answers at the old address every 200 ms, from first to last.
    const auto answering = [](int first, int last) {
        std::vector<Event> events;
        for (int at = first; at <= last; at += 200)
            events.push_back({at, "198.18.1.10"});
        return events;
    };
    const auto join = [](std::initializer_list<std::vector<Event>> parts) {
        std::vector<Event> events;
        for (const auto& part : parts)
            events.insert(events.end(), part.begin(), part.end());
        return events;
    };
    const Case cases[] = {
        {"answers until the boot, then back at the new address",
         {answers(100, "198.18.1.10"), answers(200, "198.18.1.10"), step(300), step(450), answers(800, "198.18.1.40")},
         RebootVerdict::Kind::Confirmed, "198.18.1.40", 1},
        {"a pause no step saw, ended by the answer",
         {answers(100, "198.18.1.10"), answers(400, "198.18.1.40")},
         RebootVerdict::Kind::Confirmed, "198.18.1.40", 1},
        {"silent at once: a later answer is the device back",
         {step(250), answers(600, "198.18.1.40")}, RebootVerdict::Kind::Confirmed, "198.18.1.40", 1},
        {"answers before the pause are not the device back",
         {answers(100, "198.18.1.10"), answers(200, "198.18.1.10"), answers(300, "198.18.1.10")},
         RebootVerdict::Kind::NotRebooted, "198.18.1.10", 1},
        {"gaps shorter than the pause",
         {answers(200, "198.18.1.10"), answers(400, "198.18.1.10"), step(600)},
         RebootVerdict::Kind::NotRebooted, "198.18.1.10", 1},
        {"took the second command",
         join({answering(100, 2900), {step(3000, RebootStep::SendCommand), answers(3100, "198.18.1.10"), step(3400),
                                      answers(5000, "198.18.1.40")}}),
         RebootVerdict::Kind::Confirmed, "198.18.1.40", 2},
        {"never pauses: the command again, then given up",
         join({answering(100, 2900), {step(3000, RebootStep::SendCommand)}, answering(3100, 5900),
               {step(5990), step(6000, RebootStep::GiveUp), step(6100), answers(7000, "198.18.1.40")}}),
         RebootVerdict::Kind::NotRebooted, "198.18.1.10", 2},
    };
    const auto memory = sample::memory(written());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RebootFollow follow(sample::kMacText, written(), "198.18.1.40");
        for (const Event& event : c.events) {
            const RebootFollow::Elapsed at{event.at};
            if (event.answersFrom) {
                follow.receive(event.answersFrom, reply(memory, 0), at);
                continue;
            }
            EXPECT_EQ(follow.step(at), event.step) << "step at " << event.at << " ms";
        }
        if (follow.seenAt())
            for (const std::uint16_t offset : follow.missingOffsets())
                follow.receive(*follow.seenAt(), reply(memory, offset), 6000ms);
        const RebootVerdict verdict = follow.verdict();
        EXPECT_EQ(verdict.kind, c.kind);
        EXPECT_EQ(verdict.seenAt, c.seenAt.value_or(""));
        EXPECT_EQ(follow.commandsSent(), c.commands);
    }
}

} // namespace
} // namespace korvane
