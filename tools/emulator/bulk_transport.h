#pragma once

#include "emulated_device.h"

#include <QObject>
#include <QString>

#include <chrono>
#include <cstdint>
#include <optional>
#include <queue>
#include <unordered_map>
#include <vector>

class QSocketNotifier;
class QTimer;

namespace korvane::emulator {

// Puts thousands of emulated devices on the network through one socket bound
// to the wildcard address, which is only sound inside a network namespace of
// the emulator's own (docs/emulator.md).
class BulkTransport : public QObject {
    Q_OBJECT
public:
    // devices must outlive the transport; order counts every datagram sent.
    BulkTransport(std::vector<EmulatedDevice>& devices, bool burst, std::uint64_t& order, QObject* parent = nullptr);
    ~BulkTransport() override;

    // Opens and binds the socket; gives the reason when it cannot.
    std::optional<QString> start(std::uint16_t port);

    // Datagrams that reached the socket for no device's address.
    std::uint64_t strayDatagrams() const { return stray_; }

private:
    struct Outgoing {
        std::size_t device = 0;
        std::uint32_t destination = 0;  // host byte order
        std::uint16_t destinationPort = 0;
        PlannedReply reply;
    };
    struct Waiting {
        std::chrono::steady_clock::time_point due;
        std::uint64_t sequence = 0;  // keeps replies due at the same time in planning order
        Outgoing outgoing;
        bool operator>(const Waiting& other) const
        {
            return due != other.due ? due > other.due : sequence > other.sequence;
        }
    };

    void readPending();
    void deliver(std::size_t device, std::span<const std::uint8_t> datagram, std::uint32_t sender, Delivery delivery);
    void sendDue();
    void flush();
    void armTimer();

    std::vector<EmulatedDevice>& devices_;
    bool burst_ = false;
    std::uint64_t& order_;
    int socket_ = -1;
    std::uint16_t port_ = 0;
    QSocketNotifier* readNotifier_ = nullptr;
    QTimer* timer_ = nullptr;
    std::unordered_map<std::uint32_t, std::size_t> byAddress_;
    std::unordered_map<std::uint32_t, std::vector<std::size_t>> byBroadcast_;
    std::vector<Outgoing> ready_;
    std::priority_queue<Waiting, std::vector<Waiting>, std::greater<>> waiting_;
    std::uint64_t planned_ = 0;
    std::uint64_t stray_ = 0;
};

} // namespace korvane::emulator
