// Verified writes under write loss: how many are confirmed, how many end
// with the message, that none leaves a device silently different from the
// form, and how long a confirmation takes from the press.
//
// The devices are the emulator's own device logic behind an in-process link
// that loses the share of write datagrams asked for and answers reads 1 ms
// later; the writer runs with its real pauses on a real event loop. No
// socket is opened.
//
// Usage: korvane_verified_write_bench [writes per row, default 300]

#include "emulator/emulated_device.h"
#include "emulator/ipv4_interface.h"
#include "emulator/memory_image.h"
#include "platform/byte_array_bridge.h"
#include "platform/verified_writer.h"
#include "tests/support/emulated_link.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QHash>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <span>
#include <vector>

using namespace std::chrono_literals;
using korvane::emulator::EmulatedDevice;

namespace {

// Gives write n a form of its own, computed from n alone, so nothing has to be stored: run()
// starts a write with parameters(n) and, when the verdict comes, calls it again to get the same
// values for holds(). It must therefore stay free of randomness and state. The card number and the
// texts carry n directly, and odd n turn DHCP on. For n = 250 the port is 9250 and the address
// 10.1.1.51.
korvane::Settings parameters(int n)
{
    korvane::Settings p;
    p.serverPort = static_cast<std::uint16_t>(9000 + n);
    p.dhcp = n % 2 == 1;
    p.card = 0x0BAD0000u + static_cast<std::uint32_t>(n);
    p.ip = {10, 1, static_cast<std::uint8_t>(n / 200), static_cast<std::uint8_t>(n % 200 + 1)};
    p.gateway = {10, 1, 0, 254};
    p.mask = {255, 255, 0, 0};
    p.dns = {10, 1, 0, 53};
    p.serverAddr = "collector-" + std::to_string(n) + ".site.korvane.example";
    p.deviceId = "ID-" + std::to_string(n);
    return p;
}

// Replays the encoded writes for p on a fresh memory and compares it with the device's area by
// area, through the read-back block of each. Only what differingFields() looks at counts, so other
// bytes may differ. The first area with a difference decides.
bool holds(const korvane::ParameterMemory& memory, const korvane::Settings& p)
{
    korvane::ParameterMemory expected;
    for (const auto& datagram : korvane::encodeWriteSequence(p))
        expected.applyWrite(datagram);
    for (const korvane::WriteArea area : korvane::kWriteOrder) {
        const auto block = memory.readBlock(korvane::readBackOffset(area));
        if (!korvane::differingFields(area, expected, block->data).empty())
            return false;
    }
    return true;
}

// Both losses are shares from 0 to 1, so 0.3 is 30%.
struct Row {
    const char* name;
    double writeLoss;
    double replyLoss;
};

// Every finished write counts as either confirmed or reported; silentlyDifferent is a part of the
// first and reportedButHeld of the second. confirmMs gets one entry per confirmed write, in the
// order the verdicts arrive.
struct Figures {
    int tried = 0;
    int confirmed = 0;
    int reported = 0;
    int silentlyDifferent = 0;
    int reportedButHeld = 0;
    double datagramsPerWrite = 0;
    std::vector<qint64> confirmMs;
};

Figures run(const Row& row, int writes, std::uint64_t seed)
{
    EmulatedLink link;
    korvane::VerifiedWriter writer(link);
    Figures figures;
    QHash<quint64, int> byId;
    QHash<quint64, qint64> startedAt;
    QElapsedTimer clock;
    clock.start();

    QCoreApplication* app = QCoreApplication::instance();
    int finished = 0;
    // byId and startedAt are filled only after start() has returned, so this relies on the signal
    // coming later than that: an id not yet entered would be taken for write 0.
    QObject::connect(&writer, &korvane::VerifiedWriter::finished, &writer,
                     [&](quint64 id, const QString& device, const korvane::WriteVerdict& verdict) {
                         const int n = byId.value(id);
                         // Looks straight into the device's memory, not through the lossy link, so
                         // the check is independent of what the writer was told.
                         const bool held = holds(link.devices.value(device)->memory(), parameters(n));
                         if (verdict.confirmed) {
                             ++figures.confirmed;
                             figures.confirmMs.push_back(clock.elapsed() - startedAt.value(id));
                             if (!held)
                                 ++figures.silentlyDifferent;
                         } else {
                             ++figures.reported;
                             if (held)
                                 ++figures.reportedButHeld;
                         }
                         // The loop ends on the last verdict, confirmed or not; a write that never
                         // finished would keep exec() from returning.
                         if (++finished == writes)
                             app->quit();
                     });

    for (int n = 0; n < writes; ++n) {
        // One device per write, so no two writes touch the same memory. The timer below builds the
        // address again, and both expressions must agree for the device to be found.
        const QString address = QStringLiteral("10.0.%1.%2").arg(n / 200).arg(n % 200 + 1);
        const auto interface = std::get<korvane::emulator::Ipv4Interface>(
            korvane::emulator::parseDeviceInterface(address.toStdString() + "/16"));
        korvane::emulator::DeviceBehaviour behaviour;
        behaviour.writeLoss = row.writeLoss;
        behaviour.timing.loss = row.replyLoss;
        behaviour.timing.delay = 1ms;
        link.devices.insert(address, std::make_shared<EmulatedDevice>(
                                         interface, korvane::emulator::defaultMemory(interface, static_cast<std::size_t>(n)),
                                         behaviour, seed));
    }
    // The presses come a few milliseconds apart, as from many windows or a script.
    for (int n = 0; n < writes; ++n) {
        // n is copied because the loop is over when the timer fires; the rest can be captured by
        // reference since run() stays in exec() meanwhile. With 300 writes the last press comes at
        // 897 ms.
        QTimer::singleShot(n * 3, Qt::PreciseTimer, &writer, [&, n] {
            const QString address = QStringLiteral("10.0.%1.%2").arg(n / 200).arg(n % 200 + 1);
            const quint64 id = writer.start(address, parameters(n));
            byId.insert(id, n);
            startedAt.insert(id, clock.elapsed());
            ++figures.tried;
        });
    }
    app->exec();
    figures.datagramsPerWrite = static_cast<double>(link.sent.size()) / writes;
    return figures;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    // Text that is not a number reads as 0 and is raised to 1, which also keeps the division by
    // writes valid.
    const int writes = argc > 1 ? std::max(1, std::atoi(argv[1])) : 300;
    const Row rows[] = {
        {"0% writes lost", 0.0, 0.0},
        {"10% writes lost", 0.1, 0.0},
        {"30% writes lost", 0.3, 0.0},
        {"30% writes, 10% replies lost", 0.3, 0.1},
    };
    std::printf("%-30s %6s %9s %8s %9s %9s %8s %11s %10s\n", "network", "tried", "confirmed", "reported",
                "silently", "median ms", "worst ms", "datagrams/w", "rep.+held");
    std::uint64_t seed = 1;
    for (const Row& row : rows) {
        // Each row gets its own fixed seed, 1 to 4, the same on every start of the program.
        Figures f = run(row, writes, seed++);
        std::sort(f.confirmMs.begin(), f.confirmMs.end());
        // Needs the sorted order. With an even count this is the upper of the two middle values:
        // index 150 of 300. A row without confirmations shows 0.
        const qint64 median = f.confirmMs.empty() ? 0 : f.confirmMs[f.confirmMs.size() / 2];
        const qint64 worst = f.confirmMs.empty() ? 0 : f.confirmMs.back();
        std::printf("%-30s %6d %9d %8d %9d %9lld %8lld %11.1f %10d\n", row.name, f.tried, f.confirmed, f.reported,
                    f.silentlyDifferent, static_cast<long long>(median), static_cast<long long>(worst),
                    f.datagramsPerWrite, f.reportedButHeld);
        std::fflush(stdout);
    }
    std::printf("silently: confirmed although the device differs from the form (must be 0); "
                "rep.+held: reported although the device holds the form (a lost read-back reply)\n");
    return 0;
}
