#pragma once

#include <QRect>
#include <Qt>

#include <span>

namespace korvane {

enum class ControlKind { PushButton, PopUp, Label, TabPanel, TextField, CheckBox, ListBox };

// Where a control lives: on the window itself or on one of the two pages.
enum class ControlPage { Window, Basic, Operations };

// One control of the window as it is created. Geometry is in the window's
// client area, also for the controls on the pages.
struct ControlSpec {
    const char* name = nullptr;  // object name, by which everything finds it
    ControlKind kind = ControlKind::Label;
    ControlPage page = ControlPage::Window;
    QRect geometry;
    int tab = 0;                     // focus order within its page
    const char* caption = nullptr;   // UTF-8, to be translated in context "Window"; a text field's initial text
    bool visible = true;
    bool enabled = true;
    int maxLength = 0;               // 0: no limit
    Qt::Alignment alignment = {};    // of a text field's text; none: the style's
    bool readOnly = false;
    bool defaultButton = false;
    const char* buddy = nullptr;     // a label: the control it names
    const char* accessibleName = nullptr;  // UTF-8, as caption; for a control that no label names
};

// Every control of the window, in the order of creation.
std::span<const ControlSpec> controlTable();

} // namespace korvane
