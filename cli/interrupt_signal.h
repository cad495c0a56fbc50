#pragma once

#include <QObject>

class QSocketNotifier;

namespace korvane {

// Ctrl-C (or SIGTERM; on Windows Ctrl-C or Ctrl-Break in the console) as a
// Qt signal, so that a run can end in order instead of dying between two
// write datagrams. A second one ends the program at once, as usual.
class InterruptSignal : public QObject {
    Q_OBJECT
public:
    explicit InterruptSignal(QObject* parent = nullptr);
    ~InterruptSignal() override;

    // What is undone even when a second one ends the program at once: a
    // function that makes only calls a signal handler may make; nothing to
    // stop undoing.
    using Undo = void (*)() noexcept;
    static void setLastUndo(Undo undo);

signals:
    void interrupted();

private:
    QSocketNotifier* notifier_ = nullptr;
};

} // namespace korvane
