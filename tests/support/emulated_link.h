#pragma once

#include "emulator/emulated_device.h"
#include "platform/byte_array_bridge.h"
#include "tests/support/memory_link.h"

#include <QHash>
#include <QTimer>

#include <memory>

// A memory link with the emulator's device logic at the other end: a
// datagram reaches the device it is sent to (every device, when broadcast),
// and each reply a device plans comes back from its address after the
// device's delay, on the event loop. Nothing here is a device of its own.
class EmulatedLink : public MemoryLink {
public:
    using Device = korvane::emulator::EmulatedDevice;
    using Delivery = korvane::emulator::Delivery;

    using MemoryLink::MemoryLink;

    void send(const QString& address, const QByteArray& datagram) override
    {
        MemoryLink::send(address, datagram);
        reach(address, datagram, Delivery::Unicast);
    }
    void broadcast(const QByteArray& datagram) override
    {
        MemoryLink::broadcast(datagram);
        for (auto device = devices.cbegin(); device != devices.cend(); ++device)
            reach(device.key(), datagram, Delivery::Broadcast);
    }

    QHash<QString, std::shared_ptr<Device>> devices;  // by address

private:
    void reach(const QString& address, const QByteArray& datagram, Delivery delivery)
    {
        const auto device = devices.value(address);
        if (!device)
            return;
        const auto reply = device->receive(korvane::asBytes(datagram), delivery);
        if (!reply)
            return;
        const QByteArray bytes = korvane::toByteArray(reply->datagram);
        QTimer::singleShot(reply->delay, Qt::PreciseTimer, this,
                           [this, address, bytes] { deliver(address, bytes); });
    }
};
