/*
 * Keeps a log of writes and commands as one JSON object per line and reads it back. recordWrite
 * and recordCommand build an entry; append adds time, program, user and host, then rotates a full
 * file and writes the line, both under the folder's lock. readAll joins the renamed files and the
 * current one, oldest file first. fieldValue and fieldText are the two directions between a
 * field's text and its JSON value.
 */
#include "change_log.h"

#include "platform/user_folder.h"

#include "form/fields.h"
#include "platform/private_files.h"
#include "protocol/byte_bridge.h"
#include "protocol/hex.h"
#include "protocol/utf8_text.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QSysInfo>
#include <QtGlobal>

#ifdef Q_OS_UNIX
#include <pwd.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace korvane {

namespace {

// The first variable that is not empty wins; the system's entry for the effective user comes after
// them. If nothing is found the name is empty, and the log then holds an empty string rather than
// null.
QString userName()
{
    for (const char* name : {"USER", "LOGNAME", "USERNAME"}) {
        const QString value = qEnvironmentVariable(name);
        if (!value.isEmpty())
            return value;
    }
#ifdef Q_OS_UNIX
    // Services and sudo -i shells may set none of them.
    if (const passwd* entry = getpwuid(geteuid()))
        return QString::fromLocal8Bit(entry->pw_name);
#endif
    return {};
}

QString nowText()
{
    const QDateTime now = QDateTime::currentDateTime();
    // Local time with its offset spelled out: Qt writes "Z" for an offset
    // of 0, and a reader should not have to know two forms.
    const int offset = now.offsetFromUtc();
    // The sign is written separately, so the division works on the absolute value: an offset of
    // -1800 seconds gives 30 minutes and "-00:30", where a signed hour of 0 would lose the minus.
    const int minutes = std::abs(offset) / 60;
    return now.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss"))
         + QStringLiteral("%1%2:%3")
               .arg(offset < 0 ? QLatin1Char('-') : QLatin1Char('+'))
               .arg(minutes / 60, 2, 10, QLatin1Char('0'))
               .arg(minutes % 60, 2, 10, QLatin1Char('0'));
}

QString fromStd(const std::string& text)
{
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

QJsonValue orNull(const QString& text)
{
    return text.isEmpty() ? QJsonValue(QJsonValue::Null) : QJsonValue(text);
}

FieldKind kindOf(std::string_view key)
{
    const FieldInfo* info = fieldByKey(key);
    // A key without a row in the field table counts as text, so its value is still logged and read
    // back as a string.
    return info ? info->kind : FieldKind::Text;
}

} // namespace

ChangeLog::ChangeLog(QString program, QString path)
    : program_(std::move(program)), path_(path.isEmpty() ? defaultPath() : std::move(path))
{
}

QString ChangeLog::defaultPath()
{
    return userFolder(UserFolder::State) + QStringLiteral("/changes.jsonl");
}

// The port "80" becomes the number 80 and DHCP "on" becomes true. Cards stay strings, which keeps
// their leading zeros. A number's text must begin with decimal digits that fit an int, as
// std::stoi throws otherwise.
QJsonValue ChangeLog::fieldValue(std::string_view key, const std::optional<std::string>& text)
{
    if (!text)
        return QJsonValue(QJsonValue::Null);
    switch (kindOf(key)) {
    case FieldKind::Number:
        return std::stoi(*text);
    case FieldKind::Switch:
        return *text == "on";
    case FieldKind::Address:
    case FieldKind::Text:
    case FieldKind::Card:
        break;
    }
    return fromStd(*text);
}

// A string is accepted for a field of any kind. Null, which fieldValue writes for an absent value,
// gives nothing, as does a number or boolean under a key of another kind.
std::optional<QString> ChangeLog::fieldText(const QString& key, const QJsonValue& value)
{
    const FieldKind kind = kindOf(key.toStdString());
    if (kind == FieldKind::Number && value.isDouble())
        return QString::number(value.toInteger());
    if (kind == FieldKind::Switch && value.isBool())
        return QString::fromLatin1(value.toBool() ? "on" : "off");
    if (value.isString())
        return value.toString();
    return std::nullopt;
}

void ChangeLog::recordWrite(const LoggedWrite& write, const WriteVerdict& verdict, const QString& unconfirmed)
{
    QJsonObject fields;
    for (const WrittenField& field : write.fields) {
        QJsonObject values{{QStringLiteral("before"), fieldValue(field.key, field.before)},
                           {QStringLiteral("after"), fieldValue(field.key, field.after)}};
        // A text of another encoding than UTF-8 shows replacement marks: its
        // bytes beside it let a revert write back what the device held.
        if (field.before && !isUtf8(*field.before))
            values.insert(QStringLiteral("beforeHex"), fromStd(hexEncode(asBytes(*field.before))));
        if (!isUtf8(field.after))
            values.insert(QStringLiteral("afterHex"), fromStd(hexEncode(asBytes(field.after))));
        // The object is keyed by field, so a second entry with the same key would replace the
        // first.
        fields.insert(QLatin1String(field.key.data(), static_cast<qsizetype>(field.key.size())), values);
    }
    QJsonObject entry{{QStringLiteral("action"), QStringLiteral("write")},
                      {QStringLiteral("device"), write.device},
                      {QStringLiteral("mac"), orNull(write.mac)},
                      {QStringLiteral("fields"), fields}};
    if (!write.replaces.isEmpty())
        entry.insert(QStringLiteral("replaces"), write.replaces);
    // Confirmed takes precedence over superseded, and only the remaining case carries a message.
    if (verdict.confirmed) {
        entry.insert(QStringLiteral("verdict"), QStringLiteral("confirmed"));
    } else if (verdict.superseded) {
        entry.insert(QStringLiteral("verdict"), QStringLiteral("superseded"));
    } else {
        entry.insert(QStringLiteral("verdict"), QStringLiteral("unconfirmed"));
        entry.insert(QStringLiteral("message"), unconfirmed);
    }
    append(entry);
}

void ChangeLog::recordCommand(const QString& action, const QString& target, const QString& mac)
{
    // No verdict is passed in for a command, so the entry says no more than that it was sent.
    append({{QStringLiteral("action"), action},
            {QStringLiteral("device"), target},
            {QStringLiteral("mac"), orNull(mac)},
            {QStringLiteral("verdict"), QStringLiteral("sent")}});
}

bool ChangeLog::append(QJsonObject entry)
{
    entry.insert(QStringLiteral("time"), nowText());
    entry.insert(QStringLiteral("program"), program_);
    entry.insert(QStringLiteral("user"), userName());
    entry.insert(QStringLiteral("host"), QSysInfo::machineHostName());
    // Compact JSON has no line breaks of its own and escapes those inside strings, so an entry is
    // exactly one line, which readAll relies on.
    const QByteArray line = QJsonDocument(entry).toJson(QJsonDocument::Compact) + '\n';

    const QFileInfo info(path_);
    QString failure;
    // The folder must exist before it can be locked.
    if (!makePrivateFolder(info.absolutePath())) {
        failure = QCoreApplication::translate("ChangeLog", "无法创建目录");
    } else {
        // Two programs rotating at once would each rename the file; under
        // the lock one renames and both lines land in the new file.
        const FolderLock lock(info.absolutePath());
        // Must come before the file is opened, so that the line goes to the new file and not to
        // the one just renamed.
        rotateIfFull();
        // Declared after the lock and so destroyed before it: the file is closed while the lock is
        // still held.
        QFile file;
        // Unbuffered: the line goes to the file in one write, which the
        // system appends whole at the file's end.
        if (!openPrivateForAppend(file, path_))
            failure = file.errorString().isEmpty() ? QString::fromLocal8Bit(std::strerror(errno)) : file.errorString();
        else if (file.write(line) != line.size())
            failure = file.errorString();
    }
    if (failure.isEmpty())
        return true;
    // A failure is reported as a warning and by the result, not by an exception, so a log that
    // cannot be written does not interrupt the caller.
    qWarning("%s", qUtf8Printable(QCoreApplication::translate("ChangeLog", "无法写入修改记录 %1：%2").arg(path_, failure)));
    return false;
}

void ChangeLog::rotateIfFull()
{
    const QFileInfo info(path_);
    // The size is tested before the new line is added, so a file can end up larger than
    // rotateBytes_ by part of its last line.
    if (!info.exists() || info.size() < rotateBytes_)
        return;
    const QString stem = info.absolutePath() + QLatin1Char('/') + info.completeBaseName() + QLatin1Char('-')
                       + QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-ddTHHmmss"));
    QString target = stem + QStringLiteral(".jsonl");
    // The first file of a second has no number and the next one gets "-2"; readAll therefore sorts
    // a name without a number as number 1.
    for (int n = 2; QFileInfo::exists(target); ++n)
        target = stem + QStringLiteral("-%1.jsonl").arg(n);
    // Another program may have renamed it a moment ago: then the new file
    // is already there, and that is just as good.
    QFile::rename(path_, target);
}

QList<QJsonObject> ChangeLog::readAll(const QString& path, int* skipped)
{
    const QFileInfo info(path);
    const QDir dir = info.absoluteDir();
    // Renamed files in the order they were renamed: by their date, then by
    // the number that a second rename within the same second adds.
    QStringList names = dir.entryList({info.completeBaseName() + QStringLiteral("-*.") + info.suffix()}, QDir::Files);
    static const QRegularExpression numbered(QStringLiteral("^(.*T\\d{6})-(\\d+)\\.[^.]*$"));
    // Builds a sort key with the number padded to six digits: "-2" becomes "-000002" and "-10"
    // becomes "-000010", whereas the plain names would put 10 before 2. The pattern asks for T and
    // six digits before the number, so that parts of the date are not taken for it.
    const auto order = [](const QString& name) {
        const QRegularExpressionMatch match = numbered.match(name);
        if (!match.hasMatch())
            return name.section(QLatin1Char('.'), 0, -2) + QStringLiteral("-000001");
        return match.captured(1) + QStringLiteral("-%1").arg(match.captured(2).toInt(), 6, 10, QLatin1Char('0'));
    };
    std::sort(names.begin(), names.end(), [&](const QString& a, const QString& b) { return order(a) < order(b); });
    // The current file holds the newest entries and does not match the pattern with the dash, so
    // it is added last.
    names.append(info.fileName());
    QList<QJsonObject> entries;
    int bad = 0;
    for (const QString& name : names) {
        QFile file(dir.filePath(name));
        // A file that cannot be opened, such as a current file that does not exist yet, is passed
        // over without being counted in skipped.
        if (!file.open(QIODevice::ReadOnly))
            continue;
        while (!file.atEnd()) {
            const QByteArray line = file.readLine().trimmed();
            if (line.isEmpty())
                continue;
            // A line cut short does not parse; it is counted, and reading goes on with the next
            // line.
            const QJsonDocument document = QJsonDocument::fromJson(line);
            if (document.isObject())
                entries.append(document.object());
            else
                ++bad;
        }
    }
    if (skipped)
        *skipped = bad;
    return entries;
}

} // namespace korvane
