#pragma once

#include "write_verification.h"

#include <array>
#include <chrono>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// Following a device through the reboot that makes a write take effect: a
// device acknowledges no command, so a reboot is seen only as a pause in its
// answers, and after it the device is known by its MAC (docs/commands.md).
// Clock-free and socket-free: the caller sends, feeds every datagram to
// receive() and step() with the time since the first command, and decides
// when time is up.
namespace korvane {

struct RebootVerdict {
    enum class Kind : std::uint8_t {
        Confirmed,          // at the expected address, holding what was written
        NotSeen,            // its MAC never answered
        UnexpectedAddress,  // it answers, but not from the expected address
        Differs,            // at the expected address, but holding something else (or not every block came)
        NotRebooted,        // it answered throughout, without the pause of a reboot, though sent the command again
    };
    Kind kind = Kind::NotSeen;
    std::string seenAt;                 // where it answered (NotRebooted: where it went on answering); empty when not seen
    std::vector<std::string_view> differing;  // keys in the order messages name them; unheard blocks count with all their fields
    int commands = 1;                   // reboot commands sent

    bool operator==(const RebootVerdict&) const = default;
};

// How a reboot is told from a device that never took the command.
struct RebootPace {
    std::chrono::milliseconds silence{250};     // no answer this long: off the network, booting
    std::chrono::milliseconds answering{3000};  // answering this long after a command without that pause: not taken
    int commands = 2;                           // commands sent before the reboot is given up as not seen
};

// What the caller does at a moment of the follow.
enum class RebootStep : std::uint8_t {
    Wait,
    SendCommand,  // the reboot command once more
    GiveUp,       // the reboot was not seen: verdict() says NotRebooted
};

class RebootFollow {
public:
    using Elapsed = std::chrono::milliseconds;  // since the first reboot command

    // mac as formatMac() writes it; written: nothing for a reboot with no
    // write before it, where seeing the device back is all there is to
    // check; expectedAt: where the device should answer after the boot,
    // nothing when anywhere will do (DHCP on).
    RebootFollow(std::string mac, const std::optional<Settings>& written, std::optional<std::string> expectedAt,
                 RebootPace pace = {});

    // One datagram from source, at that time. Until the device has fallen
    // silent, a block 0 with its MAC only counts as an answer; one that ends
    // a pause of pace.silence or more (from the command on) is the device
    // back. Then, until it is seen, a block 0 with its MAC finds it at
    // source; from then on block replies from there are compared with what
    // was written (a later copy replaces an earlier one).
    void receive(std::string_view source, std::span<const std::uint8_t> datagram, Elapsed at);

    // What is due at that time; GiveUp once, then Wait.
    RebootStep step(Elapsed at);

    // The device stopped answering after a command: it is rebooting.
    bool fellSilent() const { return silent_; }
    int commandsSent() const { return commands_; }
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
    bool isOurs(std::span<const std::uint8_t> block) const;

    std::string mac_;
    std::optional<std::string> expectedAt_;
    RebootPace pace_;
    bool silent_ = false;
    int commands_ = 1;
    Elapsed lastCommand_{0};
    Elapsed lastAnswer_{0};  // the command counts as one: the pause runs from it
    std::string answeringAt_;
    bool gaveUp_ = false;
    ParameterMemory expected_;
    bool compares_ = false;  // there were written values to compare
    std::optional<std::string> seenAt_;
    std::array<std::optional<BlockData>, kWriteAreaCount> heard_{};
};

} // namespace korvane
