#include "commission_files.h"

#include "cli/address_checks.h"
#include "cli/console.h"
#include "cli/csv_cell.h"
#include "cli/exit_status.h"
#include "form/fields.h"
#include "platform/local_interface.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QFileInfo>
#include <QHostAddress>

namespace korvane {

namespace {

std::string columnOf(Field field)
{
    return std::string(fieldInfo(field).key);
}

} // namespace

QString planRowOrigin(const Invocation& invocation, const PlanRow& row)
{
    return QStringLiteral("%1:%2").arg(invocation.file).arg(row.line);
}

std::optional<int> openCommissionFiles(const Invocation& invocation, std::vector<PlanRow>& rows, QFile& log)
{
    QFile file(invocation.file);
    if (!file.open(QIODevice::ReadOnly)) {
        printError(QCoreApplication::translate("CommandLine", "无法读取计划文件：%1（%2）").arg(invocation.file, file.errorString()));
        return kExitBadInput;
    }
    const QByteArray text = file.readAll();
    const auto parsed = parsePlan(std::string_view(text.constData(), static_cast<std::size_t>(text.size())),
                                  PlanTargets::RowsInOrder);
    if (const auto* errors = std::get_if<std::vector<Refusal>>(&parsed)) {
        for (const Refusal& error : *errors)
            printError(QString::fromStdString(formatPlanError(invocation.file.toStdString(), error)));
        printError(QCoreApplication::translate("CommandLine", "计划有错，没有执行，什么也没有发送"));
        return kExitBadInput;
    }
    rows = std::get<Plan>(parsed).rows;

    // What the rows alone decide is refused before any device is touched.
    bool refused = false;
    for (const PlanRow& row : rows) {
        if (const auto refusal = checkPlannedAddress(row.changes, columnOf, invocation.force)) {
            printError(planRowOrigin(invocation, row) + QStringLiteral(": ") + QString::fromStdString(refusal->message));
            refused = true;
        }
    }
    if (refused) {
        printError(QCoreApplication::translate("CommandLine", "计划有错，没有执行，什么也没有发送"));
        return kExitBadInput;
    }

    const QString logName = invocation.log.isEmpty()
                              ? QDateTime::currentDateTime().toString(QStringLiteral("'commission-'yyyyMMdd-HHmmss'.csv'"))
                              : invocation.log;
    log.setFileName(logName);
    const bool fresh = !log.exists() || QFileInfo(log).size() == 0;
    if (!log.open(QIODevice::WriteOnly | QIODevice::Append)) {
        printError(QCoreApplication::translate("CommandLine", "无法写日志文件：%1（%2）").arg(logName, log.errorString()));
        return kExitBadInput;
    }
    if (fresh) {
        log.write("mac,ip,deviceId,result,time\n");
        log.flush();
    }
    return std::nullopt;
}

void appendCommissionLog(QFile& log, const QString& mac, const QString& ip, const QString& deviceId, const QString& result)
{
    const QString time = QDateTime::currentDateTime().toString(Qt::ISODate);
    log.write(QStringList{mac, ip, csvCell(deviceId), csvCell(result), time}.join(QLatin1Char(',')).toUtf8() + '\n');
    log.flush();
}

QString commissionPollAddress(const QString& factory)
{
    const QHostAddress broadcast = adapterBroadcast(systemInterfaces(), QHostAddress(factory));
    return broadcast.isNull() ? factory : broadcast.toString();
}

RebootFollower::Timing commissionFollowTiming(const Invocation& invocation, const QString& newIp, std::chrono::milliseconds poll)
{
    RebootFollower::Timing timing;
    timing.wait = invocation.reboot.wait;
    timing.poll = poll;
    // A new address on an adapter's network hears the broadcast polls; a
    // unicast there before the unit is back would leave our ARP for it
    // waiting for its next try when the unit answers.
    timing.unicastToExpected = adapterBroadcast(systemInterfaces(), QHostAddress(newIp)).isNull();
    return timing;
}

} // namespace korvane
