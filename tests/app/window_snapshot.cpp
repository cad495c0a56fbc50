// Shows the window on an in-memory link with a chosen tab page, for
// screenshots of the layout: window_snapshot PAGE [OUTPUT.png]. With an
// output file the window saves a picture of itself, as the screen would show
// it at the present scale (QT_SCALE_FACTOR) and in the locale's language,
// and quits.

#include "app/frm_main.h"
#include "tests/support/memory_link.h"
#include "platform/translation.h"

#include <QApplication>
#include <QPixmap>
#include <QTabWidget>
#include <QTimer>

#include <cstdio>

using namespace korvane;

int main(int argc, char** argv)
{
    QApplication::setHighDpiScaleFactorRoundingPolicy(Qt::HighDpiScaleFactorRoundingPolicy::PassThrough);
    QApplication app(argc, argv);
    // In the language the locale asks for, as the program would be.
    installTranslation(app);
    const int page = argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 1;
    const QString output = argc > 2 ? QString::fromLocal8Bit(argv[2]) : QString();

    MemoryLink link;
    frmMain window(link);
    window.findChild<QTabWidget*>(QStringLiteral("TabPanel1"))->setCurrentIndex(page - 1);
    window.move(0, 0);
    window.show();
    if (!output.isEmpty()) {
        // Once the event loop runs, the window has been laid out and shown:
        // the picture is drawn from the widgets, not taken from a screen.
        // What the window builds right after its first paint is there too,
        // as a moment later on a screen.
        QTimer::singleShot(0, &window, [&] {
            window.finishOpening();
            if (!window.grab().save(output)) {
                std::fprintf(stderr, "cannot save %s\n", qPrintable(output));
                app.exit(1);
                return;
            }
            app.quit();
        });
    }
    return app.exec();
}
