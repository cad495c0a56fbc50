#include "app.h"

#include "app/app_style.h"
#include "app/frm_main.h"
#include "app/main_menu_bar.h"
#include "app/window_font.h"
#include "platform/translation.h"

namespace korvane {

App::App(int& argc, char** argv, UdpLink::Options linkOptions)
    : QApplication(argc, argv), linkOptions_(std::move(linkOptions))
{
    chooseWindowFont(installTranslation(*this));
    setApplicationName(tr("Korvane 设置"));
    setApplicationVersion(QString::fromLatin1(kVersion));
    setProperty("releaseStage", QString::fromLatin1(kReleaseStage));
    // Before any widget: the style Qt chose, with the menu bar's costly icon
    // loaded only if it is ever drawn.
    setStyle(new AppStyle(style()->name()));
    // Built now so that it is the application's menu bar where the system
    // has one (macOS) before any window exists.
    MainMenuBar::instance();
}

App::~App() = default;

App* App::instance()
{
    return qobject_cast<App*>(QCoreApplication::instance());
}

frmMain& App::mainWindow()
{
    if (!window_) {
        link_ = std::make_unique<UdpLink>(linkOptions_);
        window_ = std::make_unique<frmMain>(*link_);
    }
    return *window_;
}

UdpLink& App::link()
{
    mainWindow();
    return *link_;
}

} // namespace korvane
