#include "platform/ui/key_focus_tree.h"


namespace platform::ui {

void KeyFocusTree::currentChanged(const QModelIndex& current, const QModelIndex& previous) {
    if (hasFocus()) {
        QTreeWidget::currentChanged(current, previous);
        return;
    }
    // What the tree's own handling does besides telling the focus: the view's part, and both
    // rows drawn again (the focus frame moves).
    QAbstractItemView::currentChanged(current, previous);
    for (const QModelIndex& index : {previous, current}) {
        if (!index.isValid()) continue;
        QRect row = visualRect(index);
        if (allColumnsShowFocus()) {
            row.setX(0);
            row.setWidth(viewport()->width());
        }
        viewport()->update(row);
    }
}

}  // namespace platform::ui
