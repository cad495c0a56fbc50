/*
 * Finds a sender's text by linear probing in a table whose slots hold just the address and a
 * one-based index into the deque of entries. On a miss, of() builds the text, appends it and fills
 * the slot, while find() returns null. Slots are emptied only all together, so a probe may stop at
 * the first empty one.
 */
#include "sender_texts.h"

#include "protocol/device_list.h"
#include "protocol/ipv4.h"
#include "protocol/prefetch.h"

#include <algorithm>
#include <bit>

namespace korvane {

namespace {

constexpr std::size_t kFewestSlots = 256;

// Fibonacci hashing: addresses of one site differ in their low bits, which a
// multiplication spreads over the high ones that pick the slot.
std::size_t slotHash(std::uint32_t ipv4, std::size_t slotCount)
{
    const int bits = std::countr_zero(slotCount);
    // The product's top bits are the index: 256 slots give 8 bits and a shift of 56, so 0 to 255.
    return std::size_t((std::uint64_t(ipv4) * 0x9E3779B97F4A7C15ull) >> (64 - bits));
}

} // namespace

std::size_t SenderTexts::slotOf(std::uint32_t ipv4) const
{
    const std::size_t mask = slots_.size() - 1;
    std::size_t i = slotHash(ipv4, slots_.size());
    while (slots_[i].entryPlusOne != 0 && slots_[i].ipv4 != ipv4)
        i = (i + 1) & mask;
    return i;
}

void SenderTexts::grow()
{
    std::vector<Slot> fresh(std::max(kFewestSlots, 2 * slots_.size()));
    slots_.swap(fresh);
    // The swap left the old slots in fresh; they are placed anew because a position depends on the
    // table size.
    for (const Slot& slot : fresh)
        if (slot.entryPlusOne != 0)
            slots_[slotOf(slot.ipv4)] = slot;
}

const SenderText& SenderTexts::of(std::uint32_t ipv4)
{
    if (slots_.empty())
        grow();
    std::size_t slot = slotOf(ipv4);
    if (slots_[slot].entryPlusOne != 0)
        return entries_[slots_[slot].entryPlusOne - 1];
    // Made here rather than by QHostAddress, which takes four times as long.
    std::string utf8 = Ipv4::fromNumber(ipv4).toString();
    const std::size_t hash = DeviceList::hashOf(utf8);
    QString text = QString::fromLatin1(utf8);
    entries_.push_back(SenderText{std::move(text), std::move(utf8), hash});
    // The 129th entry makes 258 against 256 slots, so the table doubles and the slot found before
    // is stale.
    if (2 * entries_.size() > slots_.size()) {
        grow();
        slot = slotOf(ipv4);
    }
    slots_[slot] = {ipv4, std::uint32_t(entries_.size())};
    return entries_.back();
}

void SenderTexts::prefetchSlot(std::uint32_t ipv4) const
{
    if (!slots_.empty())
        prefetch(&slots_[slotHash(ipv4, slots_.size())]);
}

const SenderText* SenderTexts::find(std::uint32_t ipv4) const
{
    if (slots_.empty())
        return nullptr;
    const Slot& slot = slots_[slotOf(ipv4)];
    return slot.entryPlusOne != 0 ? &entries_[slot.entryPlusOne - 1] : nullptr;
}

void SenderTexts::clear()
{
    entries_.clear();
    std::fill(slots_.begin(), slots_.end(), Slot{});
}

} // namespace korvane
