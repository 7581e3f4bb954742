#include "ide/shell/qt/file_dialog.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QGridLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QTreeView>

namespace nwb::qt {
namespace {

// The toolkit reads the patterns from the parentheses at the end of a filter
// and hides them (HideNameFilterDetails), so the caller's text shows as given.
QString FilterText(const FileFilter& f) {
    QString patterns = QString::fromStdString(f.patterns);
    patterns.replace(';', ' ');
    return QString::fromStdString(f.description) + " (" + patterns + ")";
}

constexpr int kWidthChars = 120;
constexpr int kHeightLines = 28;

}  // namespace

CFileDlgEx::CFileDlgEx(const FileDialogRequest& request, QWidget* parent) : QFileDialog(parent), request_(request) {
    setObjectName(request.addAll ? "AddFileDlg" : "FileDlgEx");
    setOption(QFileDialog::DontUseNativeDialog, true);
    setOption(QFileDialog::HideNameFilterDetails, true);
    setWindowTitle(QString::fromStdString(request.title));
    // Wide enough that the detail view's type and date columns are not cut.
    resize(fontMetrics().averageCharWidth() * kWidthChars, fontMetrics().height() * kHeightLines);
    if (auto* details = findChild<QTreeView*>("treeView")) {
        QHeaderView* header = details->header();
        header->setStretchLastSection(false);
        header->setSectionResizeMode(QHeaderView::ResizeToContents);
        header->setSectionResizeMode(0, QHeaderView::Stretch);
    }
    setAcceptMode(request.save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    setFileMode(!request.mustExist ? QFileDialog::AnyFile
                : request.multiSelect ? QFileDialog::ExistingFiles
                                      : QFileDialog::ExistingFile);
    if (!request.folder.empty()) setDirectory(QString::fromStdString(request.folder));
    if (!request.initialName.empty()) selectFile(QString::fromStdString(request.initialName));
    QStringList filters;
    for (const auto& f : request.filters) filters << FilterText(f);
    if (!filters.isEmpty()) {
        setNameFilters(filters);
        int index = request.filterIndex >= 0 && request.filterIndex < filters.size() ? request.filterIndex : 0;
        selectNameFilter(filters[index]);
        if (auto* combo = findChild<QComboBox*>("fileTypeCombo"); combo && combo->currentIndex() != index) {
            combo->setCurrentIndex(index);
            emit combo->activated(index);
        }
    }
    if (!request.defaultExtension.empty()) setDefaultSuffix(QString::fromStdString(request.defaultExtension));
    if (!request.okText.empty()) setLabelText(QFileDialog::Accept, QString::fromStdString(request.okText));
    if (request.addAll) {
        // "&Add All" sits in the OK button's column below the buttons.
        addAll_ = new QPushButton(tr("&Add All"), this);
        addAll_->setObjectName(QString::number(kAddAllId));
        addAll_->setAutoDefault(false);
        connect(addAll_, &QPushButton::clicked, this, [this] { AddAll(); });
        if (auto* grid = qobject_cast<QGridLayout*>(layout())) {
            auto* box = findChild<QDialogButtonBox*>("buttonBox");
            int row = grid->rowCount(), col = grid->columnCount() - 1;
            if (box) {
                int r, c, rs, cs;
                grid->getItemPosition(grid->indexOf(box), &r, &c, &rs, &cs);
                row = r + rs;
                col = c;
            }
            grid->addWidget(addAll_, row, col);
        }
    }
}

int CFileDlgEx::CurrentFilterIndex() const {
    // The type list shows the filters in the caller's order.
    if (auto* combo = findChild<QComboBox*>("fileTypeCombo")) return combo->currentIndex();
    return static_cast<int>(nameFilters().indexOf(selectedNameFilter()));
}

std::vector<std::string> CFileDlgEx::ListedEntries() const {
    // What the dialog lists: the folders and the files of the current filter,
    // in its order (folders first, then by name).
    QStringList patterns;
    int index = CurrentFilterIndex();
    if (index >= 0 && static_cast<size_t>(index) < request_.filters.size())
        patterns = QString::fromStdString(request_.filters[static_cast<size_t>(index)].patterns).split(';', Qt::SkipEmptyParts);
    for (QString& p : patterns) p = p.trimmed();
    QDir dir(directory());
    std::vector<std::string> out;
    for (const QFileInfo& fi : dir.entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name | QDir::IgnoreCase))
        out.push_back(fi.fileName().toStdString());
    for (const QFileInfo& fi : dir.entryInfoList(patterns, QDir::Files, QDir::Name | QDir::IgnoreCase))
        out.push_back(fi.fileName().toStdString());
    return out;
}

void CFileDlgEx::AddAll() {
    for (auto* view : findChildren<QAbstractItemView*>())
        if (view->objectName() == "listView" || view->objectName() == "treeView") view->selectAll();
    picked_.clear();
    picked_.push_back(QDir(directory()).absolutePath().toStdString());
    for (auto& name : ListedEntries()) picked_.push_back(std::move(name));
    filterIndex_ = std::max(0, CurrentFilterIndex());
    // Past the toolkit's own accept, which would enter a selected folder.
    QDialog::accept();
}

void CFileDlgEx::Collect(const QStringList& paths) {
    picked_.clear();
    if (paths.isEmpty()) return;
    picked_.push_back(QFileInfo(paths.front()).absolutePath().toStdString());
    for (const QString& p : paths) picked_.push_back(QFileInfo(p).fileName().toStdString());
}

void CFileDlgEx::accept() {
    QFileDialog::accept();
    if (result() != QDialog::Accepted) return;
    Collect(selectedFiles());
    filterIndex_ = std::max(0, CurrentFilterIndex());
}

std::optional<FileDialogResult> CFileDlgEx::Run() {
    if (exec() != QDialog::Accepted || picked_.empty()) return std::nullopt;
    return FileDialogResult{picked_, filterIndex_};
}

}  // namespace nwb::qt
