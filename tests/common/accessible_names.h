// Walks a window's tree as assistive technology sees it (Qt's accessibility
// API) and lists every visible control that has no name: neither a name of
// its own nor a label that names it.
#pragma once
#include <QAccessible>
#include <QWidget>
#include <set>
#include <string>
#include <vector>

namespace a11ytest {

// What a user acts on or reads; containers and decorations need no name.
inline bool IsControl(QAccessible::Role role) {
    static const std::set<QAccessible::Role> controls = {
        QAccessible::PushButton, QAccessible::CheckBox,   QAccessible::RadioButton, QAccessible::ComboBox,
        QAccessible::EditableText, QAccessible::SpinBox,  QAccessible::Slider,      QAccessible::ButtonMenu,
        QAccessible::ButtonDropDown, QAccessible::List,   QAccessible::Table,       QAccessible::Tree,
        QAccessible::PageTab,    QAccessible::ProgressBar, QAccessible::StaticText, QAccessible::ToolBar,
        QAccessible::Dialog,     QAccessible::Window,     QAccessible::MenuItem,
    };
    return controls.count(role) != 0;
}

inline bool Labelled(QAccessibleInterface* iface) {
    return !iface->relations(QAccessible::Label).isEmpty();
}

inline std::string Describe(QAccessibleInterface* iface) {
    QObject* o = iface->object();
    std::string d = "role " + std::to_string(static_cast<int>(iface->role()));
    if (o) d += std::string(" ") + o->metaObject()->className() + " '" + o->objectName().toStdString() + "'";
    if (o && o->parent()) d += " in '" + o->parent()->objectName().toStdString() + "'";
    return d;
}

inline void Walk(QAccessibleInterface* iface, std::vector<std::string>& unnamed, int depth = 0) {
    if (!iface || !iface->isValid() || depth > 64) return;
    if (iface->state().invisible) return;
    if (IsControl(iface->role()) && iface->text(QAccessible::Name).trimmed().isEmpty() && !Labelled(iface))
        unnamed.push_back(Describe(iface));
    for (int i = 0; i < iface->childCount(); ++i) Walk(iface->child(i), unnamed, depth + 1);
}

// The visible controls under `root` that a screen reader could not name.
inline std::vector<std::string> UnnamedControls(QWidget* root) {
    std::vector<std::string> unnamed;
    Walk(QAccessible::queryAccessibleInterface(root), unnamed);
    return unnamed;
}

// How many visible controls the walk saw: a test checks it saw the window at all.
inline int CountControls(QAccessibleInterface* iface, int depth = 0) {
    if (!iface || !iface->isValid() || depth > 64 || iface->state().invisible) return 0;
    int n = IsControl(iface->role()) ? 1 : 0;
    for (int i = 0; i < iface->childCount(); ++i) n += CountControls(iface->child(i), depth + 1);
    return n;
}

}  // namespace a11ytest
