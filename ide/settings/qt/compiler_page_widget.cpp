/*
 * Shows a compiler page's state as Qt controls and passes clicks and typed text back to it. The
 * constructor lays out widgets from the rows of page_.Controls() and keeps them in controls_ by
 * id. Handlers tell the page first and then call Refresh, which reads the rows again and applies
 * their visibility, enabling and checks, so the page decides what is shown. The page is held by
 * reference and must outlive the widget. A small dialog asks for overlay or non-overlay usage when
 * a request for linker defaults needs it.
 */
#include "ide/settings/qt/compiler_page_widget.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "ide/settings/qt/category_page.h"
#include "ide/settings/qt/single_line.h"

namespace nwb::qt {

namespace {

QString Text(const std::string& s) { return QString::fromStdString(s); }
// Makes an accessible name from a caption: the "&" marks go and a line break becomes a space, so
// "&Floating\npoint" reads "Floating point".
QString Plain(const std::string& caption) { return Text(caption).remove('&').replace('\n', ' ').trimmed(); }

// Groups of more than this many controls stand in two columns.
constexpr int kOneColumnMax = 8;

}  // namespace

// Lays out the controls of the category that is current now; a later change of category is met by
// rebuilding the tabs, not by laying this widget out again. page_.Category() must be a valid index
// into page_.Categories(), as it is used unchecked.
CompilerPageWidget::CompilerPageWidget(CompilerPageBase& page, const SettingsPageContext& context,
                                       std::function<void()> rebuildTabs)
    : page_(page), context_(context), rebuildTabs_(std::move(rebuildTabs)) {
    const std::vector<CompilerCategoryRow> categories = page_.Categories();
    // Refers into the local `categories`, so that vector has to stay alive and unchanged while
    // `shown` is in use.
    const CompilerCategoryRow& shown = categories[static_cast<std::size_t>(page_.Category())];
    setObjectName(QString::number(shown.templateId));
    setAccessibleName(page_.Caption());

    combo_ = Named(kIdCompilerCategory, new QComboBox);
    for (const CompilerCategoryRow& c : categories) combo_->addItem(c.name);
    combo_->setCurrentIndex(page_.Category());
    auto* top = new QHBoxLayout;
    top->addWidget(LabelFor(kCategoryCombo, combo_));
    top->addWidget(combo_, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    connect(combo_, &QComboBox::activated, this, [this](int index) {
        if (index == page_.Category()) return;
        // The page must hold the new category before the tabs are rebuilt, because this
        // constructor reads it from there. The rebuild is the last step, so nothing here depends
        // on this widget afterwards.
        page_.SetCategory(index);
        if (rebuildTabs_) rebuildTabs_();
    });

    // The controls in table order; a group box gathers the controls of its group.
    const std::vector<CompilerControlState> states = page_.Controls();
    // Sizes are counted before anything is placed, because the row count of a group depends on its
    // total. Hidden controls count too, so the grid does not shift when visibility changes.
    std::map<std::string, int> groupSizes;
    for (const CompilerControlState& s : states) ++groupSizes[s.group];
    std::map<std::string, std::pair<QGridLayout*, int>> groups;  // layout, controls placed
    // Keyed by group name; radios without a group share the entry of the empty name and so exclude
    // one another.
    std::map<std::string, QButtonGroup*> radioGroups;
    // A control in its group box, in one or two columns; an edit with its label beside it.
    auto place = [&](const std::string& group, QWidget* w, QLabel* label = nullptr) {
        if (group.empty()) {
            layout->addWidget(w);
            return;
        }
        auto it = groups.find(group);
        if (it == groups.end()) {
            auto* box = new QGroupBox(Text(group));
            box->setAccessibleName(Text(group));
            box->setObjectName(Text(group));
            layout->addWidget(box);
            it = groups.emplace(group, std::make_pair(new QGridLayout(box), 0)).first;
        }
        // Bound by reference, so ++placed below counts in the map and the next control of the
        // group gets the next cell.
        auto& [grid, placed] = it->second;
        // Cells fill down the first column, then the second. With 11 controls there are 2 columns
        // and (11 + 1) / 2 = 6 rows, so the eighth control (placed = 7) gets r = 1, c = 1. With 8
        // controls there is one column of 8 rows.
        const int columns = groupSizes[group] > kOneColumnMax ? 2 : 1;
        const int rows = (groupSizes[group] + columns - 1) / columns;
        const int r = placed % rows, c = placed / rows;
        // Each column c takes two grid columns, 2c for the label and 2c + 1 for the field; a
        // control without a label spans both.
        if (label) {
            grid->addWidget(label, r, 2 * c);
            grid->addWidget(w, r, 2 * c + 1);
            grid->setColumnStretch(2 * c + 1, 1);
        } else {
            grid->addWidget(w, r, 2 * c, 1, 2);
        }
        ++placed;
    };

    for (const CompilerControlState& s : states) {
        const QString caption = Text(s.caption);
        QWidget* w = nullptr;
        switch (s.kind) {
        case CompilerControlKind::Check: {
            auto* box = Named(s.id, new QCheckBox(caption));
            box->setAccessibleName(Plain(s.caption));
            // The id is captured by value because `s` belongs to a local vector that is gone when
            // the click comes. `clicked` answers the user only, not the setChecked calls in
            // Refresh.
            connect(box, &QCheckBox::clicked, this, [this, id = s.id](bool on) {
                page_.Click(id, on);
                Refresh(false);
            });
            place(s.group, w = box);
            break;
        }
        case CompilerControlKind::Radio: {
            auto* radio = Named(s.id, new QRadioButton(caption));
            radio->setAccessibleName(Plain(s.caption));
            // A reference to the map's slot, so the group made for the first radio is stored and
            // found by the later ones.
            QButtonGroup*& buttons = radioGroups[s.group];
            if (!buttons) buttons = new QButtonGroup(this);
            buttons->addButton(radio);
            connect(radio, &QRadioButton::clicked, this, [this, id = s.id] {
                page_.Click(id, true);
                Refresh(false);
            });
            place(s.group, w = radio);
            break;
        }
        case CompilerControlKind::Edit: {
            auto* edit = Named(s.id, new QLineEdit);
            // The filter catches the loss of focus, when eventFilter hands the text over with
            // `true` as the last argument; typing hands it over with `false`.
            edit->installEventFilter(this);
            // What the workspace could not give back is refused before the page hears of the
            // change, and the page reads the edit's text: the refused change is undone by then.
            RefuseInEdit(edit, [this, id = s.id](const std::string& before, const std::string& after) {
                return page_.RefuseEdit(id, before, after);
            });
            // `textEdited` is not sent for setText, so refilling the edit in Refresh does not come
            // back here as typing. Refresh(false) leaves the text and the cursor to the user.
            connect(edit, &QLineEdit::textEdited, this, [this, edit, id = s.id] {
                page_.EditText(id, edit->text().toStdString(), false);
                Refresh(false);
            });
            auto* label = LabelFor(caption, edit);
            if (s.group.empty()) {
                // A label above a long field; the include field carries its browser beside it.
                layout->addWidget(label);
                auto* row = new QHBoxLayout;
                row->addWidget(edit, 1);
                if (s.id == kIdIncludeEdit) {
                    auto* browse = Named(kIdIncludeBrowse, new QPushButton("..."));
                    browse->setAccessibleName(kSelectIncludeTitle);
                    browse->setToolTip(kSelectIncludeTitle);
                    connect(browse, &QPushButton::clicked, this, [this] { OnBrowse(); });
                    row->addWidget(browse);
                    // Kept under its own id so Refresh can enable and disable it together with the
                    // include field.
                    controls_[kIdIncludeBrowse] = browse;
                }
                layout->addLayout(row);
            } else {
                place(s.group, edit, label);
            }
            w = edit;
            break;
        }
        case CompilerControlKind::SetDefault: {
            auto* button = Named(s.id, new QPushButton(caption));
            button->setAccessibleName(Plain(s.caption));
            connect(button, &QPushButton::clicked, this, [this] { OnSetDefault(); });
            place(s.group, w = button);
            break;
        }
        case CompilerControlKind::Note: {
            auto* note = Named(s.id, new QLabel(caption));
            note->setWordWrap(true);
            place(s.group, w = note);
            break;
        }
        // Goes on to the next row of the loop, skipping the store below, which would otherwise put
        // a null widget under this row's id.
        case CompilerControlKind::Browse: continue;  // beside the include field
        }
        controls_[s.id] = w;
    }
    layout->addStretch();

    heading_ = Named(kIdOptionHeading, new QLabel);
    optionText_ = Named(kIdOptionText, new QPlainTextEdit);
    optionText_->setReadOnly(true);
    optionText_->setMaximumHeight(72);
    optionText_->setTabChangesFocus(true);
    heading_->setBuddy(optionText_);
    layout->addWidget(heading_);
    layout->addWidget(optionText_);

    // The edits are still empty here; this listener fills them, since it refreshes with the texts
    // included.
    page_.SetShowListener([this] { Refresh(true); });
}

// The listener captures this widget, so it is taken back before the widget is gone and the page
// can no longer call into it.
CompilerPageWidget::~CompilerPageWidget() { page_.SetShowListener(nullptr); }

// The object name given by Named is turned back into the control id, so a filtered edit must keep
// its numeric name. The event is passed on to the base class, and the edit still handles its own
// loss of focus.
bool CompilerPageWidget::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::FocusOut) {
        if (auto* edit = qobject_cast<QLineEdit*>(watched)) {
            page_.EditText(edit->objectName().toInt(), edit->text().toStdString(), true);
            Refresh(false);
        }
    }
    return PropertyPage::eventFilter(watched, event);
}

void CompilerPageWidget::Refresh(bool texts) {
    std::map<QButtonGroup*, bool> groups;
    const std::vector<CompilerControlState> states = page_.Controls();
    // Radios of one group may all be clear (a level whose switch is missing).
    for (const CompilerControlState& s : states)
        if (auto* radio = qobject_cast<QRadioButton*>(controls_[s.id]); radio && radio->group())
            radio->group()->setExclusive(false);
    for (const CompilerControlState& s : states) {
        // operator[] adds a null entry for an id without a widget, such as a Browse row, so the
        // pointer is tested before use.
        QWidget* w = controls_[s.id];
        if (!w) continue;
        w->setVisible(s.visible);
        w->setEnabled(s.enabled);
        if (auto* button = qobject_cast<QAbstractButton*>(w); button && button->isCheckable()) {
            // Keeps the button's signals back while the page's answer is applied, so this is not
            // taken for a change by the user.
            const QSignalBlocker block(button);
            button->setChecked(s.checked);
        }
        // The texts are refilled only on request: setText during typing would move the cursor to
        // the end.
        if (auto* edit = qobject_cast<QLineEdit*>(w); edit && texts) {
            const QSignalBlocker block(edit);
            edit->setText(Text(s.text));
        }
        if (s.id == kIdIncludeEdit)
            if (QWidget* browse = controls_[kIdIncludeBrowse]) browse->setEnabled(s.enabled);
        // A group box shows while any of its controls does.
        if (auto* box = qobject_cast<QGroupBox*>(w->parentWidget())) {
            // The rows are asked instead of the widgets, because isVisible() is false for a child
            // of a hidden box and a box once hidden would never show again. Controls outside a
            // group have no QGroupBox as parent and skip this.
            bool any = false;
            for (const CompilerControlState& o : states)
                if (o.group == s.group) any = any || o.visible;
            box->setVisible(any);
        }
    }
    // Exclusive again only after all checks are set: an exclusive QButtonGroup does not let its
    // checked radio be cleared, so a group with no choice could not be shown. From here on, the
    // user's clicks exclude one another as usual.
    for (const CompilerControlState& s : states)
        if (auto* radio = qobject_cast<QRadioButton*>(controls_[s.id]); radio && radio->group())
            radio->group()->setExclusive(true);
    heading_->setText(page_.Heading());
    optionText_->setAccessibleName(QString(page_.Heading()).remove(':'));
    optionText_->setPlainText(Text(page_.OptionText()));
}

// Anything but OK in the overlay dialog returns before the page or the settings are touched.
void CompilerPageWidget::OnSetDefault() {
    DefaultLinkerRequest request = page_.SetDefaultRequest();
    if (request.asksOverlay) {
        OrvoBDefLnkOverlayOptDlg dialog(request.overlay ? 1 : 0, this);
        if (RunModal(context_.runDialog, dialog) != QDialog::Accepted) return;
        page_.SetOverlayChoice(dialog.Overlay());
        // Asked again so that the overlay flag and the option passed on below follow the choice
        // just made.
        request = page_.SetDefaultRequest();
    }
    // A missing settings file has been reported by the frame; nothing else changes.
    if (context_.loadDefaultLinkerSettings) context_.loadDefaultLinkerSettings(request.overlay, false, request.option);
    // Built before Refresh, which copies the page's option text into the view.
    page_.BuildOptionText();
    Refresh(false);
}

// Without a folder browser, or when no folder comes back, nothing changes.
void CompilerPageWidget::OnBrowse() {
    if (!context_.browseFolder) return;
    const auto folder = context_.browseFolder(kSelectIncludeTitle, page_.LastIncludeFolder());
    if (!folder) return;
    // A value here is the message of a refusal; it is said through the include edit's own refusal
    // object, and the edit keeps its text because no refresh follows.
    if (const auto refused = page_.AppendIncludeFolder(*folder)) {
        if (CharacterRefusal* refusal = RefusalOf(qobject_cast<QLineEdit*>(controls_[kIdIncludeEdit])))
            refusal->Say(QString::fromStdString(*refused));
        return;
    }
    // The page changed the include text itself, so the edits have to be refilled too.
    Refresh(true);
}

// overlay_ starts with the caller's value and is set again only on OK, so Overlay() still gives
// the starting value after Escape. The two radios share this dialog as parent, which makes them
// exclude each other without a button group.
OrvoBDefLnkOverlayOptDlg::OrvoBDefLnkOverlayOptDlg(int overlay, QWidget* parent) : QDialog(parent), overlay_(overlay) {
    setObjectName(QString::number(kIdOverlayDialog));
    setWindowTitle(kOverlayDialogCaption);
    setAccessibleName(kOverlayDialogCaption);
    nonOverlay_ = Named(kIdNonOverlay, new QRadioButton("Non-Overlay Usage"));
    overlayRadio_ = Named(kIdOverlay, new QRadioButton("Overlay usage"));
    nonOverlay_->setAccessibleName("Non-Overlay Usage");
    overlayRadio_->setAccessibleName("Overlay usage");
    (overlay ? overlayRadio_ : nonOverlay_)->setChecked(true);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok);
    buttons->button(QDialogButtonBox::Ok)->setObjectName(kIdOk);
    buttons->button(QDialogButtonBox::Ok)->setAccessibleName("OK");
    connect(buttons, &QDialogButtonBox::accepted, this, [this] {
        overlay_ = overlayRadio_->isChecked() ? 1 : 0;
        accept();
    });
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(nonOverlay_);
    layout->addWidget(overlayRadio_);
    layout->addWidget(buttons);
}

}  // namespace nwb::qt
