#include "ide/settings/qt/settings_sheet_window.h"

#include <QLabel>
#include <QTabBar>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "ide/settings/linker_pages.h"
#include "ide/settings/qt/assembler_page_widgets.h"
#include "ide/settings/qt/compiler_page_widget.h"
#include "ide/settings/qt/debugger_page_widgets.h"
#include "ide/settings/qt/librarian_page_widget.h"
#include "ide/settings/qt/linker_page_widgets.h"
#include "ide/settings/qt/single_line.h"
#include "ide/settings/qt/xtensa_page_widgets.h"

namespace nwb::qt {

namespace {

// A tab whose tool handed the sheet no page state: it says so instead of
// showing nothing.
class ToolPage : public platform::ui::PropertyPage {
public:
    explicit ToolPage(const QString& title) {
        setAccessibleName(title);
        auto* layout = new QVBoxLayout(this);
        auto* text = new QLabel("The " + title + " options cannot be set in this version.");
        text->setWordWrap(true);
        layout->addWidget(text);
        layout->addStretch();
    }
};

}  // namespace

SettingsSheetWindow::SettingsSheetWindow(CSettingsSheet& sheet, const std::string& workspacePath,
                                         SettingsPageContext context, QWidget* parent)
    : PropertySheet(kSettingsSheetCaption, parent), sheet_(sheet), context_(std::move(context)) {
    setObjectName("SettingsSheet");
    resize(640, 460);
    pane_ = new QWidget;
    pane_->setObjectName("312");
    pane_->setAccessibleName(kSettingsForLabel);
    pane_->setFixedWidth(kPaneWidth);
    tree_ = new QTreeWidget;
    tree_->setObjectName("1389");
    tree_->setHeaderHidden(true);
    tree_->setAccessibleName(kSettingsForLabel);
    // A long workspace path keeps its file name in sight; the whole path is the tip.
    tree_->setTextElideMode(Qt::ElideMiddle);
    auto* label = new QLabel(kSettingsForLabel);
    label->setBuddy(tree_);
    auto* paneLayout = new QVBoxLayout(pane_);
    paneLayout->setContentsMargins(0, 0, 0, 0);
    paneLayout->addWidget(label);
    paneLayout->addWidget(tree_, 1);
    SetSidePane(pane_);

    // The tree: the workspace, then the C sources; the root is selected.
    const std::vector<std::string> items = sheet_.TreeItems(workspacePath);
    auto* root = new QTreeWidgetItem(tree_, QStringList(QString::fromStdString(items.front())));
    root->setToolTip(0, root->text(0));
    for (std::size_t i = 1; i < items.size(); ++i) new QTreeWidgetItem(root, QStringList(QString::fromStdString(items[i])));
    root->setExpanded(true);
    connect(tree_, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* item) {
        if (!item) return;
        const int index = item->parent() ? item->parent()->indexOfChild(item) + 1 : 0;
        sheet_.SelectTreeItem(static_cast<std::size_t>(index), item->text(0).toStdString());
    });

    sheet_.SetRebuildPoster([this] { QMetaObject::invokeMethod(this, [this] { RebuildTabs(); }, Qt::QueuedConnection); });
    connect(Tabs(), &QTabBar::currentChanged, this, [this](int index) {
        // After the sheet's own handler: only a change it let through counts.
        if (rebuilding_ || index != ActiveIndex()) return;
        sheet_.OnTabChanged(index);
        ShowSidePane(sheet_.PaneShown(index));
    });
    // Adding the pages moves the tab bar, which is no choice of the user's.
    rebuilding_ = true;
    AddPages();
    const int opening = sheet_.OpeningIndex();
    OpenOnPage(opening);
    rebuilding_ = false;
    sheet_.SetActiveIndex(opening);
    ShowSidePane(sheet_.PaneShown(opening));
    tree_->setCurrentItem(root);
}

SettingsSheetWindow::~SettingsSheetWindow() {
    sheet_.SetRebuildPoster(nullptr);
    // The pages write themselves back while the states they name still stand;
    // removing their tabs is no choice of the user's.
    rebuilding_ = true;
    RemoveAllPages();
}

platform::ui::PropertyPage* SettingsSheetWindow::MakePage(const SheetPage& page) {
    if (page.kind == SheetPageKind::Linker && page.linker) {
        CategoryPageSource* tool = page.tool;
        return MakeLinkerPage(*page.linker, page.category, context_, [this, tool](const std::string& category) {
            if (tool) tool->AddCategoryPage(category, sheet_);
        });
    }
    if (page.kind == SheetPageKind::Assembler && page.assembler) {
        CategoryPageSource* tool = page.tool;
        return MakeAssemblerPage(*page.assembler, page.category, context_, [this, tool](const std::string& category) {
            if (tool) tool->AddCategoryPage(category, sheet_);
        });
    }
    if (page.kind == SheetPageKind::PadMemory && page.debugger) {
        CategoryPageSource* tool = page.tool;
        return MakeDebuggerPage(*page.debugger, page.category, context_, [this, tool](const std::string& category) {
            if (tool) tool->AddCategoryPage(category, sheet_);
        });
    }
    if (page.kind == SheetPageKind::Librarian && page.librarian) return new LibrarianPageWidget(*page.librarian);
    // The Xtensa pages change their own category, then ask for the rebuild (message 1077).
    if (page.kind == SheetPageKind::XtensaCompiler && page.xtensaCompiler)
        return MakeXtensaCompilerPage(*page.xtensaCompiler, context_, [this] { sheet_.PostRebuild(); });
    if (page.kind == SheetPageKind::XtensaLinker && page.xtensaLinker)
        return MakeXtensaLinkerPage(*page.xtensaLinker, context_, [this] { sheet_.PostRebuild(); });
    // The compiler's page is one page state; a category change rebuilds its widget.
    if (page.kind == SheetPageKind::Compiler && page.compiler)
        return new CompilerPageWidget(*page.compiler, context_, [this] { sheet_.PostRebuild(); });
    return new ToolPage(QString::fromStdString(SheetPageTitle(page)));
}

void SettingsSheetWindow::AddPages() {
    for (const SheetPage& page : sheet_.Pages()) {
        platform::ui::PropertyPage* widget = MakePage(page);
        KeepSingleLine(widget);
        AddPage(widget, QString::fromStdString(SheetPageTitle(page)));
    }
}

void SettingsSheetWindow::RebuildTabs() {
    const int active = ActiveIndex();
    setUpdatesEnabled(false);
    rebuilding_ = true;
    RemoveAllPages();
    AddPages();
    OpenOnPage(active);
    rebuilding_ = false;
    sheet_.SetActiveIndex(active);
    setUpdatesEnabled(true);
}

}  // namespace nwb::qt
