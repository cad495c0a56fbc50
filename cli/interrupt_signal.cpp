#include "interrupt_signal.h"

#ifdef Q_OS_UNIX
#include <QSocketNotifier>

#include <cerrno>
#include <csignal>
#include <sys/socket.h>
#include <unistd.h>
#elif defined(Q_OS_WIN)
#include <QMetaObject>
#include <QPointer>

#include <atomic>

#include <windows.h>
#endif

#include <atomic>

namespace korvane {

namespace {

std::atomic<InterruptSignal::Undo> lastUndo{nullptr};

void undoLast() noexcept
{
    if (const InterruptSignal::Undo undo = lastUndo.load())
        undo();
}

} // namespace

void InterruptSignal::setLastUndo(Undo undo)
{
    lastUndo = undo;
}

#ifdef Q_OS_UNIX
namespace {

int signalPipe[2] = {-1, -1};
volatile std::sig_atomic_t caught = 0;

void onSignal(int number)
{
    const int saved = errno;
    // A user who presses twice means it: the program dies of the signal as
    // usual, after what must be undone.
    if (caught) {
        undoLast();
        std::signal(number, SIG_DFL);
        ::raise(number);
        return;
    }
    caught = 1;
    const char byte = static_cast<char>(number);
    [[maybe_unused]] const auto written = ::write(signalPipe[1], &byte, 1);
    errno = saved;
}

} // namespace
#elif defined(Q_OS_WIN)
namespace {

QPointer<InterruptSignal> listener;
std::atomic<bool> caught{false};

// Called on a thread of its own that the console starts; TRUE keeps the
// program running, so the run ends in order on its own thread.
BOOL WINAPI onConsoleEvent(DWORD event)
{
    if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT)
        return FALSE;
    // The next one is not caught: a user who presses twice means it.
    if (caught.exchange(true) || !listener) {
        undoLast();
        return FALSE;
    }
    QMetaObject::invokeMethod(listener.data(), &InterruptSignal::interrupted, Qt::QueuedConnection);
    return TRUE;
}

} // namespace
#endif

InterruptSignal::InterruptSignal(QObject* parent) : QObject(parent)
{
#ifdef Q_OS_UNIX
    if (signalPipe[0] < 0 && ::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, signalPipe) != 0)
        return;
    notifier_ = new QSocketNotifier(signalPipe[0], QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, [this] {
        char byte = 0;
        while (::read(signalPipe[0], &byte, 1) > 0) {
        }
        emit interrupted();
    });
    struct sigaction action {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (const int number : {SIGINT, SIGTERM})
        ::sigaction(number, &action, nullptr);
#elif defined(Q_OS_WIN)
    listener = this;
    caught = false;
    ::SetConsoleCtrlHandler(onConsoleEvent, TRUE);
#endif
}

InterruptSignal::~InterruptSignal()
{
#ifdef Q_OS_UNIX
    for (const int number : {SIGINT, SIGTERM})
        std::signal(number, SIG_DFL);
#elif defined(Q_OS_WIN)
    ::SetConsoleCtrlHandler(onConsoleEvent, FALSE);
#endif
}

} // namespace korvane
