#include "parameter_layout.h"

#include "byte_bridge.h"
#include "byte_order.h"
#include "utf8_text.h"

namespace korvane {

namespace {

bool sameBytes(std::span<const std::uint8_t> a, std::span<const std::uint8_t> b)
{
    return std::equal(a.begin(), a.end(), b.begin(), b.end());
}

template <typename Value>
std::optional<Value>& settingsValue(Settings& settings, const LayoutRow& row)
{
    return settings.*std::get<std::optional<Value> Settings::*>(row.value);
}

void decodePiece(DeviceRecord& record, const LayoutRow& row, std::size_t piece, std::span<const std::uint8_t> bytes)
{
    Settings& settings = record.settings;
    switch (row.encoding) {
    case Encoding::Mac: record.mac = Mac::fromBytes(bytes.first<kMacSize>()); return;
    case Encoding::Ipv4: settingsValue<Ipv4>(settings, row) = Ipv4::fromBytes(bytes.first<kIpv4Size>()); return;
    case Encoding::Le16: settingsValue<std::uint16_t>(settings, row) = readLe16(bytes, 0); return;
    case Encoding::Le32: settingsValue<std::uint32_t>(settings, row) = readLe32(bytes, 0); return;
    case Encoding::Flag: settingsValue<bool>(settings, row) = bytes[0] != 0; return;
    case Encoding::Text: settingsValue<std::string>(settings, row) = std::string(asChars(untilZero(bytes))); return;
    case Encoding::SplitText: {
        record.*row.parts[piece] = std::string(asChars(untilZero(bytes)));
        // The parts joined in memory order; nothing while the first has not come.
        auto& joined = settingsValue<std::string>(settings, row);
        joined.reset();
        if (record.*row.parts[0])
            joined = *(record.*row.parts[0]) + (record.*row.parts[1]).value_or(std::string{});
        return;
    }
    }
}

template <typename Value>
Value writtenValue(const Settings& settings, const LayoutRow& row)
{
    return (settings.*std::get<std::optional<Value> Settings::*>(row.value)).value_or(Value{});
}

void encodePiece(std::span<std::uint8_t> out, const LayoutRow& row, std::size_t piece, const Settings& settings)
{
    switch (row.encoding) {
    case Encoding::Mac: return;
    case Encoding::Ipv4: {
        const Ipv4Bytes address = writtenValue<Ipv4>(settings, row).bytes;
        std::copy(address.begin(), address.end(), out.begin());
        return;
    }
    case Encoding::Le16: writeLe16(out, 0, writtenValue<std::uint16_t>(settings, row)); return;
    case Encoding::Le32: writeLe32(out, 0, writtenValue<std::uint32_t>(settings, row)); return;
    case Encoding::Flag: out[0] = writtenValue<bool>(settings, row) ? 1 : 0; return;
    case Encoding::Text:
    case Encoding::SplitText: {
        // Cut at the last whole character that fits what is read back; the
        // rest of the area stays zero.
        const std::string bytes = writtenValue<std::string>(settings, row);
        const auto text = asBytes(bytePrefix(bytes, row.readSize));
        const std::size_t from = std::min(text.size(), piece * kBlockSize);
        const auto part = text.subspan(from, std::min(text.size() - from, out.size()));
        std::copy(part.begin(), part.end(), out.begin());
        return;
    }
    }
}

bool samePiece(const LayoutRow& row, std::span<const std::uint8_t> want, std::span<const std::uint8_t> got)
{
    switch (row.encoding) {
    case Encoding::Flag: return (want[0] != 0) == (got[0] != 0);
    case Encoding::Text:
    case Encoding::SplitText: return sameBytes(untilZero(want), untilZero(got));
    default: return sameBytes(want, got);
    }
}

// The bytes of a piece that a read decodes, within the block that holds it.
std::span<const std::uint8_t> readBytes(const LayoutRow& row, std::size_t piece, std::span<const std::uint8_t> block,
                                        std::size_t blockOffset)
{
    const MemorySpan span = pieceSpan(row, piece);
    const std::size_t size = row.encoding == Encoding::SplitText ? span.size : row.readSize;
    return block.subspan(span.offset - blockOffset, size);
}

// Calls f(row, piece) for each piece of a row that the test picks.
template <typename Test, typename F>
void forPieces(Test test, F f)
{
    for (const LayoutRow& row : kLayout)
        for (std::size_t piece = 0; piece < pieceCount(row); ++piece)
            if (test(row, piece))
                f(row, piece);
}

auto inArea(WriteArea area)
{
    return [area](const LayoutRow& row, std::size_t piece) { return pieceArea(row, piece) == area; };
}

} // namespace

void decodeParameterBlock(DeviceRecord& record, std::uint16_t block, std::span<const std::uint8_t, kBlockSize> data)
{
    const auto inBlock = [block](const LayoutRow& row, std::size_t piece) {
        return pieceSpan(row, piece).offset / kBlockSize * kBlockSize == block;
    };
    forPieces(inBlock, [&](const LayoutRow& row, std::size_t piece) {
        decodePiece(record, row, piece, readBytes(row, piece, data, block));
    });
}

std::vector<std::uint8_t> encodeArea(WriteArea area, const Settings& settings)
{
    const MemorySpan span = areaSpan(area);
    std::vector<std::uint8_t> data(span.size, 0);
    forPieces(inArea(area), [&](const LayoutRow& row, std::size_t piece) {
        const MemorySpan at = pieceSpan(row, piece);
        encodePiece(std::span(data).subspan(at.offset - span.offset, at.size), row, piece, settings);
    });
    return data;
}

std::vector<std::string_view> areaFields(WriteArea area)
{
    std::vector<std::string_view> fields;
    forPieces(inArea(area), [&](const LayoutRow& row, std::size_t) { fields.push_back(row.key); });
    return inSaidOrder(std::move(fields));
}

std::vector<std::string_view> inSaidOrder(std::vector<std::string_view> keys)
{
    const auto place = [](std::string_view key) {
        const LayoutRow* row = layoutRow(key);
        return row ? row->said : kLayout.size();
    };
    std::sort(keys.begin(), keys.end(), [&](std::string_view a, std::string_view b) { return place(a) < place(b); });
    keys.erase(std::unique(keys.begin(), keys.end()), keys.end());
    return keys;
}

std::vector<std::string_view> differingAreaFields(WriteArea area, std::span<const std::uint8_t, kBlockSize> expected,
                                            std::span<const std::uint8_t, kBlockSize> readBack)
{
    const std::size_t block = areaBlock(area);
    std::vector<std::string_view> differing;
    forPieces(inArea(area), [&](const LayoutRow& row, std::size_t piece) {
        if (!samePiece(row, readBytes(row, piece, expected, block), readBytes(row, piece, readBack, block)))
            differing.push_back(row.key);
    });
    return inSaidOrder(std::move(differing));
}

} // namespace korvane
