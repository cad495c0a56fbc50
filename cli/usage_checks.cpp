#include "usage_checks.h"

#include "cli/command_line.h"
#include "protocol/ipv4.h"

#include <QCoreApplication>

#include <cmath>

namespace korvane {

UsageProblem checkedAddress(const QString& value, const QString& where, QStringList& addresses)
{
    const auto address = Ipv4::parse(value.toStdString());
    if (!address)
        return QCoreApplication::translate("CommandLine", "ip地址错误：%1 %2").arg(where, value);
    const QString dotted = QString::fromStdString(address->toString());
    if (!addresses.contains(dotted))
        addresses.append(dotted);
    return std::nullopt;
}

UsageProblem checkedDevice(const QString& value, const QString& where, QString& device)
{
    if (const auto mac = normalizedMac(value)) {
        device = *mac;
        return std::nullopt;
    }
    const auto address = Ipv4::parse(value.toStdString());
    if (!address)
        return QCoreApplication::translate("CommandLine", "ip地址错误：%1%2（要设备地址或 MAC）").arg(where, value);
    device = QString::fromStdString(address->toString());
    return std::nullopt;
}

UsageProblem checkedSince(const QString& value, QDateTime& since)
{
    const QString text = value.trimmed();
    since = QDateTime::fromString(text, Qt::ISODate);
    if (!since.isValid()) {
        const QDate day = QDate::fromString(text, Qt::ISODate);
        if (day.isValid())
            since = day.startOfDay();
    }
    if (!since.isValid())
        return QCoreApplication::translate("CommandLine", "日期错误：--since %1（如 2026-12-13 或 2026-12-13T08:00）").arg(value);
    return std::nullopt;
}

std::optional<std::chrono::milliseconds> secondsBetween(const QString& value, double least, double most)
{
    bool ok = false;
    const double seconds = value.toDouble(&ok);
    if (!ok || !std::isfinite(seconds) || seconds < least || seconds > most)
        return std::nullopt;
    return std::chrono::milliseconds(static_cast<long long>(std::llround(seconds * 1000)));
}

} // namespace korvane
