#include "write_sequence.h"

#include "byte_bridge.h"
#include "byte_order.h"
#include "memory_map.h"
#include "utf8_text.h"
#include "write_block_request.h"

#include <algorithm>
#include <utility>

namespace korvane {

namespace {

std::array<std::uint8_t, kBlockSize> textBlock(std::string_view text)
{
    std::array<std::uint8_t, kBlockSize> block{};
    const auto bytes = asBytes(text);
    std::copy_n(bytes.begin(), std::min(bytes.size(), kBlockSize), block.begin());
    return block;
}

} // namespace

std::array<std::vector<std::uint8_t>, 5> encodeWriteSequence(const WriteParameters& parameters)
{
    std::array<std::uint8_t, kWriteParamsSize> settings{};
    writeLe16(settings, kPortOffset - kWriteParamsOffset, parameters.port);
    settings[kDhcpOffset - kWriteParamsOffset] = parameters.dhcp ? 1 : 0;
    writeLe32(settings, kCardOffset - kWriteParamsOffset, parameters.card);

    std::array<std::uint8_t, kBlockSize> addresses{};
    const std::pair<const Ipv4Bytes*, std::size_t> fields[] = {{&parameters.ip, kIpOffset},
                                                               {&parameters.gateway, kGatewayOffset},
                                                               {&parameters.mask, kMaskOffset},
                                                               {&parameters.dns, kDnsOffset}};
    for (const auto& [field, offset] : fields)
        std::copy(field->begin(), field->end(), addresses.begin() + (offset - kAddressesOffset));

    const std::string_view server = bytePrefix(parameters.serverAddr, kServerAddrSize);
    const std::string_view low = server.substr(0, std::min(server.size(), kBlockSize));
    const std::string_view high = server.size() > kBlockSize ? server.substr(kBlockSize) : std::string_view{};
    const std::string_view deviceId = bytePrefix(parameters.deviceId, kDeviceIdReadSize);

    return {
        encodeWriteBlockRequest(static_cast<std::uint16_t>(kWriteParamsOffset), settings),
        encodeWriteBlockRequest(static_cast<std::uint16_t>(kAddressesOffset), addresses),
        encodeWriteBlockRequest(static_cast<std::uint16_t>(kServerAddrOffset), textBlock(low)),
        encodeWriteBlockRequest(static_cast<std::uint16_t>(kServerAddrHighOffset), textBlock(high)),
        encodeWriteBlockRequest(static_cast<std::uint16_t>(kDeviceIdOffset), textBlock(deviceId)),
    };
}

} // namespace korvane
