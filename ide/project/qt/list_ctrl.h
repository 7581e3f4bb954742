// A read-only report list: rows to look at, never selected or focused by the mouse. Tab
// reaches it, and the arrow keys move its current row, which a screen reader reads.
#pragma once
#include <QTreeWidget>
#include <vector>

namespace nwb::qt {

class NrListCtrl : public QTreeWidget {
public:
    struct Column {
        QString title;
        Qt::Alignment alignment;
        QString widthSample;  // the column is as wide as this text
    };

    explicit NrListCtrl(QWidget* parent = nullptr);
    void SetColumns(const std::vector<Column>& columns);
    void AddRow(const QStringList& texts);
    QString Text(int row, int column) const;

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    std::vector<Column> columns_;
};

}  // namespace nwb::qt
