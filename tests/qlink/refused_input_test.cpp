// Inputs a link cannot use rightly are refused with their names: a library
// member assembled for another chip, as an object of that chip is, and a
// linked program (the linker's own absolute file) given again as an input,
// whether named on the command line, in a command file or kept in a library.
// Through the qlink program and through qlink32.so as the IDE runs it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fieldrun.h"

// Named: the test files of this program share one unit when built together.
namespace refusedinputs {

using namespace fieldrun;

// Both ways a user links: the program, and the tool library.
void expectBothRoutes(Folder& f, const std::vector<std::string>& args, int exitCode, const std::string& out) {
    const RunResult program = f.link(args);
    EXPECT_EQ(program.exitCode, exitCode) << "qlink";
    EXPECT_EQ(program.out, out) << "qlink";
    RunResult library = linkThroughLibrary(f, args);
    EXPECT_EQ(library.exitCode, exitCode) << "qlink32.so";
    // The host receives lines ended as the IDE shows them.
    std::erase(library.out, '\r');
    EXPECT_EQ(library.out, out) << "qlink32.so";
}

// A module defining `fn` for a chip, as a member of lib.lib, and a main
// module of another chip that calls for it.
void buildLibrary(Folder& f, const Chip& member) {
    f.writeText("m.s", member.prelude + std::string("        .global fn\n        ") + member.code + "\nfn:\n" + dataOf(member));
    const RunResult r = assemble(f, {std::string("-p") + member.processor, "-q", "-om.o", "m.s"});
    ASSERT_EQ(r.exitCode, 0) << r.out;
    std::filesystem::remove(f.path("lib.lib"));
    ASSERT_EQ(f.runProgram(QLIB_PATH, {"-q", "-a", "lib.lib", "m.o"}).exitCode, 0);
}

void buildMain(Folder& f, const Chip& main) {
    f.writeText("main.s", main.prelude + std::string("        .extern fn\n        ") + main.code + "\n" +
                              (main.unit == 1 ? "        .byte 0\n        .word fn\n" : "        .word fn\n"));
    const RunResult r = assemble(f, {std::string("-p") + main.processor, "-q", "-omain.o", "main.s"});
    ASSERT_EQ(r.exitCode, 0) << r.out;
}

TEST(RefusedInputs, ALibraryMemberOfAnotherChipIsRefusedAsItsObjectIs) {
    // A chip of every other processor id than OrvoB's.
    const char* const others[] = {"Velk", "Velk+", "DalenD", "OrvoBS", "OrvoD", "DalenF", "DalenA", "DalenB", "DalenC", "Tolq"};
    Folder f;
    buildMain(f, chip("OrvoB"));
    // The member of the main's own chip links.
    buildLibrary(f, chip("OrvoB"));
    f.writeText("ok.lnk", "main.o\nlib.lib\n");
    expectBothRoutes(f, {"-q", "-a", "ok.lnk"}, 0, "");
    for (const char* other : others) {
        SCOPED_TRACE(other);
        buildLibrary(f, chip(other));
        // The same module as a plain object: refused by its file name.
        expectBothRoutes(f, {"-q", "-a", "main.o", "m.o"}, 15, "QLINK-F0006 Fatal: File 'm.o': incompatible type\n");
        expectBothRoutes(f, {"-q", "-a", "main.o", "lib.lib"}, 15,
                         "QLINK-F0006 Fatal: File 'lib.lib(m.o)': incompatible type\n");
        EXPECT_EQ(f.workFiles(), std::vector<std::string>{});
    }
    // The other way round: an OrvoB member in a DalenA link.
    Folder g;
    buildMain(g, chip("DalenA"));
    buildLibrary(g, chip("OrvoB"));
    g.writeText("a.lnk", std::string("main.o\nlib.lib\n") + chip("DalenA").ranges);
    expectBothRoutes(g, {"-q", "-a", "a.lnk"}, 15, "QLINK-F0006 Fatal: File 'lib.lib(m.o)': incompatible type\n");
}

TEST(RefusedInputs, ALinkedProgramIsNoObjectToLinkAgain) {
    Folder f;
    buildMain(f, chip("OrvoB"));
    buildLibrary(f, chip("OrvoB"));
    f.writeText("p.lnk", "main.o\nlib.lib\n");
    ASSERT_EQ(f.link({"-q", "-A", "-o", "prog", "p.lnk"}).exitCode, 0);
    ASSERT_TRUE(f.exists("prog.ld"));
    const std::string refused = "QLINK-F0023 Fatal: File 'prog.ld' is a linked program, not an object module\n";
    // Alone, before an object, after one.
    expectBothRoutes(f, {"-q", "-a", "-o", "again", "prog.ld"}, 15, refused);
    expectBothRoutes(f, {"-q", "-a", "-o", "again", "prog.ld", "main.o", "lib.lib"}, 15, refused);
    expectBothRoutes(f, {"-q", "-a", "-o", "again", "main.o", "lib.lib", "prog.ld"}, 15, refused);
    // Named in a command file: the same report, not the command file's.
    f.writeText("again.lnk", "main.o\nprog.ld\nlib.lib\n");
    expectBothRoutes(f, {"-q", "-a", "-o", "again", "again.lnk"}, 15, refused);
    EXPECT_FALSE(f.exists("again.hex"));
    // Kept in a library and pulled in for a name it defines.
    ASSERT_EQ(f.runProgram(QLIB_PATH, {"-q", "-a", "prog.lib", "prog.ld"}).exitCode, 0);
    expectBothRoutes(f, {"-q", "-a", "-o", "again", "main.o", "prog.lib"}, 15,
                     "QLINK-F0023 Fatal: File 'prog.lib(prog.ld)' is a linked program, not an object module\n");
    EXPECT_EQ(f.workFiles(), std::vector<std::string>{});
}

}  // namespace refusedinputs
