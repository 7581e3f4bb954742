/*
 * Lets the user choose debug mode and the tick values, and lists the libraries that follow from
 * the current choices. The list depends on the object choices too, which arrive through the
 * liveState_ callback, so it is rebuilt each time the page becomes active and on each click of the
 * debug box. Values go in through SetValues and out through GetValues, with OnKillActive checking
 * the ticks.
 */
#include "kernelgen/qt/systems_page.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QSpinBox>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "kernelgen/qt/page_frame.h"

namespace kernelgen::qt {
namespace {

constexpr PageTemplate kTemplate{
    8001, 5106, "KIVO Wizard - System Configuration", "System Configuration",
    "          Choose the intial system configuration for your application. This will automatically link all the "
    "necessary libraries with your application. You can also change this configuration at a later time from within "
    "the nwb."};
constexpr int kDebugId = 5005;
constexpr const char* kDebugLabel = "&Debug Mode";
struct Shown {
    int id;
    const char* label;
};
// The order matters: ShowDebug addresses these by index, and the constructor makes index 0
// tristate.
constexpr std::array<Shown, 3> kShown{{{5006, "Kernel Awareness"}, {5007, "Performance"}, {5008, "Statistics"}}};
constexpr int kLibraryListId = 5020;
constexpr int kLibraryColumnWidth = 200;

}  // namespace

// Fills in the defaults but leaves the library list empty. liveState_ is not called here, so its
// source need not be ready until the page is first activated or debug is clicked.
NrSystemsPage::NrSystemsPage(bool wizard, const LibraryTable& table, uint32_t defaultTick,
                             std::function<LiveState()> liveState, QWidget* parent)
    : PropertyPage(parent), table_(table), liveState_(std::move(liveState)) {
    QVBoxLayout* layout = SetUpPage(this, kTemplate, wizard);
    auto* config = new QGroupBox(tr("System Configuration"), this);
    config->setAccessibleName(config->title());
    auto* grid = new QGridLayout(config);
    debug_ = new QCheckBox(QString::fromUtf8(kDebugLabel), config);
    debug_->setObjectName(QString::number(kDebugId));
    debug_->setAccessibleName(Plain(kDebugLabel));
    grid->addWidget(debug_, 0, 0, 1, 2);
    // Row 0 holds the debug box, so the three display boxes take rows 1 to 3 and the ticks start
    // at row 4.
    int line = 1;
    for (size_t i = 0; i < kShown.size(); ++i) {
        auto* box = new QCheckBox(config);
        box->setObjectName(QString::number(kShown[i].id));
        box->setAccessibleName(QString::fromUtf8(kShown[i].label));
        // These boxes only display what follows from debug mode; the user cannot change them.
        // Their text stands in a separate label, which stays enabled.
        box->setEnabled(false);
        if (i == 0) box->setTristate(true);
        auto* label = new QLabel(QString::fromUtf8(kShown[i].label), config);
        label->setBuddy(box);
        shown_[i] = box;
        grid->addWidget(box, line, 0);
        grid->addWidget(label, line++, 1);
    }
    for (size_t t = 0; t < kTickCount; ++t) {
        auto* label = new QLabel(QString::fromUtf8(kTicks[t].label), config);
        // The limits here hold for typing, but ShowCount can widen them for a stored value, so
        // OnKillActive tests the ticks again.
        ticks_[t] = MakeCountField(config, kTicks[t].editId, kTicks[t].label, static_cast<int>(kMinTick),
                                   static_cast<int>(kMaxTick));
        label->setBuddy(ticks_[t]);
        grid->addWidget(label, line, 1);
        grid->addWidget(ticks_[t], line++, 2);
    }
    grid->setColumnStretch(1, 1);

    auto* used = new QGroupBox(tr("Libraries used for the selected configuration"), this);
    used->setAccessibleName(used->title());
    auto* usedLayout = new QVBoxLayout(used);
    libraries_ = new QTreeWidget(used);
    libraries_->setObjectName(QString::number(kLibraryListId));
    libraries_->setAccessibleName(used->title());
    libraries_->setHeaderHidden(true);
    libraries_->setColumnCount(1);
    libraries_->setRootIsDecorated(false);
    libraries_->setColumnWidth(0, kLibraryColumnWidth);
    usedLayout->addWidget(libraries_);

    auto* row = new QHBoxLayout;
    row->addWidget(config);
    row->addWidget(used, 1);
    layout->addLayout(row, 1);

    SysGenValues defaults = DefaultValues(defaultTick);
    SetValues(defaults);
    // Connected to clicked, so the setChecked calls in ShowDebug do not lead back here. ShowDebug
    // runs first because RefreshLibraries reads the debug box.
    connect(debug_, &QCheckBox::clicked, this, [this](bool on) {
        ShowDebug(on);
        RefreshLibraries();
    });
}

// Sets all four boxes together: debug on checks Kernel Awareness and Statistics and clears
// Performance, and debug off does the reverse. Setting debug_ is redundant after a click but
// needed when SetValues calls.
void NrSystemsPage::ShowDebug(bool debug) {
    debug_->setChecked(debug);
    shown_[0]->setCheckState(debug ? Qt::Checked : Qt::Unchecked);
    shown_[1]->setChecked(!debug);
    shown_[2]->setChecked(debug);
}

// Does not rebuild the library list, which catches up at the next activation or debug click.
void NrSystemsPage::SetValues(const SysGenValues& v) {
    for (size_t t = 0; t < kTickCount; ++t) ShowCount(ticks_[t], v.ticks[t]);
    ShowDebug(v.debug);
}

// Writes only the ticks and the debug flag, leaving the other fields of v as they were, so the
// objects page can fill the same structure.
void NrSystemsPage::GetValues(SysGenValues& v) const {
    for (size_t t = 0; t < kTickCount; ++t) v.ticks[t] = static_cast<uint32_t>(ticks_[t]->value());
    v.debug = debug_->isChecked();
}

bool NrSystemsPage::OnKillActive() {
    // The first tick out of range shows its message, takes the focus and ends the check with
    // false.
    for (QSpinBox* spin : ticks_)
        if (!SaveCount(this, spin, kMinTick, kMaxTick)) return false;
    return true;
}

// The object choices may have changed while another page was shown.
void NrSystemsPage::OnSetActive() { RefreshLibraries(); }

void NrSystemsPage::RefreshLibraries() {
    // The old rows go first, since the new set is built whole and not merged.
    libraries_->clear();
    // Asked for anew on each refresh and not stored, so the rows match the boxes as they stand
    // now.
    const LiveState s = liveState_();
    for (const std::string& row : LibraryRows(table_, s.enabled, s.priorityInheritance, debug_->isChecked()))
        libraries_->addTopLevelItem(new QTreeWidgetItem(QStringList{QString::fromStdString(row)}));
}

}  // namespace kernelgen::qt
