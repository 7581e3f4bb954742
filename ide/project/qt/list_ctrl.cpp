/*
 * Shows rows of text in a flat, read-only table whose columns are sized to their content.
 * SetColumns must come before AddRow, which uses the stored columns for alignment and width. Both
 * raise the minimum width to fit the columns, and the mouse cannot select anything.
 */
#include "ide/project/qt/list_ctrl.h"

#include <QHeaderView>
#include <QMouseEvent>

namespace nwb::qt {
namespace {

constexpr int kColumnMargin = 12;

}  // namespace

NrListCtrl::NrListCtrl(QWidget* parent) : QTreeWidget(parent) {
    setRootIsDecorated(false);
    setItemsExpandable(false);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionMode(QAbstractItemView::NoSelection);
    setFocusPolicy(Qt::TabFocus);
    setAllColumnsShowFocus(true);  // the current row framed whole, as the keys move it
    setUniformRowHeights(true);
}

// A column fits the wider of its sample and its title: with a sample of 80 pixels and a title of
// 50 it becomes 80 + 12 = 92.
void NrListCtrl::SetColumns(const std::vector<Column>& columns) {
    columns_ = columns;
    QStringList titles;
    for (const auto& c : columns) titles << c.title;
    setColumnCount(static_cast<int>(columns.size()));
    setHeaderLabels(titles);
    const QFontMetrics metrics(font());
    int total = 0;
    for (int i = 0; i < static_cast<int>(columns.size()); ++i) {
        headerItem()->setTextAlignment(i, columns[static_cast<size_t>(i)].alignment | Qt::AlignVCenter);
        const int text = metrics.horizontalAdvance(columns[static_cast<size_t>(i)].widthSample);
        const int title = header()->fontMetrics().horizontalAdvance(columns[static_cast<size_t>(i)].title);
        setColumnWidth(i, std::max(text, title) + kColumnMargin);
        total += columnWidth(i);
    }
    setMinimumWidth(total + 2 * frameWidth());
}

void NrListCtrl::AddRow(const QStringList& texts) {
    auto* item = new QTreeWidgetItem(this, texts);
    const QFontMetrics metrics(font());
    int total = 0;
    for (int i = 0; i < static_cast<int>(columns_.size()); ++i) {
        // A row may have fewer texts than there are columns; the missing cells still count towards
        // the total width.
        if (i < texts.size()) {
            item->setTextAlignment(i, columns_[static_cast<size_t>(i)].alignment | Qt::AlignVCenter);
            // A cell wider than its column's sample widens the column, so no text is cut.
            const int wanted = metrics.horizontalAdvance(texts[i]) + kColumnMargin;
            if (wanted > columnWidth(i)) setColumnWidth(i, wanted);
        }
        total += columnWidth(i);
    }
    // Never shrinks, so a short row cannot undo the room made for an earlier long one.
    setMinimumWidth(std::max(minimumWidth(), total + 2 * frameWidth()));
    item->setFlags(Qt::ItemIsEnabled);
}

// Gives an empty string for a row that does not exist.
QString NrListCtrl::Text(int row, int column) const {
    const QTreeWidgetItem* item = topLevelItem(row);
    return item ? item->text(column) : QString();
}

// The mouse neither selects a row nor takes the focus.
void NrListCtrl::mousePressEvent(QMouseEvent* event) { event->accept(); }
void NrListCtrl::mouseDoubleClickEvent(QMouseEvent* event) { event->accept(); }

}  // namespace nwb::qt
