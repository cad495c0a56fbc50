#pragma once

#include <QApplication>

#include <memory>

class UdpLink;
class frmMain;

// The application object: one per process, built before anything else.
class App : public QApplication {
    Q_OBJECT
public:
    static constexpr const char* kVersion = "1.0.0.0";
    static constexpr const char* kReleaseStage = "Development";

    App(int& argc, char** argv);
    ~App() override;

    // The running application object.
    static App* instance();

    // The main window, built (with the UDP link on the device port) on the
    // first request and the same one on every later request.
    frmMain& mainWindow();

private:
    std::unique_ptr<UdpLink> link_;
    std::unique_ptr<frmMain> window_;
};
