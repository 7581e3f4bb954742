// The IDE's exception type, its string table and the fatal-error handler.
#include <exception>
#include <thread>

#include <gtest/gtest.h>

#include "ide/project/error.h"
#include "ide/res/strings.h"

using nwb::NrErrorHandling;
namespace res = nwb::res;

// Each row pairs one way of constructing the exception with the text, code and database flag it
// must carry. A text constructor leaves the code at 1, while a numeric id becomes the code and
// picks the text from the string table. Id 4242 has no string, so its text is empty but its code
// is kept.
TEST(NrErrorHandling, TextAndCodeByConstructor) {
    // This is the same text that id 45 loads. Passed as a string it must give code 1 and no
    // database flag, so the flag does not follow from the wording.
    const std::string dbText = res::LoadString(res::IDS_DATABASE_FATAL);
    struct Case {
        NrErrorHandling error;
        std::string text;
        int32_t code;
        bool database;
    } cases[] = {
        {NrErrorHandling(), "Error detected in Application", 1, false},
        {NrErrorHandling("link down"), "link down", 1, false},
        {NrErrorHandling(std::string("as text")), "as text", 1, false},
        {NrErrorHandling(static_cast<unsigned>(res::IDS_DATABASE_FATAL)), "Fatal Error detected reading database.", 45,
         true},
        {NrErrorHandling(dbText), "Fatal Error detected reading database.", 1, false},
        {NrErrorHandling(static_cast<unsigned>(res::IDS_ERR_SEND_COMMAND)), "Error Sending Command.", 37, false},
        {NrErrorHandling(4242u), "", 4242, false},
    };
    for (const Case& c : cases) {
        NrErrorHandling copy = c.error;  // handlers catch by value
        EXPECT_EQ(copy.GetErrorText(), c.text);
        EXPECT_EQ(copy.GetCode(), c.code) << c.text;
        EXPECT_EQ(copy.IsDatabaseError(), c.database) << c.text;
    }
}

TEST(StringTable, ThrownTextsAndMissingIds) {
    // The last three ids have no string, and LoadString must answer them with an empty text
    // instead of failing.
    const std::pair<unsigned, const char*> table[] = {
        {res::IDS_ERR_LOAD_DISASSEMBLY, "Error Loading Disassembly DLL."},
        {res::IDS_ERR_UNLOAD_DISASSEMBLY, "Error UnLoading Disassembly DLL."},
        {res::IDS_ERR_CLEAR_BREAKPOINTS, "Error Clearing All Breakpoints."},
        {res::IDS_ERR_RESET_EMULATOR, "Error Resetting emulator."},
        {res::IDS_ERR_OPEN_SERIAL_PORT, "Error Opening Serial Port."},
        {res::IDS_ERR_DOWNLOAD_FILE, "Error Downloading file."},
        {res::IDS_ERR_DOWNLOAD_APPLICATION, "Error Downloading Application."},
        {res::IDS_ERR_SET_START_ADDRESS, "Error Setting starting address."},
        {res::IDS_ERR_DOWNLOAD_NO_FILENAME, "Error Downloading file. Filename empty."},
        {res::IDS_NOT_AVAILABLE, "Not Available"},
        {res::IDS_EMULATOR_NOT_AVAILABLE, "Not Available"},
        {res::IDS_DATABASE_ENGINE_MISSING, "Microsoft Jet Engine not found. Terminating NWB."},
        {0, ""},
        {32, ""},
        {61322, ""},
    };
    for (const auto& [id, text] : table) EXPECT_EQ(res::LoadString(id), text) << id;
}

// An exception nobody catches ends the process with status 255 after string 31.
TEST(FatalErrorTerminateDeathTest, UncaughtExceptionEndsWith255) {
    // The threadsafe style starts the test program again for the child process instead of carrying
    // on from a bare fork, which matters because the statement below starts a thread.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The statement runs in the child process, so the terminate handler it installs does not reach
    // the other tests. The message is matched as a regular expression against the child's standard
    // error.
    EXPECT_EXIT(
        {
            std::set_terminate(nwb::FatalErrorTerminate);
            // A thread's exception reaches no handler of the test framework.
            std::thread([] { throw NrErrorHandling("nobody catches this"); }).join();
        },
        ::testing::ExitedWithCode(255),
        "Fatal Error detected at run time. The application will be shut down.\n"
        "Please contact Norvane Technical Support if the error persists.");
}
