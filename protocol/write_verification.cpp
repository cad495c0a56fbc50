#include "write_verification.h"

#include "byte_order.h"
#include "memory_map.h"
#include "read_block_request.h"
#include "utf8_text.h"

#include <algorithm>
#include <variant>

namespace korvane {

namespace {

std::size_t index(WriteArea area) { return static_cast<std::size_t>(area); }

} // namespace

std::uint16_t readBackOffset(WriteArea area)
{
    return areaBlock(area);
}

std::vector<std::string_view> fieldsOf(WriteArea area)
{
    return areaFields(area);
}

std::vector<std::string_view> differingFields(WriteArea area, const ParameterMemory& expectedMemory, const BlockData& readBack)
{
    const auto expected = expectedMemory.bytes().subspan(readBackOffset(area)).first<kBlockSize>();
    return differingAreaFields(area, expected, readBack);
}

WriteVerification::WriteVerification(const Settings& parameters, VerificationTiming timing)
    : WriteVerification(std::string{}, parameters, timing)
{
}

WriteVerification::WriteVerification(std::string device, const Settings& parameters, VerificationTiming timing)
    : device_(std::move(device)), timing_(timing), datagrams_(encodeWriteSequence(parameters))
{
    for (const auto& datagram : datagrams_)
        expected_.applyWrite(datagram);
    startRound({kWriteOrder.begin(), kWriteOrder.end()});
}

void WriteVerification::startRound(const std::vector<WriteArea>& areas)
{
    // Walks the fixed orders and not the argument, so a partial round keeps the sending order for
    // writes and the block order for reads.
    for (const WriteArea area : kWriteOrder) {
        if (std::find(areas.begin(), areas.end(), area) != areas.end())
            writes_.push_back(area);
    }
    for (const WriteArea area : kReadBackOrder) {
        if (std::find(areas.begin(), areas.end(), area) != areas.end())
            reads_.push_back(area);
    }
}

VerificationStep WriteVerification::next()
{
    // Confirmation becomes final here, not in receive(): until this call a later differing reply
    // can still withdraw it. Once it is set, anything left in the queues is dropped, so a late
    // reply can spare a resend already queued.
    if (!finished_ && isConfirmed())
        finished_ = true;
    if (finished_)
        return {};

    if (!writes_.empty()) {
        const WriteArea area = writes_.front();
        writes_.pop_front();
        // Also the pause before the first read-back: the device has had a
        // write's pause to store the last area before it is asked.
        return {VerificationStep::Kind::Write, area, datagrams_[index(area)], timing_.writeInterval};
    }
    if (!reads_.empty()) {
        const WriteArea area = reads_.front();
        reads_.pop_front();
        // Stays set in later rounds, so a late answer to an earlier read-back is still accepted
        // during a resend.
        asked_[index(area)] = true;
        // The last read of a round gets the longer wait. With the default timing a full round
        // takes 5 x 200 ms for writes, 4 x 40 ms and then 200 ms for reads, 1360 ms in all.
        return {VerificationStep::Kind::ReadBack, area, readBackDatagram(area),
                reads_.empty() ? timing_.replyWait : timing_.readInterval};
    }

    // The round's replies have had their time.
    if (round_ >= timing_.maxResendRounds) {
        finished_ = true;
        return {};
    }
    ++round_;
    startRound(unconfirmed());
    // Goes one level deep at most: the write is not confirmed at this point, so at least one area
    // has just been queued and the call returns a write.
    return next();
}

ReplyUse WriteVerification::receive(std::string_view source, std::span<const std::uint8_t> datagram)
{
    if (source != device_)
        return ReplyUse::OtherSender;
    return receive(datagram);
}

ReplyUse WriteVerification::receive(std::span<const std::uint8_t> datagram)
{
    const ParsedReply parsed = parseBlockReply(datagram);
    const auto* reply = std::get_if<BlockReply>(&parsed);
    if (!reply)
        return ReplyUse::NotAReply;
    // The areas have distinct read-back offsets, so a reply matches one area or none.
    const auto area = std::find_if(kWriteOrder.begin(), kWriteOrder.end(),
                                   [&](WriteArea a) { return readBackOffset(a) == reply->offset; });
    // A block answered before it was asked back may predate the write (an
    // ordinary read running at the same time).
    if (area == kWriteOrder.end() || !asked_[index(*area)] || finished_)
        return ReplyUse::NotAwaited;

    anyReply_ = true;
    lastReply_[index(*area)] = reply->data;
    const bool matches = differingFields(*area, expected_, reply->data).empty();
    state_[index(*area)] = matches ? AreaState::Matches : AreaState::Differs;
    return matches ? ReplyUse::Confirms : ReplyUse::Differs;
}

const std::vector<std::uint8_t>& WriteVerification::writeDatagram(WriteArea area) const
{
    return datagrams_[index(area)];
}

std::vector<std::uint8_t> WriteVerification::readBackDatagram(WriteArea area)
{
    const ReadBlockRequest request = encodeReadBlockRequest(readBackOffset(area));
    return {request.begin(), request.end()};
}

bool WriteVerification::isConfirmed() const
{
    // Areas start as Unheard, so silence from the device never counts as confirmation.
    return std::all_of(state_.begin(), state_.end(), [](AreaState s) { return s == AreaState::Matches; });
}

std::vector<WriteArea> WriteVerification::unconfirmed() const
{
    std::vector<WriteArea> areas;
    for (const WriteArea area : kWriteOrder) {
        if (state_[index(area)] != AreaState::Matches)
            areas.push_back(area);
    }
    return areas;
}

WriteVerdict WriteVerification::verdict() const
{
    WriteVerdict verdict;
    verdict.confirmed = isConfirmed();
    verdict.anyReply = anyReply_;
    verdict.resendRounds = round_;
    if (verdict.confirmed || !anyReply_)
        return verdict;

    for (const WriteArea area : kWriteOrder) {
        const auto& reply = lastReply_[index(area)];
        const std::vector<std::string_view> fields = reply ? differingFields(area, expected_, *reply) : fieldsOf(area);
        verdict.differing.insert(verdict.differing.end(), fields.begin(), fields.end());
    }
    verdict.differing = inSaidOrder(std::move(verdict.differing));
    return verdict;
}

} // namespace korvane
