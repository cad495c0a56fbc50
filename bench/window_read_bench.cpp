// The window's read over real UDP: starts the program's window (offscreen),
// presses "读取参数" and waits until every expected device has a whole record
// (or nothing new has come for a while), then prints the CPU the process
// spent on the read. Afterwards it opens the device pop-up, chooses its last
// row as a user does, and times both; then it replays the same number of
// replies in process to show where the time goes per datagram.
//
// Run it only inside a network namespace of its own (bench/run_scale.sh
// makes one): the read broadcasts on every network it finds.
//
// Usage: korvane_window_read_bench --devices N [--quiet-ms MS] [--no-popup] [--no-breakdown]
//                                  [--perf-control FIFO]
// Prints key=value pairs on one line. Besides the CPU time it counts the
// instructions every thread of the process retired during the read, in user
// and kernel mode (instr_user, instr_kernel; absent where the system refuses
// the counters): unlike time, they hardly move with the machine's load. The
// CPU and the times put on a CPU (about one per wake-up) are also given per
// thread: the GUI thread's and the others' (gui_thread_ms, gui_thread_runs,
// other_threads_ms, other_threads_runs).
// --perf-control writes "enable" and "disable" to that FIFO at the read's
// start and end, for `perf record --control=fifo:FIFO -D -1`, so that a
// profile shows the read alone. paint_events counts the paint events the
// GUI thread handled during the read (one per widget painted).
//
// The window is made the active one, as a user's is when they press the
// button: the offscreen platform does so by itself, a display with no window
// manager (Xvfb) does not.

#include "app/app.h"
#include "app/device_address_model.h"
#include "app/frm_main.h"
#include "bench/bench_support.h"
#include "protocol/device_list.h"
#include "tests/support/memory_link.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QElapsedTimer>
#include <QEvent>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QStringList>
#include <QTest>
#include <QTimer>

#if defined(_WIN32)
#include <windows.h>
#include <psapi.h>
#else
#include <linux/perf_event.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>
#endif

#include <chrono>
#include <cstdio>
#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

using namespace korvane;

namespace {

#if defined(_WIN32)

// Windows counts every page fault, soft and hard, as one.
long minorFaults()
{
    PROCESS_MEMORY_COUNTERS counters{};
    return ::GetProcessMemoryInfo(::GetCurrentProcess(), &counters, sizeof counters) ? long(counters.PageFaultCount) : 0;
}

double userMs()
{
    return bench::processTimes().userMs;
}

long rssKb()
{
    PROCESS_MEMORY_COUNTERS counters{};
    return ::GetProcessMemoryInfo(::GetCurrentProcess(), &counters, sizeof counters) ? long(counters.WorkingSetSize / 1024) : 0;
}

struct ThreadTimes {
    std::uint64_t cpuNs = 0;
    std::uint64_t runs = 0; // not counted on Windows
};

constexpr int kGuiThread = 0;
constexpr int kOtherThreads = 1;

// The GUI thread's CPU (this is called on it) and the rest of the process's.
std::map<int, ThreadTimes> threadTimes()
{
    FILETIME created{}, exited{}, kernel{}, user{};
    ::GetThreadTimes(::GetCurrentThread(), &created, &exited, &kernel, &user);
    const auto ns = [](const FILETIME& time) { return ((std::uint64_t(time.dwHighDateTime) << 32) | time.dwLowDateTime) * 100; };
    const std::uint64_t gui = ns(kernel) + ns(user);
    const std::uint64_t all = std::uint64_t(bench::cpuMs() * 1e6);
    return {{kGuiThread, {gui, 0}}, {kOtherThreads, {all > gui ? all - gui : 0, 0}}};
}

bool isGuiThread(int key)
{
    return key == kGuiThread;
}

// No hardware counters asked for on Windows.
class InstructionCounters {
public:
    void start() {}
    bool available() const { return false; }
    std::uint64_t since(bool) const { return 0; }
};

// CPU of a Linux process from its /proc/PID/stat (user + system), in ms:
// under wine, of the wine process itself ("self") and of its wineserver,
// which does part of the work of every socket call. Negative when there is
// no such file (on Windows itself).
double linuxProcessMs(const QString& stat, double ticksPerSecond)
{
    QFile file(stat);
    if (!file.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray text = file.readAll();
    // After the name in parentheses: state is field 3, utime 14, stime 15.
    const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
    if (fields.size() < 13)
        return -1;
    return (fields[11].toDouble() + fields[12].toDouble()) * 1e3 / ticksPerSecond;
}

#else

long minorFaults()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_minflt;
}

double userMs()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_utime.tv_sec * 1e3 + usage.ru_utime.tv_usec / 1e3;
}

long rssKb()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLong();
    return 0;
}

// What each thread of the process has had of the CPU (by thread id), from
// the scheduler's own account: it tells the GUI thread apart from the link's
// receiving thread.
struct ThreadTimes {
    std::uint64_t cpuNs = 0;
    std::uint64_t runs = 0; // times put on a CPU: about one per wake-up
};

std::map<int, ThreadTimes> threadTimes()
{
    std::map<int, ThreadTimes> times;
    for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
        QFile schedstat(QString::fromStdString((task.path() / "schedstat").string()));
        if (!schedstat.open(QIODevice::ReadOnly))
            continue;
        const QList<QByteArray> fields = schedstat.readAll().trimmed().split(' ');
        times[std::atoi(task.path().filename().c_str())] = {fields.value(0).toULongLong(), fields.value(2).toULongLong()};
    }
    return times;
}

bool isGuiThread(int tid)
{
    return tid == ::getpid();
}

// Instructions retired by every thread the process has when start() is
// called (the GUI thread and the link's receiving thread), user and kernel
// counted apart.
class InstructionCounters {
public:
    void start()
    {
        for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
            const int tid = std::atoi(task.path().filename().c_str());
            for (const bool kernel : {false, true}) {
                perf_event_attr attr{};
                attr.type = PERF_TYPE_HARDWARE;
                attr.size = sizeof attr;
                attr.config = PERF_COUNT_HW_INSTRUCTIONS;
                attr.exclude_kernel = kernel ? 0 : 1;
                attr.exclude_user = kernel ? 1 : 0;
                attr.exclude_hv = 1;
                const int fd = int(::syscall(SYS_perf_event_open, &attr, tid, -1, -1, 0));
                if (fd < 0)
                    continue;
                counters_.push_back({fd, kernel, 0});
                std::uint64_t value = 0;
                if (::read(fd, &value, sizeof value) == sizeof value)
                    counters_.back().start = value;
            }
        }
    }
    bool available() const { return !counters_.empty(); }
    // Instructions since start(), user or kernel.
    std::uint64_t since(bool kernel) const
    {
        std::uint64_t sum = 0;
        for (const Counter& counter : counters_) {
            std::uint64_t value = 0;
            if (counter.kernel == kernel && ::read(counter.fd, &value, sizeof value) == sizeof value)
                sum += value - counter.start;
        }
        return sum;
    }

private:
    struct Counter {
        int fd;
        bool kernel;
        std::uint64_t start;
    };
    std::vector<Counter> counters_;
};

#endif

void perfControl(const QByteArray& fifo, const char* command)
{
    if (fifo.isEmpty())
        return;
    QFile control(QString::fromLocal8Bit(fifo));
    if (control.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) {
        control.write(command);
        control.write("\n");
    }
}

bool complete(const korvane::DeviceRecord& r)
{
    return r.mac && r.settings.serverPort && r.settings.dhcp && r.settings.card && r.settings.ip && r.settings.gateway && r.settings.mask && r.settings.dns && shownText(r.settings.deviceId) && r.serverAddrLow
        && r.serverAddrHigh && r.cardList && r.cardList->size() == 4 * (korvane::kReadSequenceOffsets.size() - 5);
}

std::size_t completeRecords(const korvane::DeviceList& devices)
{
    std::size_t count = 0;
    for (const auto& row : devices.rows())
        if (row.record && complete(*row.record))
            ++count;
    return count;
}

// Counts the paint events of the GUI thread while it is on.
class PaintCounter : public QObject {
public:
    bool on = false;
    long paints = 0;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (on && event->type() == QEvent::Paint)
            ++paints;
        return QObject::eventFilter(watched, event);
    }
};

// Replies are replayed in batches of this many, about what the receiving
// thread takes in one pause while thousands of devices answer.
constexpr std::size_t kReplayBatch = 256;

template <class Work>
double nsPerItem(std::size_t items, Work work)
{
    QElapsedTimer timer;
    timer.start();
    work();
    return double(timer.nsecsElapsed()) / double(items);
}

// Where the time goes per datagram, measured on replayed replies.
void printBreakdown(int devices, double readCpuMs, long datagrams)
{
    const auto replies = bench::readCycle(devices);
    const std::size_t n = replies.size();
    std::vector<std::span<const std::uint8_t>> spans;
    for (const bench::Reply& reply : replies)
        spans.push_back(asBytes(reply.bytes));
    const auto batches = bench::inBatches(replies, kReplayBatch);

    volatile std::size_t sink = 0;
    const double decode = nsPerItem(n, [&] {
        for (const auto& bytes : spans)
            sink = sink + korvane::parseBlockReply(bytes).index();
    });
    korvane::DeviceList list;
    const double listTotal = nsPerItem(n, [&] {
        for (const DatagramBatch& batch : batches)
            sink = sink + list.receive(batch.datagrams());
    });

    // The pop-up's rows as the window shows them: those a batch brought, at
    // once, read from the list where it keeps them.
    korvane::DeviceList shownList;
    DeviceAddressModel rows(shownList);
    QComboBox popup;
    popup.setModel(&rows);
    const double rowPerDatagram = nsPerItem(n, [&] {
        for (const DatagramBatch& batch : batches) {
            if (shownList.receive(batch.datagrams()) == 0)
                continue;
            const QSignalBlocker blocker(&popup);
            const int selected = popup.currentIndex();
            rows.showAddedRows();
            popup.setCurrentIndex(selected);
        }
    }) - listTotal;

    // Sends nowhere; the replay plays the devices.
    MemoryLink link;
    frmMain window(link, [](const QString&) {}, {}, [] { return QStringList(); });
    const double handler = nsPerItem(n, [&] {
        for (const DatagramBatch& batch : batches)
            link.deliver(batch);
    });

    const double measured = datagrams > 0 ? readCpuMs * 1e6 / double(datagrams) : 0;
    std::printf(" per_datagram_ns: read=%.0f receive=%.0f decode=%.0f list_update=%.0f popup_row=%.0f handler=%.0f",
                measured, measured - handler, decode, listTotal - decode, rowPerDatagram, handler);
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    int expected = 0;
    int quietMs = 1000;
    bool popupTimes = true;
    bool breakdown = true;
    QByteArray perfFifo;
    for (int i = 1; i < argc; ++i) {
        const QByteArray arg(argv[i]);
        if (arg == "--devices" && i + 1 < argc)
            expected = QByteArray(argv[++i]).toInt();
        else if (arg == "--quiet-ms" && i + 1 < argc)
            quietMs = QByteArray(argv[++i]).toInt();
        else if (arg == "--no-popup")
            popupTimes = false;
        else if (arg == "--no-breakdown")
            breakdown = false;
        else if (arg == "--perf-control" && i + 1 < argc)
            perfFifo = argv[++i];
    }
    if (expected <= 0) {
        std::fprintf(stderr, "usage: korvane_window_read_bench --devices N [--quiet-ms MS] [--no-popup] [--no-breakdown]\n");
        return 2;
    }

    App app(argc, argv);
    frmMain& window = app.mainWindow();
    window.show();
    window.activateWindow();
    PaintCounter paintCounter;
    app.installEventFilter(&paintCounter);
    auto* btnRead = window.findChild<QPushButton*>(QStringLiteral("btnRead"));
    auto* popup = window.findChild<QComboBox*>(QStringLiteral("pmuBoxAddr"));
    auto* txtIPaddr = window.findChild<QLineEdit*>(QStringLiteral("txtIPaddr"));
    long idleRss = 0;  // once the window has been shown and has settled

    double cpuStart = 0, userStart = 0;
#if defined(_WIN32)
    // Under wine: the wine process's own CPU as Linux counts it (to check
    // GetProcessTimes) and its wineserver's, by their /proc/PID/stat.
    // run_scale.sh names the server's in KORVANE_WINESERVER_STAT and writes
    // this process's Linux PID to the file KORVANE_WINE_PID_FILE once it has
    // started it (a Windows program knows only its wine PID, and wine opens
    // files in its server, so /proc/self is the server's); the clock's ticks
    // per second come in KORVANE_CLOCK_TICKS.
    const QString serverStat = qEnvironmentVariable("KORVANE_WINESERVER_STAT");
    const QString pidFile = qEnvironmentVariable("KORVANE_WINE_PID_FILE");
    const double ticks = qEnvironmentVariableIntValue("KORVANE_CLOCK_TICKS") > 0 ? qEnvironmentVariableIntValue("KORVANE_CLOCK_TICKS") : 100;
    QString selfStat;
    double selfStart = -1, serverStart = -1;
#endif
    long faultsStart = 0;
    QElapsedTimer wall;
    InstructionCounters instructions;
    std::map<int, ThreadTimes> threadsStart;
    // Only to notice a read that stops short: restarted by every batch,
    // which costs no wake-up, it runs out quietMs after the last one. (A
    // timer polling every 250 ms woke the measured thread some ten times a
    // read, which the bare receivers it is compared with do not.)
    QTimer quiet;
    quiet.setSingleShot(true);
    quiet.setInterval(quietMs);

    const auto finish = [&] {
        quiet.stop();
        const double cpu = bench::cpuMs() - cpuStart;
        const double user = userMs() - userStart;
        const long faults = minorFaults() - faultsStart;
        const std::uint64_t instrUser = instructions.since(false);
        const std::uint64_t instrKernel = instructions.since(true);
#if defined(_WIN32)
        const double selfNow = selfStart < 0 ? -1 : linuxProcessMs(selfStat, ticks);
        const double serverNow = serverStart < 0 ? -1 : linuxProcessMs(serverStat, ticks);
#endif
        double guiMs = 0, otherMs = 0;
        std::uint64_t guiRuns = 0, otherRuns = 0;
        for (const auto& [tid, now] : threadTimes()) {
            const auto start = threadsStart.find(tid);
            const ThreadTimes before = start != threadsStart.end() ? start->second : ThreadTimes{};
            const double ms = double(now.cpuNs - before.cpuNs) / 1e6;
            (isGuiThread(tid) ? guiMs : otherMs) += ms;
            (isGuiThread(tid) ? guiRuns : otherRuns) += now.runs - before.runs;
        }
        perfControl(perfFifo, "disable");
        paintCounter.on = false;
        const std::size_t whole = completeRecords(window.devices());
        long datagrams = 0;
        for (const auto& row : window.devices().rows())
            if (row.record)
                datagrams += 5 + long(row.record->cardList ? row.record->cardList->size() / 4 : 0);
        std::printf("devices=%zu complete=%zu cpu_ms=%.1f user_ms=%.1f sys_ms=%.1f wall_ms=%lld rss_idle_kb=%ld rss_kb=%ld"
                    " page_faults=%ld gui_thread_ms=%.1f other_threads_ms=%.1f gui_thread_runs=%llu other_threads_runs=%llu"
                    " paint_events=%ld",
                    window.devices().size(), whole, cpu, user, cpu - user, wall.elapsed(), idleRss, rssKb(), faults, guiMs,
                    otherMs, static_cast<unsigned long long>(guiRuns), static_cast<unsigned long long>(otherRuns),
                    paintCounter.paints);
        if (instructions.available())
            std::printf(" instr_user=%llu instr_kernel=%llu", static_cast<unsigned long long>(instrUser),
                        static_cast<unsigned long long>(instrKernel));
#if defined(_WIN32)
        if (selfNow >= 0)
            std::printf(" linux_cpu_ms=%.1f", selfNow - selfStart);
        if (serverNow >= 0)
            std::printf(" wineserver_ms=%.1f", serverNow - serverStart);
#endif

        if (popupTimes && popup->count() > 0) {
            QElapsedTimer timer;
            timer.start();
            popup->showPopup();
            QCoreApplication::processEvents();
            const double openMs = timer.nsecsElapsed() / 1e6;
            timer.restart();
            // As a user: to the last row, then Enter.
            QTest::keyClick(popup->view(), Qt::Key_End);
            QTest::keyClick(popup->view(), Qt::Key_Return);
            QCoreApplication::processEvents();
            const double chooseMs = timer.nsecsElapsed() / 1e6;
            const auto& last = window.devices().rows().back();
            const bool shown = popup->currentIndex() == popup->count() - 1
                && (!last.record || !last.record->settings.ip || txtIPaddr->text() == QString::fromStdString(last.record->settings.ip->toString()));
            std::printf(" popup_open_ms=%.1f popup_choose_last_ms=%.1f popup_rows=%d chosen=%s", openMs, chooseMs,
                        popup->count(), shown ? "yes" : "no");
        }
        if (breakdown)
            printBreakdown(expected, cpu, datagrams);
        std::printf("\n");
        std::fflush(stdout);
        QCoreApplication::exit(whole == std::size_t(expected) ? 0 : 1);
    };

    std::size_t firstIncomplete = 0;
    bool finished = false;
    const auto wholeRead = [&] {
        // Runs on the measured thread after each batch, so it looks at as
        // little as it can: records only grow, so the rows before the first
        // incomplete one stay whole and are not looked at again.
        const auto& rows = window.devices().rows();
        while (firstIncomplete < rows.size() && rows[firstIncomplete].record && complete(*rows[firstIncomplete].record))
            ++firstIncomplete;
        return firstIncomplete == std::size_t(expected) && rows.size() == std::size_t(expected);
    };
    const auto end = [&] {
        if (!finished) {
            finished = true;
            finish();
        }
    };
    // Connected after the window's own handler, so it sees the batch applied.
    QObject::connect(&app.link(), &DeviceLink::datagramsReceived, &window, [&] {
        if (!wall.isValid())
            return;
        if (wholeRead())
            return end();
        quiet.start();
    });
    QObject::connect(&quiet, &QTimer::timeout, [&] {
        if (wholeRead())
            return end();
        // Still sending: the devices may answer the requests to come.
        if (!btnRead->isEnabled())
            return quiet.start();
        end();
    });

    // Let the window settle (fonts, first paint) before the read starts.
    QTimer::singleShot(500, [&] {
        idleRss = rssKb();
        perfControl(perfFifo, "enable");
        instructions.start();
        threadsStart = threadTimes();
#if defined(_WIN32)
        if (QFile pid(pidFile); !pidFile.isEmpty() && pid.open(QIODevice::ReadOnly))
            selfStat = QStringLiteral("Z:/proc/%1/stat").arg(QString::fromLatin1(pid.readAll().trimmed()));
        selfStart = selfStat.isEmpty() ? -1 : linuxProcessMs(selfStat, ticks);
        serverStart = serverStat.isEmpty() ? -1 : linuxProcessMs(serverStat, ticks);
        if (!serverStat.isEmpty() && serverStart < 0)
            std::fprintf(stderr, "cannot read %s\n", qPrintable(serverStat));
        if (!selfStat.isEmpty() && selfStart < 0)
            std::fprintf(stderr, "cannot read %s\n", qPrintable(selfStat));
#endif
        cpuStart = bench::cpuMs();
        userStart = userMs();
        faultsStart = minorFaults();
        wall.start();
        paintCounter.on = true;
        btnRead->click();
        quiet.start();
    });
    return QApplication::exec();
}
