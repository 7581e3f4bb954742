// The Project Workspace bar's content: a tab window with the "FileView" tab
// (the project's files, with the viewer's own Ctrl/Shift/anchor selection)
// and, while debugging, the "FunctionView" tab. Both trees mirror the plain
// models of project_viewer.h; every click and key goes to those models.
#pragma once
#include <QTabWidget>
#include <QTreeWidget>
#include <functional>
#include <unordered_map>

#include "ide/shell/project_viewer.h"

namespace nwb::qt {

// A tree widget showing a TreeModel. Qt's own selection is off; selected
// items are painted from the model's marks.
class ModelTreeWidget : public QTreeWidget, public TreeObserver {
public:
    ModelTreeWidget(TreeModel& model, QSize imageSize, std::function<QIcon(int)> images, QWidget* parent = nullptr);
    ~ModelTreeWidget() override;

    QTreeWidgetItem* ItemOf(HTREEITEM h) const;
    HTREEITEM HandleOf(const QTreeWidgetItem* item) const;
    // Where `pos` (viewport coordinates) falls, and on which item.
    TreeHit HitTest(const QPoint& pos, HTREEITEM& item) const;
    // Rebuilds every item from the model.
    void Reload();

    // TreeObserver
    void OnAllItemsDeleted() override;
    void OnItemInserted(HTREEITEM item) override;
    void OnItemChanged(HTREEITEM item) override;
    void OnCaretChanged(HTREEITEM item) override;
    void OnEnsureVisible(HTREEITEM item) override;
    // The selection marks arrive through OnItemChanged; the widget's owner acts on none of the notices.
    void OnNotify(HTREEITEM, int) override {}

protected:
    void Paint(HTREEITEM h, QTreeWidgetItem* item);
    TreeModel& model_;

private:
    std::function<QIcon(int)> images_;
    std::unordered_map<HTREEITEM, QTreeWidgetItem*> items_;
    bool mirroring_ = false;
};

// The file view ("59394").
class FileTreeWidget : public ModelTreeWidget {
public:
    struct Handlers {
        std::function<void(TreeHit)> doubleClick;
        std::function<void()> deleteKey;
        std::function<void(unsigned)> contextCommand;
    };
    FileTreeWidget(NrProjectViewerBar& bar, Handlers handlers, QWidget* parent = nullptr);
    // The root's tip names the whole workspace path.
    void OnItemInserted(HTREEITEM item) override;

protected:
    void mousePressEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void focusInEvent(QFocusEvent* e) override;
    void focusOutEvent(QFocusEvent* e) override;
    void contextMenuEvent(QContextMenuEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;

private:
    NrFileView& View() { return bar_.GetFileView(); }
    NrProjectViewerBar& bar_;
    Handlers handlers_;
};

// The function view ("101"): the toolkit's own single selection; the right
// button does nothing.
class FuncTreeWidget : public ModelTreeWidget {
public:
    // (file, function) of a double-clicked item; the function is empty for a file.
    using OpenHandler = std::function<void(const std::string&, const std::string&)>;
    FuncTreeWidget(CFuncView& model, OpenHandler open, QWidget* parent = nullptr);

protected:
    void mousePressEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;
    // Enter opens the current item as a double click does.
    void keyPressEvent(QKeyEvent* e) override;
    void contextMenuEvent(QContextMenuEvent* e) override;

private:
    void OpenCurrent();
    OpenHandler open_;
};

class ProjectWorkspace : public QTabWidget {
public:
    ProjectWorkspace(NrProjectViewerBar& bar, FileTreeWidget::Handlers handlers,
                     FuncTreeWidget::OpenHandler openFunction, QWidget* parent = nullptr);
    ~ProjectWorkspace() override;
    FileTreeWidget& FileView() { return *fileView_; }
    FuncTreeWidget& FunctionView();

private:
    void UpdateTabs();
    NrProjectViewerBar& bar_;
    FuncTreeWidget::OpenHandler openFunction_;
    FileTreeWidget* fileView_;
    FuncTreeWidget* funcView_ = nullptr;
};

}  // namespace nwb::qt
