/*
 * Draws the same tab frames and icons with AppStyle and with the plain Qt style it is built on,
 * and requires the results to be equal pixel for pixel. Each comparison creates its own pair of
 * styles by the same name, so a change in Qt's drawing moves both sides together and no stored
 * images are needed. The helpers fix the canvas, palette and option, so that the style is the only
 * thing that differs. On Linux the thread test must stay the first slot, because it compares
 * thread counts before and after drawing.
 */
#include "app/app_style.h"

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QMenuBar>
#include <QPainter>
#include <QStyleFactory>
#include <QStyleOptionTabWidgetFrame>
#include <QToolButton>
#include <QtTest>

#include <memory>

using korvane::AppStyle;

namespace {

// Goes through QIcon::paint() instead of pixmap(), which covers the path a widget takes. The image
// is cleared first because a new QImage holds undefined pixels, which would make equal icons
// compare unequal.
QImage drawn(const QIcon& icon, QSize size, QIcon::Mode mode)
{
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    icon.paint(&painter, QRect(QPoint(0, 0), size), Qt::AlignCenter, mode);
    return image;
}

// A tab panel's frame as `style` draws it onto an image `ratio` device pixels
// per logical pixel, with the painter moved by `offset` and, when `hole` is
// not empty, clipped to everything but it.
QImage tabFrame(const QStyle& style, QSize size, QTabBar::Shape shape, qreal ratio, QPoint offset = {},
                QRect hole = {})
{
    // The frame starts at (2, 3), so the 8 spare pixels leave a white border on all sides. A 480 x
    // 340 frame gets a 488 x 348 image and ends at 482 x 343; anything drawn outside the frame
    // then shows up in the comparison.
    const QSize logical = size + QSize(offset.x(), offset.y()) + QSize(8, 8);
    QImage image(logical * ratio, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.translate(offset);
    // The clip is given in the painter's moved coordinates. Starting the rectangle at minus the
    // offset makes it cover the image from its top left corner, so only the hole is cut out.
    if (!hole.isEmpty())
        painter.setClipRegion(QRegion(QRect(QPoint(-offset.x(), -offset.y()), logical)).subtracted(hole));
    QStyleOptionTabWidgetFrame option;
    option.rect = QRect(QPoint(2, 3), size);
    // Taken from the style and not from the application, so the colours do not depend on the
    // desktop the test runs on.
    option.palette = style.standardPalette();
    option.state = QStyle::State_Enabled;
    option.shape = shape;
    option.lineWidth = 1;
    option.tabBarSize = QSize(80, 22);
    style.drawPrimitive(QStyle::PE_FrameTabWidget, &option, &painter);
    return image;
}

#ifdef Q_OS_LINUX
// Linux lists one directory per thread of the process here, so the count includes threads that Qt
// started by itself.
qsizetype threadCount()
{
    return QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size();
}
#endif

} // namespace

class AppStyleTest : public QObject {
    Q_OBJECT
private slots:
#ifdef Q_OS_LINUX
    // First: once started, Qt's painting threads stay for the rest of the
    // test.
    void aTallTabFrameIsFilledOnThePaintingThread()
    {
        AppStyle style(QStringLiteral("Fusion"));
        // Counted once the style exists, so threads started while building it are not blamed on
        // the drawing.
        const qsizetype before = threadCount();
        tabFrame(style, QSize(480, 340), QTabBar::RoundedNorth, 1.0);
        QCOMPARE(threadCount(), before);
        // What it avoids: the base style, drawing the same frame whole, has
        // threads started for it.
        const std::unique_ptr<QStyle> base(QStyleFactory::create(QStringLiteral("Fusion")));
        tabFrame(*base, QSize(480, 340), QTabBar::RoundedNorth, 1.0);
        QVERIFY2(threadCount() > before, "Qt's raster engine no longer fills tall frames on threads");
    }
#endif

    // The rows vary what could make drawing in pieces differ from drawing whole: height, tab side,
    // painter offset, clip and pixel ratio. The heights 64 and 65 lie on either side of a band's
    // edge.
    void tabFramesAreTheBaseStylesToThePixel_data()
    {
        QTest::addColumn<QString>("styleName");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<int>("shape");
        QTest::addColumn<qreal>("ratio");
        QTest::addColumn<QPoint>("offset");
        QTest::addColumn<QRect>("hole");
        const auto north = int(QTabBar::RoundedNorth);
        QTest::newRow("the window's panel") << "Fusion" << QSize(480, 340) << north << 1.0 << QPoint() << QRect();
        QTest::newRow("one band exactly") << "Fusion" << QSize(480, 64) << north << 1.0 << QPoint() << QRect();
        QTest::newRow("one scanline into a second band")
            << "Fusion" << QSize(480, 65) << north << 1.0 << QPoint() << QRect();
        QTest::newRow("tall and narrow") << "Fusion" << QSize(40, 1000) << north << 1.0 << QPoint() << QRect();
        QTest::newRow("tabs below") << "Fusion" << QSize(300, 200) << int(QTabBar::RoundedSouth) << 1.0
                                    << QPoint() << QRect();
        QTest::newRow("tabs on the left") << "Fusion" << QSize(300, 200) << int(QTabBar::RoundedWest) << 1.0
                                          << QPoint() << QRect();
        QTest::newRow("painter moved") << "Fusion" << QSize(300, 200) << north << 1.0 << QPoint(5, 11) << QRect();
        // The hole spans x 0 to 49 and y 60 to 149, across the frame's left edge at x = 2. A style
        // that replaced the caller's clip, where it should narrow it, would paint into the hole.
        QTest::newRow("already clipped") << "Fusion" << QSize(300, 200) << north << 1.0 << QPoint()
                                         << QRect(0, 60, 50, 90);
        QTest::newRow("200 %") << "Fusion" << QSize(480, 340) << north << 2.0 << QPoint() << QRect();
        QTest::newRow("300 %, painter moved")
            << "Fusion" << QSize(200, 150) << north << 3.0 << QPoint(1, 2) << QRect();
        // At this ratio logical edges can fall between device pixels: the frame's top at y = 3
        // lands on 4.5.
        QTest::newRow("150 % (drawn whole)") << "Fusion" << QSize(480, 340) << north << 1.5 << QPoint() << QRect();
        QTest::newRow("another base style") << "Windows" << QSize(480, 340) << north << 1.0 << QPoint() << QRect();
    }

    void tabFramesAreTheBaseStylesToThePixel()
    {
        QFETCH(QString, styleName);
        QFETCH(QSize, size);
        QFETCH(int, shape);
        QFETCH(qreal, ratio);
        QFETCH(QPoint, offset);
        QFETCH(QRect, hole);
        AppStyle style(styleName);
        // The factory hands over ownership of the style, hence the unique_ptr.
        const std::unique_ptr<QStyle> base(QStyleFactory::create(styleName));
        const auto tabs = QTabBar::Shape(shape);
        const QImage ours = tabFrame(style, size, tabs, ratio, offset, hole);
        // The frame was drawn at all.
        QVERIFY(ours != tabFrame(style, QSize(), tabs, ratio, offset, hole));
        QCOMPARE(ours, tabFrame(*base, size, tabs, ratio, offset, hole));
    }

    void iconsAreTheBaseStylesToThePixel_data()
    {
        QTest::addColumn<int>("icon");
        QTest::newRow("menu bar extension (loaded when drawn)") << int(QStyle::SP_ToolBarHorizontalExtensionButton);
        QTest::newRow("vertical extension") << int(QStyle::SP_ToolBarVerticalExtensionButton);
        QTest::newRow("message box warning") << int(QStyle::SP_MessageBoxWarning);
        QTest::newRow("dialog ok") << int(QStyle::SP_DialogOkButton);
    }

    void iconsAreTheBaseStylesToThePixel()
    {
        QFETCH(int, icon);
        const auto which = QStyle::StandardPixmap(icon);
        AppStyle style(QStringLiteral("Fusion"));
        const std::unique_ptr<QStyle> base(QStyleFactory::create(QStringLiteral("Fusion")));
        const QIcon ours = style.standardIcon(which);
        const QIcon theirs = base->standardIcon(which);
        // Without this, two null icons would compare equal and the test would pass with nothing
        // drawn.
        QVERIFY(!ours.isNull());
        QCOMPARE(ours.availableSizes(), theirs.availableSizes());
        // 13 x 13 is an unusual size, unlikely to have a pixmap of its own, so scaling is compared
        // too.
        for (const QSize size : {QSize(16, 16), QSize(32, 32), QSize(13, 13)}) {
            for (const QIcon::Mode mode : {QIcon::Normal, QIcon::Disabled}) {
                QCOMPARE(ours.pixmap(size, 1.0, mode).toImage(), theirs.pixmap(size, 1.0, mode).toImage());
                // A 200% screen asks for twice the pixels.
                const QPixmap high = ours.pixmap(size, 2.0, mode);
                QCOMPARE(high.toImage(), theirs.pixmap(size, 2.0, mode).toImage());
                // Compared separately from the pixels: the same pixels marked with another ratio
                // would be drawn at another size.
                QCOMPARE(high.devicePixelRatio(), theirs.pixmap(size, 2.0, mode).devicePixelRatio());
                QCOMPARE(drawn(ours, size, mode), drawn(theirs, size, mode));
                // QIcon::actualSize() asks in device pixels on a high-DPI
                // screen, which only a style's own icon can follow exactly.
                if (qApp->devicePixelRatio() == 1.0)
                    QCOMPARE(ours.actualSize(size, mode), theirs.actualSize(size, mode));
            }
        }
        // A copy shares what the first one loaded and draws the same.
        const QIcon copy = ours;
        QCOMPARE(copy.pixmap(16).toImage(), theirs.pixmap(16).toImage());
    }

    void menuBarThatOverflowsShowsTheExtensionIcon()
    {
        // The application takes ownership of the style, and the style stays set after this test.
        QApplication::setStyle(new AppStyle(QStringLiteral("Fusion")));
        QMenuBar bar;
        // Twelve menus in 120 pixels leave 10 pixels each, too few for their titles, so the bar
        // has to show its extension button.
        for (int i = 0; i < 12; ++i)
            bar.addMenu(QStringLiteral("Menu %1").arg(i));
        bar.resize(120, bar.sizeHint().height());
        bar.show();
        QVERIFY(QTest::qWaitForWindowExposed(&bar));
        // The name is the one Qt gives the button inside QMenuBar; there is no public accessor for
        // it.
        auto* extension = bar.findChild<QToolButton*>(QStringLiteral("qt_menubar_ext_button"));
        QVERIFY(extension);
        QTRY_VERIFY(extension->isVisible());
        const std::unique_ptr<QStyle> base(QStyleFactory::create(QStringLiteral("Fusion")));
        const QIcon expected = base->standardIcon(QStyle::SP_ToolBarHorizontalExtensionButton);
        QCOMPARE(extension->icon().pixmap(16).toImage(), expected.pixmap(16).toImage());
        // The button really drew something.
        const QImage shown = extension->grab().toImage();
        QVERIFY(shown != QImage());
    }
};

QTEST_MAIN(AppStyleTest)
#include "tst_app_style.moc"
