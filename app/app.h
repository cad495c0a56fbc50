#pragma once

#include "korvane_version.h"
#include "platform/udp_link.h"

#include <QApplication>

#include <memory>

namespace korvane {

class frmMain;

// The application object: one per process, built before anything else.
class App : public QApplication {
    Q_OBJECT
public:
    static constexpr const char* kVersion = kProgramVersion;
    static constexpr const char* kReleaseStage = "Development";

    // linkOptions: where the main window's UDP link binds; the device port
    // on every IPv4 address unless a test says otherwise.
    App(int& argc, char** argv, UdpLink::Options linkOptions = {});
    ~App() override;

    // The running application object.
    static App* instance();

    // The main window, built (with the UDP link on the device port) on the
    // first request and the same one on every later request.
    frmMain& mainWindow();
    // The link the main window reads and writes through (built with it).
    UdpLink& link();

private:
    UdpLink::Options linkOptions_;
    std::unique_ptr<UdpLink> link_;
    std::unique_ptr<frmMain> window_;
};

} // namespace korvane

// main() lives outside the namespace.
using korvane::App;
