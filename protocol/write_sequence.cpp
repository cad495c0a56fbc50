#include "write_sequence.h"

#include "parameter_layout.h"
#include "write_block_request.h"

namespace korvane {

std::vector<std::vector<std::uint8_t>> encodeWriteSequence(const Settings& settings)
{
    std::vector<std::vector<std::uint8_t>> datagrams;
    for (std::size_t i = 0; i < kWriteAreaCount; ++i) {
        const auto area = static_cast<WriteArea>(i);
        datagrams.push_back(encodeWriteBlockRequest(static_cast<std::uint16_t>(areaSpan(area).offset), encodeArea(area, settings)));
    }
    return datagrams;
}

} // namespace korvane
