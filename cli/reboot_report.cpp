/*
 * Words the outcome of a reboot for two readers: rebootReport gives a translated sentence for the
 * user, rebootResultWord a fixed word for a log. Both switch over the same verdict kinds, so a new
 * kind needs a case in each, and rebootSeen needs a decision about it too.
 */
#include "reboot_report.h"

#include "form/fields.h"
#include "form/wording.h"

#include <QCoreApplication>
#include <QStringList>

namespace korvane {

namespace {

// Joins the form's labels of the differing fields, so that the user reads the names shown in the
// form and not the internal keys.
QString differingText(const RebootVerdict& verdict)
{
    QStringList labels;
    for (const std::string_view field : verdict.differing)
        labels.append(QString::fromStdString(words("Fields", formLabel(field))));
    return labels.join(QCoreApplication::translate("CommandLine", "、"));
}

} // namespace

RebootReport rebootReport(const QString& oldAddress, const QString& mac, const std::optional<QString>& expectedAt,
                          const RebootVerdict& verdict, std::chrono::milliseconds wait)
{
    // No expected address means that the device will get one by DHCP, so that word takes the
    // address's place in the messages.
    const QString expected = expectedAt.value_or(QStringLiteral("DHCP"));
    const QString seen = QString::fromStdString(verdict.seenAt);
    switch (verdict.kind) {
    case RebootVerdict::Kind::Confirmed:
        // Compared as text, so oldAddress has to be spelled the way seenAt is, or an unchanged
        // address would be reported as new.
        if (seen == oldAddress)
            return {true, QCoreApplication::translate("CommandLine", "%1  已重启，应答并核对（MAC %2）").arg(seen, mac)};
        return {true, QCoreApplication::translate("CommandLine", "%1  已重启，在新地址应答并核对（MAC %2，原地址 %3）").arg(seen, mac, oldAddress)};
    case RebootVerdict::Kind::NotSeen:
        // Dividing by 1000.0 keeps fractions: 2500 ms reads as 2.5 seconds, 30000 ms as 30.
        return {false, QCoreApplication::translate("CommandLine", "重启后 %1 秒内没有看到设备：MAC %2，原地址 %3，新地址 %4")
                           .arg(QString::number(wait.count() / 1000.0), mac, oldAddress, expected)};
    case RebootVerdict::Kind::UnexpectedAddress:
        return {false, QCoreApplication::translate("CommandLine", "重启后设备在意外的地址应答：%1（MAC %2，原地址 %3，新地址应是 %4）")
                           .arg(seen, mac, oldAddress, expected)};
    case RebootVerdict::Kind::Differs:
        return {false, QCoreApplication::translate("CommandLine", "重启后设备的参数与下发的不一致：%1（MAC %2）：%3").arg(seen, mac, differingText(verdict))};
    case RebootVerdict::Kind::NotRebooted:
        // seenAt may be empty here, and the old address then stands in. The first arg() call fills
        // %1 and %2, the second puts the number of commands in %3.
        return {false, QCoreApplication::translate("CommandLine", "没有看到重启：%1 一直在应答，没有停顿（MAC %2，重启命令发送了 %3 次）")
                           .arg(seen.isEmpty() ? oldAddress : seen, mac)
                           .arg(verdict.commands)};
    }
    // Reached only by a value outside the cases above; the result is an unconfirmed report with an
    // empty line.
    return {};
}

// Broader than confirmed: a device that came back at an unexpected address or with differing
// settings still counts as rebooted, although rebootReport marks it as a failure.
bool rebootSeen(const RebootVerdict& verdict)
{
    return verdict.kind != RebootVerdict::Kind::NotSeen && verdict.kind != RebootVerdict::Kind::NotRebooted;
}

// These words are not translated, so a log reads the same in every language. Only
// unexpected-address carries a detail, as in unexpected-address:198.18.1.11. not-seen means the
// device did not come back, reboot-not-seen that it never stopped answering.
QString rebootResultWord(const RebootVerdict& verdict)
{
    switch (verdict.kind) {
    case RebootVerdict::Kind::Confirmed:
        return QStringLiteral("confirmed");
    case RebootVerdict::Kind::NotSeen:
        return QStringLiteral("not-seen");
    case RebootVerdict::Kind::UnexpectedAddress:
        return QStringLiteral("unexpected-address:") + QString::fromStdString(verdict.seenAt);
    case RebootVerdict::Kind::Differs:
        return QStringLiteral("differs");
    case RebootVerdict::Kind::NotRebooted:
        return QStringLiteral("reboot-not-seen");
    }
    return {};
}

} // namespace korvane
