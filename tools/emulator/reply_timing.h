#pragma once

#include <chrono>

namespace korvane::emulator {

// How the network between the devices and the program treats replies.
struct ReplyTiming {
    std::chrono::milliseconds delay{0};        // every reply waits this long
    std::chrono::milliseconds jitter{0};       // plus a random 0..jitter, drawn per reply
    double loss = 0.0;                         // chance that a reply never leaves
    double reorder = 0.0;                      // chance that a reply is held back by hold
    // Longer than the program's 40 ms between read requests, so a held reply
    // is overtaken by the replies to the next requests.
    std::chrono::milliseconds hold{150};

    bool operator==(const ReplyTiming&) const = default;
};

} // namespace korvane::emulator
