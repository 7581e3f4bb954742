/*
 * Passes the run's questions and notices to Box, with owner_ as the parent.
 */
#include "kernelgen/qt/qt_prompts.h"

#include <QApplication>

#include "kernelgen/qt/page_frame.h"
#include "platform/ui/message_box.h"

namespace kernelgen::qt {

// Any answer but Yes counts as no.
bool QtKernelPrompts::AskYesNo(const std::string& text) {
    return Box(owner_, text, platform::ui::BoxIcon::Question, platform::ui::BoxButtons::YesNo) ==
           platform::ui::BoxAnswer::Yes;
}

// Only Exclamation shows a warning icon; other values show none.
void QtKernelPrompts::Show(const std::string& text, NoticeIcon icon) {
    Box(owner_, text, icon == NoticeIcon::Exclamation ? platform::ui::BoxIcon::Warning : platform::ui::BoxIcon::None);
}

}  // namespace kernelgen::qt
