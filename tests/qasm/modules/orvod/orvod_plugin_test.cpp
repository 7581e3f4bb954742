// The module as the plug-in that the tool library loads from its own
// folder, and as part of the console program.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "common/tool_run.h"
#include "platform/dynlib.h"
#include "qasm/consolerun.h"
#include "qasm/modules/orvod/orvodrun.h"

namespace orvodtest {
namespace {

class OrvoDPlugin : public OrvoDRun, protected Qasm32Calls {
};

const char* const kProgram = "lab:\tddir ib\n\tld hl,1\n\tdjnz lab\n\tcalr lab\n\taddw.iw (ix-1)\n";
// DD C3, then LD HL with a 24-bit field, DJNZ back to 0 from 6, CALR from
// 8, and ADDW with a 24-bit displacement.
const char* const kProgramBytes = "DD C3 21 01 00 00 10 F8 ED CD F5 FD C3 DD C6 FF FF FF";

// A folder that holds only the tool library and this plug-in is enough.
TEST_F(OrvoDPlugin, ToolLibraryAssemblesThroughThePluginAlone) {
    std::filesystem::create_directory("lib");
    std::filesystem::copy_file(QASM32_SO, "lib/qasm32.so");
    std::filesystem::copy_file(ORVOD_SO, "lib/qasm32orvod.so");
    const std::string path = (std::filesystem::current_path() / "lib" / "qasm32.so").string();
    ASSERT_NO_FATAL_FAILURE(openToolLibrary(library_, path, toolhost::kAssemblerEntry));
    write("prog.s", kProgram);
    ASSERT_EQ(call({"-q", "-pOrvoDL", "-o", "prog.s"}), 0) << texts();
    ObjFile obj;
    ASSERT_TRUE(readObject("prog.o", obj));
    const ObjSection* text = obj.section(".text");
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(hex(text->data), kProgramBytes);
}

TEST_F(OrvoDPlugin, PluginExportsItsFourEntries) {
    std::string error;
    platform::LibraryHandle h = platform::libraryOpen(ORVOD_SO, &error);
    ASSERT_NE(h, nullptr) << error;
    for (const char* name : {"miEntryOrvoD", "miParseOrvoD", "miDecoderLookupOrvoD", "miOptimBranchOrvoD"})
        EXPECT_NE(platform::librarySymbol(h, name), nullptr) << name;
    platform::libraryClose(h);
}

TEST_F(OrvoDPlugin, ConsoleProgramAloneAssemblesOrvoD) {
    std::filesystem::copy_file(QASM_BIN, "qasm");
    write("prog.s", kProgram);
    const ConsoleRun r = runCommand("./qasm -q -pOrvoD -o prog.s");
    EXPECT_EQ(r.code, 0) << r.out;
    ObjFile obj;
    ASSERT_TRUE(readObject("prog.o", obj));
    ASSERT_NE(obj.section(".text"), nullptr);
    EXPECT_EQ(hex(obj.section(".text")->data), kProgramBytes);
}

}  // namespace
}  // namespace orvodtest
