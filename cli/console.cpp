#include "console.h"

#include "cli/terminal_text.h"

#include <QStringList>

#include <cstdio>

#ifdef _WIN32
#include <cstdlib>
#include <fcntl.h>
#include <io.h>
#include <string>
#include <windows.h>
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

#ifdef _WIN32
UINT savedOutputCodePage = 0;

void restoreCodePage()
{
    if (savedOutputCodePage != 0)
        ::SetConsoleOutputCP(savedOutputCodePage);
}

// Qt's own messages (a change log that cannot be written) in the tool's
// words and way, on standard error even without a console window, where Qt
// would hand them to the debugger in the system's ANSI code page.
void printMessage(QtMsgType type, const QMessageLogContext&, const QString& message)
{
    printError(message);
    if (type == QtFatalMsg)
        std::abort();
}
#endif

// Writes text (UTF-8) whole. A Windows console is given it as UTF-16, which
// it shows right whatever its code page and however the bytes of a
// character fall into writes; a pipe or a file gets the bytes.
void writeText(std::FILE* stream, const QByteArray& text)
{
#ifdef _WIN32
    const HANDLE handle = ::GetStdHandle(stream == stdout ? STD_OUTPUT_HANDLE : STD_ERROR_HANDLE);
    DWORD mode = 0;
    if (handle != INVALID_HANDLE_VALUE && ::GetConsoleMode(handle, &mode)) {
        std::fflush(stream);
        const std::wstring wide = QString::fromUtf8(text).toStdWString();
        DWORD written = 0;
        ::WriteConsoleW(handle, wide.data(), static_cast<DWORD>(wide.size()), &written, nullptr);
        return;
    }
#endif
    std::fwrite(text.constData(), 1, static_cast<std::size_t>(text.size()), stream);
    std::fflush(stream);
}

} // namespace

void prepareConsole()
{
#ifdef _WIN32
    _setmode(_fileno(stdout), _O_BINARY);
    _setmode(_fileno(stderr), _O_BINARY);
    savedOutputCodePage = ::GetConsoleOutputCP();
    if (savedOutputCodePage != 0 && savedOutputCodePage != CP_UTF8 && ::SetConsoleOutputCP(CP_UTF8))
        std::atexit(restoreCodePage);
    else
        savedOutputCodePage = 0;
    const HANDLE error = ::GetStdHandle(STD_ERROR_HANDLE);
    DWORD mode = 0;
    if (error != INVALID_HANDLE_VALUE && ::GetConsoleMode(error, &mode))
        ::SetConsoleMode(error, mode | ENABLE_VIRTUAL_TERMINAL_PROCESSING);
    qInstallMessageHandler(printMessage);
#endif
}

void printOut(const QByteArray& text)
{
    clearShownLine();
    writeText(stdout, text);
}

void printError(const QString& line)
{
    clearShownLine();
    // Messages quote device texts: whatever they hold, only the message's
    // own line breaks reach the terminal as control characters.
    QStringList parts = line.split(QLatin1Char('\n'));
    for (QString& part : parts)
        part = terminalText(part);
    writeText(stderr, parts.join(QLatin1Char('\n')).toUtf8() + '\n');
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
    writeText(stderr, "\r\x1b[K");
    shown_ = false;
}

void ProgressLine::draw()
{
    writeText(stderr, "\r" + terminalText(text_()).toUtf8() + "\x1b[K");
    shown_ = true;
}

} // namespace korvane
