// Where the time of a site-wide write goes: the command-line tool's write
// batch and verified writer, over the real UDP link, writing every device of
// a range, with every send and reply time-stamped on the way. Per device:
//   queue     from the start of the batch to the device's first write
//   wire      from the first write to the first read-back (the five writes
//             and the pause before reading back)
//   read-back from the first read-back to the verdict (with any resends)
//
// Run it only inside a network namespace of its own (bench/run_scale.sh).
// Usage: korvane_apply_bench --first ADDRESS --devices N [--parallel P]
// Prints key=value pairs on one line.

#include "bench/bench_support.h"
#include "cli/write_batch.h"
#include "platform/byte_array_bridge.h"
#include "platform/udp_link.h"
#include "protocol/read_block_request.h"
#include "protocol/write_block_request.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QHash>
#include <QHostAddress>

#include <algorithm>
#include <cstdio>
#include <vector>

using namespace korvane;

namespace {

struct DeviceTimes {
    qint64 firstWrite = -1;
    qint64 firstReadBack = -1;
    qint64 verdict = -1;
    int writes = 0;
    int readBacks = 0;
};

// The real link, with the time of every send noted per device.
class TimedLink : public DeviceLink {
public:
    TimedLink(UdpLink& link, const QElapsedTimer& clock) : link_(link), clock_(clock)
    {
        connect(&link_, &DeviceLink::datagramsReceived, this, &DeviceLink::datagramsReceived);
        connect(&link_, &DeviceLink::bindFailed, this, &DeviceLink::bindFailed);
    }
    void bind() override { link_.bind(); }
    void broadcast(const QByteArray& datagram) override { link_.broadcast(datagram); }
    void send(const QString& address, const QByteArray& datagram) override
    {
        DeviceTimes& times = devices[address];
        const qint64 now = clock_.nsecsElapsed();
        if (korvane::decodeWriteBlockRequest(asBytes(datagram))) {
            if (times.firstWrite < 0)
                times.firstWrite = now;
            ++times.writes;
        } else if (korvane::decodeReadBlockRequest(asBytes(datagram))) {
            if (times.firstReadBack < 0)
                times.firstReadBack = now;
            ++times.readBacks;
        }
        link_.send(address, datagram);
    }

    QHash<QString, DeviceTimes> devices;

private:
    UdpLink& link_;
    const QElapsedTimer& clock_;
};

struct Spread {
    double median = 0;
    double worst = 0;
};

Spread spreadMs(std::vector<qint64> values)
{
    if (values.empty())
        return {};
    std::sort(values.begin(), values.end());
    return {values[values.size() / 2] / 1e6, values.back() / 1e6};
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    quint32 first = 0;
    int count = 0;
    int parallel = 256;
    const QStringList arguments = app.arguments();
    for (int i = 1; i + 1 < arguments.size(); i += 2) {
        if (arguments[i] == QLatin1String("--first"))
            first = QHostAddress(arguments[i + 1]).toIPv4Address();
        else if (arguments[i] == QLatin1String("--devices"))
            count = arguments[i + 1].toInt();
        else if (arguments[i] == QLatin1String("--parallel"))
            parallel = arguments[i + 1].toInt();
    }
    if (first == 0 || count <= 0) {
        std::fprintf(stderr, "usage: korvane_apply_bench --first ADDRESS --devices N [--parallel P]\n");
        return 2;
    }

    QElapsedTimer clock;
    UdpLink udp;
    TimedLink link(udp, clock);
    bool bindFailed = false;
    QObject::connect(&link, &DeviceLink::bindFailed, [&](const QString& reason) {
        std::fprintf(stderr, "korvane_apply_bench: %s\n", qPrintable(reason));
        bindFailed = true;
    });
    link.bind();
    if (bindFailed)
        return 3;

    QList<std::pair<QString, korvane::Settings>> writes;
    for (int i = 0; i < count; ++i) {
        const quint32 address = first + quint32(i);
        korvane::Settings parameters;
        parameters.serverPort = quint16(9000 + i % 1000);
        parameters.card = 0x100000u + quint32(i);
        parameters.ip = {quint8(address >> 24), quint8(address >> 16), quint8(address >> 8), quint8(address)};
        parameters.mask = {255, 255, 224, 0};
        parameters.gateway = {198, 18, 0, 1};
        parameters.dns = {198, 18, 0, 53};
        parameters.serverAddr = "collector-" + std::to_string(i) + ".site.example";
        parameters.deviceId = "ZQ" + std::to_string(100000 + i);
        writes.append({QHostAddress(address).toString(), parameters});
    }

    korvane::WriteBatch batch(link, parallel);
    int confirmed = 0;
    int named = 0;
    QObject::connect(&batch, &korvane::WriteBatch::deviceFinished, [&](const QString& device, const korvane::WriteVerdict& verdict) {
        link.devices[device].verdict = clock.nsecsElapsed();
        (verdict.confirmed ? confirmed : named) += 1;
    });
    double cpuStart = 0;
    QObject::connect(&batch, &korvane::WriteBatch::finished, [&] {
        const double cpu = bench::cpuMs() - cpuStart;
        const qint64 wall = clock.nsecsElapsed();
        std::vector<qint64> queue, wire, readBack;
        long writesSent = 0, readBacksSent = 0;
        for (const DeviceTimes& times : std::as_const(link.devices)) {
            writesSent += times.writes;
            readBacksSent += times.readBacks;
            if (times.firstWrite >= 0)
                queue.push_back(times.firstWrite);
            if (times.firstWrite >= 0 && times.firstReadBack >= 0)
                wire.push_back(times.firstReadBack - times.firstWrite);
            if (times.firstReadBack >= 0 && times.verdict >= 0)
                readBack.push_back(times.verdict - times.firstReadBack);
        }
        const Spread q = spreadMs(queue), w = spreadMs(wire), r = spreadMs(readBack);
        std::printf("devices=%d parallel=%d confirmed=%d named=%d wall_ms=%.0f cpu_ms=%.0f writes_sent=%ld readbacks_sent=%ld "
                    "queue_ms=%.0f/%.0f wire_ms=%.0f/%.0f readback_ms=%.0f/%.0f\n",
                    count, parallel, confirmed, named, wall / 1e6, cpu, writesSent, readBacksSent, q.median, q.worst, w.median,
                    w.worst, r.median, r.worst);
        std::fflush(stdout);
        QCoreApplication::exit(confirmed == count ? 0 : 1);
    });
    cpuStart = bench::cpuMs();
    clock.start();
    batch.start(writes);
    return QCoreApplication::exec();
}
