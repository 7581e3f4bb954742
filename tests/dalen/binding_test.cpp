// Binding: qasm32.so loads qasm32dalena.so and qasm32dalenf.so from its own
// folder (a missing plug-in is fatal error 15); the console program has the
// modules compiled in and needs no plug-in.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "common/tool_run.h"
#include "dalen/dalenrun.h"
#include "qasm/objreader.h"

namespace dalentest {
namespace {

// Assembles small sources in a scratch folder and compares the words left in t.o with the expected
// ones. Each test writes t.s, then runs the assembler, either through the tool host on the library
// of a chosen folder or as the console program, and reads t.o back through objectWords. The
// library runs share run_, which keeps the texts of the latest run for the checks and failure
// output.
class PluginBinding : public ::testing::Test {
protected:
    // Runs qasm32.so of `folder` on t.s with the processor given, loaded and
    // unloaded for the one run as a build does.
    int runLibrary(const std::string& folder, const std::string& processor) {
        DllEntryArgs rec{};
        // output() only appends, so without this the F0015 of one processor would still be found
        // after the run of the next.
        run_.clear();
        const toolhost::CallResult r =
            toolhost::runTool(std::string(DALEN_BIND_DIR) + "/" + folder, toolhost::kAssemblerLibrary, toolhost::kAssemblerEntry,
                              {"qasm32", "-p" + processor, "-ot.o", "t.s"}, rec, &run_);
        EXPECT_EQ(r.status, toolhost::CallStatus::Returned) << r.library << ": " << r.error;
        // -1 is no success code, so a call that did not return also fails a check for 0.
        return r.status == toolhost::CallStatus::Returned ? r.code : -1;
    }
    static void write(const char* text) {
        FILE* f = std::fopen("t.s", "wb");
        ASSERT_NE(f, nullptr);
        std::fputs(text, f);
        std::fclose(f);
    }
    static std::string objectWords(const char* section) {
        ObjFile obj;
        // The failures come back as plain strings, so a mismatch says which step went wrong.
        if (!readObject("t.o", obj)) return "no object";
        const ObjSection* s = obj.section(section);
        return s ? words(s->data) : "no section";
    }
    CollectingRun run_;
    ScratchFolder folder_{"nvdalenbind"};
};

TEST_F(PluginBinding, LibraryLoadsBothPluginsFromItsFolder) {
    const struct {
        const char* processor;
        const char* source;
        const char* section;
        const char* words;
    } cases[] = {
        {"DalenA", "\tADD A,#300\n\tPUSH X\n", "code", "8800 012C 0051"},
        {"Mirrix", "\tADD A,#600\n\tPOP @A\n", "code", "4400 0258 CD80 1BB8"},
        {"DalenF", "\tADD.c AH,#5\n\tSTXS #4(FP),X\n", ".text", "8840 0005 FD05"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.processor);
        write(c.source);
        // An object left by the previous case must not stand in for one this run failed to write.
        std::remove("t.o");
        EXPECT_EQ(runLibrary("full", c.processor), 0) << run_.text;
        EXPECT_EQ(objectWords(c.section), c.words);
    }
}

TEST_F(PluginBinding, MissingPluginIsFatal15) {
    for (const char* processor : {"DalenA", "Mirrix", "DalenF"}) {
        SCOPED_TRACE(processor);
        write("\tNOP\n");
        std::remove("t.o");
        EXPECT_NE(runLibrary("bare", processor), 0);
        EXPECT_NE(run_.text.find("F0015"), std::string::npos) << run_.text;
        // The section name does not matter here, not even for DalenF with its .text: objectWords
        // gives "no object" before it looks for a section.
        EXPECT_EQ(objectWords("code"), "no object");
    }
}

TEST_F(PluginBinding, ConsoleProgramNeedsNoPlugin) {
    write("\tADD.c AH,#5\n");
    const std::string command = std::string(DALEN_BIND_DIR) + "/console/qasm -pDalenF -ot.o t.s > out.txt 2>&1";
    EXPECT_EQ(std::system(command.c_str()), 0);
    EXPECT_EQ(objectWords(".text"), "8840 0005");
    write("\tPOP @A\n");
    const std::string mirrix = std::string(DALEN_BIND_DIR) + "/console/qasm -pMirrix -ot.o t.s > out.txt 2>&1";
    EXPECT_EQ(std::system(mirrix.c_str()), 0);
    EXPECT_EQ(objectWords("code"), "CD80 1BB8");
}

}  // namespace
}  // namespace dalentest
