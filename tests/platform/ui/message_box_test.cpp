// The box asked before a save over a file another program changed: four
// buttons, each reached by its key and named for a screen reader, each
// giving its own answer; Escape cancels.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QTest>

#include "../../ide/shell/qt/modal_helper.h"
#include "common/screenshot.h"
#include "platform/ui/message_box.h"

namespace {

using platform::ui::BoxAnswer;
using platform::ui::BoxButtons;

TEST(MessageBox, TheWriteOverQuestionAnswersByEachButtonsKey) {
    struct Case {
        Qt::Key key;
        Qt::KeyboardModifiers mods;
        BoxAnswer answer;
    } cases[] = {
        {Qt::Key_R, Qt::AltModifier, BoxAnswer::Reload},
        {Qt::Key_W, Qt::AltModifier, BoxAnswer::WriteOver},
        {Qt::Key_A, Qt::AltModifier, BoxAnswer::SaveAs},
        {Qt::Key_Escape, Qt::NoModifier, BoxAnswer::Cancel},
    };
    bool first = true;
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.answer));
        QStringList names;
        WhenShown<QMessageBox>([&](QMessageBox* box) {
            for (QAbstractButton* b : box->buttons()) names << b->text().remove('&');
            // The keys go to the active window, which the box becomes once shown.
            box->activateWindow();
            EXPECT_TRUE(QTest::qWaitForWindowActive(box));
            if (first) SaveScreenshot(box, "message_box_write_over");
            first = false;
            QTest::keyClick(box, c.key, c.mods);
        });
        const BoxAnswer got = platform::ui::ShowMessageBox(
            nullptr, "/tmp/counter.s\n\nThis file has been modified outside of NWB.", platform::ui::BoxIcon::Warning,
            BoxButtons::ReloadWriteOverSaveAsCancel);
        EXPECT_EQ(got, c.answer);
        names.sort();
        EXPECT_EQ(names, QStringList({"Cancel", "Reload", "Save As...", "Write Over"}));
    }
}

// The same question about a file that has no other name to go to (the
// project's own file): three buttons, no Save As.
TEST(MessageBox, TheProjectFilesWriteOverQuestionHasNoSaveAs) {
    struct Case {
        Qt::Key key;
        Qt::KeyboardModifiers mods;
        BoxAnswer answer;
    } cases[] = {
        {Qt::Key_R, Qt::AltModifier, BoxAnswer::Reload},
        {Qt::Key_W, Qt::AltModifier, BoxAnswer::WriteOver},
        {Qt::Key_Escape, Qt::NoModifier, BoxAnswer::Cancel},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.answer));
        QStringList names;
        WhenShown<QMessageBox>([&](QMessageBox* box) {
            for (QAbstractButton* b : box->buttons()) names << b->text().remove('&');
            box->activateWindow();
            EXPECT_TRUE(QTest::qWaitForWindowActive(box));
            QTest::keyClick(box, c.key, c.mods);
        });
        const BoxAnswer got = platform::ui::ShowMessageBox(nullptr, "/tmp/demo.nws\n\nThis project file has been modified.",
                                                           platform::ui::BoxIcon::Warning,
                                                           BoxButtons::ReloadWriteOverCancel);
        EXPECT_EQ(got, c.answer);
        names.sort();
        EXPECT_EQ(names, QStringList({"Cancel", "Reload", "Write Over"}));
    }
}

}  // namespace
