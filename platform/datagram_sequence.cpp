#include "datagram_sequence.h"

#include "platform/device_link.h"

namespace korvane {

DatagramSequence::DatagramSequence(DeviceLink& link, QList<OutgoingDatagram> datagrams,
                                   std::chrono::milliseconds interval, QObject* parent)
    : QObject(parent), link_(link), datagrams_(std::move(datagrams)), interval_(interval)
{
    // Coarse timers may fire up to 5% early, and devices rely on the pause
    // between two requests.
    timer_.setTimerType(Qt::PreciseTimer);
    timer_.setInterval(interval_);
    connect(&timer_, &QTimer::timeout, this, &DatagramSequence::sendNext);
}

void DatagramSequence::start()
{
    if (started_)
        return;
    started_ = true;
    sendNext();
    if (!isFinished())
        timer_.start();
}

void DatagramSequence::sendNext()
{
    if (next_ < datagrams_.size()) {
        const OutgoingDatagram& datagram = datagrams_.at(next_);
        ++next_;
        if (datagram.destination)
            link_.send(*datagram.destination, datagram.bytes);
        else
            link_.broadcast(datagram.bytes);
    }
    if (next_ >= datagrams_.size()) {
        timer_.stop();
        emit finished();
    }
}

} // namespace korvane
