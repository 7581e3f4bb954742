/*
 * Answers requests for user interface with Qt widgets. Message boxes and the file error dialog may
 * be asked for from any thread, because they hop to the application's thread and block the asker;
 * the other members call Qt directly and do no such hop. The choosers return an empty optional
 * unless accepted. Status calls go to the windows given to AttachWindow and do nothing before
 * that.
 */
#include "ide/shell/qt/qt_ui_services.h"

#include <algorithm>

#include <QApplication>
#include <QColorDialog>
#include <QFontDialog>
#include <QFileDialog>
#include <QMainWindow>
#include <QStatusBar>
#include <QThread>

#include "ide/shell/frame_window.h"
#include "ide/shell/qt/file_read_error_dialog.h"
#include "ide/shell/qt/progress_dialog.h"
#include "platform/ui/message_box.h"

namespace nwb::qt {

MsgAnswer QtUiServices::MessageBox(const std::string& text, MsgIcon icon, MsgButtons buttons) {
    using namespace platform::ui;
    // The casts carry icon, buttons and answer across by number, so the enumerators of both sets
    // must keep matching values.
    auto show = [&] {
        BoxAnswer a = ShowMessageBox(DialogOwner(), QString::fromStdString(text), static_cast<BoxIcon>(icon),
                                     static_cast<BoxButtons>(buttons));
        return static_cast<MsgAnswer>(a);
    };
    // On the application's own thread the box must be shown directly, since a blocking queued call
    // to the same thread would deadlock.
    if (!qApp || QThread::currentThread() == qApp->thread()) return show();
    // Stands as the answer if the queued call cannot be made.
    MsgAnswer answer = MsgAnswer::Cancel;
    // Capturing locals by reference works because this thread waits here until the lambda has
    // finished.
    QMetaObject::invokeMethod(qApp, [&] { answer = show(); }, Qt::BlockingQueuedConnection);
    return answer;
}

void QtUiServices::ShowFileReadError(const std::string& text) {
    auto show = [&] {
        CFileReadErrorDlg dlg(text, platform::ui::DialogOwner());
        dlg.exec();
    };
    // Same thread rule as in MessageBox, but there is no answer to carry back.
    if (!qApp || QThread::currentThread() == qApp->thread()) return show();
    QMetaObject::invokeMethod(qApp, show, Qt::BlockingQueuedConnection);
}

std::optional<FontChoice> QtUiServices::ChooseFont(const FontChoice& initial) {
    QFont font(QString::fromStdString(initial.face), initial.pointSize);
    // Weights are held to 100 to 900 before the cast: 0 becomes 100 and 1000 becomes 900, while
    // 400 passes unchanged.
    font.setWeight(static_cast<QFont::Weight>(std::clamp(initial.weight, 100, 900)));
    font.setItalic(initial.italic);
    // The widget dialog, so that every front end and test sees the same controls.
    QFontDialog dialog(font, platform::ui::DialogOwner());
    dialog.setObjectName(kFontDialogName);
    dialog.setOptions(QFontDialog::MonospacedFonts | QFontDialog::DontUseNativeDialog);
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    const QFont chosen = dialog.selectedFont();
    return FontChoice{chosen.family().toStdString(), chosen.pointSize(), static_cast<int>(chosen.weight()),
                      chosen.italic()};
}

std::optional<uint32_t> QtUiServices::ChooseColour(uint32_t initial) {
    // The colour is packed with red in the low byte, then green, then blue: 0xFF8040 opens as red
    // 0x40, green 0x80, blue 0xFF. Bits above the low 24 are ignored.
    QColorDialog dialog(QColor(initial & 0xFF, (initial >> 8) & 0xFF, (initial >> 16) & 0xFF),
                        platform::ui::DialogOwner());
    dialog.setObjectName(kColourDialogName);
    dialog.setOption(QColorDialog::DontUseNativeDialog);
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    const QColor c = dialog.selectedColor();
    // Packs in the same order as the unpacking above, so an unchanged colour comes back equal,
    // with the top byte zero.
    return static_cast<uint32_t>(c.red() | (c.green() << 8) | (c.blue() << 16));
}

void QtUiServices::AttachWindow(QMainWindow* window, FrameWindow* frameWindow) {
    window_ = window;
    frameWindow_ = frameWindow;
}

std::optional<std::string> QtUiServices::SaveFileDialog(const SaveFileRequest& request) {
    QStringList filters;
    for (const auto& [description, pattern] : request.filters) {
        QString p = QString::fromStdString(pattern);
        // Qt separates the patterns of one filter by spaces, so "*.o;*.obj" becomes "*.o *.obj".
        p.replace(';', ' ');
        // A description that already ends with its patterns ("Projects(*.nws)") is the filter as it stands.
        const QString d = QString::fromStdString(description);
        // Both the semicolon and the space spelling count as already named. "Object" with
        // "*.o;*.obj" matches neither and becomes "Object (*.o *.obj)".
        const bool named = d.endsWith("(" + QString::fromStdString(pattern) + ")") || d.endsWith("(" + p + ")");
        filters << (named ? d : d + " (" + p + ")");
    }
    // The widget dialog (not the desktop's) so that every front end and test sees the same controls.
    QFileDialog dialog(QApplication::activeWindow(), QString::fromStdString(request.title),
                       QString::fromStdString(request.folder));
    dialog.setObjectName(kSaveDialogName);
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setNameFilters(filters);
    std::string extension = request.defaultExtension;
    // Drops one leading dot, so ".nws" and "nws" give the same suffix; the empty test must come
    // first because front() needs a character.
    if (!extension.empty() && extension.front() == '.') extension.erase(0, 1);
    dialog.setDefaultSuffix(QString::fromStdString(extension));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
    return dialog.selectedFiles().front().toStdString();
}

std::unique_ptr<ProgressDialog> QtUiServices::CreateProgressDialog(const std::string& caption) {
    auto dialog = std::make_unique<CProgressDlg>();
    if (!caption.empty()) dialog->setWindowTitle(QString::fromStdString(caption));
    // Without a window to own it the dialog stays hidden; its caller's loop still runs.
    dialog->Create(window_ ? static_cast<QWidget*>(window_) : QApplication::activeWindow());
    return dialog;
}

void QtUiServices::MessageBeep(unsigned) { QApplication::beep(); }

void QtUiServices::SetStatusText(const std::string& text) {
    // window_ is a QPointer and turns null when the window is destroyed, so late status texts are
    // dropped.
    if (window_) window_->statusBar()->showMessage(QString::fromStdString(text));
}

void QtUiServices::BeginStatusProgress(const std::string& caption, int range) {
    if (frameWindow_) frameWindow_->BeginProgress(caption, 0, range);
}

void QtUiServices::SetStatusProgress(int pos) {
    if (frameWindow_) frameWindow_->SetProgress(pos);
}

void QtUiServices::EndStatusProgress() {
    if (frameWindow_) frameWindow_->EndProgress();
}

// Qt stacks override cursors, so nested waits need one EndWaitCursor for each BeginWaitCursor.
void QtUiServices::BeginWaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }

void QtUiServices::EndWaitCursor() {
    // Pops one level; a surplus call finds no override cursor and does nothing.
    if (QApplication::overrideCursor()) QApplication::restoreOverrideCursor();
}

}  // namespace nwb::qt
