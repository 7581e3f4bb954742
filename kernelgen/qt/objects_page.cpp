/*
 * Lets the user choose kernel objects by check box and count, with both held in arrays indexed by
 * kind. SetValues loads them, clicks pass through OnKindClicked, and both end in ApplyKind, which
 * sets a count's range and whether it can be edited. GetValues and GetLiveState read the controls
 * back, and OnKillActive checks the counts.
 */
#include "kernelgen/qt/objects_page.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QSpinBox>
#include <QVBoxLayout>

#include "kernelgen/qt/page_frame.h"

namespace kernelgen::qt {
namespace {

constexpr PageTemplate kTemplate{
    8000, 5105, "KIVO Wizard - Kernel Objects", "Kernel Objects",
    "         Welcome to KIVO config wizard. Please choose the kernel objects you wish to use in your application. The "
    "number you choose here decides the number of objects available for your application."};
constexpr int kPriorityId = 5017;
constexpr const char* kPriorityLabel = "&Priority Inheritance";

// The groups and the kinds in each, in their places.
struct Group {
    // An empty title gives a box without a caption, which the constructor names "Other Objects"
    // for accessibility.
    const char* title;
    std::array<int, 4> kinds;  // -1 ends
};
// The numbers index kKinds, boxes_ and counts_. Every kind needs a count field, from this table
// or, for kTables, from the row added under kRegions, because later loops use each entry of
// counts_ unchecked.
constexpr std::array<Group, 3> kGroups{{
    {"Threads", {0, 6, -1, -1}},
    {"IPC Objects", {1, 4, 2, -1}},
    {"", {5, 7, 3, 9}},
}};

}  // namespace

NrKernelObjectsPage::NrKernelObjectsPage(bool wizard, QWidget* parent) : PropertyPage(parent) {
    QVBoxLayout* layout = SetUpPage(this, kTemplate, wizard);
    auto* row = new QHBoxLayout;
    layout->addLayout(row);
    for (const Group& g : kGroups) {
        auto* box = new QGroupBox(QString::fromUtf8(g.title), this);
        if (*g.title) box->setAccessibleName(QString::fromUtf8(g.title));
        else box->setAccessibleName(tr("Other Objects"));
        auto* grid = new QGridLayout(box);
        // The next free grid row. Semaphores and Regions each take a second row for their extra
        // control, so it can run ahead of the number of kinds placed.
        int line = 0;
        for (int k : g.kinds) {
            if (k < 0) break;
            const KindRow& r = kKinds[static_cast<size_t>(k)];
            auto* check = new QCheckBox(QString::fromUtf8(r.label), box);
            check->setObjectName(QString::number(r.checkId));
            check->setAccessibleName(Plain(r.label));
            boxes_[static_cast<size_t>(k)] = check;
            QSpinBox* spin = MakeCountField(box, r.editId, r.label, 1, static_cast<int>(kMaxCount));
            counts_[static_cast<size_t>(k)] = spin;
            grid->addWidget(check, line, 0);
            grid->addWidget(spin, line, 1);
            ++line;
            // clicked is raised by the user's action and not by setChecked, so SetValues can set
            // the boxes without entering OnKindClicked.
            connect(check, &QCheckBox::clicked, this, [this, k] { OnKindClicked(static_cast<size_t>(k)); });
            if (static_cast<size_t>(k) == kSemaphores) {
                priority_ = new QCheckBox(QString::fromUtf8(kPriorityLabel), box);
                priority_->setObjectName(QString::number(kPriorityId));
                priority_->setAccessibleName(Plain(kPriorityLabel));
                grid->addWidget(priority_, line++, 0, 1, 2, Qt::AlignRight);
            }
            if (static_cast<size_t>(k) == kRegions) {
                const KindRow& t = kKinds[kTables];
                auto* label = new QLabel(QString::fromUtf8(t.label), box);
                QSpinBox* tables = MakeCountField(box, t.editId, t.label, 1, static_cast<int>(kMaxCount));
                label->setBuddy(tables);
                label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
                counts_[kTables] = tables;
                grid->addWidget(label, line, 0);
                grid->addWidget(tables, line++, 1);
            }
        }
        grid->setRowStretch(line, 1);
        row->addWidget(box);
    }
    layout->addStretch(1);
    // SetValues shows counts only for enabled kinds, so each field first gets the default count.
    // The 1 passed next is a tick value, which this page does not read.
    for (QSpinBox* spin : counts_) ShowCount(spin, kDefaultCount);
    SetValues(DefaultValues(1));
}

void NrKernelObjectsPage::ApplyKind(size_t kind, bool on) {
    // An unchecked kind's count may read 0; a checked one counts from 1.
    QSpinBox* spin = counts_[kind];
    // Read before setRange, which may clamp it, and set again afterwards. A count of 0 becomes 1
    // when the kind is switched on; a count of 5 stays 5 when it is switched off, only greyed.
    // Keeping the larger maximum preserves a count above kMaxCount that ShowCount let in.
    const int value = spin->value();
    spin->setRange(on ? 1 : 0, std::max(spin->maximum(), static_cast<int>(kMaxCount)));
    spin->setValue(value);
    spin->setEnabled(on);
    if (kind == kSemaphores) priority_->setEnabled(on);
    if (kind == kRegions) counts_[kTables]->setEnabled(on);
}

// Threads cannot be switched off: a click that clears the box is undone at once. Switching
// Semaphores off also clears priority inheritance, so that it does not stay checked while
// disabled.
void NrKernelObjectsPage::OnKindClicked(size_t kind) {
    if (kind == kThreads) {
        boxes_[kThreads]->setChecked(true);
        return;
    }
    const bool on = boxes_[kind]->isChecked();
    ApplyKind(kind, on);
    if (kind == kSemaphores && !on) priority_->setChecked(false);
}

void NrKernelObjectsPage::SetValues(const SysGenValues& v) {
    for (size_t k = 0; k < kKindCount; ++k) {
        // Must come before ApplyKind, which keeps a maximum widened here. A kind that is off keeps
        // the count it already shows.
        if (v.enabled[k]) ShowCount(counts_[k], v.counts[k]);
        // Tables has no box; its field is enabled or disabled when ApplyKind handles kRegions.
        if (!boxes_[k]) continue;
        const bool on = k == kThreads || v.enabled[k];
        boxes_[k]->setChecked(on);
        ApplyKind(k, on);
    }
    priority_->setChecked(v.priorityInheritance);
}

LiveState NrKernelObjectsPage::GetLiveState() const {
    std::array<bool, kKindCount> on{};
    // Tables has no box and so enters as false; its final flag comes from MakeLiveState.
    for (size_t k = 0; k < kKindCount; ++k) on[k] = boxes_[k] && boxes_[k]->isChecked();
    return MakeLiveState(on, priority_->isChecked());
}

void NrKernelObjectsPage::GetValues(SysGenValues& v) const {
    const LiveState s = GetLiveState();
    v.enabled = s.enabled;
    v.priorityInheritance = priority_->isChecked();
    // Counts are written for every kind, including those switched off.
    for (size_t k = 0; k < kKindCount; ++k) v.counts[k] = static_cast<uint32_t>(counts_[k]->value());
}

bool NrKernelObjectsPage::OnKillActive() {
    // Stops at the first count out of range, so the user gets one message and the focus on that
    // field.
    for (size_t k = 0; k < kKindCount; ++k)
        if (!SaveCount(this, counts_[k], kKinds[k].minCount, kMaxCount)) return false;
    return true;
}

void NrKernelObjectsPage::OnSetActive() {}

}  // namespace kernelgen::qt
