#include "kernelgen/qt/qt_prompts.h"

#include <QApplication>

#include "kernelgen/qt/page_frame.h"
#include "platform/ui/message_box.h"

namespace kernelgen::qt {

bool QtKernelPrompts::AskYesNo(const std::string& text) {
    return Box(owner_, text, platform::ui::BoxIcon::Question, platform::ui::BoxButtons::YesNo) ==
           platform::ui::BoxAnswer::Yes;
}

void QtKernelPrompts::Show(const std::string& text, const std::string& caption) {
    if (caption.empty()) {
        Box(owner_, text, platform::ui::BoxIcon::None);
        return;
    }
    platform::ui::ShowMessageBox(owner_, QString::fromStdString(caption), QString::fromStdString(text),
                                 platform::ui::BoxIcon::Warning, platform::ui::BoxButtons::Ok);
}

}  // namespace kernelgen::qt
