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
// adapter (its replies go only into its own subnet): with the privilege, a
// temporary address of the machine in the device's network, on each adapter
// in turn until the device answers a broadcast block-0 read there; the
// address is chosen free (no device answered from it, nothing answers its
// ARP), lives for kLifetime seconds and is removed when the program ends
// (removeTemporaryAddresses). Without the privilege, it chooses the address
// the same way and prints the commands that would add it, for Linux and for
// Windows. Everything runs from the event loop.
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

// Removes every address TemporaryAlias added, saying so; the program calls
// it once it has ended its command.
void removeTemporaryAddresses();

} // namespace korvane
