#pragma once

#include "platform/sender_texts.h"
#include "protocol/device_list.h"

#include <QString>

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace korvane {

// Datagrams that a link took off the network together, in arrival order. A
// batch only points: at the link's buffers and at the sender texts it made
// once per sender. It is valid while the signal that carries it runs, and a
// link reuses it (and its capacity) for the next batch.
class DatagramBatch {
public:
    // Each datagram's sender as dotted UTF-8 text, and its bytes.
    std::span<const IncomingDatagram> datagrams() const { return datagrams_; }
    // The sender of datagram i as Qt text: the same text for every datagram
    // of a sender.
    const QString& source(std::size_t i) const { return *sources_[i]; }

    std::size_t size() const { return datagrams_.size(); }
    bool empty() const { return datagrams_.empty(); }

    // source and sourceUtf8 are the same address; all three must outlive the
    // batch's use.
    void append(const QString& source, std::string_view sourceUtf8, std::span<const std::uint8_t> bytes)
    {
        datagrams_.push_back({sourceUtf8, bytes});
        sources_.push_back(&source);
    }
    // The same with the sender's hash made once; source and bytes must
    // outlive the batch's use.
    void append(const SenderText& source, std::span<const std::uint8_t> bytes)
    {
        datagrams_.push_back({source.utf8, bytes, source.hash});
        sources_.push_back(&source.text);
    }
    // Empties the batch and keeps its capacity.
    void clear()
    {
        datagrams_.clear();
        sources_.clear();
    }

private:
    std::vector<IncomingDatagram> datagrams_;
    std::vector<const QString*> sources_;
};

} // namespace korvane
