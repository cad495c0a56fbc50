#pragma once

#include "protocol/written_fields.h"
#include "protocol/write_verification.h"

#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace korvane {

// A write under way, as it will be recorded once its verdict is known.
struct LoggedWrite {
    QString device;  // dotted IPv4
    QString mac;     // empty when the device never reported it
    std::vector<WrittenField> fields;
    QString replaces = {};  // korvane replace: the MAC of the unit whose settings this one took
};

// The record of every change made to a device, shared by the window and the
// tool: a JSON object per line, appended whole so that several programs may
// record at once (a line's keys: docs/change-log.md). A log that cannot be
// written never stops a device write: one warning, and the change goes on.
class ChangeLog {
public:
    static constexpr qint64 kRotateBytes = 10 * 1024 * 1024;

    // program: "window" or "korvane". path: empty for defaultPath().
    explicit ChangeLog(QString program, QString path = {});

    // changes.jsonl in the user's state folder (platform/user_folder.h):
    // $XDG_STATE_HOME/korvane/, or when XDG_STATE_HOME is unset or not an
    // absolute path ~/.local/state/korvane/ (%LOCALAPPDATA%\korvane\ on Windows).
    static QString defaultPath();

    const QString& path() const { return path_; }
    void setRotateBytes(qint64 bytes) { rotateBytes_ = bytes; }

    // unconfirmed: the message of an unconfirmed write, in the words the
    // program showed.
    void recordWrite(const LoggedWrite& write, const WriteVerdict& verdict, const QString& unconfirmed = {});
    // A command without a verdict: a reboot, "DHCP ON" (target: the
    // broadcast address, or "broadcast" for every network).
    void recordCommand(const QString& action, const QString& target, const QString& mac = {});

    // Appends one line; false (after the warning) when it could not be written.
    bool append(QJsonObject entry);

    // Every entry of the log at path and of its renamed predecessors, oldest
    // first. Lines that are not JSON objects are skipped and counted.
    static QList<QJsonObject> readAll(const QString& path, int* skipped = nullptr);

    // The JSON value of a field's text (a number for a number such as
    // serverPort, a boolean for a switch such as dhcp, null for no value) and
    // back; the kind is the field table's.
    static QJsonValue fieldValue(std::string_view key, const std::optional<std::string>& text);
    static std::optional<QString> fieldText(const QString& key, const QJsonValue& value);

private:
    void rotateIfFull();

    QString program_;
    QString path_;
    qint64 rotateBytes_ = kRotateBytes;
};

} // namespace korvane
