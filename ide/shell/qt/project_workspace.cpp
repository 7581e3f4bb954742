/*
 * Shows the project bar's file and function trees as tabs. ModelTreeWidget mirrors a TreeModel: it
 * registers as its observer, makes one item per handle and then follows the model's notifications;
 * items_ leads from handle to item, and the item's UserRole data leads back. FileTreeWidget turns
 * mouse and keys into model calls and waits for the notifications to change the display, while
 * FuncTreeWidget leaves selection and navigation to Qt. ProjectWorkspace adds or removes the
 * function tab when the bar's listener fires. The models and the bar must outlive these widgets,
 * whose destructors still call them.
 */
#include "ide/shell/qt/project_workspace.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QScrollBar>

namespace nwb::qt {
namespace {

constexpr QSize kFileImageSize(23, 20);
constexpr QSize kFuncImageSize(16, 16);
constexpr QSize kTabIconSize(16, 16);
constexpr int kIconMargin = 3;   // the view's room around the picture
constexpr int kLabelPadding = 6; // around the text of a label

// The pictures of the trees, drawn here in the order the views index them.
QPixmap Canvas(QSize size) {
    QPixmap pm(size);
    // A new pixmap's pixels are undefined, so they are cleared before anything is painted.
    pm.fill(Qt::transparent);
    return pm;
}

// The outline has a raised tab on the left. For the rectangle (3.5, 3.5, 16, 13) its top runs to x
// = 9.9, slopes down two pixels to x = 11.5 and goes on to 19.5. An open folder gets a slanted
// front that reaches one pixel past the right edge, so the canvas needs room there.
void DrawFolder(QPainter& p, QRectF r, bool open) {
    const QColor edge(150, 110, 20), face(240, 200, 90), inner(250, 225, 140);
    p.setPen(QPen(edge, 1));
    QPainterPath back;
    back.moveTo(r.left(), r.top() + 2);
    back.lineTo(r.left() + r.width() * 0.4, r.top() + 2);
    back.lineTo(r.left() + r.width() * 0.5, r.top() + 4);
    back.lineTo(r.right(), r.top() + 4);
    back.lineTo(r.right(), r.bottom());
    back.lineTo(r.left(), r.bottom());
    back.closeSubpath();
    p.setBrush(face);
    p.drawPath(back);
    if (open) {
        QPolygonF front;
        front << QPointF(r.left() + 3, r.top() + 7) << QPointF(r.right() + 1, r.top() + 7)
              << QPointF(r.right() - 2, r.bottom()) << QPointF(r.left(), r.bottom());
        p.setBrush(inner);
        p.drawPolygon(front);
    } else {
        p.drawLine(QPointF(r.left(), r.top() + 6), QPointF(r.right(), r.top() + 6));
    }
}

void DrawPage(QPainter& p, QRectF r, QColor fill, QColor lines) {
    p.setPen(QPen(QColor(90, 90, 90), 1));
    p.setBrush(fill);
    QPolygonF page;
    page << r.topLeft() << QPointF(r.right() - 4, r.top()) << QPointF(r.right(), r.top() + 4) << r.bottomRight()
         << r.bottomLeft();
    p.drawPolygon(page);
    p.setPen(QPen(lines, 1));
    // Stops short of the lower edge: a page from 1.5 to 17.5 gets lines at 6.5, 9.5 and 12.5, as
    // 15.5 is no longer below the limit.
    for (qreal y = r.top() + 5; y < r.bottom() - 2; y += 3) p.drawLine(QPointF(r.left() + 3, y), QPointF(r.right() - 3, y));
}

QIcon FileViewImage(int index) {
    QPixmap pm = Canvas(kFileImageSize);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    // The half-pixel offsets put the one-pixel pen on pixel centres; on whole coordinates
    // antialiasing would smear each line over two pixels.
    const QRectF folder(3.5, 3.5, 16, 13);
    const QRectF page(6.5, 1.5, 11, 16);
    switch (index) {
        case kImgFolderClosed: DrawFolder(p, folder, false); break;
        case kImgFolderOpen: DrawFolder(p, folder, true); break;
        case kImgFile: DrawPage(p, page, Qt::white, QColor(120, 140, 190)); break;
        case kImgFileSelected: DrawPage(p, page, QColor(255, 250, 200), QColor(40, 80, 170)); break;
        case kImgProject: {
            p.setPen(QPen(QColor(40, 60, 110), 1));
            p.setBrush(QColor(90, 130, 210));
            p.drawRoundedRect(QRectF(3.5, 4.5, 16, 12), 2, 2);
            p.setBrush(QColor(230, 240, 255));
            p.drawRect(QRectF(6.5, 7.5, 10, 6));
            break;
        }
        // An unknown index gives a transparent picture of the usual size, so the row keeps its
        // layout.
        default: break;
    }
    return QIcon(pm);
}

QIcon FuncViewImage(int index) {
    QPixmap pm = Canvas(kFuncImageSize);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    if (index == CFuncView::kImgSource) {
        DrawPage(p, QRectF(2.5, 0.5, 11, 15), Qt::white, QColor(120, 140, 190));
    } else if (index == CFuncView::kImgFunction) {
        p.setPen(QPen(QColor(120, 40, 120), 1));
        p.setBrush(QColor(200, 120, 210));
        QPolygonF diamond;
        diamond << QPointF(8, 2) << QPointF(14, 8) << QPointF(8, 14) << QPointF(2, 8);
        p.drawPolygon(diamond);
    }
    return QIcon(pm);
}

// Tab icons 133 (files) and 300 (functions).
QIcon TabIcon(bool functions) { return functions ? FuncViewImage(CFuncView::kImgFunction) : FileViewImage(kImgFolderOpen); }

// Keys without a tree meaning become Other, which FileTreeWidget::keyPressEvent then tries as a
// typed character.
TreeKey KeyOf(int key) {
    switch (key) {
        case Qt::Key_Up: return TreeKey::Up;
        case Qt::Key_Down: return TreeKey::Down;
        case Qt::Key_Left: return TreeKey::Left;
        case Qt::Key_Right: return TreeKey::Right;
        case Qt::Key_Home: return TreeKey::Home;
        case Qt::Key_End: return TreeKey::End;
        case Qt::Key_PageUp: return TreeKey::PageUp;
        case Qt::Key_PageDown: return TreeKey::PageDown;
        default: return TreeKey::Other;
    }
}

}  // namespace

// ---------------------------------------------------------------- ModelTreeWidget

ModelTreeWidget::ModelTreeWidget(TreeModel& model, QSize imageSize, std::function<QIcon(int)> images,
                                 QWidget* parent)
    : QTreeWidget(parent), model_(model), images_(std::move(images)) {
    setHeaderHidden(true);
    setColumnCount(1);
    setIconSize(imageSize);
    setRootIsDecorated(true);
    // A double click has its own meaning in each tree: the file tree toggles the branch through
    // its model, the function tree opens the item. Qt's toggle would get in the way of both.
    setExpandsOnDoubleClick(false);
    setUniformRowHeights(true);
    // Without stretching, the column is as wide as its longest row, and a narrow view scrolls
    // sideways.
    header()->setStretchLastSection(false);
    header()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    // The hidden header's text takes no room: unmeasured, it does not make Qt
    // load the bold font it measures header texts in, which nothing here shows.
    headerItem()->setData(0, Qt::SizeHintRole, QSize(0, 0));
    model_.SetObserver(this);
    // Called from the base constructor, this reaches ModelTreeWidget's own OnItemInserted and not
    // an override, whose class members do not exist yet.
    Reload();
}

// The model would otherwise go on notifying a destroyed observer.
ModelTreeWidget::~ModelTreeWidget() { model_.SetObserver(nullptr); }

QTreeWidgetItem* ModelTreeWidget::ItemOf(HTREEITEM h) const {
    auto it = items_.find(h);
    return it == items_.end() ? nullptr : it->second;
}

// The reverse of ItemOf; a null item, as itemAt gives for empty space, becomes kNoItem.
HTREEITEM ModelTreeWidget::HandleOf(const QTreeWidgetItem* item) const {
    return item ? item->data(0, Qt::UserRole).toInt() : kNoItem;
}

void ModelTreeWidget::Reload() {
    clear();
    // clear() has deleted the items, so the pointers in the map must go too.
    items_.clear();
    std::function<void(HTREEITEM)> add = [&](HTREEITEM parent) {
        for (HTREEITEM h : model_.GetChildren(parent)) {
            OnItemInserted(h);
            add(h);
        }
    };
    add(kNoItem);
    // A second pass, so that each item already has its children when its expansion is set. The
    // caret follows last, once its item is sure to exist.
    for (const auto& [h, item] : items_) OnItemChanged(h);
    OnCaretChanged(model_.GetSelectedItem());
}

void ModelTreeWidget::OnAllItemsDeleted() {
    clear();
    items_.clear();
}

void ModelTreeWidget::OnItemInserted(HTREEITEM h) {
    const QString text = QString::fromStdString(model_.GetItemText(h));
    auto* item = new QTreeWidgetItem(QStringList{text});
    item->setToolTip(0, text);  // long paths are cut by a narrow bar
    item->setData(0, Qt::UserRole, h);
    HTREEITEM parent = model_.GetParentItem(h);
    // A parent that has no item yet would leave the child at the top level, so parents must be
    // inserted before their children; Reload's recursion keeps that order.
    if (QTreeWidgetItem* p = ItemOf(parent)) p->addChild(item);
    else addTopLevelItem(item);
    items_[h] = item;
    Paint(h, item);
}

// Selection is painted here from the model's state, as item colours, and not through Qt's
// selection. The colours are those of the focus at the time of the call, so a change of focus
// shows only once the item is painted again. Empty brushes return an unselected item to the view's
// defaults.
void ModelTreeWidget::Paint(HTREEITEM h, QTreeWidgetItem* item) {
    bool selected = model_.IsItemSelected(h);
    item->setIcon(0, images_(selected ? model_.GetItemSelectedImage(h) : model_.GetItemImage(h)));
    // The marks are the model's; their colours follow the focus like the toolkit's own.
    QPalette::ColorGroup group = hasFocus() ? QPalette::Active : QPalette::Inactive;
    if (selected) {
        item->setBackground(0, palette().brush(group, QPalette::Highlight));
        item->setForeground(0, palette().brush(group, QPalette::HighlightedText));
    } else {
        item->setBackground(0, QBrush());
        item->setForeground(0, QBrush());
    }
}

void ModelTreeWidget::OnItemChanged(HTREEITEM h) {
    QTreeWidgetItem* item = ItemOf(h);
    if (!item) return;
    Paint(h, item);
    bool open = model_.IsExpanded(h);
    // Expansion goes from model to view; an item that already agrees is left untouched.
    if (item->isExpanded() != open) item->setExpanded(open);
}

void ModelTreeWidget::OnCaretChanged(HTREEITEM h) {
    QTreeWidgetItem* item = ItemOf(h);
    // NoUpdate moves only Qt's current item and leaves its selection alone. A handle without an
    // item, kNoItem included, clears the caret.
    if (item) setCurrentItem(item, 0, QItemSelectionModel::NoUpdate);
    else setCurrentIndex(QModelIndex());
}

void ModelTreeWidget::OnEnsureVisible(HTREEITEM h) {
    if (QTreeWidgetItem* item = ItemOf(h)) scrollToItem(item);
}

// Takes viewport coordinates, as the mouse events deliver them, and sets h for every hit on a row,
// even one beside the label. Example: with the item's rectangle starting at x = 40, an indentation
// of 20, an icon 23 wide and text 50 wide, 20 to 39 is the button if there are children, 40 to 68
// the icon, 69 to 125 the label, and from 126 on OnItemRight.
TreeHit ModelTreeWidget::HitTest(const QPoint& pos, HTREEITEM& h) const {
    QTreeWidgetItem* item = itemAt(pos);
    h = HandleOf(item);
    if (!item) return TreeHit::Nowhere;
    const QRect r = visualItemRect(item);
    if (pos.x() < r.left()) {
        // The expand button sits in the last indentation step before the item.
        bool button = item->childCount() > 0 && pos.x() >= r.left() - indentation();
        return button ? TreeHit::OnItemButton : TreeHit::OnItemIndent;
    }
    const int iconRight = r.left() + kIconMargin + iconSize().width() + kIconMargin;
    if (pos.x() < iconRight) return TreeHit::OnItemIcon;
    const int labelRight = iconRight + fontMetrics().horizontalAdvance(item->text(0)) + kLabelPadding;
    return pos.x() <= labelRight ? TreeHit::OnItemLabel : TreeHit::OnItemRight;
}

// ---------------------------------------------------------------- FileTreeWidget

FileTreeWidget::FileTreeWidget(NrProjectViewerBar& bar, Handlers handlers, QWidget* parent)
    : ModelTreeWidget(bar.GetFileView(), kFileImageSize, &FileViewImage, parent),
      bar_(bar),
      handlers_(std::move(handlers)) {
    setObjectName(QString::number(NrProjectViewerBar::kFileViewId));
    // Paint shows the model's selection, which may differ from what Qt would select by itself.
    setSelectionMode(QAbstractItemView::NoSelection);
    setContextMenuPolicy(Qt::DefaultContextMenu);
    setAccessibleName("FileView");
}

// The base class is not called, so that Qt neither selects nor expands on its own; the focus
// therefore has to be taken by hand. A press on empty space still reaches the model, with kNoItem.
void FileTreeWidget::mousePressEvent(QMouseEvent* e) {
    setFocus(Qt::MouseFocusReason);
    HTREEITEM h = kNoItem;
    TreeHit where = HitTest(e->position().toPoint(), h);
    if (e->button() == Qt::LeftButton) {
        View().OnLButtonDown(h, where, e->modifiers() & Qt::ShiftModifier, e->modifiers() & Qt::ControlModifier);
    } else if (e->button() == Qt::RightButton) {
        // The press comes before the context menu event, so the bar builds its menu after the
        // model has handled this click.
        View().OnRButtonDown(h);
    }
    e->accept();
}

// The model decides everything a press does; the toolkit's drag selection stays out.
void FileTreeWidget::mouseReleaseEvent(QMouseEvent* e) { e->accept(); }
void FileTreeWidget::mouseMoveEvent(QMouseEvent* e) { e->accept(); }

// Qt sends the second press of a double click here and not to mousePressEvent. The branch is
// toggled before the handler runs, and the handler gets each kind of hit, even Nowhere, so it has
// to choose by `where`.
void FileTreeWidget::mouseDoubleClickEvent(QMouseEvent* e) {
    if (e->button() != Qt::LeftButton) return;
    HTREEITEM h = kNoItem;
    TreeHit where = HitTest(e->position().toPoint(), h);
    // The tree's own double-click opens or closes a branch (a button click
    // already did on the first press).
    if (h != kNoItem && (where == TreeHit::OnItemLabel || where == TreeHit::OnItemIcon))
        View().Expand(h, ExpandCode::Toggle);
    if (handlers_.doubleClick) handlers_.doubleClick(where);
    e->accept();
}

void FileTreeWidget::keyPressEvent(QKeyEvent* e) {
    const bool shift = e->modifiers() & Qt::ShiftModifier;
    const bool ctrl = e->modifiers() & Qt::ControlModifier;
    if (e->key() == Qt::Key_Delete) {
        if (handlers_.deleteKey) handlers_.deleteKey();
        e->accept();
        return;
    }
    // Left to Qt, as these keys serve to leave the tree and not to act on its items.
    if (e->key() == Qt::Key_Tab || e->key() == Qt::Key_Backtab || e->key() == Qt::Key_Escape) {
        QTreeWidget::keyPressEvent(e);
        return;
    }
    // Enter does what a double click on the caret's label does: a file opens, a folder opens or closes.
    if ((e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) && !shift && !ctrl) {
        if (HTREEITEM h = View().GetSelectedItem(); h != kNoItem) {
            // As with the mouse, the handler is called for a folder too, after the toggle.
            if (View().ItemHasChildren(h)) View().Expand(h, ExpandCode::Toggle);
            if (handlers_.doubleClick) handlers_.doubleClick(TreeHit::OnItemLabel);
        }
        e->accept();
        return;
    }
    // From here on no key reaches the base class, whose navigation would move a caret the model
    // knows nothing of.
    TreeKey key = KeyOf(e->key());
    if (key != TreeKey::Other) {
        View().OnKeyDown(key, shift, ctrl);
    } else if (!ctrl && e->text().size() == 1 && e->text().at(0).isPrint() && e->text().at(0).unicode() < 0x80) {
        // Only one printable ASCII character without Ctrl arrives here, so toLatin1 loses nothing:
        // a and Shift+a do, U+00E9 and Ctrl+a do not.
        View().OnChar(e->text().at(0).toLatin1());
    } else {
        // An ignored key travels on to the parent widgets.
        e->ignore();
        return;
    }
    e->accept();
}

void FileTreeWidget::focusInEvent(QFocusEvent* e) {
    QTreeWidget::focusInEvent(e);
    // The bar's focus flag is set before the model is told, so whatever the model triggers finds
    // it up to date.
    bar_.SetFileViewFocus(true);
    View().OnFocusChanged();
}

void FileTreeWidget::focusOutEvent(QFocusEvent* e) {
    QTreeWidget::focusOutEvent(e);
    // The context menu takes the focus for its run; the tree keeps it in effect.
    if (e->reason() != Qt::PopupFocusReason) bar_.SetFileViewFocus(false);
    View().OnFocusChanged();
}

void FileTreeWidget::contextMenuEvent(QContextMenuEvent* e) {
    auto entries = bar_.GetContextMenu();
    if (entries.empty()) return;
    QMenu menu(this);
    for (const auto& entry : entries) {
        if (entry.id == NrProjectViewerBar::kSeparator) {
            menu.addSeparator();
            continue;
        }
        QAction* a = menu.addAction(QString::fromStdString(entry.text));
        a->setObjectName(QString::number(entry.id));
        // Copied because the lambda outlives this turn of the loop; the action fires later, inside
        // exec.
        const unsigned id = entry.id;
        connect(a, &QAction::triggered, this, [this, id] {
            if (handlers_.contextCommand) handlers_.contextCommand(id);
        });
    }
    menu.exec(e->globalPos());
}

// The base class has set the item's own text as tool tip; a top-level item shows the workspace
// path instead, unless that is empty.
void FileTreeWidget::OnItemInserted(HTREEITEM h) {
    ModelTreeWidget::OnItemInserted(h);
    QTreeWidgetItem* item = ItemOf(h);
    if (item && !item->parent() && !bar_.GetWorkspacePath().empty())
        item->setToolTip(0, QString::fromStdString(bar_.GetWorkspacePath()));
}

void FileTreeWidget::resizeEvent(QResizeEvent* e) {
    QTreeWidget::resizeEvent(e);
    const int row = std::max(1, std::max(iconSize().height(), fontMetrics().height()));
    // The page is one row less than fits: 200 pixels with rows of 20 give 10 - 1 = 9. The lower
    // bound of 1 on the row height prevents a division by zero.
    View().SetPageSize(viewport()->height() / row - 1);
}

// ---------------------------------------------------------------- FuncTreeWidget

FuncTreeWidget::FuncTreeWidget(CFuncView& model, OpenHandler open, QWidget* parent)
    : ModelTreeWidget(model, kFuncImageSize, &FuncViewImage, parent), open_(std::move(open)) {
    setObjectName(QString::number(NrProjectViewerBar::kFuncViewId));
    setSelectionMode(QAbstractItemView::SingleSelection);
    setAccessibleName("FunctionView");
}

// A right press is swallowed so that it does not move Qt's selection.
void FuncTreeWidget::mousePressEvent(QMouseEvent* e) {
    if (e->button() == Qt::RightButton) {
        e->accept();
        return;
    }
    QTreeWidget::mousePressEvent(e);
}

// Accepting the event keeps it from going up to a parent that might show a menu.
void FuncTreeWidget::contextMenuEvent(QContextMenuEvent* e) { e->accept(); }

void FuncTreeWidget::mouseDoubleClickEvent(QMouseEvent* e) {
    QTreeWidget::mouseDoubleClickEvent(e);
    HTREEITEM h = kNoItem;
    // A double click on the expand button is two clicks on the branch and must not open anything.
    if (HitTest(e->position().toPoint(), h) == TreeHit::OnItemButton) return;
    OpenCurrent();
}

void FuncTreeWidget::keyPressEvent(QKeyEvent* e) {
    if ((e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) && e->modifiers() == Qt::NoModifier) {
        OpenCurrent();
        e->accept();
        return;
    }
    QTreeWidget::keyPressEvent(e);
}

// The tree has sources at the top and functions below them, and the names passed on are the
// displayed texts. With "init" under "main.c", the child opens as ("main.c", "init") and the
// source itself as ("main.c", ""). Text shown in an item must therefore stay the plain name.
void FuncTreeWidget::OpenCurrent() {
    QTreeWidgetItem* item = currentItem();
    if (!item || !open_) return;
    if (item->parent()) open_(item->parent()->text(0).toStdString(), item->text(0).toStdString());
    else open_(item->text(0).toStdString(), std::string());
}

// ---------------------------------------------------------------- ProjectWorkspace

ProjectWorkspace::ProjectWorkspace(NrProjectViewerBar& bar, FileTreeWidget::Handlers handlers,
                                   FuncTreeWidget::OpenHandler openFunction, QWidget* parent)
    : QTabWidget(parent), bar_(bar), openFunction_(std::move(openFunction)) {
    setObjectName("ProjectWorkspaceTabs");
    setTabPosition(QTabWidget::South);
    setDocumentMode(true);
    setIconSize(kTabIconSize);
    fileView_ = new FileTreeWidget(bar, std::move(handlers), this);
    addTab(fileView_, TabIcon(false), "FileView");
    setCurrentIndex(0);
    // The listener holds `this`, so the destructor removes it. The call that follows covers a
    // function tab the bar already had before anyone listened.
    bar_.SetTabListener([this] { UpdateTabs(); });
    UpdateTabs();
}

ProjectWorkspace::~ProjectWorkspace() { bar_.SetTabListener(nullptr); }

FuncTreeWidget& ProjectWorkspace::FunctionView() {
    // Made when first asked for (its tab comes with debugging): a start
    // without it pays for no tree that nothing shows. Made from the model, it
    // shows the functions and the caret the model holds by then.
    if (!funcView_) {
        funcView_ = new FuncTreeWidget(bar_.GetFuncView(), openFunction_, this);
        // A child of the tab widget that is in no tab yet would otherwise appear on top of it.
        funcView_->hide();
    }
    return *funcView_;
}

// Compares what the bar wants with what is shown and acts only on a difference, so repeated calls
// do no harm. The index is -1 both before the function tree is made and while its tab is removed.
void ProjectWorkspace::UpdateTabs() {
    const int index = funcView_ ? indexOf(funcView_) : -1;
    if (bar_.HasFunctionTab() && index < 0) addTab(&FunctionView(), TabIcon(true), "FunctionView");
    else if (!bar_.HasFunctionTab() && index >= 0) {
        // removeTab does not delete the page: the tree stays a hidden child, keeps following its
        // model, and is added again when the tab returns.
        removeTab(index);
        funcView_->hide();
    }
}

}  // namespace nwb::qt
