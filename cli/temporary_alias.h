#pragma once

#include "platform/device_link.h"
#include "platform/device_reader.h"
#include "platform/local_interface.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <QUdpSocket>

#include <functional>
#include <memory>
#include <vector>

namespace korvane {

// Reaches a device outside every network of the machine that answered on no
// adapter through a temporary address in its network, added with the privilege
// and removed at the end, or printed as commands without it (docs/commands.md).
class TemporaryAlias : public QObject {
    Q_OBJECT
public:
    static constexpr int kLifetime = 300;  // seconds
    static constexpr int kPrefix = 24;     // the device's network, its mask not being known

    // taken: addresses that answered the pre-read.
    TemporaryAlias(DeviceLink& link, QString device, QStringList taken, std::chrono::milliseconds wait,
                   QObject* parent = nullptr);

    void start();

signals:
    // The device answers at its address now, through the address added.
    void reached();
    // It cannot be reached: exit status (3), what was said is said.
    void failed(int status);

private:
    void nextAdapter();
    void probeCandidate();
    void candidateProbed();
    void chosen(quint32 address);
    void readThere(quint32 address);
    void printCommands(quint32 address);

    DeviceLink& link_;
    QString device_;
    QStringList taken_;
    std::chrono::milliseconds wait_;
    bool privileged_ = false;
    QList<LocalInterface> adapters_;
    qsizetype adapter_ = -1;
    std::vector<quint32> candidates_;
    std::size_t candidate_ = 0;
    QUdpSocket probe_;
    QTimer probeWait_;
    std::unique_ptr<DeviceReader> reader_;
    QStringList commands_;
};

// The commands that add address (a /kPrefix, for kLifetime seconds on Linux)
// to the adapter by hand, for Linux and for Windows, and remove it again:
// `ip` names the adapter by its system name, `netsh` by the name Windows
// shows (its friendly name, not Qt's internal one). One line each.
QStringList aliasCommands(const LocalInterface& adapter, quint32 address);

// Removes every address TemporaryAlias added, saying so; the program calls
// it once it has ended its command.
void removeTemporaryAddresses();

} // namespace korvane
