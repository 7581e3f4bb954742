// The workspace file: a full round trip, the reader's cases, version and
// moved-project questions, name checks against the database, and writing.
#include <sys/resource.h>
#include <unistd.h>

#include <csignal>

#include <functional>
#include <sstream>

#include "ide/project/project_paths.h"
#include "common/ordinary_user.h"
#include "ide/project/text_lines.h"
#include "ide/res/strings.h"
#include "project_fixture.h"

namespace nwbtest {
namespace {

using nwb::MsgAnswer;

// The search goes on behind the inserted text, so a replacement that contains the searched text is
// not replaced again, which would never end. The searched text must not be empty: it would be
// found at the same place without end.
std::string Replace(std::string text, const std::string& from, const std::string& to) {
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

// The helpers put a workspace together from sections, so that a case spells out only the lines it
// is about. They are public because the bodies in ReadCase call them from outside the class.
class WorkspaceTest : public ProjectTest {
public:
    // The full fixture in the scratch folder, its paths made to point there.
    std::string FullWorkspace(const std::string& name = "full.nws") {
        const std::string path = dir() + name;
        // ToStored gives the folder the spelling the file itself uses, so that a later write can
        // be compared with this text byte for byte.
        WriteFile(path, Replace(ReadText(NV_PROJECT_WORKSPACES "/" + name), "@DIR@", nwb::ppath::ToStored(dir())));
        return path;
    }
    static std::string Section(const std::string& name, const std::string& lines) {
        // Each line passed in has to bring its own line feed, or the closing mark would stick to
        // the last value and no longer be a line of its own. "PORT = COM4\n" gives the name,
        // #begin, PORT = COM4, #end and a blank line.
        return name + "\n#begin\n" + lines + "#end\n\n";
    }
    // A target section is what a workspace cannot do without: ReaderCases opens a file with
    // nothing else and gets -1 for one that lacks it. The default pair is known to the database,
    // so it brings no question.
    std::string Target(const char* chip = "OrvoNB", const char* emulator = "OrvoN Simulator") {
        return Section("[MCU TARGET]", std::string("NAME = ") + chip + "\n") +
               Section("[EMULATOR]", std::string("NAME = ") + emulator + "\n");
    }
};

TEST_F(WorkspaceTest, FullWorkspaceReadsAndWritesBackTheSameBytes) {
    // The same bytes have to come back with and without tool drivers: in the second case the
    // drivers take the options in and give them out again, in the first there is none to do so.
    for (bool drivers : {false, true}) {
        SCOPED_TRACE(drivers ? "with drivers" : "without drivers");
        tools_.compiler = tools_.assembler = tools_.linker = tools_.archiver = drivers;
        // Both passes share one frame. The breakpoints of the first are dropped, so that the two
        // files counted below come from this reading.
        frame_.breakpointFiles.clear();
        const std::string path = FullWorkspace();
        const std::string before = Read(path);
        ASSERT_EQ(Open(path), 1) << ::testing::PrintToString(BoxTexts());
        EXPECT_TRUE(ui_.boxes.empty()) << ::testing::PrintToString(BoxTexts());

        EXPECT_EQ(project_.GetProjectType(), nwb::kProjectLib);
        EXPECT_EQ(project_.UsesKivo(), 1);
        EXPECT_EQ(project_.GetEmulatorName(), "OrvoN Probe");
        ASSERT_EQ(project_.GetSourceFileNodes().size(), 3u);
        // A source stored with an absolute path outside the project keeps it; one under the
        // project folder, such as src/util.c below, is given back with the folder in front.
        EXPECT_EQ(project_.GetSourceFileNodes().back().path, "/elsewhere/lib.s");
        ASSERT_EQ(project_.GetWebFiles().size(), 1u);
        EXPECT_EQ(project_.GetWebFiles()[0].folder, dir() + "web/");
        EXPECT_EQ(project_.GetComPort(), "COM2");
        std::vector<std::string> watch;
        project_.GetWatchList(watch);
        // Only the first equals sign of a line parts key and value, so a comparison survives as a
        // watched name.
        EXPECT_EQ(watch, (std::vector<std::string>{"counter", "a == b"}));
        std::array<std::vector<std::string>, nwb::kWatchTabs> tabs;
        project_.GetWatchTabs(tabs);
        // This "TabId = 4" is a watched name, not a key line that switches tabs: it stands in the
        // third tab as text.
        EXPECT_EQ(tabs[2], (std::vector<std::string>{"y->z", "TabId = 4"}));
        ASSERT_EQ(frame_.breakpointFiles.size(), 2u);
        EXPECT_EQ(frame_.breakpointFiles[1].name, dir() + "src/util.c");
        EXPECT_EQ(frame_.breakpointFiles[0].breakpoints[0].address, 0xABCDu);
        // 16776192 is FFFC00h, a value that needs 24 bits; a 16-bit stack pointer would cut it to
        // FC00h.
        EXPECT_EQ(frame_.startup.spl, 16776192u);
        EXPECT_EQ(frame_.startup.chipSelects[3], 64);
        EXPECT_EQ(frame_.startup.adlMode, 0);
        // The highest 32-bit address has to come through unsigned and unclipped.
        EXPECT_EQ(project_.GetOtpSettings().address, 0xFFFFFFFFu);
        if (drivers) {
            EXPECT_EQ(*project_.GetCOptionList(), (nwb::OptionList{"-g", "-Iinc"}));
            // The linker is set to its plain defaults once, before its options are read from an
            // existing project. A project just created gets "debug defaults" instead, as
            // SettingsFileOfANewProject shows.
            EXPECT_EQ(tools_.madeLinker->calls, (std::vector<std::string>{"defaults"}));
        }

        // Nothing was changed since the opening, so a difference in the bytes would be something
        // the reader lost or the writer spelled in another way.
        ASSERT_TRUE(project_.WriteWorkspace());
        EXPECT_EQ(Read(path), before);
    }
}

TEST_F(WorkspaceTest, OrvoBTStartUpRegistersRoundTrip) {
    const std::string path = FullWorkspace("orvobt.nws");
    const std::string before = Read(path);
    ASSERT_EQ(Open(path), 1) << ::testing::PrintToString(BoxTexts());
    EXPECT_EQ(frame_.startup.orvoBT.rombr, 1);
    EXPECT_EQ(frame_.startup.orvoBT.ramubr, 254);
    EXPECT_EQ(frame_.startup.orvoBT.scr, 9);
    ASSERT_TRUE(project_.WriteWorkspace());
    EXPECT_EQ(Read(path), before);
    // PCR is kept like the others.
    frame_.startup.orvoBT.pcr = 7;
    ASSERT_TRUE(project_.WriteWorkspace());
    // The frame gets a value that is neither the saved one nor zero, so the 7 expected after the
    // reopening can only come from the file.
    frame_.startup.orvoBT.pcr = 0x80;
    ASSERT_EQ(Open(path), 1);
    EXPECT_EQ(frame_.startup.orvoBT.pcr, 7);
}

// The start-up values of a chip with its own Initial Settings page are written and read back
// whatever emulator or simulator the project names; a chip without one writes no start-up section.
TEST_F(WorkspaceTest, StartUpValuesAreKeptForEveryEmulatorOfTheirChip) {
    struct Case {
        const char* chip;
        const char* emulator;
        const char* section;
    } cases[] = {
        {"OrvoNB", "OrvoN Simulator", "[OrvoN INITIAL SETTINGS]"},
        {"OrvoNA", "OrvoN Simulator", "[OrvoN INITIAL SETTINGS]"},
        {"OrvoNB", "OrvoN Probe", "[OrvoN INITIAL SETTINGS]"},
        {"OrvoBTL", "OrvoB Simulator", "[OrvoBT INITIAL SETTINGS]"},
    };
    // The twelve chip selects differ from one another, so two registers exchanged by the writer or
    // the reader would show, and the ADL mode is 0 because a missing line reads as 1.
    nwb::StartupValues typed;
    typed.pc = 0x1234;
    typed.stack = 0x0F00;
    typed.spl = 0x0ABCDE;
    typed.orvoBT = {0x1F, 0xEE, 0x20, 0x0C, 0x81};
    typed.chipSelects = {0x01, 0x3E, 0x09, 0x41, 0x4E, 0x28, 0x51, 0x7E, 0x48, 0x81, 0xFE, 0x60};
    typed.ramCtrl1 = 0xC0;
    typed.pageMap = 0x12;
    typed.adlMode = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.chip) + " on " + c.emulator);
        const std::string path = Workspace("startup.nws", Target(c.chip, c.emulator));
        ASSERT_EQ(Open(path), 1) << ::testing::PrintToString(BoxTexts());
        // Order matters here: the typed values go into the frame after the opening, which sets the
        // start-up values from the file, and before the write, which takes them from the frame.
        nwb::SetStartupValues(frame_, typed);
        ASSERT_TRUE(project_.WriteWorkspace());
        EXPECT_NE(Read(path).find(c.section), std::string::npos) << Read(path);
        // The frame is put back to defaults before the reopening; otherwise values that were never
        // written would still be there and the comparison would pass.
        nwb::SetStartupValues(frame_, nwb::StartupValues{});
        ASSERT_EQ(Open(path), 1);
        nwb::StartupValues read = nwb::GetStartupValues(frame_);
        // Section is a plain character pointer, so it is made a string first; comparing the
        // pointer itself with the literal would compare addresses.
        const bool orvoN = std::string(c.section) == "[OrvoN INITIAL SETTINGS]";
        // Each chip keeps its own registers; the other family's stay at their defaults.
        nwb::StartupValues expected = typed;
        if (orvoN) expected.orvoBT = nwb::OrvoBTRegisters{};
        else {
            // PC and stack stay as typed for both families. The values in this block are the ones
            // the OrvoBT section does not carry, and the ADL mode falls back to its default, which
            // is 1 and not 0.
            expected.spl = 0;
            expected.chipSelects = {};
            expected.ramCtrl1 = expected.pageMap = 0;
            expected.adlMode = nwb::StartupValues::kDefaultAdlMode;
        }
        EXPECT_EQ(read, expected);
    }
}

// One workspace body, what reading it answers, and what must hold afterwards.
struct ReadCase {
    const char* name;
    // The body is built when its row runs and gets the running test, since it needs that test's
    // helpers.
    std::function<std::string(WorkspaceTest&)> body;
    // What Open answers: 1 for a project that is open, -1 for a refused file. The 0 of a question
    // answered with Cancel is covered by MovedProjectQuestion.
    int result;
    // May be null when the result says it all. It also runs after a refusal, to pin down what the
    // stopped reading left in the project.
    std::function<void(const nwb::NrProject&, const nwb::PlainFrameServices&)> check;
    size_t boxes = 0;  // questions the reading asks
};

TEST_F(WorkspaceTest, ReaderCases) {
    using P = const nwb::NrProject&;
    using F = const nwb::PlainFrameServices&;
    // 302 characters, and 311 with "SOURCE = " in front: past the 259 a line may hold.
    const std::string longName = std::string(300, 'n') + ".s";
    const ReadCase cases[] = {
        {"only a valid target", [](WorkspaceTest&) { return Section("[MCU TARGET]", "NAME = OrvoNB\n"); }, 1,
         [](P p, F) {
             EXPECT_EQ(p.GetTarget().chipId, "OrvoNB");
             // Values without a line in the file take their defaults: COM1 for the port and an
             // empty emulator name, neither of them an error.
             EXPECT_EQ(p.GetComPort(), "COM1");
             EXPECT_EQ(p.GetEmulatorName(), "");
         }},
        {"no target section", [](WorkspaceTest&) { return Section("[COM SETTINGS]", "PORT = COM4\n"); }, -1,
         [](P p, F) { EXPECT_EQ(p.GetComPort(), "COM4"); }},
        {"blanks and equals signs in values",
         [](WorkspaceTest& t) { return t.Target() + Section("[COM SETTINGS]", "PORT =   COM 3 = x  \r\nBR=9600\n"); },
         1,
         [](P p, F) {
             // Blanks around the value and the carriage return go, while blanks and equals signs
             // inside it stay. The key needs no blanks around its equals sign either, as BR=9600
             // shows.
             EXPECT_EQ(p.GetComPort(), "COM 3 = x");
             EXPECT_EQ(p.GetBaudRate(), "9600");
         }},
        {"keys are whole first words",
         [](WorkspaceTest& t) {
             return t.Target() + Section("[PRJ NAME]", "APPTYPE = RTOS\nTYPE = LIB\n") +
                    Section("[COM SETTINGS]", "PORTS = COM9\nBR = PORT = COM8\n");
         },
         1,
         [](P p, F) {
             // APPTYPE ends in TYPE and must not be taken for it: the type comes from the second
             // line, and the first one sets the Kivo flag.
             EXPECT_EQ(p.GetProjectType(), nwb::kProjectLib);
             EXPECT_EQ(p.UsesKivo(), 1);
             // PORTS is not PORT, and the PORT inside the value of BR is not at the start of its
             // line, so the port keeps its default.
             EXPECT_EQ(p.GetComPort(), "COM1");
             EXPECT_EQ(p.GetBaudRate(), "PORT = COM8");
         }},
        {"section names only as whole lines",
         [](WorkspaceTest& t) {
             return t.Target() + Section("[OTP SETTINGS]", "DEVICE = [COM SETTINGS]\n#end of nothing = 1\nREP = 4\n");
         },
         1,
         [](P p, F) {
             // A section name inside a value opens nothing, and a line that merely begins with
             // #end closes nothing: REP behind it is still read into this section.
             EXPECT_EQ(p.GetOtpSettings().device, "[COM SETTINGS]");
             EXPECT_EQ(p.GetOtpSettings().rep, 4);
         }},
        {"windows of an older version stay closed",
         [](WorkspaceTest& t) {
             return Section("[PRJ VERSION]", "VERSION = 300\n") + t.Target() +
                    Section("[WND STATUS]", "ID = 3\nOPEN = 1\n");
         },
         1,
         [](P p, F) {
             // The file has format 300 and the frame says 400, so the stored window states are
             // passed over. The one box this row counts is the question such a file brings, see
             // OlderFormatOffersABackup.
             nwb::WindowStates w;
             p.GetWindowStates(w);
             EXPECT_EQ(w[3].open, 0);
         },
         1},
        {"window ids outside the range select nothing",
         [](WorkspaceTest& t) {
             return Section("[PRJ VERSION]", "VERSION = 400\n") + t.Target() +
                    Section("[WND STATUS]", "OPEN = 1\nID = 47\nOPEN = 1\nID = 46\nOPEN = 1\n");
         },
         1,
         [](P p, F) {
             nwb::WindowStates w;
             p.GetWindowStates(w);
             // An OPEN before the first ID belongs to window 0. Id 47 lies past the last one, 46,
             // so the OPEN behind it is dropped and does not fall to a neighbour.
             EXPECT_EQ(w[0].open, 1);
             EXPECT_EQ(w[46].open, 1);
             EXPECT_EQ(w[45].open, 0);
         }},
        {"a fifth watch tab files its names nowhere",
         [](WorkspaceTest& t) {
             return t.Target() + Section("[C WATCH SETTINGS]",
                                         "NAME = before\nTabId = 0\nTabId = 1\nTabId = 2\nTabId = 3\nNAME = d\n"
                                         "TabId = 4\nNAME = e\n");
         },
         1,
         [](P p, F) {
             std::array<std::vector<std::string>, nwb::kWatchTabs> tabs;
             p.GetWatchTabs(tabs);
             // A name before the first TabId belongs to no tab, not to the first. In the same way
             // e, behind TabId = 4, must not end up in the last tab, 3, beside d.
             EXPECT_TRUE(tabs[0].empty());
             EXPECT_EQ(tabs[3], std::vector<std::string>{"d"});
         }},
        {"breakpoint addresses of eight digits",
         [](WorkspaceTest& t) {
             return t.Target() + Section("[BREAKPOINT SETTINGS]",
                                         "FILENAME = \\a.s\nLINE = 1\nADDRESS = 0x0000ABCD\n"
                                         "FILENAME = \\a.s\nLINE = 2\nADDRESS = 0xFFFFFFFF\n");
         },
         1,
         [](P, F f) {
             // Two entries with one file name become one file with two breakpoints; the total is
             // counted across files.
             ASSERT_EQ(f.breakpointFiles.size(), 1u);
             EXPECT_EQ(f.breakpointFiles[0].name, "/a.s");
             EXPECT_EQ(f.breakpointFiles[0].breakpoints[0].address, 0xABCDu);
             // Eight digits with the top bit set need an unsigned conversion; a signed 32-bit one
             // could not hold FFFFFFFFh.
             EXPECT_EQ(f.breakpointFiles[0].breakpoints[1].address, 0xFFFFFFFFu);
             EXPECT_EQ(f.breakpointCount, 2);
         }},
        {"breakpoints over the emulator's limit",
         [](WorkspaceTest& t) {
             std::string lines;
             // Three breakpoints on different lines, so that none is dropped as a repetition of
             // another. The address may be the same, as the limit counts entries.
             for (int i = 1; i <= 3; ++i)
                 lines += "FILENAME = \\a.s\nLINE = " + std::to_string(i) + "\nADDRESS = 0x00000010\n";
             return t.Target("OrvoNB", "OrvoN Probe") + Section("[BREAKPOINT SETTINGS]", lines);
         },
         1,
         [](P, F f) {
             ASSERT_EQ(f.breakpointFiles.size(), 1u);
             // The OrvoN Probe takes two: the third is left out without a box, and the file still
             // opens.
             EXPECT_EQ(f.breakpointFiles[0].breakpoints.size(), 2u);
             EXPECT_EQ(f.breakpointCount, 2);
         }},
        {"a source without options after one with",
         [](WorkspaceTest& t) {
             return t.Target() + Section("[FILES]", "SOURCE = a.s\nCCADD = -g\nSOURCE = b.s\nASMADD = -l, -x\n");
         },
         1,
         [](P p, F) {
             ASSERT_EQ(p.GetFileSettings().size(), 2u);
             // An option line belongs to the SOURCE line above it.
             EXPECT_EQ(*p.GetFileSettings()[0].options.ccAdd, nwb::OptionList{"-g"});
             // The list of a source without such a line is null, neither empty nor the -g of the
             // source before it; the options must be reset with each SOURCE.
             EXPECT_EQ(p.GetFileSettings()[1].options.ccAdd, nullptr);
             ASSERT_NE(p.GetFileSettings()[1].options.asmAdd, nullptr);
             // The comma parts the options and the blank behind it is not part of the next one.
             EXPECT_EQ(*p.GetFileSettings()[1].options.asmAdd, (nwb::OptionList{"-l", "-x"}));
         }},
        {"a line of 300 characters",
         [longName](WorkspaceTest& t) { return t.Target() + Section("[FILES]", "SOURCE = " + longName + "\n"); }, -1,
         [](P p, F) { EXPECT_TRUE(p.GetFileSettings().empty()); }},
        {"the override of a ROM that starts at 100h",
         [](WorkspaceTest& t) {
             return t.Target("OrvoDR", "Not Available") + Section("[OVERRIDE SETTINGS]", "STATUS = 1\nSIZE = 12544\n\n");
         },
         1,
         [](P p, F) {
             // The file stores the end of the ROM and the project its size. The ROM starts at
             // 100h, so 12544 (3100h) less 256 gives 12288, which is 3000h.
             EXPECT_EQ(p.GetOverrideStatus(), 1);
             EXPECT_EQ(p.GetOverrideSize(), 0x3000);
             EXPECT_EQ(p.GetRomEnd(), 12544u);
         }},
        {"an override on a chip with ROM is dropped",
         [](WorkspaceTest& t) { return t.Target() + Section("[OVERRIDE SETTINGS]", "STATUS = 1\nSIZE = 4096\n\n"); },
         1,
         [](P p, F) {
             // OrvoNB brings its own ROM, so the stored 4096 is ignored: the status falls to 0 and
             // the end stays the chip's 131072, which is 20000h.
             EXPECT_EQ(p.GetOverrideStatus(), 0);
             EXPECT_EQ(p.GetRomEnd(), 131072u);
         }},
        {"start-up registers with missing keys",
         [](WorkspaceTest& t) {
             return t.Target() + Section("[PC STACK SETTINGS]", "PC = 16\n") +
                    Section("[OrvoBT INITIAL SETTINGS]", "SCR = 7\nPCR = 1\n") +
                    Section("[OrvoN INITIAL SETTINGS]", "CSLBR0 = 1\nCSUBR0 = 2\nRAM_CTRL1 = 64\n");
         },
         1,
         [](P, F f) {
             EXPECT_EQ(f.startup.pc, 16u);
             // A key that is missing leaves its register at the default, and the defaults differ:
             // 0 for the stack, FFh for RAMUBR and 1 for the ADL mode.
             EXPECT_EQ(f.startup.stack, 0u);
             EXPECT_EQ(f.startup.orvoBT.scr, 7);
             EXPECT_EQ(f.startup.orvoBT.ramubr, 0xFF);
             EXPECT_EQ(f.startup.orvoBT.pcr, 1);
             // Lower and upper bound of a chip select lie side by side in the array: CSLBR0 is
             // index 0 and CSUBR0 index 1.
             EXPECT_EQ(f.startup.chipSelects[0], 1);
             EXPECT_EQ(f.startup.chipSelects[1], 2);
             EXPECT_EQ(f.startup.ramCtrl1, 64);
             EXPECT_EQ(f.startup.adlMode, 1);  // no ADLMODE line
         }},
        {"an unknown target", [](WorkspaceTest& t) { return t.Target("NoSuchChip"); }, -1, nullptr},
        {"a target without replacement", [](WorkspaceTest& t) { return t.Target("OrvoGone"); }, -1, nullptr},
        {"a target whose replacement is silent", [](WorkspaceTest& t) { return t.Target("OrvoNQ"); }, 1,
         [](P p, F) {
             // The database replaces this name without a word, but the file still holds the old
             // one, so the project counts as modified.
             EXPECT_EQ(p.GetTarget().chipId, "OrvoNB");
             EXPECT_EQ(p.IsModified(), 1);
         }},
        {"an emulator that is not available, in any case",
         [](WorkspaceTest& t) { return t.Target("OrvoD", "NOT AVAILABLE"); }, 1,
         [](P p, F) {
             // The name is compared without regard to letter case but kept as the file spells it.
             // Nothing was replaced, so the project stays unmodified.
             EXPECT_EQ(p.GetEmulatorName(), "NOT AVAILABLE");
             EXPECT_EQ(p.IsModified(), 0);
         }},
    };
    // The project object is the same for all rows, so each opening also has to clear what the last
    // one read. The port expected to be COM1 in the row on whole first words follows a row that
    // set "COM 3 = x".
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ui_.boxes.clear();
        // A new frame drops the breakpoints and start-up values of the last row. It comes without
        // the versions, so these are set again; format 400 is what the VERSION lines are measured
        // against.
        frame_ = nwb::PlainFrameServices(&db_);
        frame_.versions[0] = 400;
        frame_.versions[1] = 365;
        const std::string path = Workspace("case.nws", c.body(*this));
        EXPECT_EQ(Open(path), c.result);
        EXPECT_EQ(ui_.boxes.size(), c.boxes) << ::testing::PrintToString(BoxTexts());
        if (c.check) c.check(project_, frame_);
    }
}

// A line holds at most 259 characters, its carriage return counted: one more, in any section or
// between sections, and the file is no workspace. Each case puts the line into one place of a
// workspace that has every section; the file and its folder are left as they were.
TEST_F(WorkspaceTest, ALineLongerThan259CharactersRefusesTheWorkspace) {
    // Only the sections that make the workspace valid and current have lines of their own; the
    // others are empty, so the added line is the one thing that can decide the result.
    const std::pair<const char*, const char*> sections[] = {
        {"[PRJ VERSION]", "VERSION = 400\n"}, {"[NWB VERSION]", ""}, {"[PRJ NAME]", "TYPE = APP\n"},
        {"[MCU TARGET]", "NAME = OrvoNB\n"}, {"[EMULATOR]", "NAME = OrvoN Simulator\n"}, {"[PRJ PATH]", ""},
        {"[FILES]", "SOURCE = a.s\n"}, {"[WEB FILES]", ""}, {"[DEPENDENCIES]", ""}, {"[C SETTINGS]", ""},
        {"[ASM SETTINGS]", ""}, {"[LNK SETTINGS]", ""}, {"[KIVOOS LIBRARIES]", ""},
        {"[DEVICE DRIVERS LIBRARIES]", ""}, {"[LIB SETTINGS]", ""}, {"[DEBUG SETTINGS]", ""},
        {"[COM SETTINGS]", ""}, {"[WND STATUS]", ""}, {"[OTP SETTINGS]", ""}, {"[WATCH SETTINGS]", ""},
        {"[C WATCH SETTINGS]", ""}, {"[OVERRIDE SETTINGS]", ""}, {"[BREAKPOINT SETTINGS]", ""},
        {"[PC STACK SETTINGS]", ""}, {"[OrvoBT INITIAL SETTINGS]", ""}, {"[OrvoN INITIAL SETTINGS]", ""},
    };
    // A key line of `length` characters; `ending` counts among them.
    auto line = [](size_t length, const std::string& ending) {
        // "NOTE = " has 7 characters, so a line of 259 gets 252 times v, or 251 with a carriage
        // return. The line feed is not counted. The length must not be below head and ending
        // together, or the unsigned subtraction would wrap.
        const std::string head = "NOTE = ";
        return head + std::string(length - head.size() - ending.size(), 'v') + ending + "\n";
    };
    // The workspace with `extra` at the end of the section `place` (none: after the header).
    auto workspace = [&](const std::string& place, const std::string& extra) {
        std::string body = place.empty() ? extra : "";
        // Name is a character pointer and place a string, so this compares the text, and exactly
        // one section takes the extra line.
        for (const auto& [name, lines] : sections) body += Section(name, lines + (name == place ? extra : ""));
        return body;
    };
    // The empty place comes first and stands for the text before the first section; with the 26
    // sections and four rows that makes 108 openings.
    std::vector<std::string> places = {""};
    for (const auto& section : sections) places.emplace_back(section.first);
    // The carriage return uses up one of the 259: with it 258 other characters pass and 259 are
    // refused, though the same 259 without it pass.
    struct Row {
        size_t length;
        const char* ending;
        int result;
    } rows[] = {{259, "", 1}, {260, "", -1}, {259, "\r", 1}, {260, "\r", -1}};
    for (const std::string& place : places) {
        for (const Row& row : rows) {
            SCOPED_TRACE((place.empty() ? std::string("before the sections") : place) + ", " +
                         std::to_string(row.length) + (*row.ending ? " with CR" : ""));
            ui_.boxes.clear();
            const std::string path = Workspace("lines.nws", workspace(place, line(row.length, row.ending)));
            const std::string before = Read(path);
            EXPECT_EQ(Open(path), row.result);
            // A line that is too long is refused without a box; the result alone tells it.
            EXPECT_TRUE(ui_.boxes.empty()) << ::testing::PrintToString(BoxTexts());
            EXPECT_EQ(Read(path), before);
            // A temporary file or a backup left in the folder would make three entries.
            EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir()), {}), 2) << "the database, the file";
        }
    }
}

// The bounded line reader: the bound with and without a line feed, the end, a NUL kept, and a line
// without end given up once the bound is passed, not read on.
TEST(BoundedLineReader, TakesLinesUpToTheBoundAndNoFurther) {
    using nwb::text::LineRead;
    // The bound is 5 in these rows. A text of five characters is a line whether a line feed
    // follows or not, an empty line is a Line and not the End, and the text with a NUL is built
    // with its length, as the literal alone would stop at the NUL.
    struct Row {
        std::string text;
        LineRead want;
        std::string line;
    } rows[] = {
        {std::string(5, 'a') + "\nrest", LineRead::Line, "aaaaa"},
        {std::string(5, 'a'), LineRead::Line, "aaaaa"},
        {std::string(6, 'a') + "\n", LineRead::TooLong, ""},
        {"\n", LineRead::Line, ""},
        {std::string("a\0b\n", 4), LineRead::Line, std::string("a\0b", 3)},
        {"", LineRead::End, ""},
    };
    for (const Row& row : rows) {
        std::istringstream in(row.text);
        // The stale text must be gone also after TooLong and End, so a caller never sees an
        // earlier line or the start of a cut one.
        std::string line = "stale";
        EXPECT_EQ(nwb::text::ReadLineWithin(in, line, 5), row.want) << ::testing::PrintToString(row.text);
        EXPECT_EQ(line, row.line);
    }
    // A stream of 'x' without end, handed over a character at a time.
    struct Endless : std::streambuf {
        char c = 'x';
        size_t taken = 0;
        int_type underflow() override {
            ++taken;
            // The buffer offers exactly one character, so the stream has to call again for the
            // next, and taken counts the characters that were really asked for.
            setg(&c, &c, &c + 1);
            return traits_type::to_int_type(c);
        }
    } endless;
    std::istream in(&endless);
    std::string line;
    EXPECT_EQ(nwb::text::ReadLineWithin(in, line, nwb::text::kMaxSettingsLine), LineRead::TooLong);
    // One character past the bound is needed, since only that one tells whether the line ends
    // there or goes on.
    EXPECT_LE(endless.taken, nwb::text::kMaxSettingsLine + 1);
}

// A 10 MiB source name: the reading stops at the bound, the name reaches nothing.
TEST_F(WorkspaceTest, ATenMebibyteLineIsRefused) {
    const std::string huge(10u << 20, 'n');
    // An ordinary source comes before the huge one, so the refusal happens in the middle of a
    // section that has already given a name.
    const std::string path = Workspace("huge.nws", Target() + Section("[FILES]", "SOURCE = a.s\nSOURCE = " + huge + "\n"));
    const std::string before = Read(path);
    EXPECT_EQ(Open(path), -1);
    // The list may be empty or hold the short name; what counts is that no part of the long one,
    // not even a cut start of 300 characters, was taken.
    for (const auto& node : project_.GetSourceFileNodes()) EXPECT_LT(node.path.size(), 300u);
    for (const auto& entry : project_.GetFileSettings()) EXPECT_LT(entry.path.size(), 300u);
    EXPECT_EQ(Read(path), before);
}

// Two sources that would build one object, as an earlier version stored them:
// both are kept as stored, and the opening says the pair once, naming both.
TEST_F(WorkspaceTest, SourcesThatBuildOneObjectAreKeptAndSaidOnce) {
    const std::string path = Workspace("pair.nws", Target() + Section("[FILES]",
                                                                       "SOURCE = sub1\\util.s\nSOURCE = main.s\n"
                                                                       "SOURCE = sub2\\util.s\nSOURCE = sub2\\util.o\n"));
    ASSERT_EQ(Open(path), 1);
    // All four stay, the stored object file included; the clash is reported and not resolved by
    // dropping a source.
    EXPECT_EQ(project_.GetSourceFileNodes().size(), 4u);
    ASSERT_EQ(ui_.boxes.size(), 1u) << ::testing::PrintToString(BoxTexts());
    const std::string& said = ui_.boxes[0].text;
    // The two sources stand together in the order of the file, though main.s lies between them
    // there.
    EXPECT_NE(said.find(dir() + "sub1/util.s\n" + dir() + "sub2/util.s\n"), std::string::npos) << said;
    // Objects are built in the project folder and not beside their sources, which is why util.s in
    // sub1 and in sub2 both lead to the one util.o.
    EXPECT_NE(said.find(dir() + "util.o"), std::string::npos) << said;
    EXPECT_EQ(said.find("main.s"), std::string::npos) << said;
    // The stored sub2/util.o is another file than the built util.o, so it is no part of the clash.
    EXPECT_EQ(said.find("sub2/util.o"), std::string::npos) << said;
}

TEST_F(WorkspaceTest, NamesTheDatabaseReplacesAreShown) {
    // Each row has one name that does not hold. A chip or emulator with a successor is replaced by
    // it; an emulator nobody knows becomes "Not Available", and the project opens all the same.
    struct Case {
        const char* chip;
        const char* emulator;
        const char* box;
        const char* finalEmulator;
    } cases[] = {
        {"OrvoNX", "OrvoN Simulator", "OrvoNX target name is no longer valid. The name will be changed to OrvoNB.",
         "OrvoN Simulator"},
        {"OrvoNB", "Old Sim", "Old Sim emulator name is no longer valid. The name will be changed to OrvoN Simulator.",
         "OrvoN Simulator"},
        {"OrvoNB", "Nonsense", "Nonsense is an invalid emulator Name", "Not Available"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.box);
        ui_.boxes.clear();
        ASSERT_EQ(Open(Workspace("names.nws", Target(c.chip, c.emulator))), 1);
        ASSERT_EQ(ui_.boxes.size(), 1u);
        EXPECT_EQ(ui_.boxes[0].text, c.box);
        EXPECT_EQ(project_.GetTarget().chipId, "OrvoNB");
        EXPECT_EQ(project_.GetEmulatorName(), c.finalEmulator);
        // The names in memory no longer match the file, so the project must ask to be saved.
        EXPECT_EQ(project_.IsModified(), 1);
    }
}

TEST_F(WorkspaceTest, NewerFormatIsRefused) {
    // 401 is one above the current 400, the smallest step that counts as newer; 400 itself opens
    // without a question.
    EXPECT_EQ(Open(Workspace("newer.nws", Section("[PRJ VERSION]", "VERSION = 401\n") + Target())), -1);
    ASSERT_EQ(ui_.boxes.size(), 1u);
    EXPECT_EQ(ui_.boxes[0].text, "Project Format is not supported. Project file was created by newer version");
}

// A database that could not tell the current version at start-up (the frame
// kept 0) does not make a workspace of today's version "newer": the database's
// own failure, naming its file, is what the user sees.
TEST_F(WorkspaceTest, UnknownVersionOfABrokenDatabaseIsNotANewerFormat) {
    // Measured against 0 the stored 400 would look newer, just as 401 does against 400, so 0 has
    // to be treated as not known.
    frame_.versions[0] = frame_.versions[1] = 0;
    const std::string broken = dir() + "broken.nvd";
    WriteFile(broken, "this is no database, only text long enough to be read as a header of one\n");
    // The path is changed before the opening, so the failure comes while the reader asks the
    // database for the target.
    db_.SetPath(broken);
    EXPECT_EQ(Open(Workspace("today.nws", Section("[PRJ VERSION]", "VERSION = 400\n") + Target())), -1);
    ASSERT_EQ(ui_.boxes.size(), 1u) << ::testing::PrintToString(BoxTexts());
    EXPECT_NE(ui_.boxes[0].text.find(broken), std::string::npos) << ui_.boxes[0].text;
    EXPECT_EQ(ui_.boxes[0].text.find("newer version"), std::string::npos) << ui_.boxes[0].text;
}

TEST_F(WorkspaceTest, OlderFormatOffersABackup) {
    const std::string body = Section("[PRJ VERSION]", "VERSION = 300\n") + Target();
    // No backup wanted: opened and marked modified.
    ui_.answers = {MsgAnswer::No};
    EXPECT_EQ(Open(Workspace("old.nws", body)), 1);
    EXPECT_EQ(project_.IsModified(), 1);
    // Backup wanted, dialog cancelled, then refusing to open without one.
    ui_.boxes.clear();
    // Yes goes to the backup question. No name has been set for the save dialog, which stands for
    // a cancelled one, and No then refuses to go on without a backup.
    ui_.answers = {MsgAnswer::Yes, MsgAnswer::No};
    EXPECT_EQ(Open(Workspace("old.nws", body)), -1);
    ASSERT_EQ(ui_.boxes.size(), 2u);
    EXPECT_NE(ui_.boxes[1].text.find("Project of previous format has not been saved"), std::string::npos);
    // Backup to a chosen name without extension, over a read-only file after asking.
    ui_.boxes.clear();
    WriteFile(dir() + "copy.nws", "old copy");
    ::chmod((dir() + "copy.nws").c_str(), 0444);
    // The extension is added before the check for an existing file: the question below names
    // copy.nws, not copy.
    ui_.saveAnswer = dir() + "copy";
    ui_.answers = {MsgAnswer::Yes, MsgAnswer::Yes};
    EXPECT_EQ(Open(Workspace("old.nws", body)), 1);
    ASSERT_EQ(ui_.boxes.size(), 2u);
    EXPECT_EQ(ui_.boxes[1].text, "File " + dir() + "copy.nws exists. Overwrite?");
    // The copy equals the file that was opened, and that file still has its old format: the
    // opening converts in memory only and leaves the project modified.
    EXPECT_EQ(Read(dir() + "copy.nws"), Read(dir() + "old.nws"));
    EXPECT_EQ(project_.IsModified(), 1);
    ASSERT_FALSE(ui_.saveRequests.empty());
    EXPECT_EQ(ui_.saveRequests.back().title, "Save Project As");
    EXPECT_EQ(ui_.saveRequests.back().folder, dir());
}

TEST_F(WorkspaceTest, MovedProjectQuestion) {
    // The stored folder is not the scratch folder, so the file looks moved. One source is stored
    // relative to the project and one absolute, outside the old folder, because the answers treat
    // the two differently.
    const std::string body = Target() + Section("[PRJ PATH]", "PATH = \\old\\place\\\n") +
                             Section("[FILES]", "SOURCE = src\\a.s\nSOURCE = \\lib\\b.s\n");
    // Cancel: nothing opened, the project cleared.
    ui_.answers = {MsgAnswer::Cancel};
    // Cancel gives 0, apart from the -1 of a file that cannot be read, so a caller can tell the
    // user's choice from a failure.
    EXPECT_EQ(Open(Workspace("moved.nws", body)), 0);
    EXPECT_TRUE(project_.GetFileSettings().empty());
    EXPECT_EQ(project_.GetProjectFolder(), "/");
    // No: the sources keep their old places, stored absolute.
    ui_.answers = {MsgAnswer::No};
    EXPECT_EQ(Open(Workspace("moved.nws", body)), 1);
    ASSERT_EQ(project_.GetFileSettings().size(), 2u);
    EXPECT_EQ(project_.GetFileSettings()[0].path, "/old/place/src/a.s");
    EXPECT_EQ(project_.GetFileSettings()[1].path, "/lib/b.s");
    // Yes: the sources under the old folder move along and the workspace is written at once.
    ui_.answers = {MsgAnswer::Yes};
    const std::string path = Workspace("moved.nws", body);
    EXPECT_EQ(Open(path), 1);
    EXPECT_EQ(project_.GetProjectFolder(), dir());
    EXPECT_EQ(project_.GetSourceFileNodes().front().path, dir() + "src/a.s");
    EXPECT_EQ(project_.GetSourceFileNodes().back().path, "/lib/b.s");
    // No write was called here: the new PATH line comes from the opening itself. The relative
    // source line stays as it was, since it now counts from the new folder, and the absolute one
    // still names its old place.
    const std::string written = Read(path);
    EXPECT_NE(written.find("PATH = " + nwb::ppath::ToStored(dir()) + "\n"), std::string::npos);
    EXPECT_NE(written.find("SOURCE = src\\a.s\n"), std::string::npos);
    EXPECT_NE(written.find("SOURCE = \\lib\\b.s\n"), std::string::npos);
}

// However its path is spelled, a project where its file says it is is not taken
// for moved: no question, its paths the plain ones, the file as it was. A folder
// an older build stored with "." steps is the same folder; a linked folder is
// asked about, as ever.
TEST_F(WorkspaceTest, AnUnmovedProjectIsNotTakenForMovedWhateverTheSpelling) {
    // This folder has to exist, because the system walks through it when it resolves other/../ in
    // one of the rows.
    std::filesystem::create_directories(dir() + "other");
    // The second name has letters outside ASCII. The rule on forbidden characters concerns the
    // name of the project file, which is demo or dotted here, not its folder.
    for (const std::string name : {"proj", "prøjekt-é"}) {
        const std::string folder = dir() + name + "/";
        const std::string files = Section("[FILES]", "SOURCE = src\\a.s\n");
        const std::string plain = Workspace(name + "/demo.nws", Target() + Section("[PRJ PATH]", "PATH = " + nwb::ppath::ToStored(folder) + "\n") + files);
        // Here the extra step is in the file and not in the path it is opened by: its PATH line
        // ends in a dot and a separator behind the folder.
        const std::string dotted = Workspace(name + "/dotted.nws", Target() + Section("[PRJ PATH]", "PATH = " + nwb::ppath::ToStored(folder) + ".\\\n") + files);
        struct Row {
            std::string spelled, workspace;
        } rows[] = {
            {folder + "./demo.nws", plain},
            {dir() + "other/../" + name + "/demo.nws", plain},
            {dir() + name + "//demo.nws", plain},
            {dir() + "/./" + name + "/.//demo.nws", plain},
            {dotted, dotted},
        };
        for (const Row& row : rows) {
            SCOPED_TRACE(row.spelled);
            const std::string before = Read(row.workspace);
            ui_.boxes.clear();
            ASSERT_EQ(Open(row.spelled), 1);
            EXPECT_TRUE(ui_.boxes.empty()) << ::testing::PrintToString(BoxTexts());
            // The project keeps the plain path, so later comparisons and relative names do not
            // depend on how the file was reached.
            EXPECT_EQ(project_.GetWorkspacePath(), row.workspace);
            EXPECT_EQ(project_.GetProjectFolder(), folder);
            ASSERT_EQ(project_.GetSourceFileNodes().size(), 1u);
            EXPECT_EQ(project_.GetSourceFileNodes().front().path, folder + "src/a.s");
            EXPECT_FALSE(project_.IsModified());
            // An unneeded move would have rewritten the file at once, as a Yes to the moved
            // question does.
            EXPECT_EQ(Read(row.workspace), before);
        }
        const std::string linked = dir() + "linked-" + name;
        // The same files reached through a link count as lying in another folder, so the question
        // is asked. With No the project stays in the folder its file names.
        std::filesystem::create_directory_symlink(folder, linked);
        ui_.boxes.clear();
        ui_.answers = {MsgAnswer::No};
        ASSERT_EQ(Open(linked + "/demo.nws"), 1);
        EXPECT_EQ(BoxTexts(), std::vector<std::string>{nwb::res::LoadString(nwb::res::IDS_PROJECT_MOVED)});
        EXPECT_EQ(project_.GetProjectFolder(), folder);
        // A new project's file named so is the plain one too.
        project_.SetProjectFile(folder + "./src/..//new.nws");
        EXPECT_EQ(project_.GetWorkspacePath(), folder + "new.nws");
        EXPECT_EQ(project_.GetProjectFolder(), folder);
    }
}

// Yes to the moved question that cannot write the project file (read-only, or
// a folder too deep for the file's path line): the reason is said once after
// the question, and the project is open in its new folder, unsaved, its file
// as it was.
TEST_F(WorkspaceTest, AMoveThatCannotBeWrittenIsSaidAndTheProjectStaysOpenUnsaved) {
    const std::string body = Target() + Section("[PRJ PATH]", "PATH = \\old\\place\\\n") +
                             Section("[FILES]", "SOURCE = src\\a.s\n");
    // "PATH = " and the folder: past the 259 characters of a line.
    std::string deep = dir() + std::string(120, 'd') + "/";
    // The second part fills the path up to 260 characters and the slash makes 261; with the 7 of
    // "PATH = " the line is well past 259. The subtraction needs a scratch folder short enough to
    // leave the first part below 260.
    deep += std::string(260 - deep.size(), 'e') + "/";
    const struct Row {
        const char* name;
        std::string folder;
        bool readOnly;
        std::string reason;
    } rows[] = {
        {"read-only", dir() + "moved/", true, ": cannot be written: Permission denied"},
        {"read-only, non-ASCII folder", dir() + "verschöben-é/", true, ": cannot be written: Permission denied"},
        {"deep folder", deep, false, ": not saved: the value of PATH in [PRJ PATH] is too long for a workspace line."},
    };
    const std::string database = dir() + "test.nvd";
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Workspace takes a name relative to the scratch folder, so that prefix is cut off again.
        const std::string path = Workspace(row.folder.substr(dir().size()) + "demo.nws", body);
        const std::string before = Read(path);
        if (row.readOnly) ::chmod(path.c_str(), 0444);
        // A mode of 0444 does not stop a superuser, so the rows that rely on it ask for an
        // ordinary user. What happened comes back as one string, since objects changed in a child
        // process are not seen here.
        const std::optional<std::string> seen = RunRow(row.readOnly, scratch_.path(), row.name, [&] {
            // A project of its own: the child of a superuser's run has no other.
            ScriptedUi ui;
            ui.answers = {MsgAnswer::Yes};
            nwb::NrMcuDatabase db(ui);
            db.SetPath(database);
            db.Init();
            nwb::PlainFrameServices frame(&db);
            // A new frame does not know the versions; without them the row would not run under the
            // conditions of the other tests.
            frame.versions[0] = frame_.versions[0];
            frame.versions[1] = frame_.versions[1];
            ChosenTools tools;
            nwb::NrProject project(db, frame, tools, ui);
            // False reads an existing project; true is for one just created.
            const int read = project.ReadWorkspace(path, false);
            std::string said = "read " + std::to_string(read) + (project.IsModified() ? ", unsaved" : ", saved") +
                               " in " + project.GetProjectFolder() + "\n";
            for (const auto& box : ui.boxes) said += box.text + "\n";
            return said;
        });
        if (!seen) continue;
        // The whole text is compared, so the order counts: first the question, then one message
        // with path, reason and what became of the project. A message said twice would fail.
        EXPECT_EQ(*seen, "read 1, unsaved in " + row.folder + "\n" + nwb::res::LoadString(nwb::res::IDS_PROJECT_MOVED) +
                             "\n" + path + row.reason + nwb::NrProject::kMoveNotSavedText + "\n");
        EXPECT_EQ(Read(path), before);
    }
}

TEST_F(WorkspaceTest, ForbiddenCharactersInTheName) {
    const std::string path = Workspace("my-project.nws", Target());
    // The hyphen in the file name is enough for the refusal, though the content is valid.
    EXPECT_EQ(Open(path), -1);
    ASSERT_EQ(ui_.boxes.size(), 1u);
    EXPECT_EQ(ui_.boxes[0].icon, nwb::MsgIcon::Error);
    // rfind from position 0 asks whether the text begins so, the two blanks before "is" included;
    // what follows is left open.
    EXPECT_EQ(ui_.boxes[0].text.rfind("The project file name, 'my-project',  is invalid.", 0), 0u);
    EXPECT_EQ(Open(dir() + "absent.nws"), -1);
}

TEST_F(WorkspaceTest, FailedWriteKeepsTheOldFile) {
    const std::string path = FullWorkspace();
    ASSERT_EQ(Open(path), 1);
    const std::string before = Read(path);
    // The new settings make the text to be written differ from the old, so an unchanged file
    // proves that nothing of it arrived.
    project_.SetComSettings("COM7", "1200");
    // The disk takes no more than a few hundred bytes of a new file.
    struct rlimit old {};
    ::getrlimit(RLIMIT_FSIZE, &old);
    // Writing past the limit raises SIGXFSZ, which ends the process by default. Ignored, it lets
    // the write fail with an error that the project can report as "File too large".
    void (*oldHandler)(int) = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = old;
    // Only the soft limit is lowered, so it can be raised again without special rights.
    small.rlim_cur = 512;
    ::setrlimit(RLIMIT_FSIZE, &small);
    // The result is kept and checked later, because the limit holds for the whole process and
    // would also hit what a failed check writes to a file.
    const bool written = project_.WriteWorkspace();
    ::setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, oldHandler);
    EXPECT_FALSE(written);
    EXPECT_EQ(project_.WriteFailureText(), path + ": cannot be written: File too large");
    EXPECT_EQ(Read(path), before);
    // A folder that is gone.
    project_.SetProjectFile(dir() + "gone/full.nws");
    // A plain save does not offer to create the folder, unlike WriteSettings; it fails and names
    // the folder.
    EXPECT_FALSE(project_.WriteWorkspace());
    EXPECT_EQ(project_.WriteFailureText(), dir() + "gone/full.nws: cannot be written: cannot create a file in " + dir() +
                                                  "gone: No such file or directory");
    // Without the limit the same project is written.
    project_.SetProjectFile(path);
    // The failures left the project in memory as it was: COM7, set before the first of them, is
    // what now reaches the file.
    EXPECT_TRUE(project_.WriteWorkspace());
    EXPECT_NE(Read(path).find("PORT = COM7\n"), std::string::npos);
}

// However a line break reaches a value (a source name, the project's folder),
// the writer never starts a line with it: nothing is written, the old file stays.
TEST_F(WorkspaceTest, AValueWithALineBreakIsNeverWritten) {
    const std::string path = FullWorkspace();
    ASSERT_EQ(Open(path), 1);
    const std::string before = Read(path);
    nwb::SRCFILEINFO crafted;
    // Written as it stands, this name would end the [FILES] section and start a target section of
    // its own, and the next reading could take DalenA for the chip.
    crafted.path = "x.s\n#end\n\n[MCU TARGET]\n#begin\nNAME = DalenA";
    project_.SetFileSettings({crafted}, nullptr);
    EXPECT_FALSE(project_.WriteWorkspace());
    EXPECT_EQ(Read(path), before);
    // The save names the key and what it holds, not the file system.
    EXPECT_EQ(
        project_.WriteFailureText(),
        path + ": not saved: the value of SOURCE in [FILES] holds a line feed, which a workspace line cannot keep.");
    // The crafted source is taken out, because the text expected below is about PORT and a SOURCE
    // that also fails could be named instead.
    project_.SetFileSettings({}, nullptr);
    // Where a value holds more than one such character the first is named: "COM7\r\n" reports the
    // carriage return. The value with a NUL is built from single characters, since a literal would
    // end there.
    const struct {
        std::string port;
        const char* holds;
    } values[] = {
        {"COM\r7", "a carriage return"},
        {"COM7\r\n", "a carriage return"},
        {"CO\nM7", "a line feed"},
        {std::string{'C', 'O', 'M', '\0', '7'}, "a NUL character"},
    };
    for (const auto& v : values) {
        project_.SetComSettings(v.port, "1200");
        EXPECT_FALSE(project_.WriteWorkspace()) << v.holds;
        EXPECT_EQ(project_.WriteFailureText(), path + ": not saved: the value of PORT in [COM SETTINGS] holds " +
                                                   v.holds + ", which a workspace line cannot keep.");
        EXPECT_EQ(Read(path), before);
    }
    project_.SetFileSettings({crafted}, nullptr);
    // Through the adding, such a name is refused with a message and nothing changes.
    std::string added = dir() + "y.s\r\n[FILES]";
    const size_t sources = project_.GetSourceFileNodes().size();
    ui_.boxes.clear();
    // The adding checks the name itself, before a save could fail on it, so the list keeps its
    // length.
    EXPECT_EQ(project_.AddFile(added), nwb::NrProject::kFileRefused);
    EXPECT_EQ(project_.GetSourceFileNodes().size(), sources);
    ASSERT_EQ(ui_.boxes.size(), 1u);
    EXPECT_NE(ui_.boxes[0].text.find("cannot be added to the project"), std::string::npos);
}

// A linker setting its option item would not give back is not written: the save
// names the key, the character and the setting, and the old file stays whole.
TEST_F(WorkspaceTest, ALinkerItemThatWouldReadBackCutIsNeverWritten) {
    // The linker driver has to be there, since it is the one that reports a setting its option
    // item cannot hold.
    tools_.linker = true;
    const std::string path = FullWorkspace();
    ASSERT_EQ(Open(path), 1);
    ASSERT_NE(tools_.madeLinker, nullptr);
    const std::string before = Read(path);
    // The test linker is told to report this setting. An equals sign would be read back as the end
    // of the name, so the value would come back cut.
    tools_.madeLinker->unkept = nwb::UnkeptSetting{"Symbol Definition value", '='};
    EXPECT_FALSE(project_.WriteWorkspace());
    EXPECT_EQ(project_.WriteFailureText(),
              path +
                  ": not saved: the value of LNK in [LNK SETTINGS] holds the character "
                  "'=' in the Symbol Definition value, which its option item cannot keep.");
    EXPECT_EQ(Read(path), before);
    // The refusal leaves no trace: once the linker has nothing to report, the same project is
    // written.
    tools_.madeLinker->unkept.reset();
    EXPECT_TRUE(project_.WriteWorkspace());
}

// A name takes one workspace line: one that would not fit is refused when added, with a message
// that shows no more than the start of a name of any length, and never written.
TEST_F(WorkspaceTest, NamesTooLongForAWorkspaceLineAreNeverTaken) {
    const std::string path = FullWorkspace();
    ASSERT_EQ(Open(path), 1);
    const std::string before = Read(path);
    const size_t sources = project_.GetSourceFileNodes().size();
    // "SOURCE = " and the name relative to the project folder: 259 characters at most.
    const std::string folders = std::string(100, 'a') + "/" + std::string(100, 'b') + "/";
    std::filesystem::create_directories(dir() + folders);
    struct Row {
        std::string name;
        int result;
    } rows[] = {
        {folders + std::string(250 - folders.size(), 'c'), 1},
        {folders + std::string(251 - folders.size(), 'd'), nwb::NrProject::kFileRefused},
        {std::string(10u << 20, 'e'), nwb::NrProject::kFileRefused},
    };
    size_t added = 0;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name.size());
        // The first two names exist as files, so a refusal is about the length and not about a
        // missing file. The third is longer than the system takes for a path and cannot be
        // created.
        if (row.name.size() < 300) WriteFile(dir() + row.name, "nop\n");
        ui_.boxes.clear();
        std::string name = dir() + row.name;
        // The name is passed with the scratch folder in front, yet the first row is taken: what
        // counts is the relative form that goes into the file.
        EXPECT_EQ(project_.AddFile(name), row.result);
        if (row.result == 1) {
            ++added;
            EXPECT_TRUE(ui_.boxes.empty()) << ::testing::PrintToString(BoxTexts());
        } else {
            ASSERT_EQ(ui_.boxes.size(), 1u);
            EXPECT_NE(ui_.boxes[0].text.find("its path is too long"), std::string::npos);
            EXPECT_LT(ui_.boxes[0].text.size(), 2000u);
        }
        // One more than at the start after the first row, and still one more after the two that
        // are refused.
        EXPECT_EQ(project_.GetSourceFileNodes().size(), sources + added);
    }
    // A name that reached the project some other way is not written: the old file stays.
    nwb::SRCFILEINFO crafted;
    // 251 and the 9 of "SOURCE = " make 260, one too many. SetFileSettings does not check this, so
    // the writer has to.
    crafted.path = std::string(251, 'f');
    project_.SetFileSettings({crafted}, nullptr);
    EXPECT_FALSE(project_.WriteWorkspace());
    EXPECT_EQ(Read(path), before);
}

TEST_F(WorkspaceTest, ReadOnlyWorkspaceIsNotReplaced) {
    const std::string path = FullWorkspace();
    ASSERT_EQ(Open(path), 1);
    const std::string before = Read(path);
    project_.SetComSettings("COM7", "1200");
    ::chmod(path.c_str(), 0444);
    // Access tells whether the mode binds this user at all. A superuser could write in spite of
    // it, and the checks below would then fail without cause.
    if (::access(path.c_str(), W_OK) == 0) GTEST_SKIP() << "running as a user who may write anything";
    // The folder is still writable, so putting a new file in place of the old one would succeed;
    // the mode of the file itself has to be respected.
    EXPECT_FALSE(project_.WriteWorkspace());
    EXPECT_EQ(project_.WriteFailureText(), path + ": cannot be written: Permission denied");
    EXPECT_EQ(Read(path), before);
}

TEST_F(WorkspaceTest, SettingsFileOfANewProject) {
    // A folder without a file name: the project is still unnamed, and the settings go to
    // noname.nws in that folder.
    project_.SetProjectFile(dir() + "fresh/");
    ASSERT_TRUE(project_.SetTarget("OrvoNB", "", "OrvoN Simulator"));
    // The flags are set before the three calls, which go by them. The compiler is not among the
    // tools turned on here, and the file has no [C SETTINGS].
    tools_.assembler = tools_.linker = tools_.archiver = true;
    tools_.CreateAssembler(project_.GetTarget());
    tools_.CreateLinker(project_.GetTarget());
    tools_.CreateArchiver(project_.GetTarget());
    // The folder is missing: declining leaves nothing behind.
    ui_.answers = {MsgAnswer::No};
    // Declining to create the folder is reported as a failed write, so a caller does not go on
    // with a file that is not there.
    EXPECT_FALSE(project_.WriteSettings());
    EXPECT_FALSE(nwb::ppath::FolderExists(dir() + "fresh"));
    ui_.answers = {MsgAnswer::Yes};
    ASSERT_TRUE(project_.WriteSettings());
    EXPECT_EQ(project_.GetWorkspacePath(), dir() + "fresh/noname.nws");
    const std::string text = Read(dir() + "fresh/noname.nws");
    std::vector<std::string> sections;
    // A section starts with a bracket right after a line feed. at + 1 skips that line feed, and
    // the length runs to the next one: with the first at 1 and the next at 5 it is 5 - 1 - 1 = 3,
    // enough for "[A]".
    for (size_t at = text.find("\n["); at != std::string::npos; at = text.find("\n[", at + 1))
        sections.push_back(text.substr(at + 1, text.find('\n', at + 1) - at - 1));
    // Names and order are both fixed. Sections about a project's content, such as [FILES] and [PRJ
    // PATH], are not in this first file.
    EXPECT_EQ(sections, (std::vector<std::string>{"[PRJ VERSION]", "[NWB VERSION]", "[MCU TARGET]", "[EMULATOR]",
                                                  "[PRJ NAME]", "[LIB SETTINGS]", "[ASM SETTINGS]", "[LNK SETTINGS]",
                                                  "[COM SETTINGS]", "[WND STATUS]", "[OTP SETTINGS]",
                                                  "[WATCH SETTINGS]", "[OVERRIDE SETTINGS]"}));
    // The tools start from their new-project defaults.
    EXPECT_NE(text.find("[LIB SETTINGS]\n#begin\nLIB = -q\n#end\n"), std::string::npos);
    EXPECT_NE(text.find("[ASM SETTINGS]\n#begin\nASM = -g\n#end\n"), std::string::npos);
    EXPECT_NE(text.find("VERSION = 400\n"), std::string::npos);
    // Read back as the new-project command does: the linker takes its debug defaults.
    project_.Clear();
    // The project was cleared, so the emulator name below comes from the file. True marks the
    // project as just created, and the linker gets "debug defaults" alone, without the "defaults"
    // of an ordinary opening.
    EXPECT_EQ(project_.ReadWorkspace(dir() + "fresh/noname.nws", true), 1);
    EXPECT_EQ(tools_.madeLinker->calls, (std::vector<std::string>{"debug defaults"}));
    EXPECT_EQ(project_.GetEmulatorName(), "OrvoN Simulator");
}

}  // namespace
}  // namespace nwbtest
