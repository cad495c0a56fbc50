#include "console.h"

#include "protocol/byte_bridge.h"
#include "protocol/utf8_text.h"

#include <QStringList>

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

QString terminalText(std::string_view bytes)
{
    const std::string shown = escapeControls(decodeUtf8Lossy(asBytes(bytes)));
    return QString::fromUtf8(shown.data(), static_cast<qsizetype>(shown.size()));
}

QString terminalText(const QString& text)
{
    return terminalText(text.toStdString());
}

void printError(const QString& line)
{
    clearShownLine();
    // Messages quote device texts: whatever they hold, only the message's
    // own line breaks reach the terminal as control characters.
    QStringList parts = line.split(QLatin1Char('\n'));
    for (QString& part : parts)
        part = terminalText(part);
    const QByteArray bytes = parts.join(QLatin1Char('\n')).toUtf8() + '\n';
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
    if (!shown_)
        return;
    std::fputs("\r\x1b[K", stderr);
    std::fflush(stderr);
    shown_ = false;
}

void ProgressLine::draw()
{
    const QByteArray line = "\r" + terminalText(text_()).toUtf8() + "\x1b[K";
    std::fwrite(line.constData(), 1, static_cast<std::size_t>(line.size()), stderr);
    std::fflush(stderr);
    shown_ = true;
}

} // namespace korvane
