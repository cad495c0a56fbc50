#include "change_command.h"

#include "cli/exit_status.h"
#include "cli/read_report.h"
#include "form/write_wording.h"
#include <QCoreApplication>

namespace korvane {

QStringList ChangeCommand::unicastDestinations() const
{
    QStringList devices;
    for (const ChangeTarget& target : targets_)
        devices.append(target.device);
    return devices;
}

void ChangeCommand::start()
{
    DeviceReader::Options options;
    options.offsets = QList<quint16>(kParameterOffsets.begin(), kParameterOffsets.end());
    options.wait = invocation_.wait;
    options.parallel = invocation_.parallel;
    reader_ = std::make_unique<DeviceReader>(link_, options);
    progress_ = std::make_unique<ProgressLine>([this] { return progressText(); });
    connect(reader_.get(), &DeviceReader::finished, this, &ChangeCommand::checkAll);
    progress_->start();
    reader_->read(unicastDestinations());
}

void ChangeCommand::interrupt()
{
    // Before the first write nothing can be left half-written.
    if (!batch_) {
        CommandRun::interrupt();
        return;
    }
    if (interrupted_)
        return;
    interrupted_ = true;
    const QStringList skipped = batch_->stopStarting();
    printError(QCoreApplication::translate("CommandLine", "已中断：已开始的下发会做完并核对（再按一次 Ctrl-C 立即退出）"));
    for (const QString& device : skipped)
        printError(QCoreApplication::translate("CommandLine", "没有写入：%1").arg(device));
}

QString ChangeCommand::progressText() const
{
    if (!batch_)
        return QCoreApplication::translate("CommandLine", "读取：") + readProgressText(reader_->progress());
    return QCoreApplication::translate("CommandLine", "下发：已完成 %1/%2，已确认 %3")
        .arg(batch_->finishedCount())
        .arg(batch_->total())
        .arg(batch_->confirmedCount());
}

void ChangeCommand::checkAll()
{
    QList<Checked> checked;
    QStringList refusals;
    for (const ChangeTarget& target : targets_) {
        const auto reading = reader_->reading(target.device);
        if (!reading || !reader_->hasWanted(target.device)) {
            printError(reading ? QCoreApplication::translate("CommandLine", "设备应答不完整，没有写入：%1").arg(target.device)
                               : QCoreApplication::translate("CommandLine", "设备没有应答，没有写入：%1").arg(target.device));
            ++failures_;
            continue;
        }
        auto result = checkChange(target.device.toStdString(), reading->record, target.changes);
        if (const auto* refusal = std::get_if<std::string>(&result)) {
            const QString origin = target.origin.isEmpty() ? QString() : target.origin + QStringLiteral(": ");
            refusals.append(origin + QString::fromStdString(*refusal));
            continue;
        }
        checked.append({target.device, std::get<CheckedChange>(std::move(result))});
    }

    if (!refusals.isEmpty()) {
        progress_->stop();
        for (const QString& refusal : refusals)
            printError(refusal);
        printError(QCoreApplication::translate("CommandLine", "有参数错误，没有写入任何设备"));
        emit done(kExitBadInput);
        return;
    }

    if (invocation_.dryRun) {
        progress_->stop();
        QString out;
        for (const Checked& device : checked) {
            if (device.change.differences.empty())
                out += QCoreApplication::translate("CommandLine", "%1  无需修改\n").arg(device.device);
            for (const FieldDifference& difference : device.change.differences)
                out += QStringLiteral("%1  %2: %3 -> %4\n")
                           .arg(device.device, QString::fromUtf8(difference.column.data(),
                                                                  static_cast<qsizetype>(difference.column.size())),
                                QString::fromStdString(difference.before), QString::fromStdString(difference.after));
        }
        printOut(out.toUtf8());
        emit done(failures_ > 0 ? kExitUnconfirmed : kExitDone);
        return;
    }
    writeAll(checked);
}

void ChangeCommand::writeAll(const QList<Checked>& checked)
{
    QList<std::pair<QString, WriteParameters>> writes;
    for (const Checked& device : checked) {
        // The device holds these values already: writing them again would
        // only cost time.
        if (device.change.differences.empty())
            printOut(QCoreApplication::translate("CommandLine", "%1  无需修改\n").arg(device.device).toUtf8());
        else
            writes.append({device.device, device.change.plan.parameters});
    }
    batch_ = std::make_unique<WriteBatch>(link_, invocation_.parallel);
    connect(batch_.get(), &WriteBatch::deviceFinished, this,
            [this](const QString& device, const WriteVerdict& verdict) {
                if (verdict.confirmed) {
                    printOut(QCoreApplication::translate("CommandLine", "%1  已写入并核对\n").arg(device).toUtf8());
                    return;
                }
                ++failures_;
                printError(QString::fromStdString(unconfirmedMessage(device.toStdString(), verdict)));
            });
    connect(batch_.get(), &WriteBatch::finished, this, [this] {
        progress_->stop();
        emit done(interrupted_ ? kExitInterrupted : failures_ > 0 ? kExitUnconfirmed : kExitDone);
    });
    batch_->start(writes);
}

} // namespace korvane
