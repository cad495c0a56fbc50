#pragma once

#include "emulator/emulated_device.h"
#include "emulator/ipv4_interface.h"
#include "platform/byte_array_bridge.h"
#include "protocol/read_block_request.h"
#include "tests/support/memory_link.h"

#include <QMultiHash>
#include <QTimer>

#include <chrono>
#include <memory>
#include <optional>
#include <string>

// A memory link with the emulator's device logic at the other end: a
// datagram reaches the devices at the address it is sent to (every device,
// when broadcast), and each reply a device plans comes back from its address
// after the device's delay, on the event loop. A device told to reboot is off
// the network for bootTime and comes back where its memory says. Nothing
// here is a device of its own.
class EmulatedLink : public MemoryLink {
public:
    using Device = korvane::emulator::EmulatedDevice;
    using Delivery = korvane::emulator::Delivery;

    using MemoryLink::MemoryLink;

    // A device at address (dotted IPv4, a /24 network) holding memory.
    std::shared_ptr<Device> add(const QString& address, const korvane::ParameterMemory& memory,
                                const korvane::emulator::DeviceBehaviour& behaviour = {}, std::uint64_t seed = 1)
    {
        const auto interface = std::get<korvane::emulator::Ipv4Interface>(
            korvane::emulator::parseDeviceInterface(address.toStdString() + "/24"));
        const auto device = std::make_shared<Device>(interface, memory, behaviour, seed);
        devices.insert(address, device);
        return device;
    }

    void send(const QString& address, const QByteArray& datagram) override
    {
        MemoryLink::send(address, datagram);
        for (const auto& device : devices.values(address))
            reach(address, device, datagram, Delivery::Unicast);
    }
    void broadcast(const QByteArray& datagram) override
    {
        MemoryLink::broadcast(datagram);
        const auto everyone = devices;  // a reboot may move a device meanwhile
        for (auto device = everyone.cbegin(); device != everyone.cend(); ++device)
            reach(device.key(), device.value(), datagram, Delivery::Broadcast);
    }

    // By the address each device is at now; several when they share one.
    QMultiHash<QString, std::shared_ptr<Device>> devices;
    // Replies the network loses the first time they are sent: the block
    // offsets of the read requests, by the address of the device answering.
    QMultiHash<QString, quint16> losesOnce;
    std::chrono::milliseconds bootTime{100};
    bool delivering = false;  // a device's reply is being handed to the listeners

private:
    void reach(const QString& address, const std::shared_ptr<Device>& device, const QByteArray& datagram,
               Delivery delivery)
    {
        const auto reply = device->receive(korvane::asBytes(datagram), delivery);
        if (device->takeRebootRequest())
            reboot(address, device);
        if (!reply)
            return;
        if (const auto offset = korvane::decodeReadBlockRequest(korvane::asBytes(datagram));
            offset && losesOnce.remove(address, *offset) > 0)
            return;
        const QByteArray bytes = korvane::toByteArray(reply->datagram);
        QTimer::singleShot(reply->delay, Qt::PreciseTimer, this,
                           [this, address, bytes] {
                               delivering = true;
                               deliver(address, bytes);
                               delivering = false;
                           });
    }

    void reboot(const QString& address, const std::shared_ptr<Device>& device)
    {
        device->startBoot();
        QTimer::singleShot(bootTime, this, [this, address, device] {
            device->finishBoot(device->addressAfterBoot());
            devices.remove(address, device);
            devices.insert(QString::fromStdString(korvane::emulator::formatIpv4(device->interface().address)), device);
        });
    }
};
