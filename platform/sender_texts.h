#pragma once

#include <QString>

#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>
#include <vector>

namespace korvane {

// A sender as the window and the device list name it: its dotted address as
// Qt text and as UTF-8, and the UTF-8 text's hash as the device list makes
// it (DeviceList::hashOf).
struct SenderText {
    QString text;
    std::string utf8;
    std::size_t hash = 0;
};

// The text of each IPv4 sender, made once, since a read brings dozens of
// replies from each; a flat table, so a batch can prefetch (docs/receiving.md).
//
// Entries never move once made (a batch points at them) until clear().
class SenderTexts {
public:
    // The sender's entry, made when new.
    const SenderText& of(std::uint32_t ipv4);
    // The sender's entry, or nothing when it was not made yet; makes none.
    const SenderText* find(std::uint32_t ipv4) const;
    // Asks for the slot that find(ipv4) and of(ipv4) read; a hint only.
    void prefetchSlot(std::uint32_t ipv4) const;

    std::size_t size() const { return entries_.size(); }
    // Forgets every sender; entries given out before are no longer valid.
    void clear();

private:
    struct Slot {
        std::uint32_t ipv4 = 0;
        std::uint32_t entryPlusOne = 0;  // zero: empty
    };
    std::size_t slotOf(std::uint32_t ipv4) const;
    void grow();

    std::deque<SenderText> entries_;
    // A power of two in size, at most half full.
    std::vector<Slot> slots_;
};

} // namespace korvane
