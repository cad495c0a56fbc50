// Shows the window on an in-memory link with a chosen tab page, for
// screenshots of the layout: window_snapshot PAGE [OUTPUT.png]. With an
// output file the window saves a picture of itself and quits.

#include "app/frm_main.h"
#include "memory_link.h"

#include <QApplication>
#include <QTabWidget>
#include <QTimer>

using namespace korvane;

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const int page = argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 1;
    const QString output = argc > 2 ? QString::fromLocal8Bit(argv[2]) : QString();

    MemoryLink link;
    frmMain window(link);
    window.findChild<QTabWidget*>(QStringLiteral("TabPanel1"))->setCurrentIndex(page - 1);
    window.move(0, 0);
    window.show();
    if (!output.isEmpty()) {
        QTimer::singleShot(500, &window, [&] {
            window.grab().save(output);
            app.quit();
        });
    }
    return app.exec();
}
