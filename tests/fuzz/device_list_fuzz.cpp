// Arbitrary datagrams from a handful of senders, fed to the device list.
// Input layout: repeated [sender selector byte][length byte][length bytes of
// datagram]; a short tail is one last datagram.

#include "protocol/byte_bridge.h"
#include "protocol/device_list.h"
#include "protocol/utf8_text.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace {

// With so few senders, many inputs send several datagrams from one address, which exercises
// merging into an existing row.
constexpr const char* kSenders[] = {"198.18.0.10", "198.18.0.11", "198.18.1.7", "10.0.0.1", "192.168.36.105"};

// Aborting makes libFuzzer report the input as a crash, and unlike assert it also works in builds
// with NDEBUG.
void require(bool condition, const char* what)
{
    if (!condition) {
        std::fprintf(stderr, "invariant broken: %s\n", what);
        std::abort();
    }
}

bool isHexDigit(char c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'); }

// Six pairs of digits and five colons make 17 characters; the colons stand at 2, 5, 8, 11 and 14.
bool wellFormedMac(const std::string& mac)
{
    if (mac.size() != 17)
        return false;
    for (std::size_t i = 0; i < mac.size(); ++i)
        if (i % 3 == 2 ? mac[i] != ':' : !isHexDigit(mac[i]))
            return false;
    return true;
}

bool wellFormedCard(const std::string& card)
{
    return card.size() == 8 && std::all_of(card.begin(), card.end(), isHexDigit);
}

// Lossy decoding replaces malformed bytes, so a text equal to its own decoding was valid before.
bool validUtf8(const std::string& text)
{
    return korvane::decodeUtf8Lossy(korvane::asBytes(text)) == text;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    korvane::DeviceList list;
    // A simple model of the list, kept beside it: the distinct senders in the order they first
    // appear.
    std::vector<std::string> expectedOrder;
    std::size_t at = 0;
    while (at < size) {
        const char* sender = kSenders[data[at] % std::size(kSenders)];
        ++at;
        // If the sender byte was the last one, this is 0 and an empty datagram is delivered.
        std::size_t length = size - at;
        if (at < size) {
            // The length is capped at what is left: in 02 FF AA BB the sender is number 2 and 255
            // becomes 2. The subtraction cannot go below zero, as at < size was just checked.
            length = std::min<std::size_t>(data[at], size - at - 1);
            ++at;
        }
        // An exact-size heap copy, so that reading past the datagram is caught.
        auto datagram = std::make_unique<std::uint8_t[]>(length == 0 ? 1 : length);
        std::copy_n(data + at, length, datagram.get());
        at += length;

        const auto change = list.receive(sender, std::span<const std::uint8_t>(datagram.get(), length));
        // A sender counts whatever its datagram held, so even unreadable bytes must give it a row.
        if (std::find(expectedOrder.begin(), expectedOrder.end(), sender) == expectedOrder.end())
            expectedOrder.emplace_back(sender);
        require(change.row < list.size(), "change names an existing row");
        require(list.at(change.row).address == sender, "change names the sender's row");
    }

    require(list.size() == expectedOrder.size(), "one row per address");
    for (std::size_t i = 0; i < list.size(); ++i) {
        const auto& row = list.at(i);
        require(row.address == expectedOrder[i], "rows in first-seen order");
        require(list.find(row.address) == i, "index agrees with rows");
        // A row may have no record; there is then nothing more to check.
        if (!row.record)
            continue;
        const auto& r = *row.record;
        require(!r.mac || wellFormedMac(r.mac->toString()), "mac well formed");
        require(!r.settings.card || wellFormedCard(korvane::formatHex8(*r.settings.card)), "mCard well formed");
        const auto id = korvane::shownText(r.settings.deviceId);
        require(!id || (validUtf8(*id) && id->find('\0') == std::string::npos),
                "deviceId valid text");
        const auto server = korvane::shownText(r.settings.serverAddr);
        require(!server || validUtf8(*server), "serverAddr valid text");
        require(!server || server->find('\0') == std::string::npos, "serverAddr stops at zero");
        // A block of 16 bytes holds four 32-bit numbers, so any other count means that part of a
        // block was taken.
        require(!r.cardList || r.cardList->size() % 4 == 0, "card blocks append four numbers");
    }
    return 0;
}
