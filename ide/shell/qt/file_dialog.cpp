/*
 * Builds a file dialog from the caller's request, runs it, and hands back one folder followed by
 * bare entry names. The constructor copies the request and sets up the toolkit's dialog. Closing
 * it goes either through accept, which collects the toolkit's selection, or through AddAll, which
 * reads the folder again and takes what matches the current filter. Both fill picked_ and
 * filterIndex_, which Run returns after exec ends. Folder names travel as bytes where possible,
 * because a conversion to QString loses names that are not valid UTF-8.
 */
#include "ide/shell/qt/file_dialog.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QGridLayout>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTreeView>

#include "ide/shell/folder_listing.h"

namespace nwb::qt {
namespace {

// The toolkit reads the patterns from the parentheses at the end of a filter
// and hides them (HideNameFilterDetails), so the caller's text shows as given.
QString FilterText(const FileFilter& f) {
    // Patterns arrive separated by semicolons, while the toolkit splits them at spaces: "Sources"
    // with "*.c;*.h" becomes "Sources (*.c *.h)".
    QString patterns = QString::fromStdString(f.patterns);
    patterns.replace(';', ' ');
    return QString::fromStdString(f.description) + " (" + patterns + ")";
}

// Both are counts, of average character widths and of line heights, so the dialog's size follows
// the font.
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
        // The stretch moves from the last column to the first: the name takes the spare width and
        // the others fit their contents.
        header->setStretchLastSection(false);
        header->setSectionResizeMode(QHeaderView::ResizeToContents);
        header->setSectionResizeMode(0, QHeaderView::Stretch);
    }
    setAcceptMode(request.save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    // mustExist is tested first, so a request without it gets AnyFile even when multiSelect is
    // set.
    setFileMode(!request.mustExist ? QFileDialog::AnyFile
                : request.multiSelect ? QFileDialog::ExistingFiles
                                      : QFileDialog::ExistingFile);
    // The folder goes first, so that a bare initial name is looked up in it.
    if (!request.folder.empty()) setDirectory(QString::fromStdString(request.folder));
    if (!request.initialName.empty()) selectFile(QString::fromStdString(request.initialName));
    QStringList filters;
    for (const auto& f : request.filters) filters << FilterText(f);
    if (!filters.isEmpty()) {
        setNameFilters(filters);
        // An index outside the list falls back to the first filter: with three filters, 5 or -1
        // gives 0.
        int index = request.filterIndex >= 0 && request.filterIndex < filters.size() ? request.filterIndex : 0;
        selectNameFilter(filters[index]);
        // With the patterns hidden, selectNameFilter searches by the visible text, so two filters
        // with the same description would both lead to the first. Setting the index picks the
        // right one, and activated is emitted by hand because a change made in code does not raise
        // it, yet the toolkit applies the filter on that signal.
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
        // Keeps Enter from pressing this button just because it has the focus.
        addAll_->setAutoDefault(false);
        connect(addAll_, &QPushButton::clicked, this, [this] { AddAll(); });
        if (auto* grid = qobject_cast<QGridLayout*>(layout())) {
            auto* box = findChild<QDialogButtonBox*>("buttonBox");
            // Fallback position when the button box is not found: a new row under the grid, in its
            // last column.
            int row = grid->rowCount(), col = grid->columnCount() - 1;
            if (box) {
                int r, c, rs, cs;
                grid->getItemPosition(grid->indexOf(box), &r, &c, &rs, &cs);
                // The first row below the box: a box at row 2 that spans 2 rows puts the button in
                // row 4 and the label in row 5.
                row = r + rs;
                col = c;
            }
            grid->addWidget(addAll_, row, col);
            // Across the dialog below the buttons: what the list cannot show.
            unlisted_ = new QLabel(this);
            unlisted_->setObjectName("unlisted");
            unlisted_->setWordWrap(true);
            unlisted_->setTextInteractionFlags(Qt::TextSelectableByKeyboard | Qt::TextSelectableByMouse);
            unlisted_->setFocusPolicy(Qt::StrongFocus);
            grid->addWidget(unlisted_, row + 1, 0, 1, grid->columnCount());
        }
        // Entering another folder refreshes the label; the direct call below covers the folder the
        // dialog starts in.
        connect(this, &QFileDialog::directoryEntered, this, [this] { ShowUnlisted(); });
        ShowUnlisted();
    }
}

// Compares absolute paths, but returns the caller's string as it was given, so a relative folder
// stays relative. Another folder is encoded from the toolkit's text.
std::string CFileDlgEx::FolderBytes(const QString& folder) const {
    const QString absolute = QDir(folder).absolutePath();
    if (!request_.folder.empty() && QDir(QFile::decodeName(QByteArray::fromStdString(request_.folder))).absolutePath() == absolute)
        return request_.folder;
    return QFile::encodeName(absolute).toStdString();
}

void CFileDlgEx::ShowUnlisted() {
    // The label exists only for an addAll request whose dialog has a grid layout.
    if (!unlisted_) return;
    const std::string folder = FolderBytes(directory().absolutePath());
    // The pattern is "*", not the chosen filter, so the label does not depend on the file type
    // selected.
    const FolderListing all = ListFolder(folder, "*");
    // Invalid bytes come out as replacement characters. That is good enough to show, but such text
    // must not be used to open anything.
    const auto shown = [](const std::string& name) {
        return QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size()));
    };
    std::vector<std::string> names;
    QString text;
    if (!IsUtf8Name(folder)) {
        // The toolkit cannot show the folder at all: every entry of it goes unlisted.
        names = all.folders;
        names.insert(names.end(), all.files.begin(), all.files.end());
        text = tr("The folder %1 cannot be shown: the folder name is not valid UTF-8. \"Add All\" adds its files:")
                   .arg(shown(folder));
    } else {
        names = NamesNotUtf8(all.folders);
        for (std::string& name : NamesNotUtf8(all.files)) names.push_back(std::move(name));
        text = tr("Not listed, as their names are not valid UTF-8 (\"Add All\" adds the files among them):");
    }
    // With nothing to report the heading goes too, and the label is hidden below.
    if (names.empty()) text.clear();
    for (const std::string& name : names) text += "\n" + shown(name);
    unlisted_->setText(text);
    unlisted_->setAccessibleName(text);
    unlisted_->setVisible(!names.empty());
}

int CFileDlgEx::CurrentFilterIndex() const {
    // The type list shows the filters in the caller's order.
    if (auto* combo = findChild<QComboBox*>("fileTypeCombo")) return combo->currentIndex();
    // Without the type list the index is found by text, which gives -1 when there is no match;
    // callers have to allow for that.
    return static_cast<int>(nameFilters().indexOf(selectedNameFilter()));
}

std::vector<std::string> CFileDlgEx::ListedEntries() const {
    // What the dialog lists, in its order (folders first, then by name), read from the folder
    // byte for byte: with the files whose names the toolkit cannot show.
    std::string patterns;
    int index = CurrentFilterIndex();
    // Guards against -1 and against a request without filters; patterns then stays empty.
    if (index >= 0 && static_cast<size_t>(index) < request_.filters.size())
        patterns = request_.filters[static_cast<size_t>(index)].patterns;
    FolderListing listing = ListFolder(FolderBytes(directory().absolutePath()), patterns);
    std::vector<std::string> out = std::move(listing.folders);
    for (std::string& name : listing.files) out.push_back(std::move(name));
    return out;
}

// Fills picked_ and filterIndex_ before closing, since the accept override, which normally does
// so, is bypassed. A folder with no matching entries still yields a list holding the folder alone,
// so Run returns a result and not none.
void CFileDlgEx::AddAll() {
    // The selection is only for the eye; the names returned come from ListedEntries, which also
    // has those the views cannot show.
    for (auto* view : findChildren<QAbstractItemView*>())
        if (view->objectName() == "listView" || view->objectName() == "treeView") view->selectAll();
    picked_.clear();
    picked_.push_back(FolderBytes(directory().absolutePath()));
    for (auto& name : ListedEntries()) picked_.push_back(std::move(name));
    filterIndex_ = std::max(0, CurrentFilterIndex());
    // Past the toolkit's own accept, which would enter a selected folder.
    QDialog::accept();
}

// Turns "/p/a.c" and "/p/b.c" into "/p", "a.c", "b.c". The folder is read from the first path
// alone, so the paths have to share it.
void CFileDlgEx::Collect(const QStringList& paths) {
    picked_.clear();
    if (paths.isEmpty()) return;
    picked_.push_back(FolderBytes(QFileInfo(paths.front()).absolutePath()));
    for (const QString& p : paths) picked_.push_back(QFileInfo(p).fileName().toStdString());
}

void CFileDlgEx::accept() {
    QFileDialog::accept();
    // The toolkit's accept can return with the dialog still open, for instance after entering a
    // selected folder. Nothing is collected then.
    if (result() != QDialog::Accepted) return;
    Collect(selectedFiles());
    // A missing index, -1, is reported as 0.
    filterIndex_ = std::max(0, CurrentFilterIndex());
}

std::optional<FileDialogResult> CFileDlgEx::Run() {
    // An accepted dialog with an empty list counts as cancelled, so a caller that gets a result
    // can rely on the folder being its first element.
    if (exec() != QDialog::Accepted || picked_.empty()) return std::nullopt;
    return FileDialogResult{picked_, filterIndex_};
}

}  // namespace nwb::qt
