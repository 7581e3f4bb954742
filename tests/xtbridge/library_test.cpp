// NrXtensa.so as the IDE loads it: its two exports, and a session made through the creator.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <memory>

#include "platform/dynlib.h"
#include "standin_fixture.h"
#include "toolhost/host.h"
#include "toolhost/xtensa_bridge.h"

namespace {

// Loads the built library at run time and uses it only through its exported names. One test looks
// the symbols up itself and runs a short debugger session through the creator; the other lets
// runTool load the library and call the compiler entry.
class LibraryTest : public xttest::StandinTest {};

TEST_F(LibraryTest, TheLibraryShowsOnlyItsTwoExports) {
    std::string error;
    platform::LibraryHandle library = platform::libraryOpen(std::string(NRXTENSA_DIR) + "/" + toolhost::kXtensaLibrary, &error);
    ASSERT_NE(library, nullptr) << error;
    auto create = reinterpret_cast<toolhost::XtensaSessionCreator>(
        platform::librarySymbol(library, toolhost::kXtensaSessionCreator));
    ASSERT_NE(create, nullptr);
    EXPECT_NE(platform::librarySymbol(library, toolhost::kXtensaEntry), nullptr);
    // Nothing of the inside is visible.
    EXPECT_EQ(platform::librarySymbol(library, "_ZN8xtbridge16RunCompilerEntryER12DllEntryArgsRKNS_17CompilerRunLimitsE"),
              nullptr);
    {
        Scenario("> info stack\n#0  main () at main.c:12\n");
        // The inner block destroys the session before libraryClose, because its destructor is code
        // inside the library.
        std::unique_ptr<toolhost::CSimApp> sim(create());
        ASSERT_TRUE(sim->StartGDB(nullptr));
        std::vector<std::string> lines;
        EXPECT_TRUE(sim->GetStackInfo(lines));
        EXPECT_EQ(lines, std::vector<std::string>{"#0  main () at main.c:12"});
        sim->StopGDB();
    }
    platform::libraryClose(library);
}

TEST_F(LibraryTest, TheEntryRunsThroughTheToolHost) {
    // The entry needs an installation folder; without one it gives up before starting the
    // compiler.
    xttest::ScopedEnv install("GNU_INSTALL_DIR", "/opt/xt");
    CompilerScenario("main.c:3: warning: w\n");
    DllEntryArgs record{};
    std::int32_t errors = -1, warnings = -1;
    record.errors = &errors;
    record.warnings = &warnings;
    const toolhost::CallResult r = toolhost::runTool(NRXTENSA_DIR, toolhost::kXtensaLibrary, toolhost::kXtensaEntry,
                                                     {"xt-gcc", "-c main.c"}, record, nullptr);
    // status tells whether the call came back, code is what the entry itself returned.
    EXPECT_EQ(r.status, toolhost::CallStatus::Returned);
    EXPECT_EQ(r.code, toolhost::kXtensaCompleted);
    EXPECT_EQ(warnings, 1);
    EXPECT_EQ(errors, 0);
}

}  // namespace
