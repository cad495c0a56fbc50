#include "control_channel.h"

#include <QSocketNotifier>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace korvane::emulator {

namespace {

int signalPipe[2] = {-1, -1};

void onSignal(int number)
{
    const int saved = errno;
    const char byte = static_cast<char>(number);
    [[maybe_unused]] const auto written = ::write(signalPipe[1], &byte, 1);
    errno = saved;
}

} // namespace

ControlChannel::ControlChannel(QObject* parent)
    : QObject(parent)
{
}

ControlChannel::~ControlChannel()
{
    for (const int number : {SIGUSR1, SIGINT, SIGTERM})
        std::signal(number, SIG_DFL);
}

bool ControlChannel::start()
{
    if (signalPipe[0] < 0 && ::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, signalPipe) != 0)
        return false;
    signals_ = new QSocketNotifier(signalPipe[0], QSocketNotifier::Read, this);
    connect(signals_, &QSocketNotifier::activated, this, &ControlChannel::readSignal);

    struct sigaction action {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (const int number : {SIGUSR1, SIGINT, SIGTERM})
        ::sigaction(number, &action, nullptr);

    // Standard input stays blocking (it may be the user's terminal, shared
    // with the shell); one read per notification never blocks.
    if (::fcntl(STDIN_FILENO, F_GETFL) != -1) {
        input_ = new QSocketNotifier(STDIN_FILENO, QSocketNotifier::Read, this);
        connect(input_, &QSocketNotifier::activated, this, &ControlChannel::readInput);
    }
    return true;
}

namespace {
constexpr qsizetype kMaxLine = 64 * 1024;
} // namespace

void ControlChannel::readInput()
{
    char buffer[4096];
    const auto count = ::read(STDIN_FILENO, buffer, sizeof buffer);
    if (count == 0 || (count < 0 && errno != EINTR && errno != EAGAIN)) {
        // End of input (or /dev/null when started in the background): the
        // emulator goes on, only the commands stop.
        input_->setEnabled(false);
        return;
    }
    if (count < 0)
        return;
    pending_.append(buffer, count);
    if (pending_.size() > kMaxLine && !pending_.contains('\n'))
        pending_.clear();  // not a command of ours; do not let it grow
    for (qsizetype end = pending_.indexOf('\n'); end >= 0; end = pending_.indexOf('\n')) {
        const QString line = QString::fromUtf8(pending_.left(end)).trimmed();
        pending_.remove(0, end + 1);
        if (!line.isEmpty())
            emit commandReceived(line);
    }
}

void ControlChannel::readSignal()
{
    char number = 0;
    while (::read(signalPipe[0], &number, 1) == 1) {
        if (number == SIGUSR1)
            emit dumpRequested();
        else
            emit stopRequested();
    }
}

} // namespace korvane::emulator
