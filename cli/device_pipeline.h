#pragma once

#include "cli/change_check.h"
#include "platform/change_log.h"
#include "platform/reboot_follower.h"
#include "protocol/write_verification.h"

#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>

#include <chrono>
#include <cstdint>
#include <span>
#include <optional>
#include <vector>

namespace korvane {

class DatagramBatch;
class DeviceLink;

// Why nothing may be sent to an address, or nothing when one device is
// proven there. heardMacs: every MAC that answered from it (the broadcast
// pre-read, the scan, the unicast read, in any order, repeats allowed);
// differed: one request was answered with different bytes; expectedMac: the
// MAC the device was named by or last seen with ("" when none).
std::optional<QString> identityRefusal(const QString& address, const QStringList& heardMacs, bool differed,
                                       const QString& expectedMac);

// One device of write, apply, restore, revert or commission, from its checked
// values to its one result and change-log line; made before the writer and
// follower it reports to, so it hears each reply first (docs/commands.md).
class DevicePipeline : public QObject {
    Q_OBJECT
public:
    // What became of the device: ok lines go to standard output, the
    // others to standard error.
    struct Outcome {
        bool ok = false;
        QString result;  // confirmed, unchanged, unconfirmed
        QString line;
        QString seenAt;  // where it answers after a followed reboot; empty otherwise
    };

    DevicePipeline(DeviceLink& link, QString device, QString mac, CheckedChange change,
                   std::vector<WrittenField> fields, QObject* parent = nullptr);

    const QString& device() const { return device_; }
    const QString& mac() const { return mac_; }
    const Settings& parameters() const { return change_.plan.parameters; }
    const CheckedChange& change() const { return change_; }
    // korvane replace: the MAC of the unit this one takes over from, for its log line.
    void setReplaces(const QString& mac) { replaces_ = mac; }
    // Whether there is anything to write: a device that holds the values
    // already is neither written nor rebooted.
    bool writes() const { return !change_.differences.empty(); }
    // Where the device should answer after its reboot; nothing with DHCP on.
    std::optional<QString> addressAfterBoot() const;

    // The write is handed to the caller's writer now.
    void writing();
    // Its verdict, recorded in log. Confirmed and without another MAC
    // heard: ok, and the device may be rebooted.
    Outcome written(const WriteVerdict& verdict, ChangeLog& log);

    // Sends the reboot through follower and follows the device; the
    // follower's finished() with this id comes back to followed().
    quint64 reboot(RebootFollower& follower);
    std::optional<quint64> followId() const { return followId_; }
    Outcome followed(const RebootVerdict& verdict, std::chrono::milliseconds wait);

    // Another MAC heard where the device answers, and where: empty when none.
    const QString& otherMac() const { return otherMac_; }
    const QString& otherAt() const { return otherAt_; }

signals:
    // Another device answered from address: the caller stops what goes there.
    void otherDeviceHeard(const QString& address, const QString& mac);

private:
    enum class Stage { Checked, Writing, Following, Done };

    void onDatagrams(const DatagramBatch& batch);
    void take(const QString& source, std::span<const std::uint8_t> bytes);
    QString otherDeviceText(const QString& address) const;

    QString device_;
    QString mac_;
    CheckedChange change_;
    std::vector<WrittenField> fields_;
    Stage stage_ = Stage::Checked;
    std::optional<quint64> followId_;
    QSet<QString> ownSince_;  // while followed: where its own MAC answered since the reboot
    QString otherMac_;
    QString otherAt_;
    QString replaces_;
};

} // namespace korvane
