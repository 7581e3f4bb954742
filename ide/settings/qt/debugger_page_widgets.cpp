/*
 * Builds the debugger's pages for the pad value and the external code memory over one
 * DebuggerPages state, which is held by reference and must outlive them. The pad page keeps typed
 * text in its edit and copies it into the state when a mode is clicked, the text is tested or the
 * page is saved. The external page writes a chosen size into the state at the click, so its Save
 * has nothing to do. In both, Load brings the controls back in line with the state.
 */
#include "ide/settings/qt/debugger_page_widgets.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QFontMetrics>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QTimer>
#include <QVBoxLayout>
#include <array>

#include "ide/settings/qt/single_line.h"

namespace nwb::qt {

namespace {

constexpr int kDbgIdCategory = 1251;

// Hands the debugger's category names and title to CategoryPage; `category` serves as an index
// into those names.
class DbgPage : public CategoryPage {
public:
    DbgPage(DebuggerPages& pages, int category, const SettingsPageContext& context, CategorySwitch onSwitch)
        : CategoryPage({kDbgCategoryNames.begin(), kDbgCategoryNames.end()}, kDbgIdCategory, category,
                       kDebuggerTabTitle, context, std::move(onSwitch)),
          pages_(pages) {}

protected:
    DebuggerPages& pages_;
};

QRadioButton* Radio(int id, const char* text) {
    auto* r = Named(id, new QRadioButton(QString::fromUtf8(text)));
    r->setAccessibleName(QString::fromUtf8(text).remove('&'));
    return r;
}

class PadPage : public DbgPage {
public:
    PadPage(DebuggerPages& p, const SettingsPageContext& c, CategorySwitch s) : DbgPage(p, kDbgPadMemory, c, s) {
        auto* group = new QGroupBox("Pad Value");
        auto* rows = new QVBoxLayout(group);
        const std::array<std::pair<int, const char*>, 5> radios = {
            {{1208, "None"}, {1201, "FF"}, {1202, "7F"}, {1203, "00"}, {1204, "Other"}}};
        // Runs parallel to `radios`, and Load repeats the same order: entry i is the mode of radio
        // i, so the three lists must change together.
        const std::array<int, 5> modes = {kPadNone, kPadFF, kPad7F, kPad00, kPadOther};
        auto* buttons = new QButtonGroup(this);
        for (std::size_t i = 0; i < radios.size(); ++i) {
            radios_[i] = Radio(radios[i].first, radios[i].second);
            buttons->addButton(radios_[i]);
            rows->addWidget(radios_[i]);
            const int mode = modes[i];
            connect(radios_[i], &QRadioButton::clicked, this, [this, mode] {
                // The typed text goes into the state before the mode changes, because Load refills
                // the edit from the state and would otherwise drop it.
                Read();
                pages_.pad.ChooseMode(mode);
                Load();
            });
        }
        value_ = Named(1183, new QLineEdit);
        value_->setMaximumWidth(QFontMetrics(value_->font()).horizontalAdvance("00000000") + 12);
        auto* row = new QHBoxLayout;
        row->addWidget(LabelFor(QString(kPadValueField) + ":", value_));
        row->addWidget(value_);
        row->addStretch();
        rows->addLayout(row);
        Body()->addWidget(group);
        Body()->addStretch();
        // Leaving the edit tests the text; the focus comes back after the box.
        connect(value_, &QLineEdit::editingFinished, this, [this] {
            // The zero timer sets the focus after the current focus change has run its course.
            // With value_ as its context, the call is dropped if the edit is destroyed first.
            if (!TestValue()) QTimer::singleShot(0, value_, [this] { value_->setFocus(); });
        });
    }
    // Saving has to happen in this class, since Save is pure virtual by the time the base
    // destructor runs. After OnKillActive has cleared loaded_, this writes nothing.
    ~PadPage() override { Save(); }

protected:
    void Load() override {
        const PadMemoryPage& pad = pages_.pad;
        const std::array<int, 5> modes = {kPadNone, kPadFF, kPad7F, kPad00, kPadOther};
        for (std::size_t i = 0; i < modes.size(); ++i) radios_[i]->setChecked(pad.mode == modes[i]);
        // A mode outside the range from kPadFF to kPadOther shows as "None".
        if (pad.mode < kPadFF || pad.mode > kPadOther) radios_[0]->setChecked(true);
        // The captions follow the unit's width: with 4 digits the second radio reads "FFFF", with
        // any other count "FF". The modes behind the radios stay the same.
        const bool wide = pad.digits == 4;
        radios_[1]->setText(wide ? "FFFF" : "FF");
        radios_[2]->setText(wide ? "7FFF" : "7F");
        radios_[3]->setText(wide ? "0000" : "00");
        // The unit's digits bound the text; a longer one typed or pasted is refused and said.
        RefuseInEdit(value_, PadValueRule(pad.digits));
        value_->setText(QString::fromStdString(pad.valueText));
        // The text can be changed only under "Other"; in the other modes it is shown but disabled.
        value_->setEnabled(pad.mode == kPadOther);
    }
    void Save() override {
        if (loaded_) Read();
    }
    // An invalid text keeps the page, so the pad settings never take it; so does a refused
    // change the user has not heard again (OK would take the text it left as if chosen).
    bool Check() override { return !SayStandingRefusal(this) && TestValue(); }

private:
    void Read() { pages_.pad.valueText = value_->text().toStdString(); }
    // The text is put back into the edit after the test and then read into the state, so any
    // change the test makes to it is both shown and stored. The test does not look at the mode.
    bool TestValue() {
        std::string text = value_->text().toStdString();
        const bool valid = PadValueValid(text);
        value_->setText(QString::fromStdString(text));
        Read();
        if (valid) return true;
        // Without a ui there is no message, but the test still fails and the edit still gets the
        // focus.
        if (context_.ui) context_.ui->MessageBox(kDbgInvalidPadText, MsgIcon::Warning, MsgButtons::Ok);
        value_->setFocus();
        return false;
    }

    std::array<QRadioButton*, 5> radios_{};
    QLineEdit* value_;
};

class ExternalPage : public DbgPage {
public:
    ExternalPage(DebuggerPages& p, const SettingsPageContext& c, CategorySwitch s)
        : DbgPage(p, kDbgExternalMemory, c, s) {
        auto* group = new QGroupBox("External Code Memory");
        auto* grid = new QGridLayout(group);
        auto* buttons = new QButtonGroup(this);
        for (std::size_t i = 0; i < kExternalSizes.size(); ++i) {
            sizes_[i] = Radio(kExternalSizes[i].id, kExternalSizes[i].caption);
            buttons->addButton(sizes_[i]);
            // Fills columns of three from top to bottom: the fifth size (i = 4) stands in row 1,
            // column 1, counted from 0.
            grid->addWidget(sizes_[i], static_cast<int>(i % 3), static_cast<int>(i / 3));
            const int bytes = kExternalSizes[i].bytes;
            // `bytes` is a copy for each radio. Clearing "Set Default" with setChecked does not
            // send `clicked`, so the handler below does not replace the size just chosen.
            connect(sizes_[i], &QRadioButton::clicked, this, [this, bytes] {
                pages_.external.size = bytes;
                setDefault_->setChecked(false);
            });
        }
        romless_ = CheckBox(1198, "ROMless");
        setDefault_ = CheckBox(1199, "Set Default");
        Body()->addWidget(group);
        Body()->addWidget(romless_);
        Body()->addWidget(setDefault_);
        Body()->addStretch();
        connect(setDefault_, &QCheckBox::clicked, this, [this] {
            // Without a deviceRomSize function the size stays as it is; Load then checks the radio
            // that belongs to it.
            if (pages_.external.deviceRomSize) pages_.external.size = pages_.external.deviceRomSize();
            Load();
        });
    }

protected:
    void Load() override {
        const ExternalMemoryPage& e = pages_.external;
        // Sizes and "Set Default" can be used only while the romless flag is set; the current size
        // is shown either way.
        for (QRadioButton* r : sizes_) r->setEnabled(e.romless != 0);
        setDefault_->setEnabled(e.romless != 0);
        romless_->setEnabled(false);  // it only shows the part's flag
        romless_->setChecked(e.romless != 0);
        // The index is used unchecked, so ExternalSizeIndex has to give a valid one for whatever
        // size the state holds, the device's own size included.
        sizes_[static_cast<std::size_t>(ExternalSizeIndex(e.size))]->setChecked(true);
    }
    // Radio choices and a size the database gives: nothing the page could refuse.
    bool Check() override { return true; }
    // The click handlers have already stored the size, so there is nothing to write back and no
    // destructor has to save.
    void Save() override {}

private:
    std::array<QRadioButton*, kExternalSizes.size()> sizes_{};
    QCheckBox *romless_, *setDefault_;
};

}  // namespace

// Any category other than kDbgExternalMemory gives the pad page. The page is created without a
// parent, so the caller has to take charge of it.
CategoryPage* MakeDebuggerPage(DebuggerPages& pages, int category, const SettingsPageContext& context,
                               CategorySwitch onSwitch) {
    if (category == kDbgExternalMemory) return new ExternalPage(pages, context, std::move(onSwitch));
    return new PadPage(pages, context, std::move(onSwitch));
}

}  // namespace nwb::qt
