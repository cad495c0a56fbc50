#include "frm_main.h"

#include "app/main_menu_bar.h"
#include "app/tab_page.h"
#include "form/card_number.h"
#include "form/defaults.h"
#include "form/form_view.h"
#include "form/numeric_value.h"
#include "form/write_check.h"
#include "platform/datagram_sequence.h"
#include "platform/device_link.h"
#include "platform/serial_port_names.h"
#include "platform/verified_writer.h"
#include "protocol/command_request.h"
#include "protocol/read_sequence.h"
#include "protocol/write_block_request.h"
#include "protocol/write_sequence.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QListView>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTabWidget>
#include <QTimer>
#include <QTreeWidget>

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <variant>

namespace {

constexpr QSize kClientSize{500, 400};

QString fromUtf8(std::string_view text)
{
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

std::string toUtf8(const QString& text)
{
    return text.toStdString();
}

template <class Bytes>
QByteArray toByteArray(const Bytes& bytes)
{
    return QByteArray(reinterpret_cast<const char*>(bytes.data()), static_cast<qsizetype>(bytes.size()));
}

std::span<const std::uint8_t> asBytes(const QByteArray& datagram)
{
    return {reinterpret_cast<const std::uint8_t*>(datagram.constData()), static_cast<std::size_t>(datagram.size())};
}

template <class Control>
Control* named(Control* control, const char* name)
{
    control->setObjectName(QLatin1String(name));
    return control;
}

QLineEdit* textField(const char* name)
{
    return named(new QLineEdit, name);
}

QLineEdit* centredTextField(const char* name)
{
    QLineEdit* field = textField(name);
    field->setAlignment(Qt::AlignCenter);
    return field;
}

QPushButton* pushButton(const char* name, const QString& caption)
{
    return named(new QPushButton(caption), name);
}

QLabel* label(const char* name, const QString& caption)
{
    return named(new QLabel(caption), name);
}

QCheckBox* checkBox(const char* name, const QString& caption)
{
    return named(new QCheckBox(caption), name);
}

QComboBox* popup(const char* name)
{
    return named(new QComboBox, name);
}

} // namespace

frmMain::frmMain(DeviceLink& link, MessageHook showMessage, DateSource today, SerialPortSource serialPorts,
                 QWidget* parent)
    : QMainWindow(parent),
      UDPSocket1(link),
      showMessage_(std::move(showMessage)),
      today_(std::move(today)),
      serialPorts_(std::move(serialPorts))
{
    if (!showMessage_)
        showMessage_ = [this](const QString& text) { showModalMessage(text); };
    if (!today_)
        today_ = [] { return QDate::currentDate(); };
    if (!serialPorts_)
        serialPorts_ = serialPortNames;

    buildWindow();
    buildControls();
    setTabOrders();
    Event_Open();
}

frmMain::~frmMain() = default;

QString frmMain::bindFailedMessage(const QString& reason)
{
    return QStringLiteral("无法使用 UDP 端口 8888：") + reason;
}

void frmMain::buildWindow()
{
    setMenuBar(MainMenuBar::instance());

    setWindowTitle(QStringLiteral("Korvane 设置"));
    // A fixed-size document window: close and minimise, no maximise.
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                   | Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);

    clientArea = named(new QWidget, "clientArea");
    clientArea->setFixedSize(kClientSize);
    setCentralWidget(clientArea);
    // The window is the client area plus the menu bar, and nothing the user
    // can drag changes that.
    layout()->setSizeConstraint(QLayout::SetFixedSize);
}

void frmMain::buildControls()
{
    const auto onWindow = [this](QWidget* control, int left, int top, int width, int height) {
        control->setParent(clientArea);
        control->setGeometry(left, top, width, height);
    };
    const auto onPage = [](TabPage* page, QWidget* control, int left, int top, int width, int height) {
        page->place(control, QRect(left, top, width, height));
    };

    btnRead = pushButton("btnRead", QStringLiteral("读取参数"));
    onWindow(btnRead, 396, 17, 80, 21);
    connect(btnRead, &QPushButton::clicked, this, &frmMain::btnRead_Action);

    pmuBoxAddr = popup("pmuBoxAddr");
    onWindow(pmuBoxAddr, 83, 19, 301, 20);
    // Every row is an address in the same font: with thousands of devices,
    // measuring each row again whenever the pop-up opens would stall it.
    if (auto* rows = qobject_cast<QListView*>(pmuBoxAddr->view()))
        rows->setUniformItemSizes(true);
    connect(pmuBoxAddr, &QComboBox::currentIndexChanged, this, [this](int row) {
        rowJustChanged_ = true;
        QTimer::singleShot(0, this, [this] { rowJustChanged_ = false; });
        pmuBoxAddr_Change(row);
    });
    connect(pmuBoxAddr, &QComboBox::activated, this, &frmMain::pmuBoxAddr_Activated);

    Label9 = label("Label9", QStringLiteral("设备地址"));
    onWindow(Label9, 16, 20, 65, 20);

    TabPanel1 = named(new QTabWidget, "TabPanel1");
    onWindow(TabPanel1, 10, 50, 480, 340);
    page1 = named(new TabPage(clientArea), "TabPanel1Page1");
    page2 = named(new TabPage(clientArea), "TabPanel1Page2");
    TabPanel1->addTab(page1, QStringLiteral("基本参数"));
    TabPanel1->addTab(page2, QStringLiteral("操作功能"));
    TabPanel1->setCurrentIndex(0);

    Label7 = label("Label7", QStringLiteral("服务器地址"));
    onPage(page1, Label7, 30, 88, 74, 20);

    txtServerAddr = textField("txtServerAddr");
    txtServerAddr->setMaxLength(32);
    onPage(page1, txtServerAddr, 116, 87, 272, 22);

    Label10 = label("Label10", QStringLiteral("端口"));
    onPage(page1, Label10, 30, 121, 74, 20);

    txtServerPort = centredTextField("txtServerPort");
    onPage(page1, txtServerPort, 116, 120, 73, 22);

    btnUp = pushButton("btnUp", QStringLiteral("下发参数"));
    onPage(page1, btnUp, 400, 88, 80, 20);
    connect(btnUp, &QPushButton::clicked, this, &frmMain::btnUp_Action);

    txtMac = centredTextField("txtMac");
    txtMac->setReadOnly(true);
    onPage(page1, txtMac, 116, 349, 185, 22);

    Label6 = label("Label6", QStringLiteral("管理卡"));
    onPage(page1, Label6, 30, 186, 74, 20);

    txtManageCard = centredTextField("txtManageCard");
    onPage(page1, txtManageCard, 116, 185, 124, 22);
    txtManageCard->installEventFilter(this);

    Label8 = label("Label8", QStringLiteral("设备编号"));
    onPage(page1, Label8, 30, 154, 74, 20);

    txtDeviceId = centredTextField("txtDeviceId");
    txtDeviceId->setMaxLength(12);
    onPage(page1, txtDeviceId, 116, 153, 185, 22);

    txtDNS = textField("txtDNS");
    onPage(page1, txtDNS, 116, 315, 185, 22);

    txtGateway = textField("txtGateway");
    onPage(page1, txtGateway, 116, 284, 185, 22);

    txtMask = textField("txtMask");
    onPage(page1, txtMask, 116, 251, 185, 22);

    txtIPaddr = textField("txtIPaddr");
    onPage(page1, txtIPaddr, 116, 218, 185, 22);

    Label5 = label("Label5", QStringLiteral("DNS"));
    onPage(page1, Label5, 30, 316, 74, 20);

    Label4 = label("Label4", QStringLiteral("网关"));
    onPage(page1, Label4, 30, 284, 74, 20);

    Label3 = label("Label3", QStringLiteral("Mask"));
    onPage(page1, Label3, 30, 252, 74, 20);

    Label2 = label("Label2", QStringLiteral("IP 地址"));
    onPage(page1, Label2, 30, 219, 74, 20);

    chkDhcp = checkBox("chkDhcp", QStringLiteral("DHCP"));
    onPage(page1, chkDhcp, 313, 219, 80, 20);

    btnDelPlug = pushButton("btnDelPlug", QStringLiteral("清除"));
    onPage(page2, btnDelPlug, 298, 97, 80, 20);
    btnDelPlug->hide();
    connect(btnDelPlug, &QPushButton::clicked, this, &frmMain::btnDelPlug_Action);

    txtPlugNo = centredTextField("txtPlugNo");
    txtPlugNo->setText(QStringLiteral("1"));
    onPage(page2, txtPlugNo, 103, 96, 67, 22);
    txtPlugNo->hide();

    btnUp1 = pushButton("btnUp1", QStringLiteral("DHCP ON"));
    onPage(page2, btnUp1, 400, 97, 80, 20);
    connect(btnUp1, &QPushButton::clicked, this, &frmMain::btnUp1_Action);

    btnReboot2 = pushButton("btnReboot2", QStringLiteral("重启"));
    onPage(page2, btnReboot2, 400, 129, 80, 20);
    connect(btnReboot2, &QPushButton::clicked, this, &frmMain::btnReboot2_Action);

    btnClearCard = pushButton("btnClearCard", QStringLiteral("清除卡号"));
    onPage(page2, btnClearCard, 400, 193, 80, 20);
    btnClearCard->hide();
    connect(btnClearCard, &QPushButton::clicked, this, &frmMain::btnClearCard_Action);

    lbxCardList = named(new QTreeWidget, "lbxCardList");
    lbxCardList->setColumnCount(5);
    lbxCardList->setHeaderHidden(true);
    lbxCardList->setRootIsDecorated(false);
    lbxCardList->setItemsExpandable(false);
    lbxCardList->setSelectionMode(QAbstractItemView::SingleSelection);
    lbxCardList->setDragDropMode(QAbstractItemView::NoDragDrop);
    lbxCardList->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    lbxCardList->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    {
        // Column widths "40,": the first column 40 pixels, the other four
        // share what is left; the user cannot drag them.
        QHeaderView* header = lbxCardList->header();
        header->setStretchLastSection(false);
        header->setSectionsMovable(false);
        header->setMinimumSectionSize(1);
        header->setSectionResizeMode(QHeaderView::Stretch);
        header->setSectionResizeMode(0, QHeaderView::Fixed);
        header->resizeSection(0, 40);
    }
    onPage(page2, lbxCardList, 20, 225, 460, 152);

    btnSetFrequency = pushButton("btnSetFrequency", QStringLiteral("信道设定"));
    onPage(page2, btnSetFrequency, 298, 129, 80, 20);
    btnSetFrequency->hide();
    connect(btnSetFrequency, &QPushButton::clicked, this, &frmMain::btnSetFrequency_Action);

    Label11 = label("Label11", QStringLiteral("通道号"));
    onPage(page2, Label11, 30, 96, 61, 20);
    Label11->hide();

    Label12 = label("Label12", QStringLiteral("信道道号"));
    onPage(page2, Label12, 30, 129, 61, 20);
    Label12->hide();

    pmuFrequency = popup("pmuFrequency");
    onPage(page2, pmuFrequency, 103, 130, 67, 20);
    pmuFrequency->hide();

    pmuTtyDevcie = popup("pmuTtyDevcie");
    onPage(page2, pmuTtyDevcie, 30, 161, 164, 20);
    pmuTtyDevcie->hide();

    pmuCnlFrequency = popup("pmuCnlFrequency");
    onPage(page2, pmuCnlFrequency, 206, 161, 80, 20);
    pmuCnlFrequency->hide();

    btnSetUsbFrequency = pushButton("btnSetUsbFrequency", QStringLiteral("信道设定"));
    onPage(page2, btnSetUsbFrequency, 298, 161, 80, 20);
    btnSetUsbFrequency->hide();
    connect(btnSetUsbFrequency, &QPushButton::clicked, this, &frmMain::btnSetUsbFrequency_Action);

    btnReboot1 = pushButton("btnReboot1", QStringLiteral("重启"));
    onPage(page1, btnReboot1, 400, 121, 80, 20);
    connect(btnReboot1, &QPushButton::clicked, this, &frmMain::btnReboot1_Action);

    Label1 = label("Label1", QStringLiteral("MAC"));
    onPage(page1, Label1, 30, 350, 74, 20);

    btnDefaultSet = pushButton("btnDefaultSet", QStringLiteral("默认值"));
    onPage(page1, btnDefaultSet, 400, 152, 80, 20);
    connect(btnDefaultSet, &QPushButton::clicked, this, &frmMain::btnDefaultSet_Action);

    btnSearchUsb = pushButton("btnSearchUsb", QStringLiteral("搜索"));
    onPage(page2, btnSearchUsb, 400, 162, 80, 20);
    btnSearchUsb->hide();
    connect(btnSearchUsb, &QPushButton::clicked, this, &frmMain::btnSearchUsb_Action);

    btnSetUsbFrequency2 = pushButton("btnSetUsbFrequency2", QStringLiteral("锁定"));
    onPage(page2, btnSetUsbFrequency2, 298, 194, 80, 20);
    btnSetUsbFrequency2->hide();
    btnSetUsbFrequency2->setEnabled(false);
    btnSetUsbFrequency2->setDefault(true);
    connect(btnSetUsbFrequency2, &QPushButton::clicked, this, &frmMain::btnSetUsbFrequency2_Action);

    TextField1 = textField("TextField1");
    onPage(page2, TextField1, 30, 192, 256, 22);
    TextField1->hide();

    chk10bit = checkBox("chk10bit", QStringLiteral("10位"));
    onPage(page1, chk10bit, 252, 186, 58, 20);
    connect(chk10bit, &QCheckBox::clicked, this, &frmMain::chk10bit_Action);
}

void frmMain::setTabOrders()
{
    // Each container's controls in ascending tab number.
    const auto chain = [](std::initializer_list<QWidget*> widgets) {
        QWidget* previous = nullptr;
        for (QWidget* widget : widgets) {
            if (previous)
                QWidget::setTabOrder(previous, widget);
            previous = widget;
        }
    };
    chain({btnRead, pmuBoxAddr, TabPanel1});
    chain({txtServerAddr, txtServerPort, btnUp, txtMac, txtManageCard, txtDeviceId, txtDNS, txtGateway, txtMask,
           txtIPaddr, chkDhcp, btnReboot1, btnDefaultSet, chk10bit});
    chain({btnDelPlug, txtPlugNo, btnUp1, btnReboot2, btnClearCard, lbxCardList, btnSetFrequency, pmuFrequency,
           pmuTtyDevcie, pmuCnlFrequency, btnSetUsbFrequency, btnSearchUsb, btnSetUsbFrequency2, TextField1});
}

void frmMain::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    // The panel lays out its pages only now; a page that is not shown gets
    // no resize event, so both are placed here.
    page1->relayout();
    page2->relayout();
}

bool frmMain::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == txtManageCard && event->type() == QEvent::KeyRelease)
        txtManageCard_KeyUp(static_cast<QKeyEvent*>(event)->text());
    return QMainWindow::eventFilter(watched, event);
}

void frmMain::Event_Open()
{
    connect(&UDPSocket1, &DeviceLink::datagramReceived, this, &frmMain::UDPSocket1_DataAvailable);
    connect(&UDPSocket1, &DeviceLink::bindFailed, this,
            [this](const QString& reason) { showMessage(bindFailedMessage(reason)); });
    UDPSocket1.bind();

    // After the window's own handler, so a read-back reply is in the device
    // list before its write is judged.
    writer_ = new korvane::VerifiedWriter(UDPSocket1, this);
    connect(writer_, &korvane::VerifiedWriter::finished, this,
            [this](quint64, const QString& device, const korvane::WriteVerdict& verdict) {
                // A superseded write says nothing: the newer one speaks for the device.
                if (!verdict.confirmed && !verdict.superseded)
                    showMessage(fromUtf8(korvane::unconfirmedMessage(toUtf8(device), verdict)));
            });

    for (int i = 0; i <= 15; ++i) {
        pmuFrequency->addItem(QString::number(i));
        pmuCnlFrequency->addItem(QString::number(i));
    }
    pmuFrequency->setCurrentIndex(0);
    pmuCnlFrequency->setCurrentIndex(0);

    pmuTtyDevcie->addItems(serialPorts_());
    // Filling selects the first row by itself; no port is chosen here.
    pmuTtyDevcie->setCurrentIndex(-1);
}

void frmMain::UDPSocket1_DataAvailable(const QString& source, const QByteArray& datagram)
{
    const korvane::DeviceListChange change = devices_.receive(toUtf8(source), asBytes(datagram));
    if (change.rowAdded)
        addDeviceRow(source);
}

void frmMain::addDeviceRow(const QString& address)
{
    const int selected = pmuBoxAddr->currentIndex();
    const QSignalBlocker blocker(pmuBoxAddr);
    pmuBoxAddr->addItem(address);
    // A combo box selects its first row by itself when it gets one. A device
    // is chosen by the user only, so a read leaves the form empty.
    pmuBoxAddr->setCurrentIndex(selected);
}

void frmMain::btnRead_Action()
{
    btnRead->setEnabled(false);
    for (QLineEdit* field : {txtDeviceId, txtDNS, txtIPaddr, txtGateway, txtMask, txtManageCard, txtServerAddr,
                             txtServerPort, txtMac})
        field->clear();
    devices_.clear();
    pmuBoxAddr->clear();
    lbxCardList->clear();

    QList<OutgoingDatagram> requests;
    for (const korvane::ReadBlockRequest& request : korvane::readSequence())
        requests.append({std::nullopt, toByteArray(request)});
    auto* sequence = new DatagramSequence(UDPSocket1, std::move(requests), korvane::kReadInterval, this);
    connect(sequence, &DatagramSequence::finished, this, [this, sequence] {
        btnRead->setEnabled(true);
        sequence->deleteLater();
    });
    sequence->start();
}

void frmMain::pmuBoxAddr_Change(int row)
{
    if (row < 0 || static_cast<std::size_t>(row) >= devices_.size())
        return;
    const auto& record = devices_.at(static_cast<std::size_t>(row)).record;
    if (!record)
        return;
    const korvane::FormView view = korvane::recordToForm(*record, chk10bit->isChecked());

    txtServerAddr->setText(fromUtf8(view.serverAddr));
    txtServerPort->setText(fromUtf8(view.serverPort));
    txtMac->setText(fromUtf8(view.mac));
    txtDeviceId->setText(fromUtf8(view.deviceId));
    // The lock is never lifted while the window exists.
    if (view.lockDeviceId)
        txtDeviceId->setReadOnly(true);
    txtManageCard->setText(fromUtf8(view.manageCard));
    txtIPaddr->setText(fromUtf8(view.ipAddr));
    txtMask->setText(fromUtf8(view.mask));
    txtGateway->setText(fromUtf8(view.gateway));
    txtDNS->setText(fromUtf8(view.dns));
    chkDhcp->setChecked(view.dhcp);
}

void frmMain::pmuBoxAddr_Activated(int row)
{
    // The user chose the row that was already selected: show its record
    // again, as it now stands.
    if (!rowJustChanged_)
        pmuBoxAddr_Change(row);
}

void frmMain::btnUp_Action()
{
    // Everything is taken and checked now: what the user changes during the
    // pauses belongs to the next write, and a refused write sends nothing.
    korvane::WriteForm form;
    form.device = toUtf8(pmuBoxAddr->currentText());
    form.serverAddr = toUtf8(txtServerAddr->text());
    form.serverPort = toUtf8(txtServerPort->text());
    form.dhcp = chkDhcp->isChecked();
    form.tenDigit = chk10bit->isChecked();
    form.manageCard = toUtf8(txtManageCard->text());
    form.ipAddr = toUtf8(txtIPaddr->text());
    form.gateway = toUtf8(txtGateway->text());
    form.mask = toUtf8(txtMask->text());
    form.dns = toUtf8(txtDNS->text());
    form.deviceId = toUtf8(txtDeviceId->text());

    const auto checked = korvane::checkWrite(form);
    if (const auto* error = std::get_if<korvane::WriteError>(&checked)) {
        showMessage(fromUtf8(korvane::writeErrorMessage(*error)));
        return;
    }
    // Read back and mended until the device holds it; only a write that
    // could not be confirmed says so.
    const auto& plan = std::get<korvane::WritePlan>(checked);
    writer_->start(fromUtf8(plan.device), plan.parameters);
}

void frmMain::chk10bit_Action()
{
    const auto converted = korvane::cardTextAfterToggle(toUtf8(txtManageCard->text()), chk10bit->isChecked());
    if (converted)
        txtManageCard->setText(fromUtf8(*converted));
}

void frmMain::txtManageCard_KeyUp(const QString& key)
{
    switch (korvane::cardReturnAction(toUtf8(txtManageCard->text()), toUtf8(key))) {
    case korvane::CardReturnAction::None:
        break;
    case korvane::CardReturnAction::UncheckBox:
        chk10bit->setChecked(false);
        break;
    case korvane::CardReturnAction::CheckBox:
        chk10bit->setChecked(true);
        break;
    case korvane::CardReturnAction::ClearText:
        txtManageCard->clear();
        break;
    }
}

void frmMain::btnDefaultSet_Action()
{
    txtDNS->setText(fromUtf8(korvane::kDefaultDns));
    txtIPaddr->setText(fromUtf8(korvane::kDefaultIpAddr));
    txtGateway->setText(fromUtf8(korvane::kDefaultGateway));
    txtMask->setText(fromUtf8(korvane::kDefaultMask));

    const QDate date = today_();
    const korvane::LocalDate today{date.year(), date.month(), date.day()};
    if (const auto deviceId = korvane::defaultDeviceId(toUtf8(txtDeviceId->text()), today)) {
        txtDeviceId->setText(fromUtf8(*deviceId));
        txtDeviceId->setFocus();
    }

    txtServerAddr->setText(fromUtf8(korvane::kDefaultServerAddr));
    txtServerPort->setText(fromUtf8(korvane::kDefaultServerPort));
}

void frmMain::btnReboot1_Action()
{
    reboot();
}

void frmMain::btnReboot2_Action()
{
    reboot();
}

void frmMain::reboot()
{
    sendToChosenDevice(toByteArray(korvane::encodeCommandRequest(korvane::CommandCode::Reboot)));
}

void frmMain::btnClearCard_Action()
{
    sendToChosenDevice(toByteArray(korvane::encodeCommandRequest(korvane::CommandCode::ClearCards)));
}

void frmMain::btnDelPlug_Action()
{
    const auto plug = korvane::truncateToLow8(korvane::NumericValue(toUtf8(txtPlugNo->text())));
    sendToChosenDevice(toByteArray(korvane::encodeCommandRequest(korvane::CommandCode::DeletePlug, plug)));
}

void frmMain::btnSetFrequency_Action()
{
    setChannel();
}

void frmMain::btnSetUsbFrequency_Action()
{
    setChannel();
}

void frmMain::setChannel()
{
    const auto channel = korvane::truncateToLow8(korvane::NumericValue(toUtf8(pmuFrequency->currentText())));
    UDPSocket1.broadcast(toByteArray(korvane::encodeCommandRequest(korvane::CommandCode::SetChannel, channel)));
}

void frmMain::btnSearchUsb_Action()
{
    UDPSocket1.broadcast(toByteArray(korvane::encodeCommandRequest(korvane::CommandCode::Search)));
}

void frmMain::btnSetUsbFrequency2_Action()
{
    UDPSocket1.broadcast(toByteArray(korvane::encodeCommandRequest(korvane::CommandCode::Lock)));
}

void frmMain::btnUp1_Action()
{
    UDPSocket1.broadcast(toByteArray(korvane::encodeDhcpOnRequest()));
}

void frmMain::sendToChosenDevice(const QByteArray& datagram)
{
    const QString device = pmuBoxAddr->currentText();
    if (!korvane::isDeviceChosen(toUtf8(device))) {
        showMessage(fromUtf8(korvane::writeErrorMessage(korvane::WriteError::NoDevice)));
        return;
    }
    UDPSocket1.send(device, datagram);
}

void frmMain::showMessage(const QString& text)
{
    showMessage_(text);
}

void frmMain::showModalMessage(const QString& text)
{
    auto* box = new QMessageBox(QMessageBox::NoIcon, windowTitle(), text, QMessageBox::Ok, this);
    box->setAttribute(Qt::WA_DeleteOnClose);
    // open(), not exec(): a write or read under way keeps its pace while the
    // box is up. Opened from the event loop, because the bind message comes
    // while the window is still being built and not yet on screen.
    QTimer::singleShot(0, box, [box] { box->open(); });
}
