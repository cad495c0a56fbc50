/*
 * Lays the main window out as data: one constant row per control, which frmMain turns into
 * widgets. buildControls() walks the rows from first to last, so the tab panel's row must stay
 * ahead of every row on the Basic or Operations page: creating the panel makes the two pages the
 * later rows are placed on. Once all the widgets exist, the window walks the rows again to tie
 * labels to their buddies and to chain the focus order. Names link all of this, so a row's name
 * must be unique and its kind must match the widget class that frmMain looks it up as.
 */
#include "control_table.h"

#include "form/fields.h"

#include <QtGlobal>

namespace korvane {

namespace {

using enum ControlKind;
using enum ControlPage;

// Centres both ways. The constant is already of the flags type that ControlSpec::alignment has. A
// row that leaves the alignment out holds empty flags, and textField() then does not call
// setAlignment() at all.
constexpr Qt::Alignment kCentred = Qt::AlignCenter;

// A field's label; the table's texts are literals, so data() ends in a zero.
constexpr const char* label(Field field)
{
    // Only the pointer is passed on and the length is dropped, so a label cut from the middle of a
    // longer literal would run on into the rest of it. The result is the untranslated text:
    // windowText() first tries it in the "Window" context and, when that changes nothing, asks for
    // the wording under "Fields".
    return fieldInfo(field).label.data();
}

// The object name of a field's control.
constexpr const char* controlOf(Field field)
{
    // Serves both as the name of a field's own row and as the buddy of its label, so the two
    // cannot drift apart. The label may come first, as Label7 does before the server address
    // field, because buddies are looked up only after every row has been created. btnRead_Action()
    // finds the fields to clear by this same name and expects a QLineEdit for every field that is
    // not a switch, so such a field's row has to be a TextField.
    return fieldInfo(field).control;
}

// The longest text a field's control takes.
constexpr int limit(Field field)
{
    // The cast makes the change to the int of ControlSpec::maxLength explicit. A limit of 0 would
    // mean no limit, since textField() calls setMaxLength() only for values above 0. The server
    // address and the device ID are the rows that use it; the other text fields keep the line
    // edit's own maximum.
    return static_cast<int>(fieldInfo(field).limit);
}

// The tab panel's caption holds both tab captions, one per line. Captions
// are in the program's own Chinese; the window shows them in the user's
// language (translations/), the field labels as the fields table words them.
constexpr ControlSpec kControls[] = {
    {.name = "btnRead", .kind = PushButton, .page = Window, .geometry = {396, 17, 80, 21}, .tab = 18, .caption = QT_TRANSLATE_NOOP("Window", "读取参数")},
    {.name = "pmuBoxAddr", .kind = PopUp, .page = Window, .geometry = {83, 19, 301, 20}, .tab = 26},
    {.name = "Label9", .kind = Label, .page = Window, .geometry = {16, 20, 65, 20}, .tab = 27, .caption = QT_TRANSLATE_NOOP("Window", "设备地址"),
     .buddy = "pmuBoxAddr"},
    {.name = "TabPanel1", .kind = TabPanel, .page = Window, .geometry = {10, 50, 480, 340}, .tab = 28,
     .caption = QT_TRANSLATE_NOOP("Window", "基本参数\r\n操作功能")},
    {.name = "Label7", .kind = Label, .page = Basic, .geometry = {30, 88, 74, 20}, .tab = 0,
     .caption = label(Field::ServerAddr), .buddy = controlOf(Field::ServerAddr)},
    {.name = controlOf(Field::ServerAddr), .kind = TextField, .page = Basic, .geometry = {116, 87, 272, 22}, .tab = 1,
     .maxLength = limit(Field::ServerAddr)},
    {.name = "Label10", .kind = Label, .page = Basic, .geometry = {30, 121, 74, 20}, .tab = 2,
     .caption = label(Field::ServerPort), .buddy = controlOf(Field::ServerPort)},
    {.name = controlOf(Field::ServerPort), .kind = TextField, .page = Basic, .geometry = {116, 120, 73, 22}, .tab = 3,
     .alignment = kCentred},
    {.name = "btnUp", .kind = PushButton, .page = Basic, .geometry = {400, 88, 80, 20}, .tab = 4, .caption = QT_TRANSLATE_NOOP("Window", "下发参数")},
    {.name = "txtMac", .kind = TextField, .page = Basic, .geometry = {116, 349, 185, 22}, .tab = 6, .alignment = kCentred,
     .readOnly = true},
    {.name = "Label6", .kind = Label, .page = Basic, .geometry = {30, 186, 74, 20}, .tab = 7,
     .caption = label(Field::Card), .buddy = controlOf(Field::Card)},
    {.name = controlOf(Field::Card), .kind = TextField, .page = Basic, .geometry = {116, 185, 124, 22}, .tab = 8,
     .alignment = kCentred},
    {.name = "Label8", .kind = Label, .page = Basic, .geometry = {30, 154, 74, 20}, .tab = 9,
     .caption = label(Field::DeviceId), .buddy = controlOf(Field::DeviceId)},
    {.name = controlOf(Field::DeviceId), .kind = TextField, .page = Basic, .geometry = {116, 153, 185, 22}, .tab = 10,
     .maxLength = limit(Field::DeviceId), .alignment = kCentred},
    {.name = controlOf(Field::Dns), .kind = TextField, .page = Basic, .geometry = {116, 315, 185, 22}, .tab = 11},
    {.name = controlOf(Field::Gateway), .kind = TextField, .page = Basic, .geometry = {116, 284, 185, 22}, .tab = 12},
    {.name = controlOf(Field::Mask), .kind = TextField, .page = Basic, .geometry = {116, 251, 185, 22}, .tab = 13},
    {.name = controlOf(Field::Ip), .kind = TextField, .page = Basic, .geometry = {116, 218, 185, 22}, .tab = 14},
    {.name = "Label5", .kind = Label, .page = Basic, .geometry = {30, 316, 74, 20}, .tab = 15,
     .caption = label(Field::Dns), .buddy = controlOf(Field::Dns)},
    {.name = "Label4", .kind = Label, .page = Basic, .geometry = {30, 284, 74, 20}, .tab = 16,
     .caption = label(Field::Gateway), .buddy = controlOf(Field::Gateway)},
    {.name = "Label3", .kind = Label, .page = Basic, .geometry = {30, 252, 74, 20}, .tab = 17,
     .caption = label(Field::Mask), .buddy = controlOf(Field::Mask)},
    {.name = "Label2", .kind = Label, .page = Basic, .geometry = {30, 219, 74, 20}, .tab = 18,
     .caption = label(Field::Ip), .buddy = controlOf(Field::Ip)},
    {.name = controlOf(Field::Dhcp), .kind = CheckBox, .page = Basic, .geometry = {313, 219, 80, 20}, .tab = 19,
     .caption = label(Field::Dhcp)},
    {.name = "btnDelPlug", .kind = PushButton, .page = Operations, .geometry = {298, 97, 80, 20}, .tab = 0,
     .caption = QT_TRANSLATE_NOOP("Window", "清除"), .visible = false},
    {.name = "txtPlugNo", .kind = TextField, .page = Operations, .geometry = {103, 96, 67, 22}, .tab = 1, .caption = "1",
     .visible = false, .alignment = kCentred},
    {.name = "btnUp1", .kind = PushButton, .page = Operations, .geometry = {400, 97, 80, 20}, .tab = 2, .caption = "DHCP ON"},
    {.name = "btnReboot2", .kind = PushButton, .page = Operations, .geometry = {400, 129, 80, 20}, .tab = 3,
     .caption = QT_TRANSLATE_NOOP("Window", "重启")},
    {.name = "btnClearCard", .kind = PushButton, .page = Operations, .geometry = {400, 193, 80, 20}, .tab = 4,
     .caption = QT_TRANSLATE_NOOP("Window", "清除卡号"), .visible = false},
    {.name = "lbxCardList", .kind = ListBox, .page = Operations, .geometry = {20, 225, 460, 152}, .tab = 5,
     .accessibleName = QT_TRANSLATE_NOOP("Window", "卡号列表")},
    {.name = "btnSetFrequency", .kind = PushButton, .page = Operations, .geometry = {298, 129, 80, 20}, .tab = 6,
     .caption = QT_TRANSLATE_NOOP("Window", "信道设定"), .visible = false},
    {.name = "Label11", .kind = Label, .page = Operations, .geometry = {30, 96, 61, 20}, .tab = 7, .caption = QT_TRANSLATE_NOOP("Window", "通道号"),
     .visible = false, .buddy = "txtPlugNo"},
    {.name = "Label12", .kind = Label, .page = Operations, .geometry = {30, 129, 61, 20}, .tab = 8, .caption = QT_TRANSLATE_NOOP("Window", "信道道号"),
     .visible = false, .buddy = "pmuFrequency"},
    {.name = "pmuFrequency", .kind = PopUp, .page = Operations, .geometry = {103, 130, 67, 20}, .tab = 9, .visible = false},
    {.name = "pmuTtyDevcie", .kind = PopUp, .page = Operations, .geometry = {30, 161, 164, 20}, .tab = 10,
     .visible = false, .accessibleName = QT_TRANSLATE_NOOP("Window", "串口")},
    {.name = "pmuCnlFrequency", .kind = PopUp, .page = Operations, .geometry = {206, 161, 80, 20}, .tab = 11,
     .visible = false, .accessibleName = QT_TRANSLATE_NOOP("Window", "串口信道")},
    {.name = "btnSetUsbFrequency", .kind = PushButton, .page = Operations, .geometry = {298, 161, 80, 20}, .tab = 12,
     .caption = QT_TRANSLATE_NOOP("Window", "信道设定"), .visible = false},
    {.name = "btnReboot1", .kind = PushButton, .page = Basic, .geometry = {400, 121, 80, 20}, .tab = 20, .caption = QT_TRANSLATE_NOOP("Window", "重启")},
    {.name = "Label1", .kind = Label, .page = Basic, .geometry = {30, 350, 74, 20}, .tab = 5, .caption = "MAC",
     .buddy = "txtMac"},
    {.name = "btnDefaultSet", .kind = PushButton, .page = Basic, .geometry = {400, 152, 80, 20}, .tab = 21,
     .caption = QT_TRANSLATE_NOOP("Window", "默认值")},
    {.name = "btnSearchUsb", .kind = PushButton, .page = Operations, .geometry = {400, 162, 80, 20}, .tab = 13,
     .caption = QT_TRANSLATE_NOOP("Window", "搜索"), .visible = false},
    {.name = "btnSetUsbFrequency2", .kind = PushButton, .page = Operations, .geometry = {298, 194, 80, 20}, .tab = 14,
     .caption = QT_TRANSLATE_NOOP("Window", "锁定"), .visible = false, .enabled = false, .defaultButton = true},
    {.name = "TextField1", .kind = TextField, .page = Operations, .geometry = {30, 192, 256, 22}, .tab = 15,
     .visible = false, .accessibleName = QT_TRANSLATE_NOOP("Window", "备用文本")},
    {.name = "chk10bit", .kind = CheckBox, .page = Basic, .geometry = {252, 186, 58, 20}, .tab = 22, .caption = QT_TRANSLATE_NOOP("Window", "10位")},
};

} // namespace

// Callers rely on the order of the rows for creation only; focus follows the tab numbers, sorted
// within each page with labels left out. The numbers may therefore have gaps: on the window itself
// 18, 26, 27 and 28 give btnRead, pmuBoxAddr, TabPanel1, because 27 is a label. Two controls on
// one page must not share a number, as the sort does not keep equal ones in table order.
std::span<const ControlSpec> controlTable()
{
    // The span takes its length from the array, so a new row needs no count changed. The array
    // lasts as long as the program, which lets setTabOrders() keep pointers to rows while it sorts
    // them.
    return kControls;
}

} // namespace korvane
