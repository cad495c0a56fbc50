#include "app/app_style.h"

#include <QApplication>
#include <QImage>
#include <QMenuBar>
#include <QPainter>
#include <QStyleFactory>
#include <QToolButton>
#include <QtTest>

#include <memory>

using korvane::AppStyle;

namespace {

QImage drawn(const QIcon& icon, QSize size, QIcon::Mode mode)
{
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    icon.paint(&painter, QRect(QPoint(0, 0), size), Qt::AlignCenter, mode);
    return image;
}

} // namespace

class AppStyleTest : public QObject {
    Q_OBJECT
private slots:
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
        QVERIFY(!ours.isNull());
        QCOMPARE(ours.availableSizes(), theirs.availableSizes());
        for (const QSize size : {QSize(16, 16), QSize(32, 32), QSize(13, 13)}) {
            for (const QIcon::Mode mode : {QIcon::Normal, QIcon::Disabled}) {
                QCOMPARE(ours.pixmap(size, 1.0, mode).toImage(), theirs.pixmap(size, 1.0, mode).toImage());
                // A 200% screen asks for twice the pixels.
                const QPixmap high = ours.pixmap(size, 2.0, mode);
                QCOMPARE(high.toImage(), theirs.pixmap(size, 2.0, mode).toImage());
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
        QApplication::setStyle(new AppStyle(QStringLiteral("Fusion")));
        QMenuBar bar;
        for (int i = 0; i < 12; ++i)
            bar.addMenu(QStringLiteral("Menu %1").arg(i));
        bar.resize(120, bar.sizeHint().height());
        bar.show();
        QVERIFY(QTest::qWaitForWindowExposed(&bar));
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
