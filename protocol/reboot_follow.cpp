#include "reboot_follow.h"

#include "block_reply.h"
#include "device_record.h"

#include <algorithm>

namespace korvane {

RebootFollow::RebootFollow(std::string mac, const std::optional<Settings>& written,
                           std::optional<std::string> expectedAt, RebootPace pace)
    : mac_(std::move(mac)), expectedAt_(std::move(expectedAt)), pace_(pace), compares_(written.has_value())
{
    if (written)
        for (const auto& datagram : encodeWriteSequence(*written))
            expected_.applyWrite(datagram);
}

bool RebootFollow::isOurs(std::span<const std::uint8_t> block) const
{
    return formatMac(block.first(kMacSize)) == mac_;
}

void RebootFollow::receive(std::string_view source, std::span<const std::uint8_t> datagram, Elapsed at)
{
    const auto parsed = parseBlockReply(datagram);
    const auto* reply = std::get_if<BlockReply>(&parsed);
    if (!reply || gaveUp_)
        return;
    if (!silent_) {
        if (reply->offset != 0 || !isOurs(reply->data))
            return;
        if (at - lastAnswer_ < pace_.silence) {
            lastAnswer_ = at;
            answeringAt_ = std::string(source);
            return;
        }
        // The pause before this answer was the boot, though no step() saw it.
        silent_ = true;
    }
    if (!seenAt_) {
        if (reply->offset != 0 || !isOurs(reply->data))
            return;
        seenAt_ = std::string(source);
    }
    if (source != *seenAt_)
        return;
    for (std::size_t i = 0; i < kWriteAreaCount; ++i)
        if (readBackOffset(kWriteOrder[i]) == reply->offset)
            heard_[i] = reply->data;
}

std::vector<std::uint16_t> RebootFollow::missingOffsets() const
{
    std::vector<std::uint16_t> missing;
    if (!compares_)
        return missing;
    for (const WriteArea area : kReadBackOrder) {
        const auto index = static_cast<std::size_t>(std::find(kWriteOrder.begin(), kWriteOrder.end(), area) - kWriteOrder.begin());
        if (!heard_[index])
            missing.push_back(readBackOffset(area));
    }
    return missing;
}

RebootStep RebootFollow::step(Elapsed at)
{
    if (silent_ || gaveUp_)
        return RebootStep::Wait;
    if (at - lastAnswer_ >= pace_.silence) {
        silent_ = true;
        return RebootStep::Wait;
    }
    if (at - lastCommand_ < pace_.answering)
        return RebootStep::Wait;
    if (commands_ < pace_.commands) {
        ++commands_;
        lastCommand_ = at;
        return RebootStep::SendCommand;
    }
    gaveUp_ = true;
    return RebootStep::GiveUp;
}

bool RebootFollow::isComplete() const
{
    return seenAt_ && missingOffsets().empty();
}

RebootVerdict RebootFollow::verdict() const
{
    RebootVerdict verdict;
    verdict.commands = commands_;
    if (!silent_ && !answeringAt_.empty()) {
        verdict.kind = RebootVerdict::Kind::NotRebooted;
        verdict.seenAt = answeringAt_;
        return verdict;
    }
    if (!seenAt_)
        return verdict;
    verdict.seenAt = *seenAt_;
    for (std::size_t i = 0; i < kWriteAreaCount && compares_; ++i) {
        const auto fields = heard_[i] ? differingFields(kWriteOrder[i], expected_, *heard_[i]) : fieldsOf(kWriteOrder[i]);
        verdict.differing.insert(verdict.differing.end(), fields.begin(), fields.end());
    }
    verdict.differing = inSaidOrder(std::move(verdict.differing));
    if (expectedAt_ && *seenAt_ != *expectedAt_)
        verdict.kind = RebootVerdict::Kind::UnexpectedAddress;
    else if (!verdict.differing.empty())
        verdict.kind = RebootVerdict::Kind::Differs;
    else
        verdict.kind = RebootVerdict::Kind::Confirmed;
    return verdict;
}

} // namespace korvane
