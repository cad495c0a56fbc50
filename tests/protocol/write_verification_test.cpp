#include "tests/support/hex.h"
#include "tests/support/sample_device.h"

#include "protocol/block_reply.h"
#include "protocol/parameter_memory.h"
#include "protocol/read_block_request.h"
#include "form/fields.h"
#include "form/messages.h"
#include "protocol/write_verification.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>

namespace korvane {
namespace {

using namespace std::chrono_literals;
using Kind = VerificationStep::Kind;

const std::string kDevice = sample::kAddress;

// The sample device's values with DHCP on and a device ID of four bytes, so
// that a reply can turn DHCP off and change the bytes after the ID's end.
Settings toWrite()
{
    Settings p = sample::parameters();
    p.dhcp = true;
    p.deviceId = "AB12";
    return p;
}

// The offset must be one for which the memory has a block, as the result is dereferenced
// unchecked.
std::vector<std::uint8_t> replyFrom(const ParameterMemory& memory, std::uint16_t offset)
{
    const BlockReply block = *memory.readBlock(offset);
    return toVector(encodeBlockReply(block.offset, block.data));
}

// A device on the far side of the steps: it applies the writes it is let
// have and answers the read-backs it is let answer.
struct FakeDevice {
    ParameterMemory memory;
    // Asked once for each write that is not ignored already, so a predicate may count its calls.
    std::function<bool(const VerificationStep&)> dropWrite = [](const VerificationStep&) { return false; };
    // Asked once for each read-back, after all earlier steps have taken effect; a test can also
    // use it just to watch progress.
    std::function<bool(const VerificationStep&)> dropReply = [](const VerificationStep&) { return false; };
    // Comes before dropWrite, which is then not asked; read-backs are still answered, from the
    // unchanged memory.
    bool ignoresWrites = false;
};

// Runs a verification to its end against a fake device; returns every step.
std::vector<VerificationStep> run(WriteVerification& verification, FakeDevice& device)
{
    std::vector<VerificationStep> steps;
    // The longest exchange here is 40 steps (a first pass and three full rounds), so 200 is
    // reached only if the verification loops.
    for (int guard = 0; guard < 200; ++guard) {
        VerificationStep step = verification.next();
        // The finishing step is not recorded, so step counts cover datagrams alone.
        if (step.kind == Kind::Finished)
            return steps;
        if (step.kind == Kind::Write && !device.ignoresWrites && !device.dropWrite(step))
            device.memory.applyWrite(step.datagram);
        // The reply goes in before the next call of next(), as if it arrived within the pause; the
        // block is awaited by then because its read-back has been handed out.
        if (step.kind == Kind::ReadBack && !device.dropReply(step)) {
            const auto offset = *decodeReadBlockRequest(step.datagram);
            verification.receive(kDevice, replyFrom(device.memory, offset));
        }
        // Must stay last in the loop, since the move empties the step's datagram.
        steps.push_back(std::move(step));
    }
    ADD_FAILURE() << "verification does not end";
    return steps;
}

// Works for writes and read-backs alike: both carry the offset in bytes 2 and 3, low byte first. A
// write starting 01 0D 10 00 gives 0x10 | 0x00 << 8 = 16.
std::vector<std::uint16_t> offsetsOf(const std::vector<VerificationStep>& steps, Kind kind)
{
    std::vector<std::uint16_t> offsets;
    for (const auto& step : steps) {
        if (step.kind == kind)
            offsets.push_back(static_cast<std::uint16_t>(step.datagram[2] | (step.datagram[3] << 8)));
    }
    return offsets;
}

TEST(WriteVerification, WhatIsReadBackForEachArea)
{
    struct Case {
        WriteArea area;
        std::uint16_t writeOffset;
        std::uint16_t readOffset;
        std::vector<std::string_view> fields;
    };
    const Case cases[] = {
        {WriteArea::Settings, 6, 0, {"serverPort", "card", "dhcp"}},
        {WriteArea::Addresses, 16, 16, {"ip", "gateway", "mask", "dns"}},
        {WriteArea::ServerAddrLow, 64, 64, {"serverAddr"}},
        {WriteArea::ServerAddrHigh, 80, 80, {"serverAddr"}},
        {WriteArea::DeviceId, 48, 48, {"deviceId"}},
    };
    const WriteVerification verification(kDevice, toWrite());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.readOffset);
        EXPECT_EQ(readBackOffset(c.area), c.readOffset);
        EXPECT_EQ(fieldsOf(c.area), c.fields);
        const auto& write = verification.writeDatagram(c.area);
        EXPECT_EQ(write[2] | (write[3] << 8), c.writeOffset);
        EXPECT_EQ(WriteVerification::readBackDatagram(c.area), toVector(encodeReadBlockRequest(c.readOffset)));
    }
}

TEST(WriteVerification, CleanDeviceTakesFiveWritesAndFiveReadBacks)
{
    WriteVerification verification(kDevice, toWrite());
    FakeDevice device;
    const auto steps = run(verification, device);

    ASSERT_EQ(steps.size(), 10u);
    const auto written = encodeWriteSequence(toWrite());
    for (std::size_t i = 0; i < 5; ++i) {
        EXPECT_EQ(steps[i].kind, Kind::Write);
        EXPECT_EQ(steps[i].datagram, written[i]);
        EXPECT_EQ(steps[i].pauseAfter, 200ms);  // the last one: before the first read-back
    }
    // Read-backs go by rising offset, unlike the writes, which put the device ID at 48 after the
    // server address at 64 and 80.
    EXPECT_EQ(offsetsOf(steps, Kind::ReadBack), (std::vector<std::uint16_t>{0, 16, 48, 64, 80}));
    EXPECT_EQ(steps[5].datagram, hex("01 0A 00 00"));
    for (std::size_t i = 5; i < 9; ++i)
        EXPECT_EQ(steps[i].pauseAfter, 40ms);
    EXPECT_EQ(steps[9].pauseAfter, 200ms);  // room for late replies

    EXPECT_TRUE(verification.isFinished());
    // The last value counts the resend rounds used; a device that takes everything at once needs
    // none.
    EXPECT_EQ(verification.verdict(), (WriteVerdict{true, true, {}, 0}));
    // Compares the whole memory, so a write that strays outside its area fails here too.
    EXPECT_EQ(device.memory, sample::writtenMemory(toWrite()));
}

TEST(WriteVerification, WhatAReplyConfirms)
{
    const ParameterMemory written = sample::writtenMemory(toWrite());
    // Starts from a fresh copy for each call, so a case differs from the written memory in one
    // byte and cases do not add up.
    const auto changed = [&](std::size_t at, std::uint8_t value) {
        ParameterMemory memory = written;
        memory.bytes()[at] = value;
        return memory;
    };
    struct Case {
        const char* name;
        std::string source;
        std::vector<std::uint8_t> datagram;
        ReplyUse use;
    };
    // What counts is the decoded value, not the raw bytes. Byte 15 is the top byte of the card, so
    // zeroing it turns A1B2000A into 00B2000A. An 'x' at 52 extends the ID to AB12x, while one at
    // 56 lies beyond the end of the text and changes nothing. The server address has 23 characters
    // and ends at byte 86, which makes 84 part of it and 90 not.
    const Case cases[] = {
        {"block 0 as written", kDevice, replyFrom(written, 0), ReplyUse::Confirms},
        {"MAC address is not written", kDevice, replyFrom(changed(0, 0x5E), 0), ReplyUse::Confirms},
        {"padding after the DHCP flag", kDevice, replyFrom(changed(10, 7), 0), ReplyUse::Confirms},
        {"DHCP flag 2 reads as on", kDevice, replyFrom(changed(8, 2), 0), ReplyUse::Confirms},
        {"DHCP flag off", kDevice, replyFrom(changed(8, 0), 0), ReplyUse::Differs},
        {"port", kDevice, replyFrom(changed(7, 1), 0), ReplyUse::Differs},
        {"card number", kDevice, replyFrom(changed(15, 0), 0), ReplyUse::Differs},
        {"mask", kDevice, replyFrom(changed(27, 128), 16), ReplyUse::Differs},
        {"device ID past its 12 bytes", kDevice, replyFrom(changed(61, 'x'), 48), ReplyUse::Confirms},
        {"device ID after its end", kDevice, replyFrom(changed(56, 'x'), 48), ReplyUse::Confirms},
        {"device ID longer", kDevice, replyFrom(changed(52, 'x'), 48), ReplyUse::Differs},
        {"server address second half", kDevice, replyFrom(changed(84, 'x'), 80), ReplyUse::Differs},
        {"server address after its end", kDevice, replyFrom(changed(90, 'x'), 80), ReplyUse::Confirms},
        {"another address", "198.18.1.11", replyFrom(written, 0), ReplyUse::OtherSender},
        {"a card block", kDevice, replyFrom(written, 256), ReplyUse::NotAwaited},
        {"block 32", kDevice, replyFrom(written, 32), ReplyUse::NotAwaited},
        {"a short reply", kDevice, hex("FE 0A 00 00 00 1A 2B 3C 4D 5E 50 00 01 00 00 00 78 56 34"), ReplyUse::NotAReply},
        {"a read request", kDevice, hex("01 0A 00 00"), ReplyUse::NotAReply},
        {"a write request", kDevice, hex("01 0D 10 00 C0 A8 24 69 C0 A8 24 01 FF FF FF 00 C0 A8 24 01"),
         ReplyUse::NotAReply},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteVerification verification(kDevice, toWrite());
        // All five blocks are awaited afterwards, so a NotAwaited result means that the block
        // belongs to no write, not that the reply came too early.
        for (int i = 0; i < 10; ++i)  // five writes, five read-backs
            verification.next();
        EXPECT_EQ(verification.receive(c.source, c.datagram), c.use);
        // A reply that differs still shows that the device answers; a refused datagram must not.
        EXPECT_EQ(verification.anyReply(), c.use == ReplyUse::Confirms || c.use == ReplyUse::Differs);
    }
}

TEST(WriteVerification, BlocksAnsweredBeforeTheirReadBackAreNotTaken)
{
    // An ordinary read running meanwhile may answer with what the device held before the write.
    WriteVerification verification(kDevice, toWrite());
    const ParameterMemory written = sample::writtenMemory(toWrite());
    for (int i = 0; i < 5; ++i)
        verification.next();
    // All writes are out, but no read-back is, so even matching content is refused.
    EXPECT_EQ(verification.receive(kDevice, replyFrom(written, 0)), ReplyUse::NotAwaited);
    verification.next();  // read-back of block 0
    EXPECT_EQ(verification.receive(kDevice, replyFrom(written, 0)), ReplyUse::Confirms);
    // Waiting is per block: asking for block 0 does not open block 16.
    EXPECT_EQ(verification.receive(kDevice, replyFrom(written, 16)), ReplyUse::NotAwaited);
}

TEST(WriteVerification, ALaterReplyForTheSameBlockDecides)
{
    WriteVerification verification(kDevice, toWrite());
    ParameterMemory memory = sample::writtenMemory(toWrite());
    for (int i = 0; i < 10; ++i)
        verification.next();
    for (const std::uint16_t offset : {0, 16, 48, 64, 80})
        verification.receive(kDevice, replyFrom(memory, offset));
    EXPECT_TRUE(verification.isConfirmed());
    // Changes a byte that has already been confirmed, so a verification that kept its first result
    // would miss it.
    memory.bytes()[6] = 81;  // someone else wrote the port meanwhile
    EXPECT_EQ(verification.receive(kDevice, replyFrom(memory, 0)), ReplyUse::Differs);
    EXPECT_FALSE(verification.isConfirmed());
    EXPECT_EQ(verification.unconfirmed(), std::vector<WriteArea>{WriteArea::Settings});
}

TEST(WriteVerification, OnlyWhatDidNotComeBackIsSentAndReadAgain)
{
    struct Case {
        const char* name;
        std::function<bool(const VerificationStep&)> dropWrite;
        std::function<bool(const VerificationStep&)> dropReply;
        std::vector<std::uint16_t> writes;
        std::vector<std::uint16_t> reads;
    };
    // Shared by the predicates of all cases, which hold it by reference.
    int sent = 0;
    const auto firstTimeOnly = [&sent](Kind kind, WriteArea area) {
        return [&sent, kind, area](const VerificationStep& step) {
            // The counter moves only on a step of the right kind and area, because && stops
            // earlier. The first match sees 0 and is dropped; its repeat sees 1 and passes.
            return step.kind == kind && step.area == area && sent++ == 0;
        };
    };
    const auto never = [](const VerificationStep&) { return false; };
    // A lost read-back costs a new write as well, although the device already holds the value:
    // without a reply the two losses look the same.
    const Case cases[] = {
        {"lost addresses write", firstTimeOnly(Kind::Write, WriteArea::Addresses), never,
         {6, 16, 64, 80, 48, 16}, {0, 16, 48, 64, 80, 16}},
        {"lost device ID read-back", never, firstTimeOnly(Kind::ReadBack, WriteArea::DeviceId),
         {6, 16, 64, 80, 48, 48}, {0, 16, 48, 64, 80, 48}},
        {"lost second server half write", firstTimeOnly(Kind::Write, WriteArea::ServerAddrHigh), never,
         {6, 16, 64, 80, 48, 80}, {0, 16, 48, 64, 80, 80}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Without this, a later case would find the counter used up and lose nothing.
        sent = 0;
        WriteVerification verification(kDevice, toWrite());
        FakeDevice device;
        device.dropWrite = c.dropWrite;
        device.dropReply = c.dropReply;
        const auto steps = run(verification, device);
        EXPECT_EQ(offsetsOf(steps, Kind::Write), c.writes);
        EXPECT_EQ(offsetsOf(steps, Kind::ReadBack), c.reads);
        EXPECT_EQ(verification.verdict(), (WriteVerdict{true, true, {}, 1}));
        EXPECT_EQ(device.memory, sample::writtenMemory(toWrite()));
        // The resend follows the late-reply wait; its read-back comes a write's pause later.
        EXPECT_EQ(steps[9].pauseAfter, 200ms);
        EXPECT_EQ(steps[10].pauseAfter, 200ms);
        EXPECT_EQ(steps[11].pauseAfter, 200ms);
    }
}

TEST(WriteVerification, ResendsGoInWriteOrderAndReadBacksInBlockOrder)
{
    WriteVerification verification(kDevice, toWrite());
    FakeDevice device;
    // Counts passes by the read-back of block 80, the last one of a pass.
    int rounds = 0;
    // Loses four of the five writes in the first pass; by the resends the count is 1 and all get
    // through.
    device.dropWrite = [&rounds](const VerificationStep& step) {
        return rounds == 0 && step.area != WriteArea::Settings;
    };
    // Serves as a hook for counting and loses no reply.
    device.dropReply = [&rounds](const VerificationStep& step) {
        if (step.area == WriteArea::ServerAddrHigh)
            ++rounds;
        return false;
    };
    const auto steps = run(verification, device);
    EXPECT_EQ(offsetsOf(steps, Kind::Write), (std::vector<std::uint16_t>{6, 16, 64, 80, 48, 16, 64, 80, 48}));
    EXPECT_EQ(offsetsOf(steps, Kind::ReadBack), (std::vector<std::uint16_t>{0, 16, 48, 64, 80, 16, 48, 64, 80}));
    EXPECT_TRUE(verification.verdict().confirmed);
}

TEST(WriteVerification, GivesUpAfterThreeRounds)
{
    struct Case {
        const char* name;
        bool ignoresWrites;
        bool answers;
        WriteVerdict verdict;
    };
    const Case cases[] = {
        {"silent device", false, false, {false, false, {}, 3}},
        {"device that ignores writes", true, true,
         {false, true,
          {"serverAddr", "serverPort", "card", "dhcp", "ip",
           "gateway", "mask", "dns", "deviceId"},
          3}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteVerification verification(kDevice, toWrite());
        FakeDevice device;
        device.ignoresWrites = c.ignoresWrites;
        if (!c.answers)
            device.dropReply = [](const VerificationStep&) { return true; };
        const auto steps = run(verification, device);
        EXPECT_EQ(steps.size(), 4u * 10u);  // the first try and three whole rounds
        EXPECT_EQ(verification.verdict(), c.verdict);
        EXPECT_EQ(verification.roundsLeft(), 0);
        EXPECT_EQ(verification.next().kind, Kind::Finished);
    }
}

TEST(WriteVerification, TheVerdictNamesOnlyWhatStillDiffers)
{
    // The device keeps port 81 whatever is written; everything else lands.
    WriteVerification verification(kDevice, toWrite());
    ParameterMemory device;
    for (int guard = 0; guard < 100; ++guard) {
        const VerificationStep step = verification.next();
        if (step.kind == Kind::Finished)
            break;
        if (step.kind == Kind::Write) {
            device.applyWrite(step.datagram);
            device.bytes()[6] = 81;
        } else {
            verification.receive(kDevice, replyFrom(device, *decodeReadBlockRequest(step.datagram)));
        }
    }
    const WriteVerdict verdict = verification.verdict();
    EXPECT_EQ(verdict.differing, std::vector<std::string_view>{"serverPort"});
    EXPECT_EQ(unconfirmedMessage(kDevice, verdict), "下发参数未被设备确认：198.18.1.10\n不一致：端口");
}

TEST(WriteVerification, TheMessageForEachReason)
{
    struct Case {
        const char* name;
        WriteVerdict verdict;
        std::string message;
    };
    const Case cases[] = {
        {"confirmed", {true, true, {}, 1}, ""},
        {"no reply", {false, false, {}, 3}, "下发参数未被设备确认：10.0.0.7\n设备没有应答"},
        {"one field", {false, true, {"deviceId"}, 3}, "下发参数未被设备确认：10.0.0.7\n不一致：设备编号"},
        {"several fields",
         {false, true, {"serverAddr", "dhcp", "ip", "mask"}, 3},
         "下发参数未被设备确认：10.0.0.7\n不一致：服务器地址、DHCP、IP 地址、Mask"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(unconfirmedMessage("10.0.0.7", c.verdict), c.message);
    }
    const std::pair<std::string_view, std::string_view> labels[] = {
        {"serverAddr", "服务器地址"}, {"serverPort", "端口"}, {"card", "管理卡"},
        {"dhcp", "DHCP"},          {"ip", "IP 地址"}, {"gateway", "网关"},
        {"mask", "Mask"},          {"dns", "DNS"},        {"deviceId", "设备编号"},
    };
    for (const auto& [field, label] : labels)
        EXPECT_EQ(formLabel(field), label);
}

TEST(WriteVerification, ABlockThatNeverAnsweredCountsAsDiffering)
{
    WriteVerification verification(kDevice, toWrite());
    FakeDevice device;
    device.dropReply = [](const VerificationStep& step) { return step.area == WriteArea::Addresses; };
    run(verification, device);
    const WriteVerdict verdict = verification.verdict();
    EXPECT_FALSE(verdict.confirmed);
    EXPECT_TRUE(verdict.anyReply);
    EXPECT_EQ(verdict.differing,
              (std::vector<std::string_view>{"ip", "gateway", "mask", "dns"}));
}

TEST(WriteVerification, ShorterTimingForOtherCallers)
{
    VerificationTiming timing;
    timing.writeInterval = 20ms;
    timing.readInterval = 4ms;
    timing.replyWait = 30ms;
    // One round after the first pass: 2 x 10 = 20 steps, provided that nothing is confirmed.
    timing.maxResendRounds = 1;
    WriteVerification verification(kDevice, toWrite(), timing);
    FakeDevice device;
    // Total silence keeps all five areas in the resend round, so it is a full one.
    device.dropReply = [](const VerificationStep&) { return true; };
    const auto steps = run(verification, device);
    ASSERT_EQ(steps.size(), 20u);
    EXPECT_EQ(steps[0].pauseAfter, 20ms);
    EXPECT_EQ(steps[5].pauseAfter, 4ms);
    // Step 9 is the last read-back of the pass and takes the reply wait, not the read interval.
    EXPECT_EQ(steps[9].pauseAfter, 30ms);
}

} // namespace
} // namespace korvane
