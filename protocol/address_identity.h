#pragma once

#include "block_reply.h"
#include "read_sequence.h"

#include <array>
#include <bitset>
#include <cstdint>
#include <string>
#include <vector>

namespace korvane {

// Who answers from one source address. A reply names its device only by the
// MAC in block 0, and new devices all come with the same factory address, so
// two devices behind one address show as more than one MAC, or, when their
// block-0 replies are lost, as one request answered twice with different
// bytes. Either way the address is in conflict: its replies mix two devices
// and a write to it reaches whichever one the network picks.
class AddressIdentity {
public:
    // Takes one block reply from the address. Returns true for the reply that
    // first showed the conflict, false for every other.
    bool take(const BlockReply& reply);

    // The MACs heard in block-0 replies, each once, in order of first hearing.
    const std::vector<std::string>& macs() const { return macs_; }
    // More than one device answers from this address.
    bool conflict() const { return conflict_; }

    // The program writes to this address: its later replies may differ from
    // the earlier ones with one device behind it, so from now on only a
    // second MAC tells.
    void expectNewValues();

    // What is kept of a block to compare it with later copies, 8 bytes for
    // 16 as a list keeps one set per address: blocks equal in one half never
    // share it, others by chance only, once in 2^64 pairs.
    static std::uint64_t blockHash(const BlockData& data);

private:
    static constexpr std::size_t kBlocks = kReadSequenceOffsets.size();

    std::vector<std::string> macs_;
    std::array<std::uint64_t, kBlocks> blocks_{};  // blockHash of the first copy of each block
    std::bitset<kBlocks> heard_;
    bool compareBlocks_ = true;
    bool conflict_ = false;
};

// Position of a block in the read sequence, or kReadSequenceOffsets.size()
// for a block a read never asks for.
std::size_t readSequenceIndex(std::uint16_t offset);

} // namespace korvane
