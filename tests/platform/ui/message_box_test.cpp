// The box asked before a save over a file another program changed: four
// buttons (three for the project file, which has no Save As), each reached
// by its key and named for a screen reader, each
// giving its own answer; Escape cancels.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QTest>
#include <string>

#include "../../ide/shell/qt/modal_helper.h"
#include "common/screenshot.h"
#include "ide/shell/project_commands.h"
#include "platform/ui/message_box.h"

namespace {

using platform::ui::BoxAnswer;
using platform::ui::BoxButtons;

// Each row: the buttons, a key, the answer it gives. The project's own file
// has no other name to go to: its question has no Save As.
TEST(MessageBox, TheWriteOverQuestionAnswersByEachButtonsKey) {
    struct Case {
        BoxButtons buttons;
        Qt::Key key;
        Qt::KeyboardModifiers mods;
        BoxAnswer answer;
    } cases[] = {
        {BoxButtons::ReloadWriteOverSaveAsCancel, Qt::Key_R, Qt::AltModifier, BoxAnswer::Reload},
        {BoxButtons::ReloadWriteOverSaveAsCancel, Qt::Key_W, Qt::AltModifier, BoxAnswer::WriteOver},
        {BoxButtons::ReloadWriteOverSaveAsCancel, Qt::Key_A, Qt::AltModifier, BoxAnswer::SaveAs},
        {BoxButtons::ReloadWriteOverSaveAsCancel, Qt::Key_Escape, Qt::NoModifier, BoxAnswer::Cancel},
        {BoxButtons::ReloadWriteOverCancel, Qt::Key_R, Qt::AltModifier, BoxAnswer::Reload},
        {BoxButtons::ReloadWriteOverCancel, Qt::Key_W, Qt::AltModifier, BoxAnswer::WriteOver},
        {BoxButtons::ReloadWriteOverCancel, Qt::Key_Escape, Qt::NoModifier, BoxAnswer::Cancel},
    };
    // The project's question as it really reads: a picture of each box kind for a person to look at.
    const std::string projectText =
        std::string("/tmp/demo/demo.nws") + nwb::kProjectChangedBeforeSave + nwb::kProjectReloadDropsUnsaved;
    const Case* previous = nullptr;
    for (const Case& c : cases) {
        const bool saveAs = c.buttons == BoxButtons::ReloadWriteOverSaveAsCancel;
        const bool first = !previous || previous->buttons != c.buttons;
        previous = &c;
        SCOPED_TRACE(std::to_string(static_cast<int>(c.answer)) + (saveAs ? " with Save As" : " without Save As"));
        QStringList names;
        WhenShown<QMessageBox>([&](QMessageBox* box) {
            for (QAbstractButton* b : box->buttons()) names << b->text().remove('&');
            // The keys go to the active window, which the box becomes once shown.
            box->activateWindow();
            EXPECT_TRUE(QTest::qWaitForWindowActive(box));
            if (first) SaveScreenshot(box, saveAs ? "message_box_write_over" : "message_box_project_write_over");
            QTest::keyClick(box, c.key, c.mods);
        });
        const BoxAnswer got = platform::ui::ShowMessageBox(
            nullptr,
            saveAs ? QString("/tmp/counter.s\n\nThis file has been modified outside of NWB.") : QString::fromStdString(projectText),
            platform::ui::BoxIcon::Warning, c.buttons);
        EXPECT_EQ(got, c.answer);
        names.sort();
        EXPECT_EQ(names, saveAs ? QStringList({"Cancel", "Reload", "Save As...", "Write Over"})
                                : QStringList({"Cancel", "Reload", "Write Over"}));
    }
}

}  // namespace
