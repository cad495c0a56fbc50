#pragma once

#include "cli/terminal_text.h"

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QTimer>

#include <functional>
#include <string_view>

namespace korvane {

// Makes a Windows console read what the tool prints: the UTF-8 code page
// (given back at exit), escape sequences for the progress line, and the
// output byte for byte, lines ending in \n as on Linux (which the console,
// PowerShell and scripts read alike). Does nothing elsewhere.
void prepareConsole();

// Results go to standard output; messages (in the window's words) and the
// progress line to standard error.
void printOut(const QByteArray& text);
void printError(const QString& line);

// One line on standard error that rewrites itself while requests go out,
// only when standard error is a terminal: a script that keeps the messages
// gets no control characters.
class ProgressLine : public QObject {
    Q_OBJECT
public:
    explicit ProgressLine(std::function<QString()> text, QObject* parent = nullptr);
    ~ProgressLine() override;

    void start();
    // Removes the line, so that what is printed next starts clean.
    void stop();
    // Takes the line off the screen until the next redraw.
    void erase();

    static bool stderrIsTerminal();

private:
    void draw();

    std::function<QString()> text_;
    QTimer timer_;
    bool shown_ = false;
};

} // namespace korvane
