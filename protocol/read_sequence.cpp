/*
 * Encodes the offset table into ready datagrams in the same order, so parameters are requested
 * before the card list.
 */
#include "read_sequence.h"

namespace korvane {

std::array<ReadBlockRequest, kReadSequenceOffsets.size()> readSequence()
{
    std::array<ReadBlockRequest, kReadSequenceOffsets.size()> requests{};
    for (std::size_t i = 0; i < requests.size(); ++i)
        requests[i] = encodeReadBlockRequest(kReadSequenceOffsets[i]);
    return requests;
}

} // namespace korvane
