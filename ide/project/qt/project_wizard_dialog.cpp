/*
 * Shows template files with check boxes and describes the current one, then returns the files that
 * were ticked. LoadTemplate fills entries_, the shared list that Populate displays and ItemChanged
 * searches for a description. OnOK copies the ticks back into entries_, so GetSelectedFiles gives
 * the user's choice only after OK. File names link the rows to the entries, because the rows are
 * displayed in another order.
 */
#include "ide/project/qt/project_wizard_dialog.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "ide/project/qt/dialog_util.h"

namespace nwb::qt {
namespace {

constexpr const char* kCaption = "NWB New Project";
constexpr const char* kListLabel = "Check the files you wish to include";
constexpr int kDescriptionLimit = 1024;
constexpr int kListWidth = 380;

}  // namespace

NrProjectWizard::NrProjectWizard(UiServices& ui, QWidget* parent) : QDialog(parent), ui_(ui) {
    setWindowTitle(kCaption);
    list_ = Named<QTreeWidget>("1010");
    list_->setHeaderHidden(true);
    list_->setRootIsDecorated(false);
    list_->setMinimumWidth(kListWidth);
    description_ = Named<QLabel>("1307");
    description_->setWordWrap(true);
    description_->setFrameShape(QFrame::StyledPanel);
    // Room for three lines of text, so a short description does not shrink the panel.
    description_->setMinimumHeight(description_->fontMetrics().height() * 3);
    description_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    includePath_ = Named<QCheckBox>("1322", "Add default include path to compiler settings");
    linkerSettings_ = Named<QCheckBox>("1315", "Set default linker settings for compiler");
    includePath_->setChecked(true);
    linkerSettings_->setChecked(true);
    QPushButton* ok = nullptr;
    QDialogButtonBox* buttons = OkCancelButtons(this, &ok);
    connect(ok, &QPushButton::clicked, this, &NrProjectWizard::OnOK);
    connect(list_, &QTreeWidget::currentItemChanged, this, [this] { ItemChanged(); });

    auto* layout = new QVBoxLayout(this);
    auto* listLabel = new QLabel(kListLabel);
    listLabel->setBuddy(list_);
    list_->setAccessibleName(kListLabel);
    layout->addWidget(listLabel);
    layout->addWidget(list_);
    layout->addWidget(new QLabel("File Description:"));
    layout->addWidget(description_);
    layout->addWidget(includePath_);
    layout->addWidget(linkerSettings_);
    layout->addWidget(buttons);
}

void NrProjectWizard::LoadTemplate(const std::string& file, const std::string& installDir) {
    entries_ = LoadWizardTemplate(file, installDir, ui_);
    Populate();
}

// Each entry goes in at the top, so the list shows them in reverse file order.
void NrProjectWizard::Populate() {
    // Clearing can remove the current item; ItemChanged copes with a null item by showing an empty
    // description.
    list_->clear();
    for (const auto& entry : entries_) {
        auto* item = new QTreeWidgetItem(QStringList{QString::fromStdString(entry.fileName)});
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
        item->setCheckState(0, Qt::Unchecked);
        // The list takes ownership of the item. Entries A, B, C end up displayed as C, B, A.
        list_->insertTopLevelItem(0, item);
    }
}

// Opening: the list takes the focus and a down-arrow makes an item current.
void NrProjectWizard::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    list_->setFocus();
    if (!list_->currentItem() && list_->topLevelItemCount() > 0) {
        // The key press goes through the list's own keyboard handling. If that still leaves no
        // current item, the first row is set directly, so a description is shown from the start.
        QKeyEvent down(QEvent::KeyPress, Qt::Key_Down, Qt::NoModifier);
        QCoreApplication::sendEvent(list_, &down);
        if (!list_->currentItem()) list_->setCurrentItem(list_->topLevelItem(0));
    }
}

void NrProjectWizard::ItemChanged() {
    const QTreeWidgetItem* item = list_->currentItem();
    QString text;
    if (item) {
        const std::string name = item->text(0).toStdString();
        // The first entry with the name wins, so two entries with equal names would both show the
        // first one's description.
        for (const auto& entry : entries_)
            if (entry.fileName == name) {
                text = QString::fromStdString(entry.description).left(kDescriptionLimit);
                break;
            }
    }
    description_->setText(text);
}

void NrProjectWizard::OnOK() {
    // The two options are stored only here; until OK their getters return the initial true.
    addIncludePath_ = includePath_->isChecked();
    setLinkerSettings_ = linkerSettings_->isChecked();
    std::vector<std::string> checked;
    for (int i = 0; i < list_->topLevelItemCount(); ++i)
        if (list_->topLevelItem(i)->checkState(0) == Qt::Checked)
            checked.push_back(list_->topLevelItem(i)->text(0).toStdString());
    // The names were collected in display order, but marking the entries lets SelectedFiles return
    // them in entry order.
    MarkSelected(entries_, checked);
    accept();
}

void NrProjectWizard::GetSelectedFiles(std::vector<TFILELIST>& list) const { list = SelectedFiles(entries_); }

}  // namespace nwb::qt
