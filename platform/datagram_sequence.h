#pragma once

#include "platform/outgoing_datagram.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>
#include <QTimer>

#include <chrono>
#include <optional>

namespace korvane {

class DeviceLink;

// Sends a fixed list of datagrams at a fixed pace from the event loop: the
// first at once, then one per interval. Between two sends the event loop runs
// on, so replies and clicks are handled while the sequence is under way.
class DatagramSequence : public QObject {
    Q_OBJECT
public:
    DatagramSequence(DeviceLink& link, QList<OutgoingDatagram> datagrams, std::chrono::milliseconds interval,
                     QObject* parent = nullptr);
    // Stops the link's sends of it, if they are under way.
    ~DatagramSequence() override;

    // Sends the first datagram before returning. Does nothing once started.
    void start();

    // Lets the link send all but the first datagram itself, at the same
    // pace, and keep their replies for a few sends (see
    // DeviceLink::sendPaced); where it cannot, the sequence times them as
    // usual. Only for requests whose replies are not awaited, such as a
    // read's. Set before start().
    void setPacedByTheLink(bool paced) { pacedByTheLink_ = paced; }

    std::chrono::milliseconds interval() const { return interval_; }
    const QList<OutgoingDatagram>& datagrams() const { return datagrams_; }
    // While the link paces them, as far as it last told.
    qsizetype sentCount() const { return next_; }
    bool isFinished() const { return started_ && next_ >= datagrams_.size(); }

signals:
    // Right after the last send; no pause follows it.
    void finished();

private:
    void sendNext();
    void onPacedSent(quint64 run, qsizetype sent, bool ended);

    DeviceLink& link_;
    QList<OutgoingDatagram> datagrams_;
    std::chrono::milliseconds interval_{};
    QTimer timer_;
    qsizetype next_ = 0;
    bool started_ = false;
    bool pacedByTheLink_ = false;
    quint64 run_ = 0;  // the link's run of the rest; 0: none
    qsizetype pacedFrom_ = 0;  // the first datagram of that run
};

} // namespace korvane
