#include "ide/shell/qt/qt_ui_services.h"

#include <QApplication>
#include <QThread>

#include "ide/shell/qt/file_read_error_dialog.h"
#include "platform/ui/message_box.h"

namespace nwb::qt {

MsgAnswer QtUiServices::MessageBox(const std::string& text, MsgIcon icon, MsgButtons buttons) {
    using namespace platform::ui;
    auto show = [&] {
        BoxAnswer a = ShowMessageBox(DialogOwner(), caption_, QString::fromStdString(text),
                                     static_cast<BoxIcon>(icon), static_cast<BoxButtons>(buttons));
        return static_cast<MsgAnswer>(a);
    };
    if (!qApp || QThread::currentThread() == qApp->thread()) return show();
    MsgAnswer answer = MsgAnswer::Cancel;
    QMetaObject::invokeMethod(qApp, [&] { answer = show(); }, Qt::BlockingQueuedConnection);
    return answer;
}

void QtUiServices::ShowFileReadError(const std::string& text) {
    auto show = [&] {
        CFileReadErrorDlg dlg(text, platform::ui::DialogOwner());
        dlg.exec();
    };
    if (!qApp || QThread::currentThread() == qApp->thread()) return show();
    QMetaObject::invokeMethod(qApp, show, Qt::BlockingQueuedConnection);
}

}  // namespace nwb::qt
