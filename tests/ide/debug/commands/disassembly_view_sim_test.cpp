// The disassembly listing of the OrvoN sample (samples/counter.s) in the
// OrvoN simulator through the qdisorvon module: its lines as the qdislist
// tool prints them for the linked hex file, the PC marker after Go stopped
// at a breakpoint, Show Current PC Address after the listing moved away, and
// a typed unit that reaches the target.
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <fstream>
#include <sstream>

#include "commands_fixture.h"
#include "common/shell_words.h"
#include "group_listing_services.h"
#include "ide/debug/commands/disassembly.h"

namespace cmdtest {
namespace {

// One line as qdislist prints it: "AAAAAA  UU UU ...  text".
struct ListedLine {
    uint32_t address = 0;
    std::vector<uint16_t> units;
    std::string text;
};

std::string Upper(std::string s) {
    for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
}

// Upper case without blanks.
std::string Compact(const std::string& s) {
    std::string out;
    for (const char c : s)
        if (c != ' ') out += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return out;
}

class DisassemblyViewSim : public CommandsTest {
protected:
    static constexpr int kCallLine = 20;  // "call accumulate"

    ~DisassemblyViewSim() override { group_.CloseConnection(); }

    // The sample assembled with line information and linked into prog (and prog.hex) as the
    // project's program.
    void BuildSample() {
        source_ = dir_ + "counter.s";
        std::ifstream in(std::string(SAMPLES_DIR) + "/counter.s");
        std::stringstream text;
        text << in.rdbuf();
        std::ofstream(source_) << text.str();
        const std::string cd = ShellCommand({"cd", dir_}) + " && ";
        ASSERT_EQ(Run(cd + ShellWord(QASM_PATH) + " -pOrvoN -g -o counter.s"), 0);
        ASSERT_EQ(Run(cd + ShellWord(QLINK_PATH) + " -A -g -o prog counter.o"), 0);
        project_.AddSourceFile(source_);
    }
    std::vector<ListedLine> Qdislist() {
        const std::string out = dir_ + "qdislist.out";
        EXPECT_EQ(std::system((ShellCommand({ProgramFolder() + "qdislist", "-adl", "qdisorvon", dir_ + "prog.hex"}) +
                               " > " + ShellWord(out))
                                  .c_str()),
                  0);
        std::vector<ListedLine> lines;
        std::ifstream in(out);
        std::string line;
        while (std::getline(in, line)) {
            ListedLine l;
            l.address = static_cast<uint32_t>(std::stoul(line.substr(0, 6), nullptr, 16));
            // The units stand in a field of 16 after two blanks; the text follows one more blank.
            std::istringstream units(line.substr(8, 16));
            std::string unit;
            while (units >> unit) l.units.push_back(static_cast<uint16_t>(std::stoul(unit, nullptr, 16)));
            l.text = line.size() > 25 ? line.substr(25) : std::string();
            lines.push_back(l);
        }
        return lines;
    }

    std::string source_;
};

TEST_F(DisassemblyViewSim, ListsTheSampleAsQdislistAndMarksThePcAfterGo) {
    OpenProject();
    // The sample is ADL code: the session's reset starts the chip in that mode, as a new project's does.
    frame_.SetOrvoNMemorySettings(0, 0, 1);
    ASSERT_NO_FATAL_FAILURE(BuildSample());
    // Go to the breakpoint on the counter's call: the session stops there.
    views_.marks[source_].insert(kCallLine);
    group_.Run(nwb::res::ID_DEBUG_GO);
    ForgetStops();
    ASSERT_TRUE(WaitHalted()) << views_.log;
    const uint32_t pc = group_.ReadPC();
    std::string file;
    int line = 0;
    ASSERT_TRUE(group_.LineFromAddress(pc, file, &line));
    EXPECT_EQ(line, kCallLine);

    GroupListing view(group_, 12);
    ASSERT_EQ(view.Load(ProgramFolder(), "qdisorvon", 1), 1);
    view.List(0, 0x10000);
    nwb::NrCodeMemMask& listing = view.listing;

    // The lines of the code, as qdislist lists the linked file.
    const std::vector<ListedLine> expected = Qdislist();
    ASSERT_GE(expected.size(), 12u);
    const size_t code = 12;
    for (size_t i = 0; i < code; ++i) {
        SCOPED_TRACE(i);
        const nwb::DisassemblyLine& shown = listing.Lines()[i];
        EXPECT_EQ(shown.address, expected[i].address);
        EXPECT_EQ(shown.code, expected[i].units);
        const std::string text = listing.LineText(static_cast<int>(i));
        char head[16];
        std::snprintf(head, sizeof head, "%06X ", expected[i].address);
        EXPECT_EQ(text.substr(0, 7), head);
        for (size_t u = 0; u < expected[i].units.size(); ++u) {
            char unit[8];
            std::snprintf(unit, sizeof unit, "%04X", expected[i].units[u]);
            EXPECT_EQ(text.substr(7 + 5 * u, 4), unit) << u;
        }
        EXPECT_EQ(Upper(text.substr(static_cast<size_t>(listing.TextColumn()))), Upper(expected[i].text));
    }

    // The PC marker beside the call, after the stop.
    listing.ShowCodeAddress(pc, false);
    ASSERT_GE(listing.PcMarkerRow(), 0);
    const std::string pcLine = listing.LineText(listing.FirstVisible() + listing.PcMarkerRow());
    char at[16];
    std::snprintf(at, sizeof at, "%06X ", pc);
    EXPECT_EQ(pcLine.substr(0, 7), at);
    EXPECT_NE(pcLine.find("CALL"), std::string::npos) << pcLine;
    std::string marker;
    for (int i = 0; i < listing.PcMarkerRow(); ++i) marker += " \n";
    EXPECT_EQ(view.host.marker, marker + ">");

    // Elsewhere, then Show Current PC Address: the PC's line in view and marked again.
    ASSERT_TRUE(listing.GoToAddress(0x800));
    EXPECT_EQ(listing.PcMarkerRow(), -1);
    listing.OnListingCommand(nwb::discmd::kShowCurrentPcAddress);
    ASSERT_GE(listing.PcMarkerRow(), 0);
    EXPECT_EQ(listing.LineText(listing.FirstVisible() + listing.PcMarkerRow()).substr(0, 7), at);

    // A digit typed over the last digit of the table's length ("ld b,n") reaches the target.
    listing.Scroll(nwb::ScrollCode::kThumb, 0);
    int limitLine = -1;
    for (int i = 0; i < static_cast<int>(listing.Lines().size()) && limitLine < 0; ++i)
        if (Compact(listing.Lines()[static_cast<size_t>(i)].text).rfind("LDB,", 0) == 0) limitLine = i;
    ASSERT_GE(limitLine, 0);
    const uint32_t limitAddress = listing.Lines()[static_cast<size_t>(limitLine)].address + 1;
    view.model.SetCaret(limitLine * listing.LineLength() + listing.UnitColumn(1) + 3);
    listing.HandleChar(U'9');
    uint16_t unit = 0;
    ASSERT_TRUE(group_.ReadTargetMemory(&unit, limitAddress, 1, 65));
    EXPECT_EQ(unit & 0xF, 9);
    EXPECT_TRUE(ui_.boxes.empty()) << testing::PrintToString(ui_.Texts());
}

}  // namespace
}  // namespace cmdtest
