#include "platform/ui/combo_box_accessible.h"

#include <QAbstractItemView>
#include <QAccessible>
#include <QAccessibleWidget>
#include <QComboBox>
#include <QItemSelectionModel>
#include <QKeySequence>
#include <QLineEdit>
#include <algorithm>

#include "platform/ui/read_only_text.h"

namespace platform::ui {
namespace {

// The chosen entry is the selected item of the entries' list, also while the
// list is closed: a screen reader that names a list by its label reads the
// entry from there. Only the selection is set, never the list's current item,
// which the box itself reports as a highlighted entry.
void SelectChosenEntry(QComboBox* box) {
    QItemSelectionModel* selection = box->view() ? box->view()->selectionModel() : nullptr;
    if (!selection) return;
    const QModelIndex chosen = box->model()->index(box->currentIndex(), box->modelColumn(), box->rootModelIndex());
    if (chosen.isValid())
        selection->select(chosen, QItemSelectionModel::ClearAndSelect);
    else
        selection->clearSelection();
}

constexpr const char* kFollowedProperty = "platform_ui_chosen_entry_followed";

void FollowChosenEntry(QComboBox* box) {
    SelectChosenEntry(box);
    if (box->property(kFollowedProperty).toBool()) return;
    box->setProperty(kFollowedProperty, true);
    QObject::connect(box, &QComboBox::currentIndexChanged, box, [box] { SelectChosenEntry(box); });
}

class ComboBoxAccessible : public QAccessibleWidget, public ReadOnlyText {
public:
    explicit ComboBoxAccessible(QComboBox* box) : QAccessibleWidget(box, QAccessible::ComboBox) {
        FollowChosenEntry(box);
    }

    // The chosen entry as a read-only text too, as the desktop's bridge hands on no text value.
    void* interface_cast(QAccessible::InterfaceType type) override {
        if (type == QAccessible::TextInterface) return static_cast<QAccessibleTextInterface*>(this);
        return QAccessibleWidget::interface_cast(type);
    }
    QString WholeText() const override { return CurrentText(); }
    QString text(QAccessible::Text t) const override {
        // The base names a widget by its accessible name, else by its buddy label's text.
        if (t == QAccessible::Name) {
            const QString name = QAccessibleWidget::text(t);
            return name.isEmpty() ? CurrentText() : name;
        }
        if (t == QAccessible::Value) return CurrentText();
        return QAccessibleWidget::text(t);
    }

    // The entries' list (while it is open it is what the keys move in), and an editable list's field.
    int childCount() const override { return Box()->isEditable() ? 2 : 1; }
    QAccessibleInterface* child(int index) const override {
        if (index == 0) return QAccessible::queryAccessibleInterface(Box()->view());
        if (index == 1 && Box()->isEditable()) return QAccessible::queryAccessibleInterface(Box()->lineEdit());
        return nullptr;
    }
    int indexOfChild(const QAccessibleInterface* child) const override {
        if (!child) return -1;
        if (child->object() == Box()->view()) return 0;
        if (Box()->isEditable() && child->object() == Box()->lineEdit()) return 1;
        return -1;
    }
    QAccessibleInterface* childAt(int x, int y) const override {
        if (Box()->isEditable() && Box()->lineEdit()->geometry().contains(Box()->mapFromGlobal(QPoint(x, y))))
            return child(1);
        return nullptr;
    }
    QAccessibleInterface* focusChild() const override { return Box()->isEditable() ? child(1) : nullptr; }

    QStringList actionNames() const override { return {showMenuAction(), pressAction()}; }
    void doAction(const QString& action) override {
        if (action != showMenuAction() && action != pressAction()) return;
        if (Box()->view()->isVisible())
            Box()->hidePopup();
        else
            Box()->showPopup();
    }
    // The keys the list itself opens its entries with (its own key handling).
    QStringList keyBindingsForAction(const QString& action) const override {
        if (action != showMenuAction() && action != pressAction()) return {};
        QStringList keys;
        keys << QKeySequence(Qt::ALT | Qt::Key_Down).toString(QKeySequence::NativeText)
             << QKeySequence(Qt::Key_F4).toString(QKeySequence::NativeText);
        if (!Box()->isEditable()) keys << QKeySequence(Qt::Key_Space).toString(QKeySequence::NativeText);
        return keys;
    }

private:
    QComboBox* Box() const { return static_cast<QComboBox*>(widget()); }
    QString CurrentText() const { return Box()->isEditable() ? Box()->lineEdit()->text() : Box()->currentText(); }
};

QAccessibleInterface* ComboBoxFactory(const QString& className, QObject* object) {
    if (className == QLatin1String("QComboBox") && object && object->isWidgetType())
        return new ComboBoxAccessible(static_cast<QComboBox*>(object));
    return nullptr;
}

}  // namespace

void InstallComboBoxAccessibility() {
    static const bool installed = [] {
        QAccessible::installFactory(&ComboBoxFactory);
        return true;
    }();
    (void)installed;
}

}  // namespace platform::ui
