#include "frm_main.h"

#include "app/control_table.h"
#include "app/device_address_model.h"
#include "app/main_menu_bar.h"
#include "app/tab_page.h"
#include "form/card_number.h"
#include "form/conflict_message.h"
#include "form/defaults.h"
#include "form/fields.h"
#include "form/form_view.h"
#include "form/numeric_value.h"
#include "form/messages.h"
#include "form/wording.h"
#include "form/write_check.h"
#include "form/messages.h"
#include "platform/byte_array_bridge.h"
#include "platform/datagram_sequence.h"
#include "platform/device_link.h"
#include "platform/serial_port_names.h"
#include "platform/text_bridge.h"
#include "platform/verified_writer.h"
#include "protocol/command_request.h"
#include "protocol/memory_map.h"
#include "protocol/read_sequence.h"
#include "protocol/write_block_request.h"
#include "protocol/write_sequence.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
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

#include <algorithm>
#include <cstring>
#include <cstdint>
#include <string>
#include <utility>
#include <variant>
#include <vector>

namespace korvane {

namespace {

constexpr QSize kClientSize{500, 400};

// After a read's last request, how long replies are waited for before the
// addresses in conflict are said.
constexpr std::chrono::milliseconds kConflictSettle{1000};

// A window that is built but not shown (or not yet) finishes opening (the
// device port, the operations page, the serial ports) after this long.
constexpr std::chrono::milliseconds kFinishOpeningDelay{200};

// The operations page is not seen until its tab is chosen, and its controls
// are costly to build: right after the first paint (docs/window-startup.md).
bool builtLater(ControlPage page)
{
    return page == ControlPage::Operations;
}

ControlPage pageOf(const char* name)
{
    for (const ControlSpec& spec : controlTable())
        if (std::strcmp(spec.name, name) == 0)
            return spec.page;
    Q_ASSERT_X(false, "pageOf", name);
    return ControlPage::Window;
}

QString text(const char* utf8)
{
    return QString::fromUtf8(utf8);
}

// A caption or name from the control table, in the user's language: the
// window's own words, or a field's label as the fields table words it.
QString windowText(const char* utf8)
{
    if (!utf8)
        return {};
    const QString translated = QCoreApplication::translate("Window", utf8);
    if (translated != QString::fromUtf8(utf8))
        return translated;
    return fromStdUtf8(words("Fields", utf8));
}

// The card list: five columns, the first 40 pixels wide and the other four
// sharing the rest, no heading, one row selectable, nothing the user can drag.
QTreeWidget* cardList()
{
    auto* list = new QTreeWidget;
    list->setColumnCount(5);
    list->setHeaderHidden(true);
    list->setRootIsDecorated(false);
    list->setItemsExpandable(false);
    list->setSelectionMode(QAbstractItemView::SingleSelection);
    list->setDragDropMode(QAbstractItemView::NoDragDrop);
    list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    list->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    QHeaderView* header = list->header();
    header->setStretchLastSection(false);
    header->setSectionsMovable(false);
    header->setMinimumSectionSize(1);
    header->setSectionResizeMode(QHeaderView::Stretch);
    header->setSectionResizeMode(0, QHeaderView::Fixed);
    header->resizeSection(0, 40);
    return list;
}

QLineEdit* textField(const ControlSpec& spec)
{
    auto* field = new QLineEdit(text(spec.caption));
    if (spec.maxLength > 0)
        field->setMaxLength(spec.maxLength);
    if (spec.alignment)
        field->setAlignment(spec.alignment);
    field->setReadOnly(spec.readOnly);
    return field;
}

QPushButton* pushButton(const ControlSpec& spec)
{
    auto* button = new QPushButton(windowText(spec.caption));
    button->setDefault(spec.defaultButton);
    return button;
}

} // namespace

frmMain::frmMain(DeviceLink& link, MessageHook showMessage, DateSource today, SerialPortSource serialPorts,
                 QWidget* parent)
    : QMainWindow(parent),
      link_(link),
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
    buildControls(false);
    Event_Open();
}

frmMain::~frmMain()
{
    if (serialPortListing_.valid())
        serialPortListing_.wait();
}

QString frmMain::bindFailedMessage(const QString& reason)
{
    return fromStdUtf8(korvane::bindFailedMessage(toStdUtf8(reason)));
}

void frmMain::buildWindow()
{
    setMenuBar(MainMenuBar::instance());

    setWindowTitle(tr("Korvane 设置"));
    // A fixed-size document window: close and minimise, no maximise.
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                   | Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);

    clientArea_ = new QWidget;
    clientArea_->setObjectName(QStringLiteral("clientArea"));
    clientArea_->setFixedSize(kClientSize);
    setCentralWidget(clientArea_);
    // The window is the client area plus the menu bar, and nothing the user
    // can drag changes that.
    layout()->setSizeConstraint(QLayout::SetFixedSize);
}

void frmMain::buildControls(bool later)
{
    for (const ControlSpec& spec : controlTable()) {
        if (builtLater(spec.page) != later)
            continue;
        QWidget* control = createControl(spec);
        control->setObjectName(QLatin1String(spec.name));
        if (spec.accessibleName)
            control->setAccessibleName(windowText(spec.accessibleName));
        placeControl(control, spec);
        // A control put on a page that is already on screen stays hidden
        // until it is shown: the operations page is, when the window opened
        // on it.
        if (!spec.visible)
            control->hide();
        else if (later)
            control->show();
        control->setEnabled(spec.enabled);
    }
    nameControlsByTheirLabels(later);
    setTabOrders(later);
    findHandlerControls(later);
    connectHandlers(later);
}

void frmMain::buildOperationsPage()
{
    buildControls(true);
    for (int i = 0; i <= 15; ++i) {
        pmuFrequency->addItem(QString::number(i));
        pmuCnlFrequency->addItem(QString::number(i));
    }
    pmuFrequency->setCurrentIndex(0);
    pmuCnlFrequency->setCurrentIndex(0);
}

QWidget* frmMain::createControl(const ControlSpec& spec)
{
    switch (spec.kind) {
    case ControlKind::PushButton:
        return pushButton(spec);
    case ControlKind::PopUp:
        return new QComboBox;
    case ControlKind::Label:
        return new QLabel(windowText(spec.caption));
    case ControlKind::TextField:
        return textField(spec);
    case ControlKind::CheckBox:
        return new QCheckBox(windowText(spec.caption));
    case ControlKind::ListBox:
        return cardList();
    case ControlKind::TabPanel:
        break;
    }
    auto* panel = new QTabWidget;
    const QStringList captions = windowText(spec.caption).split(QStringLiteral("\r\n"));
    for (std::size_t i = 0; i < pages_.size(); ++i) {
        pages_[i] = new TabPage(clientArea_);
        pages_[i]->setObjectName(QStringLiteral("TabPanel1Page%1").arg(i + 1));
        panel->addTab(pages_[i], captions.value(static_cast<qsizetype>(i)));
    }
    panel->setCurrentIndex(0);
    return panel;
}

void frmMain::placeControl(QWidget* control, const ControlSpec& spec)
{
    switch (spec.page) {
    case ControlPage::Window:
        control->setParent(clientArea_);
        control->setGeometry(spec.geometry);
        return;
    case ControlPage::Basic:
        pages_[0]->place(control, spec.geometry);
        return;
    case ControlPage::Operations:
        pages_[1]->place(control, spec.geometry);
        return;
    }
}

void frmMain::nameControlsByTheirLabels(bool later)
{
    // A screen reader announces a field by its accessible name; the label
    // beside it is what a sighted user reads there.
    for (const ControlSpec& spec : controlTable()) {
        if (!spec.buddy || builtLater(spec.page) != later)
            continue;
        auto* label = control<QLabel>(spec.name);
        QWidget* named = control<QWidget>(spec.buddy);
        label->setBuddy(named);
        named->setAccessibleName(label->text());
    }
}

void frmMain::setTabOrders(bool later)
{
    // Each container's focusable controls in ascending tab number.
    for (const ControlPage page : {ControlPage::Window, ControlPage::Basic, ControlPage::Operations}) {
        if (builtLater(page) != later)
            continue;
        std::vector<const ControlSpec*> chain;
        for (const ControlSpec& spec : controlTable()) {
            if (spec.page == page && spec.kind != ControlKind::Label)
                chain.push_back(&spec);
        }
        std::sort(chain.begin(), chain.end(), [](const ControlSpec* a, const ControlSpec* b) { return a->tab < b->tab; });
        for (std::size_t i = 1; i < chain.size(); ++i)
            QWidget::setTabOrder(control<QWidget>(chain[i - 1]->name), control<QWidget>(chain[i]->name));
    }
}

template <class Control>
Control* frmMain::control(const char* name) const
{
    // Every name in the table is created once, with its kind; anything else
    // is a fault in the table.
    auto* found = findChild<Control*>(QLatin1String(name));
    Q_ASSERT_X(found, "frmMain::control", name);
    return found;
}

void frmMain::findHandlerControls(bool later)
{
    const auto find = [this, later]<class Control>(Control* frmMain::*member, const char* name) {
        if (builtLater(pageOf(name)) == later)
            this->*member = control<Control>(name);
    };
    find(&frmMain::txtServerAddr, "txtServerAddr");
    find(&frmMain::txtServerPort, "txtServerPort");
    find(&frmMain::txtMac, "txtMac");
    find(&frmMain::txtManageCard, "txtManageCard");
    find(&frmMain::txtDeviceId, "txtDeviceId");
    find(&frmMain::txtDNS, "txtDNS");
    find(&frmMain::txtGateway, "txtGateway");
    find(&frmMain::txtMask, "txtMask");
    find(&frmMain::txtIPaddr, "txtIPaddr");
    find(&frmMain::txtPlugNo, "txtPlugNo");
    find(&frmMain::pmuBoxAddr, "pmuBoxAddr");
    find(&frmMain::pmuFrequency, "pmuFrequency");
    find(&frmMain::pmuTtyDevcie, "pmuTtyDevcie");
    find(&frmMain::pmuCnlFrequency, "pmuCnlFrequency");
    find(&frmMain::chkDhcp, "chkDhcp");
    find(&frmMain::chk10bit, "chk10bit");
    find(&frmMain::btnRead, "btnRead");
    find(&frmMain::lbxCardList, "lbxCardList");
}

void frmMain::connectHandlers(bool later)
{
    // The two reboot buttons, and the two channel buttons, are one handler
    // each: pressing either of a pair does exactly the same.
    const std::pair<const char*, void (frmMain::*)()> buttons[] = {
        {"btnRead", &frmMain::btnRead_Action}, {"btnUp", &frmMain::btnUp_Action},
        {"btnDefaultSet", &frmMain::btnDefaultSet_Action}, {"btnReboot1", &frmMain::reboot},
        {"btnReboot2", &frmMain::reboot}, {"btnClearCard", &frmMain::btnClearCard_Action},
        {"btnDelPlug", &frmMain::btnDelPlug_Action}, {"btnSetFrequency", &frmMain::setChannel},
        {"btnSetUsbFrequency", &frmMain::setChannel}, {"btnSearchUsb", &frmMain::btnSearchUsb_Action},
        {"btnSetUsbFrequency2", &frmMain::btnSetUsbFrequency2_Action}, {"btnUp1", &frmMain::btnUp1_Action}};
    for (const auto& [name, handler] : buttons)
        if (builtLater(pageOf(name)) == later)
            connect(control<QPushButton>(name), &QPushButton::clicked, this, handler);
    if (later)
        return;

    addressRows_ = new DeviceAddressModel(devices_, this);
    pmuBoxAddr->setModel(addressRows_);
    connect(pmuBoxAddr, &QComboBox::currentIndexChanged, this, [this](int row) {
        rowJustChanged_ = true;
        QTimer::singleShot(0, this, [this] { rowJustChanged_ = false; });
        pmuBoxAddr_Change(row);
    });
    connect(pmuBoxAddr, &QComboBox::activated, this, &frmMain::pmuBoxAddr_Activated);
    connect(chk10bit, &QCheckBox::clicked, this, &frmMain::chk10bit_Action);
    txtManageCard->installEventFilter(this);
}

void frmMain::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    // The panel lays out its pages only now; a page that is not shown gets
    // no resize event, so both are placed here.
    for (TabPage* page : pages_)
        page->relayout();
}

bool frmMain::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == txtManageCard && event->type() == QEvent::KeyRelease)
        txtManageCard_KeyUp(static_cast<QKeyEvent*>(event)->text());
    return QMainWindow::eventFilter(watched, event);
}

void frmMain::Event_Open()
{
    connect(&link_, &DeviceLink::datagramsReceived, this, &frmMain::UDPSocket1_DataAvailable);
    connect(&link_, &DeviceLink::bindFailed, this,
            [this](const QString& reason) { showMessage(bindFailedMessage(reason)); });

    // After the window's own handler, so a read-back reply is in the device
    // list before its write is judged.
    writer_ = new VerifiedWriter(link_, this);
    connect(writer_, &VerifiedWriter::finished, this,
            [this](quint64 id, const QString& device, const WriteVerdict& verdict) {
                recordWrite(id, device, verdict);
                // A superseded write says nothing: the newer one speaks for the device.
                if (!verdict.confirmed && !verdict.superseded)
                    showMessage(fromStdUtf8(unconfirmedMessage(toStdUtf8(device), verdict)));
            });

    conflictCheck_ = new QTimer(this);
    conflictCheck_->setSingleShot(true);
    conflictCheck_->setInterval(kConflictSettle);
    connect(conflictCheck_, &QTimer::timeout, this, &frmMain::reportConflicts);

    // Once the window has been painted, or this long after it was built if
    // it is not shown by then.
    QTimer::singleShot(kFinishOpeningDelay, this, &frmMain::finishOpening);
}

void frmMain::finishOpening()
{
    if (openingFinished_)
        return;
    openingFinished_ = true;
    // Opening the port can wait: nothing is sent before the window is there
    // to press, and a link asked to send earlier binds first (docs/window-startup.md).
    link_.bind();
    // Every row is an address in the same font: with thousands of devices,
    // measuring each row again whenever the pop-up opens would stall it.
    // Asking for the pop-up's list builds it, which can wait until now.
    if (auto* rows = qobject_cast<QListView*>(pmuBoxAddr->view()))
        rows->setUniformItemSizes(true);
    buildOperationsPage();
    listSerialPorts();
}

void frmMain::listSerialPorts()
{
    // Slow (it asks about every terminal device) and shows nothing until a
    // port is picked, so it runs after the first paint (docs/window-startup.md).
    serialPortListing_ = std::async(std::launch::async, [this, list = serialPorts_] {
        QStringList names = list();
        QMetaObject::invokeMethod(this, [this, names = std::move(names)] {
            pmuTtyDevcie->addItems(names);
            // Filling selects the first row by itself; no port is chosen here.
            pmuTtyDevcie->setCurrentIndex(-1);
        }, Qt::QueuedConnection);
    });
}

void frmMain::paintEvent(QPaintEvent* event)
{
    QMainWindow::paintEvent(event);
    // Queued: the rest of the window is painted in this same pass.
    if (!openingFinished_)
        QMetaObject::invokeMethod(this, &frmMain::finishOpening, Qt::QueuedConnection);
}

void frmMain::UDPSocket1_DataAvailable(const DatagramBatch& batch)
{
    const std::size_t added = devices_.receive(batch.datagrams());
    if (added > 0)
        addDeviceRows();
    heapGrowth_.populate();
}

void frmMain::addDeviceRows()
{
    const int selected = pmuBoxAddr->currentIndex();
    const QSignalBlocker blocker(pmuBoxAddr);
    addressRows_->showAddedRows();
    // A combo box selects its first row by itself when it gets one. A device
    // is chosen by the user only, so a read leaves the form empty.
    pmuBoxAddr->setCurrentIndex(selected);
}

void frmMain::btnRead_Action()
{
    btnRead->setEnabled(false);
    // Every field's text (the DHCP box keeps its state), and the MAC; only
    // where there is one: an empty field is repainted when it is cleared all
    // the same, and the first read of a session starts with empty fields.
    const auto clearText = [](QLineEdit* edit) {
        if (!edit->text().isEmpty())
            edit->clear();
    };
    for (const FieldInfo& info : kFields)
        if (info.kind != FieldKind::Switch)
            clearText(control<QLineEdit>(info.control));
    clearText(txtMac);
    conflictCheck_->stop();
    addressRows_->reset([this] { devices_.clear(); });
    if (lbxCardList)
        lbxCardList->clear();

    QList<OutgoingDatagram> requests;
    for (const ReadBlockRequest& request : readSequence())
        requests.append({std::nullopt, toByteArray(request)});
    auto* sequence = new DatagramSequence(link_, std::move(requests), kReadInterval, this);
    // The replies only fill the list: the link may send the requests itself
    // and hand their replies on every few requests, so a read wakes the
    // window a few times rather than once per request.
    sequence->setPacedByTheLink(true);
    connect(sequence, &DatagramSequence::finished, this, [this, sequence] {
        btnRead->setEnabled(true);
        conflictCheck_->start();
        sequence->deleteLater();
    });
    sequence->start();
}

void frmMain::reportConflicts()
{
    const std::vector<std::string> addresses = devices_.conflicts();
    if (!addresses.empty())
        showMessage(fromStdUtf8(conflictReadMessage(addresses)));
}

void frmMain::pmuBoxAddr_Change(int row)
{
    if (row < 0 || static_cast<std::size_t>(row) >= devices_.size())
        return;
    const auto& record = devices_.at(static_cast<std::size_t>(row)).record;
    if (!record)
        return;
    const FormView view = recordToForm(*record);
    for (const FieldInfo& info : kFields)
        if (inForm(info, chk10bit->isChecked()))
            setFieldText(info, view.text(info.id));
    txtMac->setText(fromStdUtf8(view.mac));
    // The lock is never lifted while the window exists.
    if (view.lockDeviceId)
        txtDeviceId->setReadOnly(true);
    filledFrom_ = heldTexts(*record);
}

std::string frmMain::fieldText(const FieldInfo& info) const
{
    const QString name = QString::fromLatin1(info.control);
    if (info.kind == FieldKind::Switch)
        return findChild<QCheckBox*>(name)->isChecked() ? "on" : "off";
    return toStdUtf8(findChild<QLineEdit*>(name)->text());
}

void frmMain::setFieldText(const FieldInfo& info, const std::string& text)
{
    const QString name = QString::fromLatin1(info.control);
    if (info.kind == FieldKind::Switch)
        findChild<QCheckBox*>(name)->setChecked(text == "on");
    else
        findChild<QLineEdit*>(name)->setText(fromStdUtf8(text));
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
    form.device = toStdUtf8(pmuBoxAddr->currentText());
    // Two devices answer from that address: a write would reach whichever
    // one the network picks.
    if (const auto row = devices_.find(form.device); row && devices_.at(*row).conflict()) {
        showMessage(fromStdUtf8(conflictWriteMessage(form.device)));
        return;
    }
    form.tenDigit = chk10bit->isChecked();
    for (const FieldInfo& info : kFields)
        if (inForm(info, form.tenDigit))
            form.text(info.id) = fieldText(info);
    form.filledFrom = filledFrom_;

    const auto checked = korvane::checkWrite(form);
    if (const auto* refusal = std::get_if<korvane::Refusal>(&checked)) {
        showMessage(fromStdUtf8(refusal->message));
        return;
    }
    // Read back and mended until the device holds it; only a write that
    // could not be confirmed says so.
    const auto& plan = std::get<korvane::WritePlan>(checked);
    // The read-back answers with the new values, which is no sign of a
    // second device at the address.
    devices_.expectNewValues(plan.device);
    startingWrite_ = loggedWrite(fromStdUtf8(plan.device), plan.parameters);
    const quint64 id = writer_->start(fromStdUtf8(plan.device), plan.parameters);
    if (startingWrite_)
        pendingWrites_.emplace(id, std::move(*std::exchange(startingWrite_, std::nullopt)));
}

LoggedWrite frmMain::loggedWrite(const QString& device, const Settings& parameters) const
{
    // The values before are the device's as last read, as the form showed them.
    const DeviceRecord* read = nullptr;
    if (const auto row = devices_.find(toStdUtf8(device)))
        if (const auto& record = devices_.at(*row).record)
            read = &*record;
    return {device, read && read->mac ? fromStdUtf8(read->mac->toString()) : QString(), writtenFields(read, parameters)};
}

void frmMain::recordWrite(quint64 id, const QString& device, const WriteVerdict& verdict)
{
    if (const auto found = pendingWrites_.find(id); found != pendingWrites_.end()) {
        changeLog_.recordWrite(found->second, verdict, fromStdUtf8(unconfirmedMessage(toStdUtf8(device), verdict)));
        pendingWrites_.erase(found);
    } else if (startingWrite_ && startingWrite_->device == device) {
        // Ended before start() returned its id.
        changeLog_.recordWrite(*startingWrite_, verdict, fromStdUtf8(unconfirmedMessage(toStdUtf8(device), verdict)));
        startingWrite_.reset();
    }
}

QString frmMain::chosenDeviceMac() const
{
    if (const auto row = devices_.find(toStdUtf8(pmuBoxAddr->currentText())))
        if (const auto& record = devices_.at(*row).record; record && record->mac)
            return fromStdUtf8(record->mac->toString());
    return {};
}

void frmMain::chk10bit_Action()
{
    const auto converted = cardTextAfterToggle(toStdUtf8(txtManageCard->text()), chk10bit->isChecked());
    if (converted)
        txtManageCard->setText(fromStdUtf8(*converted));
}

void frmMain::txtManageCard_KeyUp(const QString& key)
{
    switch (cardReturnAction(toStdUtf8(txtManageCard->text()), toStdUtf8(key))) {
    case CardReturnAction::None:
        break;
    case CardReturnAction::UncheckBox:
        chk10bit->setChecked(false);
        break;
    case CardReturnAction::CheckBox:
        chk10bit->setChecked(true);
        break;
    case CardReturnAction::ClearText:
        txtManageCard->clear();
        break;
    }
}

void frmMain::btnDefaultSet_Action()
{
    for (const DefaultText& given : kDefaultTexts)
        setFieldText(fieldInfo(given.field), std::string(given.text));

    const QDate date = today_();
    const LocalDate today{date.year(), date.month(), date.day()};
    if (const auto deviceId = defaultDeviceId(toStdUtf8(txtDeviceId->text()), today)) {
        txtDeviceId->setText(fromStdUtf8(*deviceId));
        txtDeviceId->setFocus();
    }
}

void frmMain::reboot()
{
    if (sendToChosenDevice(toByteArray(encodeCommandRequest(CommandCode::Reboot))))
        changeLog_.recordCommand(QStringLiteral("reboot"), pmuBoxAddr->currentText(), chosenDeviceMac());
}

void frmMain::btnClearCard_Action()
{
    sendToChosenDevice(toByteArray(encodeCommandRequest(CommandCode::ClearCards)));
}

void frmMain::btnDelPlug_Action()
{
    const auto plug = truncateToLow8(NumericValue(toStdUtf8(txtPlugNo->text())));
    sendToChosenDevice(toByteArray(encodeCommandRequest(CommandCode::DeletePlug, plug)));
}

void frmMain::setChannel()
{
    const auto channel = truncateToLow8(NumericValue(toStdUtf8(pmuFrequency->currentText())));
    link_.broadcast(toByteArray(encodeCommandRequest(CommandCode::SetChannel, channel)));
}

void frmMain::btnSearchUsb_Action()
{
    link_.broadcast(toByteArray(encodeCommandRequest(CommandCode::Search)));
}

void frmMain::btnSetUsbFrequency2_Action()
{
    link_.broadcast(toByteArray(encodeCommandRequest(CommandCode::Lock)));
}

void frmMain::btnUp1_Action()
{
    link_.broadcast(toByteArray(encodeDhcpOnRequest()));
    changeLog_.recordCommand(QStringLiteral("dhcp-on"), QStringLiteral("broadcast"));
}

bool frmMain::sendToChosenDevice(const QByteArray& datagram)
{
    const QString device = pmuBoxAddr->currentText();
    if (!isDeviceChosen(toStdUtf8(device))) {
        showMessage(fromStdUtf8(noDeviceRefusal(toStdUtf8(device)).message));
        return false;
    }
    link_.send(device, datagram);
    return true;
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
    // box is up. Opened from the event loop, so that a message that comes
    // while the window is being built or painted waits until it is on screen.
    QTimer::singleShot(0, box, [box] { box->open(); });
}

} // namespace korvane
