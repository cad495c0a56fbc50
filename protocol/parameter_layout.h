#pragma once

#include "device_record.h"
#include "ipv4.h"
#include "mac.h"
#include "memory_map.h"
#include "settings.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <span>
#include <variant>
#include <vector>

// Where each parameter lives in a device's memory and how it is stored, one
// row a value. Decoding a block, encoding a write, comparing a read-back and
// the lists of blocks and write areas are loops over this table; the devices'
// quirks are the parameters of a row.
namespace korvane {

// The areas a write stores, in sending order; one datagram each.
enum class WriteArea : std::uint8_t { Settings, Addresses, ServerAddrLow, ServerAddrHigh, DeviceId };

enum class Encoding : std::uint8_t {
    Mac,        // six bytes, read only
    Ipv4,       // four bytes in network order
    Le16,
    Le32,
    Flag,       // written 1 or 0; any non-zero byte reads as on
    Text,       // up to the first zero byte within the read size, zero padded to the size
    SplitText,  // one write area per block, each block's part up to its own first zero byte
};

// Which of the settings the value is; nothing for the MAC, which a record
// holds beside them.
using SettingsSlot = std::variant<std::monostate, std::optional<Ipv4> Settings::*, std::optional<std::uint16_t> Settings::*,
                                  std::optional<std::uint32_t> Settings::*, std::optional<bool> Settings::*,
                                  std::optional<std::string> Settings::*>;
// Where a read keeps each block's part of a split text until they are joined.
using PartSlots = std::array<std::optional<std::string> DeviceRecord::*, 2>;

struct LayoutRow {
    std::string_view key;             // the JSON key, the name of the value in Settings
    std::size_t said;                 // the place among the values a message names
    std::size_t offset;
    std::size_t size;                 // bytes of memory the value takes, padding included
    std::size_t readSize;             // bytes a read decodes and a read-back compares
    Encoding encoding;
    std::optional<WriteArea> area;    // none: read only; a split text: the first of its areas
    SettingsSlot value;
    PartSlots parts{};                // a split text: where a read keeps each part
};

// In the order of the field table (form/fields.h), under its keys.
inline constexpr auto kLayout = std::to_array<LayoutRow>({
    {"ip", 4, kAddressesOffset, kIpv4Size, kIpv4Size, Encoding::Ipv4, WriteArea::Addresses, &Settings::ip},
    {"mask", 6, kAddressesOffset + 8, kIpv4Size, kIpv4Size, Encoding::Ipv4, WriteArea::Addresses, &Settings::mask},
    {"gateway", 5, kAddressesOffset + 4, kIpv4Size, kIpv4Size, Encoding::Ipv4, WriteArea::Addresses, &Settings::gateway},
    {"dns", 7, kAddressesOffset + 12, kIpv4Size, kIpv4Size, Encoding::Ipv4, WriteArea::Addresses, &Settings::dns},
    {"serverAddr", 0, kServerAddrOffset, kServerAddrSize, kServerAddrSize, Encoding::SplitText, WriteArea::ServerAddrLow,
     &Settings::serverAddr, PartSlots{&DeviceRecord::serverAddrLow, &DeviceRecord::serverAddrHigh}},
    {"serverPort", 1, kPortOffset, 2, 2, Encoding::Le16, WriteArea::Settings, &Settings::serverPort},
    // An area of 16 bytes, of which devices keep and answer 12.
    {"deviceId", 8, kDeviceIdOffset, kDeviceIdAreaSize, 12, Encoding::Text, WriteArea::DeviceId, &Settings::deviceId},
    {"card", 2, kCardOffset, kCardSize, kCardSize, Encoding::Le32, WriteArea::Settings, &Settings::card},
    // The three bytes after the flag are written as zeros and never compared.
    {"dhcp", 3, kDhcpOffset, 1, 1, Encoding::Flag, WriteArea::Settings, &Settings::dhcp},
    {"mac", 9, kMacOffset, kMacSize, kMacSize, Encoding::Mac, std::nullopt, std::monostate{}},
});

// The row of a key, or nothing.
constexpr const LayoutRow* layoutRow(std::string_view key)
{
    for (const LayoutRow& row : kLayout)
        if (row.key == key)
            return &row;
    return nullptr;
}

// Whether a key has a row: a plain answer, which sanitizer builds also take
// as a constant (they do not compare a row's address with null there).
constexpr bool hasLayoutRow(std::string_view key)
{
    for (const LayoutRow& row : kLayout)
        if (row.key == key)
            return true;
    return false;
}

// How many blocks, and so write areas, a row takes.
constexpr std::size_t pieceCount(const LayoutRow& row)
{
    return row.encoding == Encoding::SplitText ? row.size / kBlockSize : 1;
}

// The memory one piece of a row takes.
struct MemorySpan {
    std::size_t offset = 0;
    std::size_t size = 0;
};
constexpr MemorySpan pieceSpan(const LayoutRow& row, std::size_t piece)
{
    if (row.encoding == Encoding::SplitText)
        return {row.offset + piece * kBlockSize, kBlockSize};
    return {row.offset, row.size};
}
constexpr std::optional<WriteArea> pieceArea(const LayoutRow& row, std::size_t piece)
{
    if (!row.area)
        return std::nullopt;
    return static_cast<WriteArea>(static_cast<std::size_t>(*row.area) + piece);
}

inline constexpr std::size_t kWriteAreaCount = [] {
    std::size_t count = 0;
    for (const LayoutRow& row : kLayout)
        for (std::size_t piece = 0; piece < pieceCount(row); ++piece)
            if (const auto area = pieceArea(row, piece))
                count = std::max(count, static_cast<std::size_t>(*area) + 1);
    return count;
}();

// The memory an area's datagram writes: from its first field to the end of its last.
constexpr MemorySpan areaSpan(WriteArea area)
{
    std::size_t begin = kMemorySize;
    std::size_t end = 0;
    for (const LayoutRow& row : kLayout)
        for (std::size_t piece = 0; piece < pieceCount(row); ++piece)
            if (pieceArea(row, piece) == area) {
                const MemorySpan span = pieceSpan(row, piece);
                begin = std::min(begin, span.offset);
                end = std::max(end, span.offset + span.size);
            }
    return {begin, end - begin};
}

// The block an area is read back from.
constexpr std::uint16_t areaBlock(WriteArea area)
{
    return static_cast<std::uint16_t>(areaSpan(area).offset / kBlockSize * kBlockSize);
}

constexpr bool coversBlock(std::size_t block)
{
    for (const LayoutRow& row : kLayout)
        for (std::size_t piece = 0; piece < pieceCount(row); ++piece)
            if (pieceSpan(row, piece).offset / kBlockSize * kBlockSize == block)
                return true;
    return false;
}

inline constexpr std::size_t kParameterBlockCount = [] {
    std::size_t count = 0;
    for (std::size_t block = 0; block < kCardListOffset; block += kBlockSize)
        count += coversBlock(block) ? 1 : 0;
    return count;
}();

// The blocks that hold parameters, in memory order.
inline constexpr std::array<std::uint16_t, kParameterBlockCount> kLayoutBlocks = [] {
    std::array<std::uint16_t, kParameterBlockCount> blocks{};
    std::size_t at = 0;
    for (std::size_t block = 0; block < kCardListOffset; block += kBlockSize)
        if (coversBlock(block))
            blocks[at++] = static_cast<std::uint16_t>(block);
    return blocks;
}();

// Every piece lies within one block, a split text has a part slot for each
// block, the areas are numbered without a gap, and no two rows share a place
// in messages.
static_assert([] {
    for (const LayoutRow& row : kLayout)
        for (std::size_t piece = 0; piece < pieceCount(row); ++piece) {
            const MemorySpan span = pieceSpan(row, piece);
            if (span.offset / kBlockSize != (span.offset + span.size - 1) / kBlockSize || row.readSize > row.size)
                return false;
        }
    for (const LayoutRow& row : kLayout)
        if (row.encoding == Encoding::SplitText && pieceCount(row) > row.parts.size())
            return false;
    for (const LayoutRow& a : kLayout)
        for (const LayoutRow& b : kLayout)
            if (&a != &b && a.said == b.said)
                return false;
    for (std::size_t area = 0; area < kWriteAreaCount; ++area)
        if (areaSpan(static_cast<WriteArea>(area)).size == 0)
            return false;
    return true;
}());

// Stores what one parameter block says in the record.
void decodeParameterBlock(DeviceRecord& record, std::uint16_t block, std::span<const std::uint8_t, kBlockSize> data);

// The data bytes of an area's write datagram; an absent value is written as
// zeros (an empty text).
std::vector<std::uint8_t> encodeArea(WriteArea area, const Settings& settings);

// The keys of an area, in the order messages name them.
std::vector<std::string_view> areaFields(WriteArea area);

// The keys once each, in the order messages name them; a key of no row last.
std::vector<std::string_view> inSaidOrder(std::vector<std::string_view> keys);

// The keys of an area whose values read back otherwise than expected, both
// being the area's block; compared as a read decodes them.
std::vector<std::string_view> differingAreaFields(WriteArea area, std::span<const std::uint8_t, kBlockSize> expected,
                                            std::span<const std::uint8_t, kBlockSize> readBack);

} // namespace korvane
