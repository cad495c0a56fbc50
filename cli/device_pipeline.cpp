/*
 * Decides whether the replies from an address prove one device, then carries that device through
 * its write and reboot to a single Outcome. Datagrams pass through onDatagrams() to take(), which
 * keeps the first foreign MAC in otherMac_ and otherAt_; written() and followed() check that pair
 * before they accept a verdict. The expected order of calls is writing(), written(), then reboot()
 * and followed(), because stage_ decides which replies count: those outside Writing and Following
 * are dropped.
 */
#include "device_pipeline.h"

#include "cli/reboot_report.h"
#include "form/messages.h"
#include "platform/byte_array_bridge.h"
#include "platform/datagram_batch.h"
#include "platform/device_link.h"
#include "protocol/mac.h"
#include "protocol/identity_proof.h"

#include <QCoreApplication>

namespace korvane {

std::optional<QString> identityRefusal(const QString& address, const QStringList& heardMacs, bool differed,
                                       const QString& expectedMac)
{
    std::vector<std::string> macs;
    for (const QString& mac : heardMacs)
        macs.push_back(mac.toStdString());
    const AddressProof proof = proveAddress(macs, differed);
    QStringList named;
    for (const std::string& mac : proof.macs)
        named.append(QString::fromStdString(mac));
    switch (proof.kind) {
    case AddressProof::Kind::Silent:
        return std::nullopt;
    case AddressProof::Kind::Conflict:
        // A conflict can come without MACs, when one request drew different answers; the text then
        // says so in place of the list.
        return QCoreApplication::translate("CommandLine", "地址冲突：%1（%2）")
            .arg(address, named.isEmpty() ? QCoreApplication::translate("CommandLine", "同一请求有不同的应答") : named.join(QLatin1Char(' ')));
    case AddressProof::Kind::One:
        // Without an expected MAC, one proven device is enough, whichever it is. Otherwise the
        // parsed values are compared, not the texts.
        if (expectedMac.isEmpty() || Mac::parse(expectedMac.toStdString()) == Mac::parse(proof.macs.front()))
            return std::nullopt;
        return QCoreApplication::translate("CommandLine", "%1 应答的是另一台设备：MAC %2，不是 %3").arg(address, named.front(), expectedMac);
    }
    return std::nullopt;
}

DevicePipeline::DevicePipeline(DeviceLink& link, QString device, QString mac, CheckedChange change,
                               std::vector<WrittenField> fields, QObject* parent)
    : QObject(parent), device_(std::move(device)), mac_(std::move(mac)), change_(std::move(change)), fields_(std::move(fields))
{
    // Qt runs directly connected slots in the order of connection, so connecting here makes the
    // order of construction decide who hears a reply first.
    connect(&link, &DeviceLink::datagramsReceived, this, &DevicePipeline::onDatagrams);
}

std::optional<QString> DevicePipeline::addressAfterBoot() const
{
    // The qualification is needed: the member of the same name hides the free function.
    if (const auto address = korvane::addressAfterBoot(parameters()))
        return QString::fromStdString(*address);
    return std::nullopt;
}

void DevicePipeline::writing()
{
    stage_ = Stage::Writing;
}

QString DevicePipeline::otherDeviceText(const QString& address) const
{
    return QCoreApplication::translate("CommandLine", "另一台设备从 %1 应答：MAC %2（应是 %3），设备没有确认，不再向这个地址发送")
        .arg(address, otherMac_, mac_);
}

void DevicePipeline::onDatagrams(const DatagramBatch& batch)
{
    // With no MAC to compare against, no reply can be told to be foreign, so such a device goes by
    // its verdicts alone.
    if (mac_.isEmpty() || (stage_ != Stage::Writing && stage_ != Stage::Following))
        return;
    const auto datagrams = batch.datagrams();
    // The first foreign MAC ends the search, here and for later batches, since otherMac_ is not
    // reset. The signal is therefore not repeated for every further reply.
    for (std::size_t i = 0; i < datagrams.size() && otherMac_.isEmpty(); ++i)
        take(batch.source(i), datagrams[i].bytes);
}

void DevicePipeline::take(const QString& source, std::span<const std::uint8_t> bytes)
{
    // While writing, just the address written to matters. After the reboot the device may answer
    // elsewhere, so replies from other sources are looked at too.
    if (stage_ == Stage::Writing && source != device_)
        return;
    switch (readBackIdentity(mac_.toStdString(), bytes)) {
    case ReadBackIdentity::Unnamed:
        return;
    case ReadBackIdentity::Expected:
        if (stage_ == Stage::Following)
            ownSince_.insert(source);
        return;
    case ReadBackIdentity::Other:
        // After the reboot an address is the device's only once its own MAC
        // answered there: a device of the same run may be leaving it.
        if (stage_ == Stage::Following && !ownSince_.contains(source))
            return;
        break;
    }
    // The dereference relies on Other meaning that these bytes hold a MAC in block zero. Both
    // members are set before the signal, so a slot that reads otherMac() or otherAt() sees the new
    // values.
    otherMac_ = QString::fromStdString(*blockZeroMac(bytes));
    otherAt_ = source;
    emit otherDeviceHeard(source, otherMac_);
}

DevicePipeline::Outcome DevicePipeline::written(const WriteVerdict& verdict, ChangeLog& log)
{
    stage_ = Stage::Done;
    const LoggedWrite logged{device_, mac_, fields_, replaces_};
    if (!otherMac_.isEmpty()) {
        const QString line = otherDeviceText(otherAt_);
        // Another device answered from this address, so even a confirmed verdict may rest on its
        // values. The log gets a copy with both flags cleared, in line with the unconfirmed
        // outcome.
        WriteVerdict unconfirmed = verdict;
        unconfirmed.confirmed = false;
        unconfirmed.superseded = false;
        log.recordWrite(logged, unconfirmed, line);
        return {false, QStringLiteral("unconfirmed"), line, {}};
    }
    const QString message = QString::fromStdString(unconfirmedMessage(device_.toStdString(), verdict));
    log.recordWrite(logged, verdict, message);
    if (!verdict.confirmed)
        return {false, QStringLiteral("unconfirmed"), message, {}};
    return {true, QStringLiteral("confirmed"), QCoreApplication::translate("CommandLine", "%1  已写入并核对").arg(device_), {}};
}

quint64 DevicePipeline::reboot(RebootFollower& follower)
{
    // Set before follow(), so that replies from here on are judged by the rules for a followed
    // device, starting from an empty set of own addresses.
    stage_ = Stage::Following;
    ownSince_.clear();
    followId_ = follower.follow(device_, mac_, parameters(), addressAfterBoot());
    return *followId_;
}

DevicePipeline::Outcome DevicePipeline::followed(const RebootVerdict& verdict, std::chrono::milliseconds wait)
{
    stage_ = Stage::Done;
    const QString seen = QString::fromStdString(verdict.seenAt);
    // A foreign MAC overrules the verdict just where the follower saw the device. Heard at another
    // address, it leaves the decision to the report.
    if (!otherMac_.isEmpty() && otherAt_ == seen)
        return {false, QStringLiteral("unconfirmed"), otherDeviceText(seen), seen};
    const RebootReport report = rebootReport(device_, mac_, addressAfterBoot(), verdict, wait);
    return {report.confirmed, report.confirmed ? QStringLiteral("confirmed") : QStringLiteral("unconfirmed"), report.line, seen};
}

} // namespace korvane
