/*
 * Runs Qt's own file dialog in folder mode and lets a subclass judge each selection. DoBrowse
 * settles the start folder, adds a status label if wanted, and passes every change of selection or
 * folder through SelChanged, whose answer enables the Open button. The result goes into `folder`
 * only when the dialog is accepted with a selection.
 */
#include "ide/shell/qt/dir_dialog.h"

#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>

namespace nwb::qt {

// The order matters: "src/  " loses its blanks first and then the slash, giving "src". Only one
// separator goes, so "src//" gives "src/".
std::string CDirDialog::TrimInitialFolder(std::string f) {
    while (!f.empty() && f.back() == ' ') f.pop_back();
    if (!f.empty() && (f.back() == '/' || f.back() == '\\')) f.pop_back();
    return f;
}

// The base class accepts every folder and leaves the status line empty.
bool CDirDialog::SelChanged(const std::string&, std::string& status) {
    status.clear();
    return true;
}

bool CDirDialog::DoBrowse(QWidget* owner) {
    std::string initial = initialFolder.empty() ? std::string() : TrimInitialFolder(initialFolder);
    // A root that does not exist fails before any window is shown.
    if (!root.empty() && !QDir(QString::fromStdString(root)).exists()) return false;
    QFileDialog dlg(owner);
    dlg.setObjectName("DirDialog");
    // Needed for the code below: the grid layout and the child named "buttonBox" belong to Qt's
    // own dialog, not to a native one.
    dlg.setOption(QFileDialog::DontUseNativeDialog, true);
    dlg.setOption(QFileDialog::ShowDirsOnly, true);
    dlg.setFileMode(QFileDialog::Directory);
    const QString heading = QString::fromStdString(title.empty() ? std::string("Open") : title);
    dlg.setWindowTitle(caption.empty() ? heading : QString::fromStdString(caption));
    dlg.setLabelText(QFileDialog::LookIn, heading);
    if (!initial.empty()) dlg.setDirectory(QString::fromStdString(initial));
    else if (!root.empty()) dlg.setDirectory(QString::fromStdString(root));

    QLabel* status = nullptr;
    if (statusText) {
        status = new QLabel(&dlg);
        status->setObjectName("DirStatus");
        // One row below the last; a column span of -1 reaches to the right edge.
        if (auto* grid = qobject_cast<QGridLayout*>(dlg.layout())) grid->addWidget(status, grid->rowCount(), 0, 1, -1);
    }
    // Captures locals by reference, which holds because exec() runs the dialog to its end inside
    // this function.
    auto changed = [&](const QString& path) {
        std::string text;
        bool ok = SelChanged(path.toStdString(), text);
        if (auto* box = dlg.findChild<QDialogButtonBox*>("buttonBox"))
            if (auto* b = box->button(QDialogButtonBox::Open)) b->setEnabled(ok);
        if (status) status->setText(QString::fromStdString(text));
    };
    QObject::connect(&dlg, &QFileDialog::currentChanged, &dlg, changed);
    QObject::connect(&dlg, &QFileDialog::directoryEntered, &dlg, changed);
    if (dlg.exec() != QDialog::Accepted) return false;
    const QStringList chosen = dlg.selectedFiles();
    if (chosen.isEmpty()) return false;
    folder = QDir(chosen.front()).absolutePath().toStdString();
    return true;
}

}  // namespace nwb::qt
