// The derivative file beside the tool and the host's derivative description.
#include <sys/stat.h>

#include <cstdio>

#include "asmfixture.h"
#include "names/arena.h"
#include "toolhost/dllentryargs.h"
#include "qasm/core/source/source.h"
#include "qasm/core/target/target.h"

namespace {

class Derivative : public AsmRunTest {
protected:
    // Parses options with argument 0 in the scratch folder, where the
    // derivative file is written.
    void parse(std::vector<std::string> args) {
        storage_ = args;
        storage_.insert(storage_.begin(), (folder_.path() / "qasm").string());
        argv_.clear();
        for (auto& a : storage_) argv_.push_back(a.data());
        asmInitState();
        // A run sets it from argument 0; this calls the option parser alone.
        g_asm.toolPath = argv_[0];
        asmApplyHostTarget(static_cast<int>(argv_.size()), argv_.data());
        asmParseOptions(static_cast<int>(argv_.size()), argv_.data());
    }
    void TearDown() override {
        srcCloseAll();
        g_asm.source = nullptr;  // its records live in the pools given back below
        g_asm.host = nullptr;
        for (int pool : {3, 2, 1, 0}) releasePool(pool);
        AsmRunTest::TearDown();
    }
    static std::vector<std::string> excluded(const TargetRow* row) {
        std::vector<std::string> names;
        for (const ExcludedMnemonic* e = row->excluded; e; e = e->next) names.push_back(e->mnemonic);
        return names;
    }
    std::vector<std::string> storage_;
    std::vector<char*> argv_;
};

TEST_F(Derivative, SectionFillsTheDerivativeRow) {
    write("s.s", "\n");
    write("norvane.mcu",
          "# derivatives\n"
          "[Other]\n"
          "CATEGORY = OrvoB\n"
          "EXCLUDE = nop\n"
          "\n"
          "[  myChip  ]  \n"
          "emulator = anything\n"
          "Category = dalena\n"
          "\n"
          "# a comment inside\n"
          "EXCLUDE = halt, sleep  rst ,,\n"
          "RANGE = rom 0 , %1000\n"
          "[Later]\n"
          "CATEGORY = Tolq\n");
    parse({"-pMYCHIP", "s.s"});
    const TargetRow* row = asmSelectedTarget();
    ASSERT_EQ(row, asmDerivativeRow());
    EXPECT_STREQ(row->name, "myChip");
    EXPECT_EQ(row->targetType, 10);
    EXPECT_EQ(row->moduleType, 9);
    EXPECT_EQ(row->unavailableDirectives, asmFindBuiltinTarget("DalenA")->unavailableDirectives);
    EXPECT_EQ(excluded(row), (std::vector<std::string>{"rst", "sleep", "halt"}));
    EXPECT_EQ(row->vectorOrigin, 0xFFCu);
}

TEST_F(Derivative, RangeForms) {
    struct Case {
        const char* range;
        std::uint32_t origin;  // 0: unchanged
    };
    // Numbers that are not of the two forms would place the vectors elsewhere: the chip is refused.
    constexpr std::uint32_t kRefused = 0xFFFFFFFF;
    const Case cases[] = {
        {"rom 0 , %1000", 0xFFC},   {"rom 0 : %FFF", 0xFFC},  {"rom 0,4K", 0xFFC},    {"rom 0, 4k", 0xFFC},
        {"rom 0 ,%1000", 0xFFC},    {"rom %100:%1FF", 0x1FC}, {"ROM 16 , 16", 28},    {"rom 0 , 3", 0},
        {"rom 5 : 5", 0},           {"rom 0 %1000", kRefused}, {"rom 0 ,", kRefused}, {"bank0 0 , %1000", 0},
        {"nospace 0 , %1000", 0},   {"rom x , 1", kRefused},   {"", kRefused},
    };
    for (const Case& c : cases) {
        write("s.s", "\n");
        write("norvane.mcu", std::string("[chip]\nCATEGORY = DalenA\nRANGE = ") + c.range + "\n");
        if (c.origin == kRefused) {
            EXPECT_EQ(run({"-pchip", "s.s"}), 2) << c.range;
            EXPECT_NE(output().find("\nnorvane.mcu: line 0003: '"), std::string::npos) << output();
            continue;
        }
        parse({"-pchip", "s.s"});
        EXPECT_EQ(asmSelectedTarget()->vectorOrigin, c.origin) << c.range;
        srcCloseAll();
    }
}

TEST_F(Derivative, CategoryKeywordsAndUnknownOne) {
    struct Case {
        const char* category;
        int targetType;
        int moduleType;
    };
    const Case cases[] = {{"orvon", 6, 5}, {"VELKPLUS", 1, 2}, {"Velk.DalenA", 3, 1}, {"PavoK", 13, 12}, {"Tolq", 14, 13}, {"nonsense", 0, 1}};
    for (const Case& c : cases) {
        write("s.s", "\n");
        write("norvane.mcu", std::string("[chip]\nCATEGORY = ") + c.category + "\r\n");
        DllEntryArgs host{};
        // The file's unknown keyword would make the chip another processor: it is refused there.
        if (std::string(c.category) == "nonsense") {
            EXPECT_EQ(run({"-pchip", "s.s"}), 2);
            EXPECT_NE(output().find("\nnorvane.mcu: line 0002: 'CATEGORY = nonsense' names no processor category\n"),
                      std::string::npos)
                << output();
            // A host's description is taken as given: the unknown keyword makes the row a Velk.
            host.category = c.category;
            g_asm.host = &host;
        }
        parse({"-pchip", "s.s"});
        EXPECT_EQ(asmSelectedTarget()->targetType, c.targetType) << c.category;
        EXPECT_EQ(asmSelectedTarget()->moduleType, c.moduleType) << c.category;
        g_asm.host = nullptr;
        srcCloseAll();
    }
}

TEST_F(Derivative, MissingOrMalformedSectionIsAnInvalidParameter) {
    write("s.s", "\n");
    const char* files[] = {
        "",                                                        // no section
        "[other]\nCATEGORY = OrvoB\n",                             // not there
        "[abcdefghijklmnopqrstuvwxyz0123456]\n[chip]\nCATEGORY = OrvoB\n",  // 33 characters stop the scan
        "KEY = x\n[chip]\nCATEGORY = OrvoB\n",                     // a key outside a section
    };
    for (const char* f : files) {
        write("norvane.mcu", f);
        EXPECT_EQ(run({"-pchip", "s.s"}), 2);
    }
    EXPECT_NE(output().find("Option 'p': invalid parameter 'chip'."), std::string::npos);
}

// A whole file that has no section of the name is not at fault: the name is refused with the
// invalid parameter and the usage, and the file is not mentioned.
TEST_F(Derivative, AWholeFileWithoutTheNameIsNotMentioned) {
    const char* files[] = {"", "[other]\nCATEGORY = OrvoB\n\n", "# chips\n[a]\nCATEGORY = Velk\n[b]\nCATEGORY = DalenA\n"};
    for (const char* f : files) {
        SCOPED_TRACE(f);
        write("s.s", "\tnop\n");
        write("norvane.mcu", f);
        EXPECT_EQ(run({"-pchip", "s.s"}), 2);
        EXPECT_EQ(output(), kBanner + "Option 'p': invalid parameter 'chip'.\n" + kUsage);
        srcCloseAll();
    }
}

// A file that describes the chip badly, or that the scan cannot read past, refuses the name with
// the file's name, the line and what is wrong; the name never selects a processor.
TEST_F(Derivative, AFileThatDescribesTheChipBadlyIsNamedWithItsLine) {
    const struct {
        const char* file;
        const char* said;  // after "norvane.mcu: "
    } cases[] = {
        {"[chip]\n@@ garbage\nCATEGORY = OrvoB\n", "line 0002: '@@ garbage' is no section header, comment or CATEGORY, EMULATOR, EXCLUDE or RANGE line"},
        {"[chip]\nCATEGORY = OrvoB\nEXCLUDES = nop\n", "line 0003: 'EXCLUDES = nop' is no section header, comment or CATEGORY, EMULATOR, EXCLUDE or RANGE line"},
        {"[a]\nCATEGORY = OrvoB\nxyz\n\n[chip]\nCATEGORY = OrvoB\n", "line 0003: 'xyz' is no section header, comment or CATEGORY, EMULATOR, EXCLUDE or RANGE line"},
        {"[chip]\nEXCLUDE = nop\n\n[next]\nCATEGORY = OrvoB\n", "line 0001: section [chip] has no CATEGORY line"},
        {"# only\n[ Chip ]\n", "line 0002: section [Chip] has no CATEGORY line"},
        {"[chip]\nCATEGORY\n", "line 0002: 'CATEGORY' names no processor category"},
        {"[chip]\nCATEGORY = VELKPLUS", "line 0002: the line has no line end: the file is cut short"},
        {"[chip]\nCATEGORY = OrvoN\nEXCLUDE = ha", "line 0003: the line has no line end: the file is cut short"},
        {"CATEGORY = OrvoB\n[chip]\nCATEGORY = OrvoB\n", "line 0001: 'CATEGORY = OrvoB' stands before the first section"},
        {"[]\n[chip]\nCATEGORY = OrvoB\n", "line 0001: '[]': a section name has 1 to 32 characters"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        write("s.s", "\tnop\n");
        write("norvane.mcu", c.file);
        EXPECT_EQ(run({"-pchip", "s.s"}), 2);
        EXPECT_EQ(output(), kBanner + "Option 'p': invalid parameter 'chip'.\nnorvane.mcu: " + c.said + "\n" + kUsage);
        srcCloseAll();
    }
    // Not a file at all.
    std::remove("norvane.mcu");
    ASSERT_EQ(mkdir("norvane.mcu", 0755), 0);
    EXPECT_EQ(run({"-pchip", "s.s"}), 2);
    EXPECT_NE(output().find("\nnorvane.mcu: cannot be read (Is a directory)\n"), std::string::npos) << output();
}

TEST_F(Derivative, BuiltinNamesWinOverTheFileButTheHostCategoryNamesTheRow) {
    write("s.s", "\n");
    write("norvane.mcu", "[OrvoB]\nCATEGORY = Tolq\n");
    parse({"-pOrvoB", "s.s"});
    EXPECT_EQ(asmSelectedTarget(), asmFindBuiltinTarget("OrvoB"));
    srcCloseAll();

    MemoryRange second{nullptr, 0x100, 0x100, "rom"};
    MemoryRange first{&second, 0, 0x1000, "ram0"};
    DllEntryArgs host{};
    host.category = "DalenA";
    host.exclude = "nop, halt";
    host.ranges = &first;
    g_asm.host = &host;
    parse({"-pOrvoB", "s.s"});
    const TargetRow* row = asmSelectedTarget();
    EXPECT_EQ(row, asmDerivativeRow());
    EXPECT_STREQ(row->name, "OrvoB");
    EXPECT_EQ(row->targetType, 10);
    EXPECT_EQ(excluded(row), (std::vector<std::string>{"halt", "nop"}));
    // ram0 has class 2 and is passed over; rom of class 1 places the vectors.
    EXPECT_EQ(row->vectorOrigin, 0x1FCu);
}

}  // namespace
