#pragma once

#include "platform/device_link.h"
#include "platform/local_interface.h"
#include "platform/receiving_thread.h"
#include "platform/sender_texts.h"
#include "protocol/memory_map.h"

#include <QByteArray>
#include <QHash>
#include <QHostAddress>
#include <QList>
#include <QTimer>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class QUdpSocket;

namespace korvane {

// The device link over UDP: one socket on the device port, used for sending
// and receiving, owned by this port alone.
class UdpLink : public DeviceLink {
    Q_OBJECT
public:
    struct Options {
        QHostAddress bindAddress = QHostAddress(QHostAddress::AnyIPv4);
        quint16 port = kDevicePort;  // local port and destination port of every send
        // Asked again when the last answer is older than interfacesLifetime,
        // because adapters come and go while the program runs (a laptop
        // joining a wireless network). Asking costs a socket and an ioctl per
        // adapter, so the requests of one read or write share one answer.
        std::function<QList<LocalInterface>()> interfaces = systemInterfaces;
        std::chrono::milliseconds interfacesLifetime{2000};
        // Bursts of replies from many devices must not overflow the socket
        // while the window is busy; the system may grant less.
        int receiveBufferBytes = 4 * 1024 * 1024;
        // Where the platform has it (Linux), a thread of the link's own takes
        // datagrams off the socket, so a busy window cannot let the system's
        // buffer overflow; the datagrams are still handled on the link's
        // thread, a batch at a time.
        bool receiveThread = true;
        // Tests: make the receiving thread fail to start or to wait, to see
        // the link fall back to reading on its own thread.
        ReceivingThread::Fault receiveThreadFault = ReceivingThread::Fault::None;
        // Datagrams are taken this long after they start to arrive, so that
        // a burst costs a few wake-ups, not thousands (docs/receiving.md).
        std::chrono::microseconds gatherTime{1000};
        // While devices keep answering, what was taken is handed on at least
        // this often, about a screen's frame, so the window fills as they answer.
        std::chrono::microseconds holdTime{16000};
        // After a failed bind a send tries the bind again, at most this
        // often: a read started once the other program has left the port
        // works, and a read refused is said once, not for each request.
        std::chrono::milliseconds bindRetry{2000};
    };

    explicit UdpLink(QObject* parent = nullptr);
    explicit UdpLink(Options options, QObject* parent = nullptr);
    ~UdpLink() override;

    void bind() override;
    void send(const QString& address, const QByteArray& datagram) override;
    void broadcast(const QByteArray& datagram) override;
    quint64 sendPaced(const QList<OutgoingDatagram>& datagrams, std::chrono::milliseconds interval) override;
    void stopPaced(quint64 run) override;

    std::optional<OutsideAdapter> outsideAdapter(const QString& address) const override;

    bool isBound() const;
    quint16 port() const { return options_.port; }

private:
    // Binds the socket to the device port, or says why it cannot.
    void tryBind();
    // Bound, or bound now: whether a datagram may leave.
    bool readyToSend();
    // The adapters as last asked, asked again when older than the lifetime.
    const QList<LocalInterface>& currentInterfaces();
    // The plain IPv4 number of a dotted address; warns of any other text.
    static std::optional<quint32> destinationOf(const QString& address);
    void write(const QByteArray& datagram, const QHostAddress& destination);
    // The adapter a device outside the machine's networks answered on; 0:
    // none (the routes decide).
    int adapterOutside(quint32 destination) const;
    // Remembers where a datagram from outside every network arrived.
    void noteArrival(const ReceivedDatagrams::Entry& entry);
    // Nothing on the wire is acknowledged, so this is the only trace of a
    // datagram that never left.
    void reportSendFailure(const QHostAddress& destination, const QString& reason);
    // Has the system drop datagrams from own_ before they wake anybody.
    void filterOwnAddresses();
    void readPending();
    void gatheringEnded();
    // Takes every waiting datagram off the socket and hands them on.
    void drain();
    void takeReceived();
    // Hands on what the receiving thread took, then its paced run's progress.
    void takeFromReceiver();
    // Hands on what the receiving thread kept for a paced run before a send
    // of the program's own, and keeps nothing more of that run; unless a
    // batch is being handed on already (a send from a listener).
    void takeKept();
    // Tells the paced run's progress and failed sends, as last taken.
    void reportPaced();
    // The receiving thread could not start or stopped: Qt's own reading on
    // this thread takes over, said once.
    void fallBack(const QString& reason);
    // Hands received_ on as one batch.
    void deliverReceived();

    Options options_;
    QUdpSocket* socket_ = nullptr;
    QList<LocalInterface> interfaces_;
    std::optional<std::chrono::steady_clock::time_point> interfacesAsked_;
    QList<quint32> own_;  // plain IPv4
    std::vector<Ipv4Network> networks_;
    // Devices outside every network: plain IPv4 to the index of the adapter
    // they were last heard on.
    QHash<quint32, int> outside_;
    int lastOutside_ = 0;  // the adapter such a device was last heard on
    QList<QHostAddress> broadcasts_;
    QTimer gathering_;
    bool waiting_ = false;  // datagrams arrived while gathering
    // A batch points at these.
    SenderTexts senders_;
    // The last batch's buffers, kept for the next one.
    ReceivedDatagrams received_;
    DatagramBatch batch_;
    std::unique_ptr<ReceivingThread> receiver_;
    // When the bind was last tried; none: never.
    std::optional<std::chrono::steady_clock::time_point> bindTried_;
    bool fellBack_ = false;
    bool delivering_ = false;
    quint64 lastRun_ = 0;
    quint64 pacedRun_ = 0;  // the run under way; 0: none
    std::size_t pacedReported_ = 0;
    // Failed sends past the first few are counted, not each printed: hosts
    // that forge replies could otherwise fill the terminal.
    qsizetype sendFailures_ = 0;
};

} // namespace korvane
