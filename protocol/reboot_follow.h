#pragma once

#include "write_verification.h"

#include <array>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// Following a device through the reboot that makes a write take effect.
// After the reboot command nothing ties the device to an address any more:
// it is known by its MAC, which every block 0 carries. The follower looks
// for that MAC among the block-0 replies from anywhere, then reads the five
// parameter blocks where it answers and compares them with what was written,
// the same way a verified write compares its read-backs.
//
// Clock-free and socket-free: the caller sends the polls and read-backs,
// feeds every datagram to receive() and decides when time is up.
namespace korvane {

struct RebootVerdict {
    enum class Kind : std::uint8_t {
        Confirmed,          // at the expected address, holding what was written
        NotSeen,            // its MAC never answered
        UnexpectedAddress,  // it answers, but not from the expected address
        Differs,            // at the expected address, but holding something else (or not every block came)
    };
    Kind kind = Kind::NotSeen;
    std::string seenAt;                 // where it answered; empty when not seen
    std::vector<WriteField> differing;  // in formLabel order; unheard blocks count with all their fields

    bool operator==(const RebootVerdict&) const = default;
};

class RebootFollow {
public:
    // mac as formatMac() writes it; expectedAt: where the device should
    // answer after the boot, nothing when anywhere will do (DHCP on).
    RebootFollow(std::string mac, const WriteParameters& written, std::optional<std::string> expectedAt);

    // One datagram from source. Until the device is seen, a block 0 with its
    // MAC finds it at source; from then on block replies from there are
    // compared with what was written (a later copy replaces an earlier one).
    void receive(std::string_view source, std::span<const std::uint8_t> datagram);

    const std::optional<std::string>& seenAt() const { return seenAt_; }
    // The parameter blocks not yet heard from where the device answers.
    std::vector<std::uint16_t> missingOffsets() const;
    // Seen, and all five blocks heard.
    bool isComplete() const;
    // The verdict on what has been heard so far.
    RebootVerdict verdict() const;

    const std::string& mac() const { return mac_; }
    const std::optional<std::string>& expectedAt() const { return expectedAt_; }

private:
    std::string mac_;
    std::optional<std::string> expectedAt_;
    ParameterMemory expected_;
    std::optional<std::string> seenAt_;
    std::array<std::optional<BlockData>, kWriteAreaCount> heard_{};
};

} // namespace korvane
