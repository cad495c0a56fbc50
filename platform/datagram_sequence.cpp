#include "datagram_sequence.h"

#include "platform/device_link.h"

namespace korvane {

DatagramSequence::DatagramSequence(DeviceLink& link, QList<OutgoingDatagram> datagrams,
                                   std::chrono::milliseconds interval, QObject* parent)
    : QObject(parent), link_(link), datagrams_(std::move(datagrams)), interval_(interval)
{
    // Coarse timers may fire up to 5% early, and devices rely on the pause
    // between two requests. Single shot, armed after each send: a repeating
    // timer keeps a fixed schedule, so a tick delayed by a busy event loop
    // would be followed by a shorter pause.
    timer_.setTimerType(Qt::PreciseTimer);
    timer_.setSingleShot(true);
    timer_.setInterval(interval_);
    connect(&timer_, &QTimer::timeout, this, &DatagramSequence::sendNext);
}

DatagramSequence::~DatagramSequence()
{
    if (run_ != 0)
        link_.stopPaced(run_);
}

void DatagramSequence::start()
{
    if (started_)
        return;
    started_ = true;
    sendNext();
    if (!pacedByTheLink_ || isFinished())
        return;
    run_ = link_.sendPaced(datagrams_.mid(next_), interval_);
    if (run_ == 0)
        return;
    timer_.stop();
    pacedFrom_ = next_;
    connect(&link_, &DeviceLink::pacedSent, this, &DatagramSequence::onPacedSent);
}

void DatagramSequence::onPacedSent(quint64 run, qsizetype sent, bool ended)
{
    if (run != run_ || run_ == 0)
        return;
    next_ = pacedFrom_ + sent;
    if (!ended)
        return;
    run_ = 0;
    disconnect(&link_, &DeviceLink::pacedSent, this, &DatagramSequence::onPacedSent);
    if (next_ >= datagrams_.size()) {
        emit finished();
        return;
    }
    // The link could not go on: the rest is timed here, the next one a whole
    // interval from now.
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
        return;
    }
    timer_.start();
}

} // namespace korvane
