/*
 * Turns readings into the messages for the user: the progress text, and reports of incomplete
 * devices, conflicts, shared MACs and other subnets. The report functions print through printError
 * and return how many cases they found, which callers add up to choose an exit status. That count
 * is the full one even where the printed lines are cut short. heardAddresses puts the readings
 * into the form that the identity proofs take, and reportSameMac builds on it.
 */
#include "read_report.h"

#include "cli/console.h"
#include "protocol/mac.h"
#include <QCoreApplication>

#include <QStringList>

#include <algorithm>

namespace korvane {

namespace {

// The first lines, and past them how many more: hosts that forge replies
// would otherwise bury the messages; the output names every one.
void printFirstLines(const QStringList& lines, const QString& more)
{
    // With 13 lines the first 10 are printed, then one line from the template, whose %1 becomes 3.
    // With exactly 10 there is no closing line.
    constexpr qsizetype kNamed = 10;
    for (qsizetype i = 0; i < std::min(kNamed, lines.size()); ++i)
        printError(lines[i]);
    if (lines.size() > kNamed)
        printError(more.arg(lines.size() - kNamed));
}

} // namespace

QString readProgressText(const DeviceReader::Progress& progress)
{
    return QCoreApplication::translate("CommandLine", "已发送请求 %1，已应答设备 %2，缺少数据块 %3")
        .arg(progress.requestsSent)
        .arg(progress.devicesHeard)
        .arg(progress.blocksMissing);
}

int reportIncomplete(const QList<DeviceReading>& readings)
{
    QStringList lines;
    for (const DeviceReading& reading : readings)
        if (!reading.complete)
            lines.append(QCoreApplication::translate("CommandLine", "设备应答不完整：%1").arg(reading.source));
    printFirstLines(lines, QCoreApplication::translate("CommandLine", "另有 %1 个地址应答不完整（输出的 complete 列为否）"));
    return static_cast<int>(lines.size());
}

// Unlike the other reports, this one puts all its devices on a single line, and nothing is printed
// when there are none.
int reportOtherSubnets(const QList<DeviceReading>& readings)
{
    // A flood of forged sources must not flood the terminal: a few named.
    constexpr qsizetype kNamed = 10;
    QStringList devices;
    qsizetype count = 0;
    for (const DeviceReading& reading : readings) {
        if (reading.otherSubnet.isEmpty())
            continue;
        // The count goes on past the limit while the list stops growing: for 12 devices 10 are
        // named and the last item stands for the other 2.
        if (++count <= kNamed)
            devices.append(QCoreApplication::translate("CommandLine", "%1（网卡 %2）").arg(reading.source, reading.otherSubnet));
    }
    if (count > kNamed)
        devices.append(QCoreApplication::translate("CommandLine", "另有 %1 台").arg(count - kNamed));
    if (!devices.isEmpty())
        printError(QCoreApplication::translate("CommandLine", "不在本机任何网络中的设备，经由其应答的网卡直接发送：%1")
                       .arg(devices.join(QStringLiteral("，"))));
    return int(count);
}

// A conflict can exist without MACs, when replies to one request differed; the text then gives
// that reason in place of an empty list.
QString conflictText(const DeviceReading& reading)
{
    QStringList macs;
    for (const std::string& mac : reading.macs)
        macs.append(QString::fromStdString(mac));
    return QCoreApplication::translate("CommandLine", "地址冲突：%1（%2）")
        .arg(reading.source, macs.isEmpty() ? QCoreApplication::translate("CommandLine", "同一请求有不同的应答") : macs.join(QLatin1Char(' ')));
}

int reportConflicts(const QList<DeviceReading>& readings)
{
    QStringList lines;
    // Relies on the conflict flag alone, not on the number of MACs, so a conflict with no MAC
    // heard is reported too.
    for (const DeviceReading& reading : readings)
        if (reading.conflict)
            lines.append(conflictText(reading) + QCoreApplication::translate("CommandLine", "，同一地址有多台设备应答，请逐台接入后再修改"));
    printFirstLines(lines, QCoreApplication::translate("CommandLine", "另有 %1 个地址冲突（输出的 conflict 列）"));
    return static_cast<int>(lines.size());
}

// The record's own MAC is added to those heard, so a reading with an empty list still takes part
// in the proofs. A MAC found in both places appears twice; duplicates are not removed here.
std::vector<HeardAddress> heardAddresses(const QList<DeviceReading>& readings)
{
    std::vector<HeardAddress> heard;
    for (const DeviceReading& reading : readings) {
        HeardAddress address{reading.source.toStdString(), reading.macs};
        if (reading.record.mac)
            address.macs.push_back(reading.record.mac->toString());
        heard.push_back(std::move(address));
    }
    return heard;
}

QString sameMacText(const QString& mac, const QStringList& addresses)
{
    return QCoreApplication::translate("CommandLine", "同一 MAC 从多个地址应答：%1（%2）").arg(mac, addresses.join(QLatin1Char(' ')));
}

int reportSameMac(const QList<DeviceReading>& readings, const QString& onlyFor)
{
    const auto heard = heardAddresses(readings);
    int found = 0;
    for (const MacAtSeveralAddresses& same : macsAtSeveralAddresses(heard)) {
        const QString mac = QString::fromStdString(same.mac);
        // Both sides are parsed first, so MACs are compared by value rather than by spelling. An
        // empty onlyFor lets every MAC through, and skipped ones are not counted.
        if (!onlyFor.isEmpty() && Mac::parse(same.mac) != Mac::parse(onlyFor.toStdString()))
            continue;
        QStringList addresses;
        for (const std::string& address : same.addresses)
            addresses.append(QString::fromStdString(address));
        printError(sameMacText(mac, addresses) + QCoreApplication::translate("CommandLine", "，无法确定是哪一台设备"));
        ++found;
    }
    return found;
}

} // namespace korvane
