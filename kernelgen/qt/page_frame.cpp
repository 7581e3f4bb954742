/*
 * Holds the helpers the pages build on: header, count fields and message boxes. A count field is
 * made with its normal range, ShowCount may widen that range to display a stored value, and
 * SaveCount later tests the value against the real limits.
 */
#include "kernelgen/qt/page_frame.h"

#include <QApplication>
#include <QFont>
#include <QLabel>
#include <QSpinBox>
#include <QVBoxLayout>
#include <algorithm>

#include "kernelgen/page_rules.h"

namespace kernelgen::qt {

// Removes every '&' and the outer spaces: "De&lete All" gives "Delete All".
QString Plain(const char* label) { return QString::fromUtf8(label).remove('&').trimmed(); }

QString PageTitle(const PageTemplate& t, bool wizard) {
    return QString::fromUtf8(wizard ? t.wizardTitle : t.sheetTitle);
}

QVBoxLayout* SetUpPage(platform::ui::PropertyPage* page, const PageTemplate& t, bool wizard) {
    page->setObjectName(QString::number(wizard ? t.wizardId : t.sheetId));
    page->setAccessibleName(PageTitle(t, wizard));
    auto* layout = new QVBoxLayout(page);
    // Outside the wizard the layout is returned empty, with no title or introduction.
    if (wizard) {
        auto* title = new QLabel(PageTitle(t, wizard), page);
        QFont bold = title->font();
        bold.setBold(true);
        title->setFont(bold);
        auto* intro = new QLabel(QString::fromUtf8(t.intro), page);
        intro->setWordWrap(true);
        layout->addWidget(title);
        layout->addWidget(intro);
    }
    return layout;
}

QSpinBox* MakeCountField(QWidget* parent, int editId, const char* label, int low, int high) {
    auto* spin = new QSpinBox(parent);
    spin->setObjectName(QString::number(editId));
    spin->setRange(low, high);
    spin->setAccessibleName(Plain(label));
    return spin;
}

void ShowCount(QSpinBox* spin, int64_t value) {
    // The clamp makes the cast to int fit: a negative value shows as 0.
    const int v = static_cast<int>(std::clamp<int64_t>(value, 0, 2147483647));
    // The range has to grow first, since setValue clamps to it. In a field of 1 to 100, 250 makes
    // it 1 to 250. It never narrows.
    spin->setRange(std::min(spin->minimum(), v), std::max(spin->maximum(), v));
    spin->setValue(v);
}

bool CountInRange(const QSpinBox* spin, uint32_t low, uint32_t high) { return !CheckRange(spin->value(), low, high); }

bool SaveCount(QWidget* page, QSpinBox* spin, uint32_t low, uint32_t high) {
    // An empty result means the value is in range.
    const auto message = CheckRange(spin->value(), low, high);
    if (!message) return true;
    Box(page, *message, platform::ui::BoxIcon::Warning);
    spin->setFocus();
    // With the text selected, typing replaces the refused number.
    spin->selectAll();
    return false;
}

platform::ui::BoxAnswer Box(QWidget* parent, const std::string& text, platform::ui::BoxIcon icon,
                            platform::ui::BoxButtons buttons) {
    return platform::ui::ShowMessageBox(parent, QString::fromStdString(text), icon, buttons);
}

}  // namespace kernelgen::qt
