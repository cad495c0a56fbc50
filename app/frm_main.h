#pragma once

#include "form/form_view.h"
#include "platform/change_log.h"
#include "protocol/device_list.h"
#include "protocol/fresh_pages.h"

#include <QDate>
#include <QMainWindow>
#include <QString>
#include <QStringList>

#include <array>
#include <functional>
#include <future>
#include <memory>
#include <optional>
#include <unordered_map>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;
class QTimer;
class QTreeWidget;

namespace korvane {

class DatagramBatch;
class DeviceAddressModel;
class DeviceLink;
class TabPage;
class VerifiedWriter;
struct ControlSpec;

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
    // The machine's serial port names, in the system's order. Called on a
    // thread of its own once the window has been painted.
    using SerialPortSource = std::function<QStringList()>;

    // Builds the window and the controls it is first seen with, then opens
    // it (Event_Open); the rest follows once it has been painted
    // (finishOpening): binding link, which must outlive the window, the
    // operations page with its fixed pop-ups filled, and the serial ports
    // (filled from the event loop once they are listed). Empty hooks take
    // the production defaults.
    explicit frmMain(DeviceLink& link, MessageHook showMessage = {}, DateSource today = {},
                     SerialPortSource serialPorts = {}, QWidget* parent = nullptr);
    ~frmMain() override;

    // The devices heard from since the last read; row i is row i of pmuBoxAddr.
    const DeviceList& devices() const { return devices_; }

    // The text shown when the device port cannot be bound, before the reason.
    static QString bindFailedMessage(const QString& reason);

    // What opening the window leaves until it has been painted (the device
    // port, the operations page, the serial ports; docs/window-startup.md),
    // once: right after its first paint, or 200 ms after it was built if it
    // is not shown by then; a test that looks at the whole window calls it.
    void finishOpening();

protected:
    void showEvent(QShowEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildWindow();
    // The controls of the pages built when the window opens (later: of the
    // operations page), their names and tab order, and their handlers.
    void buildControls(bool later);
    QWidget* createControl(const ControlSpec& spec);
    void placeControl(QWidget* control, const ControlSpec& spec);
    void nameControlsByTheirLabels(bool later);
    void setTabOrders(bool later);
    void findHandlerControls(bool later);
    void connectHandlers(bool later);
    // Its controls, and the channel pop-ups filled; by finishOpening.
    void buildOperationsPage();
    template <class Control>
    Control* control(const char* name) const;

    void Event_Open();
    // Fills the serial ports' pop-up from a thread of its own.
    void listSerialPorts();

    // The datagrams that came together since the last run, in arrival order.
    void UDPSocket1_DataAvailable(const DatagramBatch& batch);
    void btnRead_Action();
    void pmuBoxAddr_Change(int row);
    // The text of a field's control (a switch: "on" or "off"), and setting it.
    std::string fieldText(const FieldInfo& info) const;
    void setFieldText(const FieldInfo& info, const std::string& text);
    void pmuBoxAddr_Activated(int row);
    void btnUp_Action();
    void chk10bit_Action();
    void txtManageCard_KeyUp(const QString& key);
    void btnDefaultSet_Action();
    void btnClearCard_Action();
    void btnDelPlug_Action();
    void btnSearchUsb_Action();
    void btnSetUsbFrequency2_Action();
    void btnUp1_Action();
    // btnReboot1_Action and btnReboot2_Action.
    void reboot();
    // btnSetFrequency_Action and btnSetUsbFrequency_Action.
    void setChannel();

    // False, after the message, when no device is chosen.
    bool sendToChosenDevice(const QByteArray& datagram);
    LoggedWrite loggedWrite(const QString& device, const Settings& parameters) const;
    void recordWrite(quint64 id, const QString& device, const WriteVerdict& verdict);
    QString chosenDeviceMac() const;
    // Lists rows first to the last of the device list in the pop-up.
    void addDeviceRows();
    void reportConflicts();
    void showMessage(const QString& text);
    void showModalMessage(const QString& text);

    DeviceLink& link_;
    MessageHook showMessage_;
    DateSource today_;
    SerialPortSource serialPorts_;
    bool openingFinished_ = false;
    // The serial ports being listed; waited for when the window goes.
    std::future<void> serialPortListing_;
    DeviceList devices_;
    // A large read's records and rows land on pages populated ahead; a
    // quarter of a megabyte saves as many faults as more (docs/window-startup.md).
    HeapGrowth heapGrowth_{256 * 1024};
    VerifiedWriter* writer_ = nullptr;
    // Runs once the replies to a read's last request have had time to come:
    // addresses that more than one device answers from are said then, once.
    QTimer* conflictCheck_ = nullptr;
    // Every write and command sent is recorded; the window shows nothing of it.
    ChangeLog changeLog_{QStringLiteral("window")};
    std::unordered_map<quint64, LoggedWrite> pendingWrites_;
    // The write being started, until its id is known.
    std::optional<LoggedWrite> startingWrite_;
    // Set while the event that changed the selected row is being handled, so
    // that choosing a new row fills the form once, not again on activation.
    bool rowJustChanged_ = false;
    // The device bytes the two text fields were last filled from, where they
    // are not UTF-8: a field left as shown writes them back.
    Settings filledFrom_;

    QWidget* clientArea_ = nullptr;
    std::array<TabPage*, 2> pages_{};

    // The controls that handlers read or change; the others live on the
    // window only.
    QPushButton* btnRead = nullptr;
    QComboBox* pmuBoxAddr = nullptr;
    DeviceAddressModel* addressRows_ = nullptr;  // pmuBoxAddr's rows
    QLineEdit* txtServerAddr = nullptr;
    QLineEdit* txtServerPort = nullptr;
    QLineEdit* txtMac = nullptr;
    QLineEdit* txtManageCard = nullptr;
    QLineEdit* txtDeviceId = nullptr;
    QLineEdit* txtDNS = nullptr;
    QLineEdit* txtGateway = nullptr;
    QLineEdit* txtMask = nullptr;
    QLineEdit* txtIPaddr = nullptr;
    QCheckBox* chkDhcp = nullptr;
    QCheckBox* chk10bit = nullptr;
    // On the operations page: null until it is built (finishOpening).
    QTreeWidget* lbxCardList = nullptr;
    QLineEdit* txtPlugNo = nullptr;
    QComboBox* pmuFrequency = nullptr;
    QComboBox* pmuTtyDevcie = nullptr;
    QComboBox* pmuCnlFrequency = nullptr;
};

} // namespace korvane
