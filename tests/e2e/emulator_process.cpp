/*
 * Runs the emulator as a child process and turns its answers into values a test can query. The two
 * talk in lines: a start succeeds once a line beginning with ready has come, then each command is
 * one line in and one line out, paired by order alone. The dump command is answered with JSON on a
 * single line, parsed into a snapshot of the devices with their replies, writes and commands. A
 * snapshot does not follow the emulator, so later changes need a new one.
 */
#include "emulator_process.h"

#include <QDeadlineTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>

namespace {

// Generous: under the sanitizers and a loaded machine a start takes a while.
constexpr std::chrono::milliseconds kAnswerTimeout{20000};

} // namespace

bool EmulatedDeviceState::hasPendingReplies() const
{
    return std::any_of(replies.begin(), replies.end(), [](const EmulatedReply& r) { return r.outcome == QLatin1String("pending"); });
}

// Gives the offsets in the order the replies went out, which need not be their order in the list:
// offset 16 with order 7 and offset 0 with order 3 give 0, 16.
QList<quint16> EmulatedDeviceState::sentOffsets() const
{
    QList<EmulatedReply> sent;
    for (const auto& reply : replies)
        if (reply.outcome == QLatin1String("sent"))
            sent.append(reply);
    std::sort(sent.begin(), sent.end(), [](const EmulatedReply& a, const EmulatedReply& b) { return a.order < b.order; });
    QList<quint16> offsets;
    for (const auto& reply : sent)
        offsets.append(reply.offset);
    return offsets;
}

// Only orders above 0 count, so 0 can stand for no reply sent: orders 0, 7 and 3 give 3.
qint64 EmulatedDeviceState::firstSent() const
{
    qint64 first = 0;
    for (const auto& reply : replies)
        if (reply.order > 0 && (first == 0 || reply.order < first))
            first = reply.order;
    return first;
}

// The pointer leads into devices, so it holds only as long as this state lives and its list is
// unchanged.
const EmulatedDeviceState* EmulatorState::device(const QString& address) const
{
    for (const auto& device : devices)
        if (device.address == address)
            return &device;
    return nullptr;
}

QStringList EmulatorState::addressesByFirstReply(const QHash<QString, qsizetype>& since) const
{
    QList<std::pair<qint64, QString>> heard;
    for (const auto& device : devices) {
        EmulatedDeviceState recent = device;
        // The hash gives, by address, how many replies to skip: with 2 of 5 seen, the last three
        // remain. An address not in it counts as 0, so the whole list is looked at.
        recent.replies = device.replies.mid(since.value(device.address));
        if (const qint64 first = recent.firstSent(); first > 0)
            heard.append({first, device.address});
    }
    std::sort(heard.begin(), heard.end());
    QStringList addresses;
    for (const auto& [order, address] : heard)
        addresses.append(address);
    return addresses;
}

// Only text that is not a JSON object fails. Missing keys and values of another type become empty,
// 0 or false, so an object without devices gives an empty state.
std::optional<EmulatorState> parseEmulatorDump(const QByteArray& json)
{
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(json, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    EmulatorState state;
    const QJsonArray devices = document.object().value(QLatin1String("devices")).toArray();
    for (const QJsonValue& value : devices) {
        const QJsonObject object = value.toObject();
        EmulatedDeviceState device;
        device.address = object.value(QLatin1String("address")).toString();
        device.memory = QByteArray::fromHex(object.value(QLatin1String("memory")).toString().toLatin1());
        device.silent = object.value(QLatin1String("silent")).toBool();
        device.mac = object.value(QLatin1String("mac")).toString();
        device.link = object.value(QLatin1String("link")).toString();
        device.ignored = object.value(QLatin1String("ignored")).toInteger();
        for (const QJsonValue& entry : object.value(QLatin1String("replies")).toArray()) {
            const QJsonObject reply = entry.toObject();
            // The values fill the fields by position, so their order must match the declaration of
            // the struct.
            device.replies.append({static_cast<quint16>(reply.value(QLatin1String("offset")).toInt()),
                                   reply.value(QLatin1String("delivery")).toString(),
                                   reply.value(QLatin1String("outcome")).toString(),
                                   reply.value(QLatin1String("held")).toBool(),
                                   reply.value(QLatin1String("order")).toInteger()});
        }
        for (const QJsonValue& entry : object.value(QLatin1String("writes")).toArray()) {
            const QJsonObject write = entry.toObject();
            device.writes.append({static_cast<quint16>(write.value(QLatin1String("offset")).toInt()),
                                  write.value(QLatin1String("size")).toInt(),
                                  write.value(QLatin1String("delivery")).toString(),
                                  write.value(QLatin1String("result")).toString()});
        }
        for (const QJsonValue& entry : object.value(QLatin1String("commands")).toArray()) {
            const QJsonObject command = entry.toObject();
            device.commands.append({command.value(QLatin1String("code")).toInt(),
                                    command.value(QLatin1String("argument")).toInt(),
                                    command.value(QLatin1String("delivery")).toString()});
        }
        state.devices.append(device);
    }
    return state;
}

EmulatorProcess::EmulatorProcess(QString executable, QStringList launchPrefix)
    : executable_(std::move(executable))
    , launchPrefix_(std::move(launchPrefix))
{
}

EmulatorProcess::~EmulatorProcess()
{
    stop();
}

bool EmulatorProcess::start(const QStringList& arguments)
{
    stop();
    process_ = std::make_unique<QProcess>();
    process_->setProcessChannelMode(QProcess::SeparateChannels);
    // With a prefix, its first word is the program run and the executable becomes an argument;
    // without one, the executable is the program.
    QStringList command = launchPrefix_;
    command << executable_ << arguments;
    process_->start(command.takeFirst(), command);
    if (!process_->waitForStarted(static_cast<int>(kAnswerTimeout.count()))) {
        error_ = QStringLiteral("cannot start %1: %2").arg(executable_, process_->errorString());
        return false;
    }
    const auto line = readLine(kAnswerTimeout);
    if (!line || !line->startsWith("ready")) {
        // A short wait lets a failing process end, so that its stderr is there for the message.
        process_->waitForFinished(2000);
        error_ = QStringLiteral("no ready line; stderr: %1").arg(QString::fromUtf8(process_->readAllStandardError()));
        return false;
    }
    return true;
}

// Output arrives in pieces of any size, so it gathers in stdoutBuffer_ until a newline is there;
// what follows the newline stays for the next call.
std::optional<QByteArray> EmulatorProcess::readLine(std::chrono::milliseconds timeout)
{
    QDeadlineTimer deadline(timeout);
    for (;;) {
        const qsizetype end = stdoutBuffer_.indexOf('\n');
        if (end >= 0) {
            QByteArray line = stdoutBuffer_.left(end);
            stdoutBuffer_.remove(0, end + 1);
            return line;
        }
        if (!process_ || process_->state() == QProcess::NotRunning) {
            // The last output of a process that has ended can still hold whole lines, so it is
            // collected before giving up; a rest without a newline is not returned.
            stdoutBuffer_ += process_ ? process_->readAllStandardOutput() : QByteArray();
            if (stdoutBuffer_.contains('\n'))
                continue;
            return std::nullopt;
        }
        if (deadline.hasExpired())
            return std::nullopt;
        // The wait is at least 1 ms, since a negative timeout would make Qt wait without limit.
        process_->waitForReadyRead(static_cast<int>(std::max<qint64>(1, deadline.remainingTime())));
        stdoutBuffer_ += process_->readAllStandardOutput();
    }
}

// An empty result stands for no running process, no answer in time or an empty answer.
QString EmulatorProcess::command(const QString& line)
{
    if (!process_ || process_->state() != QProcess::Running)
        return {};
    process_->write(line.toUtf8() + '\n');
    process_->waitForBytesWritten(static_cast<int>(kAnswerTimeout.count()));
    return QString::fromUtf8(readLine(kAnswerTimeout).value_or(QByteArray()));
}

std::optional<EmulatorState> EmulatorProcess::state()
{
    const QString answer = command(QStringLiteral("dump"));
    if (answer.isEmpty())
        return std::nullopt;
    return parseEmulatorDump(answer.toUtf8());
}

std::optional<int> EmulatorProcess::waitForExit(std::chrono::milliseconds timeout)
{
    if (!process_)
        return std::nullopt;
    // waitForFinished returns false for a process that has already ended, so the state is asked
    // first.
    if (process_->state() != QProcess::NotRunning && !process_->waitForFinished(static_cast<int>(timeout.count())))
        return std::nullopt;
    if (process_->exitStatus() != QProcess::NormalExit)
        return std::nullopt;
    return process_->exitCode();
}

void EmulatorProcess::stop()
{
    if (!process_)
        return;
    if (process_->state() != QProcess::NotRunning) {
        process_->terminate();
        if (!process_->waitForFinished(5000)) {
            process_->kill();
            process_->waitForFinished(5000);
        }
    }
    process_.reset();
    // Lines left from this process must not be taken for the ready line of the next.
    stdoutBuffer_.clear();
}

qint64 EmulatorProcess::processId() const
{
    return process_ ? process_->processId() : 0;
}

QString EmulatorProcess::errorText() const
{
    return error_;
}
