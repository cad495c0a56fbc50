// How long the program takes to show its window, against an empty Qt window
// that draws the same fonts (the Chinese captions need a CJK font found and
// loaded): started as a process of its own, it builds one or the other as
// the program does, shows it and leaves as soon as the window has been
// painted. run_scale.sh times whole processes, alternating the two.
//
// The program's window binds the device port: run it only inside a network
// namespace of its own (run_scale.sh makes one).
//
// Usage: korvane_startup_bench --window | --empty
// Prints shown_ms=X: from main() to the end of the first paint.

#include "app/app.h"
#include "app/frm_main.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QLabel>
#include <QMainWindow>
#include <QTimer>
#include <QVBoxLayout>

#include <cstdio>
#include <cstring>
#include <memory>

#include <unistd.h>

namespace {

// Leaves right after the first paint, without tearing anything down: the
// teardown is no part of showing the window.
class FirstPaint : public QObject {
public:
    explicit FirstPaint(const QElapsedTimer& clock) : clock_(clock) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint && !seen_) {
            seen_ = true;
            // After the paint pass that this event starts.
            QTimer::singleShot(0, [this] {
                std::printf("shown_ms=%.1f\n", double(clock_.nsecsElapsed()) / 1e6);
                std::fflush(stdout);
                ::_exit(0);
            });
        }
        return QObject::eventFilter(watched, event);
    }

private:
    const QElapsedTimer& clock_;
    bool seen_ = false;
};

} // namespace

int main(int argc, char** argv)
{
    QElapsedTimer clock;
    clock.start();
    const bool empty = argc > 1 && std::strcmp(argv[1], "--empty") == 0;
    const bool window = argc > 1 && std::strcmp(argv[1], "--window") == 0;
    if (!empty && !window) {
        std::fprintf(stderr, "usage: korvane_startup_bench --window | --empty\n");
        return 2;
    }
    int qtArgc = 1;
    QApplication::setHighDpiScaleFactorRoundingPolicy(Qt::HighDpiScaleFactorRoundingPolicy::PassThrough);
    FirstPaint firstPaint(clock);

    if (window) {
        App app(qtArgc, argv);
        app.installEventFilter(&firstPaint);
        app.mainWindow().show();
        return App::exec();
    }

    QApplication app(qtArgc, argv);
    app.installEventFilter(&firstPaint);
    QMainWindow emptyWindow;
    auto* captions = new QLabel(QStringLiteral("Korvane 设置 读取参数 设备地址 基本参数 操作功能 下发参数 默认值 重启"));
    auto* client = new QWidget;
    auto* layout = new QVBoxLayout(client);
    layout->addWidget(captions);
    emptyWindow.setCentralWidget(client);
    emptyWindow.resize(500, 400);
    emptyWindow.show();
    return QApplication::exec();
}
