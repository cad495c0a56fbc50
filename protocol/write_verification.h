#pragma once

#include "block_reply.h"
#include "parameter_layout.h"
#include "parameter_memory.h"
#include "write_sequence.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdint>
#include <deque>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// A parameter write that confirms itself: after the five write datagrams the
// blocks holding what was written are read back from the device, any area
// that did not come back as sent is written and read again, and the end is a
// verdict. Devices acknowledge nothing, so reading back is the only way to
// know that a lossy network has not left a device half configured.
//
// Everything here is clock-free and socket-free: the caller sends what next()
// hands out, waits the pause it names, and feeds every datagram from the
// device to receive().
namespace korvane {

// The written areas, in sending order of encodeWriteSequence().
inline constexpr std::array<WriteArea, kWriteAreaCount> kWriteOrder = [] {
    std::array<WriteArea, kWriteAreaCount> order{};
    for (std::size_t i = 0; i < kWriteAreaCount; ++i)
        order[i] = static_cast<WriteArea>(i);
    return order;
}();
// Read-back order: by block offset, as a read cycle asks (0, 16, 48, 64, 80).
inline constexpr std::array<WriteArea, kWriteAreaCount> kReadBackOrder = [] {
    std::array<WriteArea, kWriteAreaCount> order = kWriteOrder;
    std::sort(order.begin(), order.end(), [](WriteArea a, WriteArea b) { return areaBlock(a) < areaBlock(b); });
    return order;
}();

// The block that is read back to check an area, and the form fields it holds.
std::uint16_t readBackOffset(WriteArea area);
std::vector<std::string_view> fieldsOf(WriteArea area);

// The fields of one area whose read-back differs from what the write left in
// expected, compared as a read decodes them: the three padding bytes after the
// DHCP flag are ignored, the DHCP flag is on or off, and the texts are
// compared up to their first zero byte (the device ID within its 12 bytes).
std::vector<std::string_view> differingFields(WriteArea area, const ParameterMemory& expected, const BlockData& readBack);

struct VerificationTiming {
    std::chrono::milliseconds writeInterval{200};  // between two writes; also before the first read-back
    std::chrono::milliseconds readInterval{40};    // between two read-backs
    std::chrono::milliseconds replyWait{200};      // after the last read-back of a round, for late replies
    int maxResendRounds = 3;
};

// What the caller does next.
struct VerificationStep {
    enum class Kind : std::uint8_t { Write, ReadBack, Finished };
    Kind kind = Kind::Finished;
    WriteArea area = WriteArea::Settings;
    std::vector<std::uint8_t> datagram;       // to send to the device, by unicast
    std::chrono::milliseconds pauseAfter{0};  // before asking for the next step
};

// Final result.
struct WriteVerdict {
    bool confirmed = false;
    bool anyReply = false;              // false: the device never answered
    // Fields not confirmed: read back different, or their block never
    // answered while others did: their keys, in the order messages name them.
    std::vector<std::string_view> differing;
    int resendRounds = 0;               // how many rounds of resending it took
    // A newer write to the same device took over before this one was
    // confirmed; the newer one's verdict tells how the device ended.
    bool superseded = false;

    bool operator==(const WriteVerdict&) const = default;
};

// What one received datagram meant to a verification.
enum class ReplyUse : std::uint8_t {
    OtherSender,  // not from the device written to
    NotAReply,    // not a complete block reply (a request, a short datagram)
    NotAwaited,   // a block that was not (yet) asked back: another offset, or before its read-back
    Confirms,     // the area reads back as written
    Differs,      // the area reads back otherwise
};

// State of one device's verified write, no clock, no socket.
class WriteVerification {
public:
    explicit WriteVerification(const Settings& parameters, VerificationTiming timing = {});
    // With the device's address, so that receive() can tell its replies from others'.
    WriteVerification(std::string device, const Settings& parameters, VerificationTiming timing = {});

    // The next datagram to send and the pause after it; Finished once the
    // write is confirmed or the last round is spent.
    VerificationStep next();

    // Feeds one datagram. A later reply for the same block replaces what an
    // earlier one said.
    ReplyUse receive(std::string_view source, std::span<const std::uint8_t> datagram);
    ReplyUse receive(std::span<const std::uint8_t> datagram);

    // The write datagram of an area and the read-back request of its block.
    const std::vector<std::uint8_t>& writeDatagram(WriteArea area) const;
    static std::vector<std::uint8_t> readBackDatagram(WriteArea area);

    bool isConfirmed() const;
    bool isFinished() const { return finished_; }
    bool anyReply() const { return anyReply_; }
    int resendRounds() const { return round_; }
    int roundsLeft() const { return timing_.maxResendRounds - round_; }
    // Areas not (or no longer) known to hold what was written, in sending order.
    std::vector<WriteArea> unconfirmed() const;
    WriteVerdict verdict() const;

    const std::string& device() const { return device_; }
    const VerificationTiming& timing() const { return timing_; }

private:
    enum class AreaState : std::uint8_t { Unheard, Matches, Differs };

    void startRound(const std::vector<WriteArea>& areas);

    std::string device_;
    VerificationTiming timing_;
    std::vector<std::vector<std::uint8_t>> datagrams_;
    ParameterMemory expected_;
    std::array<AreaState, kWriteAreaCount> state_{};
    std::array<bool, kWriteAreaCount> asked_{};  // read-back sent at least once
    std::array<std::optional<BlockData>, kWriteAreaCount> lastReply_{};
    std::deque<WriteArea> writes_;
    std::deque<WriteArea> reads_;
    int round_ = 0;
    bool anyReply_ = false;
    bool finished_ = false;
};

} // namespace korvane
