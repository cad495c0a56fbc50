/*
 * Puts a refused address plan into words. addressProblemField decides which field is to blame,
 * addressProblemMessage writes the sentence, and addressRefusal joins the two with the blamed
 * value into a Refusal.
 */
#include "address_message.h"

#include "form/wording.h"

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
    // Reached only by a value outside the enumerators; ip is blamed then too.
    return Field::Ip;
}

std::string addressProblemMessage(AddressProblem problem, const AddressPlan& plan, std::string_view where,
                                  std::string_view otherDevice)
{
    // The opening is the ip field's refusal text even when the mask or the gateway is to blame;
    // where then names the actual source of the value.
    const std::string field =
        fillIn(words("Wording", "%1：%2 "), {words("Fields", fieldInfo(Field::Ip).refusal), where});
    switch (problem) {
    case AddressProblem::MaskNotContiguous:
        return field + fillIn(words("Wording", "%1（不是有效的子网掩码）"), {plan.mask.toString()});
    case AddressProblem::NetworkAddress:
        return field +
               fillIn(words("Wording", "%1（是 %2 的网络地址，设备不能用）"), {plan.ip.toString(), networkText(plan)});
    case AddressProblem::BroadcastAddress:
        return field +
               fillIn(words("Wording", "%1（是 %2 的广播地址，设备不能用）"), {plan.ip.toString(), networkText(plan)});
    case AddressProblem::GatewayOutside:
        return field +
               fillIn(words("Wording", "%1（不在新地址的网段 %2 内）"), {plan.gateway.toString(), networkText(plan)});
    case AddressProblem::Taken:
        // Without a name for the other device, the wording without a second marker is used, so no
        // empty place shows after the colon.
        if (otherDevice.empty())
            return field + fillIn(words("Wording", "%1（已有另一台设备在用这个地址）"), {plan.ip.toString()});
        return field +
               fillIn(words("Wording", "%1（已有另一台设备在用这个地址：%2）"), {plan.ip.toString(), otherDevice});
    // A whole sentence of its own, without the common opening; where stands inside the brackets
    // instead.
    case AddressProblem::Unreachable:
        return fillIn(words("Wording", "本机的网络到不了 %1：设备改用这个地址后，本机会失去这台设备（%2；确实要这样做请加 --force）"),
                      {plan.ip.toString(), where});
    }
    return {};
}

Refusal addressRefusal(AddressProblem problem, const AddressPlan& plan, std::string_view where,
                       std::string_view otherDevice)
{
    const Field field = addressProblemField(problem);
    // Must agree with addressProblemField, which gives only Mask, Gateway or Ip. If it came to
    // blame another field, this line would still show the ip value under that field's key.
    const Ipv4& value = field == Field::Mask ? plan.mask : field == Field::Gateway ? plan.gateway : plan.ip;
    return {std::string(where), std::string(fieldInfo(field).key), value.toString(),
            addressProblemMessage(problem, plan, where, otherDevice)};
}

} // namespace korvane
