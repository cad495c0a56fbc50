#include "address_message.h"

#include "form/fields.h"

namespace korvane {

namespace {

std::string networkText(const AddressPlan& plan)
{
    const Ipv4 network = Ipv4::fromNumber(plan.ip.toNumber() & plan.mask.toNumber());
    return network.toString() + "/" + std::to_string(maskPrefix(plan.mask).value_or(0));
}

} // namespace

Field addressProblemField(AddressProblem problem)
{
    switch (problem) {
    case AddressProblem::MaskNotContiguous:
        return Field::Mask;
    case AddressProblem::GatewayOutside:
        return Field::Gateway;
    case AddressProblem::NetworkAddress:
    case AddressProblem::BroadcastAddress:
    case AddressProblem::Taken:
    case AddressProblem::Unreachable:
        return Field::Ip;
    }
    return Field::Ip;
}

std::string addressProblemMessage(AddressProblem problem, const AddressPlan& plan, std::string_view where,
                                  std::string_view otherDevice)
{
    const std::string field = std::string(fieldInfo(Field::Ip).refusal) + "：" + std::string(where) + " ";
    switch (problem) {
    case AddressProblem::MaskNotContiguous:
        return field + plan.mask.toString() + "（不是有效的子网掩码）";
    case AddressProblem::NetworkAddress:
        return field + plan.ip.toString() + "（是 " + networkText(plan) + " 的网络地址，设备不能用）";
    case AddressProblem::BroadcastAddress:
        return field + plan.ip.toString() + "（是 " + networkText(plan) + " 的广播地址，设备不能用）";
    case AddressProblem::GatewayOutside:
        return field + plan.gateway.toString() + "（不在新地址的网段 " + networkText(plan) + " 内）";
    case AddressProblem::Taken:
        return field + plan.ip.toString() + "（已有另一台设备在用这个地址" +
               (otherDevice.empty() ? std::string() : "：" + std::string(otherDevice)) + "）";
    case AddressProblem::Unreachable:
        return "本机的网络到不了 " + plan.ip.toString() + "：设备改用这个地址后，本机会失去这台设备（" +
               std::string(where) + "；确实要这样做请加 --force）";
    }
    return {};
}

} // namespace korvane
