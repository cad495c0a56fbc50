#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>
#include <QTimer>

#include <chrono>
#include <optional>

namespace korvane {

class DeviceLink;

struct OutgoingDatagram {
    std::optional<QString> destination;  // dotted IPv4 address; none: broadcast
    QByteArray bytes;
};

// Sends a fixed list of datagrams at a fixed pace from the event loop: the
// first at once, then one per interval. Between two sends the event loop runs
// on, so replies and clicks are handled while the sequence is under way.
class DatagramSequence : public QObject {
    Q_OBJECT
public:
    DatagramSequence(DeviceLink& link, QList<OutgoingDatagram> datagrams, std::chrono::milliseconds interval,
                     QObject* parent = nullptr);

    // Sends the first datagram before returning. Does nothing once started.
    void start();

    // Tells the link, at each send but the last, when the next one comes, so
    // that the replies to a request may wait for it (see
    // DeviceLink::nextSendAt). Only for requests whose replies are not
    // awaited, such as a read's.
    void setRepliesMayWaitForTheNextSend(bool wait) { repliesMayWait_ = wait; }

    std::chrono::milliseconds interval() const { return interval_; }
    const QList<OutgoingDatagram>& datagrams() const { return datagrams_; }
    qsizetype sentCount() const { return next_; }
    bool isFinished() const { return started_ && next_ >= datagrams_.size(); }

signals:
    // Right after the last send; no pause follows it.
    void finished();

private:
    void sendNext();

    DeviceLink& link_;
    QList<OutgoingDatagram> datagrams_;
    std::chrono::milliseconds interval_{};
    QTimer timer_;
    qsizetype next_ = 0;
    bool started_ = false;
    bool repliesMayWait_ = false;
};

} // namespace korvane
