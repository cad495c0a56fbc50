#pragma once

#include "protocol/device_list.h"

#include <QDate>
#include <QMainWindow>
#include <QString>
#include <QStringList>

#include <functional>

class DeviceLink;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;
class QTreeWidget;
class TabPage;
namespace korvane {
class VerifiedWriter;
}

// The program's window: the device pop-up and read button above a tab panel
// with the parameter form ("基本参数") and the commands ("操作功能").
//
// Every control carries its layout name as object name (btnRead, pmuBoxAddr,
// txtServerAddr, ...), so tests find them with findChild. The client area
// (centralWidget()) is 500 x 400 and every control's geometry, mapped to it,
// is the layout's.
class frmMain : public QMainWindow {
    Q_OBJECT
public:
    // Shows one message text to the user. The default opens a modal message
    // box without blocking (no nested event loop).
    using MessageHook = std::function<void(const QString&)>;
    // Today's local date, for the dated default device ID.
    using DateSource = std::function<QDate()>;
    // The machine's serial port names, in the system's order.
    using SerialPortSource = std::function<QStringList()>;

    // Builds the window and its controls, then opens it (Event_Open): binds
    // link, which must outlive the window, and fills the fixed pop-ups. Empty
    // hooks take the production defaults.
    explicit frmMain(DeviceLink& link, MessageHook showMessage = {}, DateSource today = {},
                     SerialPortSource serialPorts = {}, QWidget* parent = nullptr);
    ~frmMain() override;

    // The devices heard from since the last read; row i is row i of pmuBoxAddr.
    const korvane::DeviceList& devices() const { return devices_; }

    // The text shown when the device port cannot be bound, before the reason.
    static QString bindFailedMessage(const QString& reason);

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildWindow();
    void buildControls();
    void setTabOrders();

    void Event_Open();

    void UDPSocket1_DataAvailable(const QString& source, const QByteArray& datagram);
    void btnRead_Action();
    void pmuBoxAddr_Change(int row);
    void pmuBoxAddr_Activated(int row);
    void btnUp_Action();
    void chk10bit_Action();
    void txtManageCard_KeyUp(const QString& key);
    void btnDefaultSet_Action();
    void btnReboot1_Action();
    void btnReboot2_Action();
    void btnClearCard_Action();
    void btnDelPlug_Action();
    void btnSetFrequency_Action();
    void btnSetUsbFrequency_Action();
    void btnSearchUsb_Action();
    void btnSetUsbFrequency2_Action();
    void btnUp1_Action();

    void reboot();
    void setChannel();
    void sendToChosenDevice(const QByteArray& datagram);
    void addDeviceRow(const QString& address);
    void showMessage(const QString& text);
    void showModalMessage(const QString& text);

    DeviceLink& UDPSocket1;
    MessageHook showMessage_;
    DateSource today_;
    SerialPortSource serialPorts_;
    korvane::DeviceList devices_;
    korvane::VerifiedWriter* writer_ = nullptr;
    // Set while the event that changed the selected row is being handled, so
    // that choosing a new row fills the form once, not again on activation.
    bool rowJustChanged_ = false;

    QWidget* clientArea = nullptr;
    QPushButton* btnRead = nullptr;
    QComboBox* pmuBoxAddr = nullptr;
    QLabel* Label9 = nullptr;
    QTabWidget* TabPanel1 = nullptr;
    TabPage* page1 = nullptr;
    TabPage* page2 = nullptr;
    QLabel* Label7 = nullptr;
    QLineEdit* txtServerAddr = nullptr;
    QLabel* Label10 = nullptr;
    QLineEdit* txtServerPort = nullptr;
    QPushButton* btnUp = nullptr;
    QLineEdit* txtMac = nullptr;
    QLabel* Label6 = nullptr;
    QLineEdit* txtManageCard = nullptr;
    QLabel* Label8 = nullptr;
    QLineEdit* txtDeviceId = nullptr;
    QLineEdit* txtDNS = nullptr;
    QLineEdit* txtGateway = nullptr;
    QLineEdit* txtMask = nullptr;
    QLineEdit* txtIPaddr = nullptr;
    QLabel* Label5 = nullptr;
    QLabel* Label4 = nullptr;
    QLabel* Label3 = nullptr;
    QLabel* Label2 = nullptr;
    QCheckBox* chkDhcp = nullptr;
    QPushButton* btnDelPlug = nullptr;
    QLineEdit* txtPlugNo = nullptr;
    QPushButton* btnUp1 = nullptr;
    QPushButton* btnReboot2 = nullptr;
    QPushButton* btnClearCard = nullptr;
    QTreeWidget* lbxCardList = nullptr;
    QPushButton* btnSetFrequency = nullptr;
    QLabel* Label11 = nullptr;
    QLabel* Label12 = nullptr;
    QComboBox* pmuFrequency = nullptr;
    QComboBox* pmuTtyDevcie = nullptr;
    QComboBox* pmuCnlFrequency = nullptr;
    QPushButton* btnSetUsbFrequency = nullptr;
    QPushButton* btnReboot1 = nullptr;
    QLabel* Label1 = nullptr;
    QPushButton* btnDefaultSet = nullptr;
    QPushButton* btnSearchUsb = nullptr;
    QPushButton* btnSetUsbFrequency2 = nullptr;
    QLineEdit* TextField1 = nullptr;
    QCheckBox* chk10bit = nullptr;
};
