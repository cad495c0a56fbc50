/*
 * Writes results and messages to the standard streams and keeps a self-rewriting progress line out
 * of their way. A started ProgressLine registers itself in shownLine; printOut and printError
 * erase it through that pointer before they write, and its 100 ms timer draws it again below the
 * new text.
 */
#include "console.h"

#include <cstdio>

#ifdef _WIN32
#include <io.h>
#define KORVANE_ISATTY _isatty
#define KORVANE_FILENO _fileno
#else
#include <unistd.h>
#define KORVANE_ISATTY isatty
#define KORVANE_FILENO fileno
#endif

namespace korvane {

namespace {

// Not owned. start() sets it and stop() clears it; the destructor calls stop(), so the pointer
// does not outlive its line.
ProgressLine* shownLine = nullptr;

// The line comes back at the next redraw, below what was printed.
void clearShownLine()
{
    if (shownLine)
        shownLine->erase();
}

} // namespace

void printOut(const QByteArray& text)
{
    clearShownLine();
    std::fwrite(text.constData(), 1, static_cast<std::size_t>(text.size()), stdout);
    std::fflush(stdout);
}

void printError(const QString& line)
{
    clearShownLine();
    const QByteArray bytes = line.toUtf8() + '\n';
    std::fwrite(bytes.constData(), 1, static_cast<std::size_t>(bytes.size()), stderr);
    std::fflush(stderr);
}

ProgressLine::ProgressLine(std::function<QString()> text, QObject* parent) : QObject(parent), text_(std::move(text))
{
    timer_.setInterval(100);
    connect(&timer_, &QTimer::timeout, this, &ProgressLine::draw);
}

ProgressLine::~ProgressLine()
{
    stop();
}

bool ProgressLine::stderrIsTerminal()
{
    return KORVANE_ISATTY(KORVANE_FILENO(stderr)) != 0;
}

void ProgressLine::start()
{
    if (!stderrIsTerminal())
        return;
    shownLine = this;
    timer_.start();
    draw();
}

void ProgressLine::stop()
{
    timer_.stop();
    if (shownLine == this)
        shownLine = nullptr;
    erase();
}

void ProgressLine::erase()
{
    // Nothing drawn, nothing to erase: off a terminal start() returns before the first draw, so no
    // control characters reach a redirected stderr.
    if (!shown_)
        return;
    std::fputs("\r\x1b[K", stderr);
    std::fflush(stderr);
    shown_ = false;
}

void ProgressLine::draw()
{
    const QByteArray line = "\r" + text_().toUtf8() + "\x1b[K";
    std::fwrite(line.constData(), 1, static_cast<std::size_t>(line.size()), stderr);
    std::fflush(stderr);
    shown_ = true;
}

} // namespace korvane
