// Every chip New Project offers, its shipped device rows against what the chip is: each range of
// the chip row inside the memory it names and apart from every other range of that memory, the
// default stack pointer in the chip's RAM, the device sheet's figures and the sizes its
// description gives equal to the rows, and the ports and timer/counter tables of the Velk chips at
// the chip's own register addresses.
#include <map>
#include <optional>
#include <set>

#include "fixture.h"
#include "common/velk_peripheral_registers.h"
#include "ide/project/chip_display.h"

using namespace nwbtest;

namespace {

// One memory of the chip: its first and last address.
struct Memory {
    const char* name;
    uint64_t first;
    uint64_t last;
};

// A range row of the chip table ("<space> Start" and "<space> Length") and the memory it lies in.
struct RangeRow {
    const char* space;
    const char* memory;
};

// The column of the stack pointer the session loads, and the memory a push writes into; the
// stacks grow down and a push writes below the pointer first.
struct Stack {
    const char* column;
    const char* memory;
};

struct ChipFacts {
    const char* chip;
    const char* family;
    std::vector<Memory> memories;
    std::vector<RangeRow> ranges;
    std::optional<Stack> stack;
    // Sizes the description names ("128 KB ROM"): the text and the space whose length it is.
    std::vector<std::pair<const char*, const char*>> sizes;
};

// The chips as their processors are: the Velk cores' code and external data share the one 64 KB
// program memory; the register file is a memory of its own.
const ChipFacts kChips[] = {
    {"OrvoNB", "OrvoN", {{"code", 0, 0x1FFFF}, {"ram", 0xFFE000, 0xFFFFFF}}, {{"ROM", "code"}, {"RAM", "ram"}},
     Stack{"Default StackSPL", "ram"}, {{"128 KB ROM", "ROM"}, {"8 KB RAM", "RAM"}}},
    {"OrvoNA", "OrvoN", {{"code", 0, 0x3FFFF}, {"ram", 0xFFC000, 0xFFFFFF}}, {{"ROM", "code"}, {"RAM", "ram"}},
     Stack{"Default StackSPL", "ram"}, {{"256 KB ROM", "ROM"}, {"16 KB RAM", "RAM"}}},
    {"OrvoBTL", "OrvoB", {{"code", 0, 0x7FFF}, {"ram", 0x8000, 0xFFFF}}, {{"ROM", "code"}, {"RAM", "ram"}},
     Stack{"Default Stack", "ram"}, {{"32 KB ROM", "ROM"}, {"32 KB RAM", "RAM"}}},
    {"OrvoD", "OrvoD", {{"code", 0, 0xFFFF}, {"ram", 0x10000, 0x1FFFF}}, {{"ROM", "code"}, {"RAM", "ram"}},
     Stack{"Default Stack", "ram"}, {{"64 KB ROM", "ROM"}, {"64 KB RAM", "RAM"}}},
    // The DSP's return stack is in the core; its data memory is two banks of 256 words.
    {"DalenA", "DalenA", {{"program", 0, 0xFFF}, {"data", 0, 0x1FF}},
     {{"ROM", "program"}, {"RAM0", "data"}, {"RAM1", "data"}}, std::nullopt, {}},
    {"Velk", "Velk", {{"program", 0, 0xFFFF}, {"registers", 0, 0xFF}}, {{"ROM", "program"}, {"RFILE", "registers"}},
     Stack{"Default Stack", "registers"}, {{"4 KB ROM", "ROM"}}},
    {"VelkPlus", "VelkPlus", {{"program", 0, 0xFFFF}, {"registers", 0, 0xFFF}},
     {{"ROM", "program"}, {"XDATA", "program"}, {"RFILE", "registers"}}, Stack{"Default Stack", "registers"},
     {{"4 KB register file", "RFILE"}}},
    {"XT1040", "Xtensa", {{"code", 0x40000000, 0x4003FFFF}, {"ram", 0x60000000, 0x6001FFFF}},
     {{"ROM", "code"}, {"RAM", "ram"}}, Stack{"Default Stack", "ram"}, {{"256 KB ROM", "ROM"}, {"128 KB RAM", "RAM"}}},
};

// A value of the chip's row; none when the table has no such column or the value is null.
std::optional<int64_t> ChipValue(const std::string& path, const ChipFacts& c, const std::string& column) {
    sqlite3* db = nullptr;
    EXPECT_EQ(sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
    sqlite3_stmt* stmt = nullptr;
    const std::string sql =
        "SELECT \"" + column + "\" FROM \"" + std::string(c.family) + " family\" WHERE \"Chip ID\" = ?1";
    std::optional<int64_t> value;
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &stmt, nullptr) == SQLITE_OK) {
        sqlite3_bind_text(stmt, 1, c.chip, -1, SQLITE_STATIC);
        if (sqlite3_step(stmt) == SQLITE_ROW && sqlite3_column_type(stmt, 0) != SQLITE_NULL)
            value = sqlite3_column_int64(stmt, 0);
    }
    sqlite3_finalize(stmt);
    sqlite3_close(db);
    return value;
}

const Memory& MemoryOf(const ChipFacts& c, const std::string& name) {
    for (const Memory& m : c.memories)
        if (name == m.name) return m;
    throw std::logic_error("no memory " + name);
}

class ChipRows : public ::testing::Test {
protected:
    ChipRows() : db_(ui_) { db_.SetPath(path_); }
    ~ChipRows() override { EXPECT_TRUE(ui_.boxes.empty()) << ui_.boxes.front().text; }
    const std::string path_ = NV_SHIPPED_DEVICEDB;
    RecordingUi ui_;
    nwb::NrMcuDatabase db_;
};

}  // namespace

TEST_F(ChipRows, EveryRangeInItsMemoryApartFromTheOthersTheStackInRamAndTheSheetShowsThem) {
    for (const ChipFacts& c : kChips) {
        SCOPED_TRACE(c.chip);
        struct Placed {
            std::string space;
            std::string memory;
            uint64_t first, last;
        };
        std::vector<Placed> placed;
        for (const RangeRow& r : c.ranges) {
            const auto start = ChipValue(path_, c, std::string(r.space) + " Start");
            const auto length = ChipValue(path_, c, std::string(r.space) + " Length");
            ASSERT_TRUE(start && length) << r.space;
            ASSERT_GT(*length, 0) << r.space;
            const uint64_t first = static_cast<uint64_t>(*start), last = first + static_cast<uint64_t>(*length) - 1;
            const Memory& m = MemoryOf(c, r.memory);
            EXPECT_GE(first, m.first) << r.space;
            EXPECT_LE(last, m.last) << r.space << " runs past the " << m.name;
            for (const Placed& p : placed)
                if (p.memory == r.memory) {
                    EXPECT_TRUE(last < p.first || first > p.last)
                        << r.space << " " << std::hex << first << "-" << last << " shares the " << m.name << " with "
                        << p.space << " " << p.first << "-" << p.last;
                }
            placed.push_back({r.space, r.memory, first, last});
        }
        // New Project's ranges are the address spaces the database lists for the chip.
        nwb::TARGETINFO t;
        t.chipId = c.chip;
        std::string family = c.family;
        ASSERT_TRUE(db_.GetAddressSpaces(t, t.addressSpaceNames, family));
        for (const nwb::ADDRRANGE* r = t.addressRanges.get(); r; r = r->next.get()) {
            const auto at = std::find_if(placed.begin(), placed.end(), [&](const Placed& p) { return p.space == r->name; });
            ASSERT_NE(at, placed.end()) << r->name << " is a space of no memory of the chip";
            EXPECT_EQ(r->start, at->first) << r->name;
            EXPECT_EQ(uint64_t{r->length}, at->last - at->first + 1) << r->name;
        }
        // The device sheet: every space with its row's start and length, and every size the
        // description names the length of its row.
        nwb::ChipDisplay display;
        ASSERT_TRUE(nwb::LoadChipDisplay(db_, c.chip, display));
        std::map<std::string, std::pair<std::string, std::string>> shown;
        for (size_t i = 0; i + 2 < display.addressSpaces.size(); i += 3)
            shown[display.addressSpaces[i]] = {display.addressSpaces[i + 1], display.addressSpaces[i + 2]};
        for (const Placed& p : placed) {
            if (!shown.count(p.space)) continue;
            EXPECT_EQ(shown[p.space].first, std::to_string(p.first)) << p.space;
            EXPECT_EQ(shown[p.space].second, std::to_string(p.last - p.first + 1)) << p.space;
        }
        for (const auto& [text, space] : c.sizes) {
            EXPECT_NE(display.info.description.find(text), std::string::npos) << display.info.description;
            const int64_t kb = std::stoll(text);
            const int64_t bytes = std::string(text).find(" KB") != std::string::npos ? kb * 1024 : kb;
            EXPECT_EQ(ChipValue(path_, c, std::string(space) + " Length"), bytes) << text;
        }
        if (c.stack) {
            const auto sp = ChipValue(path_, c, c.stack->column);
            ASSERT_TRUE(sp) << c.stack->column;
            const Memory& m = MemoryOf(c, c.stack->memory);
            // The first byte a push writes lies below the pointer.
            EXPECT_GT(static_cast<uint64_t>(*sp), m.first) << std::hex << *sp;
            EXPECT_LE(static_cast<uint64_t>(*sp) - 1, m.last) << std::hex << *sp;
            std::vector<std::string> listed;
            for (const Placed& p : placed)
                if (p.memory == c.stack->memory) listed.push_back(p.space);
            // A stack in a memory the rows give a range of lies inside one of them.
            if (!listed.empty()) {
                bool inside = false;
                for (const Placed& p : placed)
                    inside = inside || (p.memory == c.stack->memory && static_cast<uint64_t>(*sp) - 1 >= p.first &&
                                        static_cast<uint64_t>(*sp) - 1 <= p.last);
                EXPECT_TRUE(inside) << c.stack->column << " " << std::hex << *sp << " lies in none of its memory's rows";
            }
        }
    }
}

// The Velk chip's register mask selects the standard window's rows and the sheet's registers and
// ports alike: what the sheet lists is what the window shows, and the ports are the chip's 0-3.
TEST_F(ChipRows, TheVelkSheetListsWhatTheStandardWindowShows) {
    nwb::ChipDisplay display;
    ASSERT_TRUE(nwb::LoadChipDisplay(db_, "Velk", display));
    nwb::CHIPINFO chip;
    ASSERT_TRUE(db_.GetChipInfo(chip, "Velk", "Velk"));
    nwb::RegisterTable table;
    ASSERT_TRUE(db_.GetRegisterTable(chip.SystemRegisterTable, table));
    std::set<std::string> windowControl, windowPorts;
    for (size_t i = 2; i < table.size(); ++i) {
        const nwb::REGISTERDESC& r = table[i];
        if (r.name == nwb::REGISTERDESC::kNoRegister || (r.mask & static_cast<uint32_t>(chip.RegisterMask)) == 0) continue;
        char hex[8];
        std::snprintf(hex, sizeof hex, "%02X", r.address);
        (r.address >= 0xF0 ? windowControl : windowPorts).insert(hex);
    }
    // The sheet's ports: its "Port n" boxes checked; the window's: the rows at register n.
    std::set<std::string> sheetPorts;
    for (const nwb::MaskBox& box : nwb::PortBoxes(display.info.registerFileBits))
        if (box.checked) sheetPorts.insert("0" + std::string(box.text).substr(5));
    EXPECT_EQ(sheetPorts, (std::set<std::string>{"00", "01", "02", "03"}));
    EXPECT_EQ(sheetPorts, windowPorts);
    std::set<std::string> sheetControl;
    for (const nwb::VelkRegisterRow& row : nwb::VelkRegisterRowsOf("Velk", display.info.registerMask))
        sheetControl.insert(row.address);
    EXPECT_EQ(sheetControl.size(), 16u);
    EXPECT_EQ(sheetControl, windowControl);
    // The program counter cell is always shown.
    EXPECT_NE(table[0].mask & static_cast<uint32_t>(chip.RegisterMask), 0u);
}

// The ports and timer/counter windows' rows: the chip's own registers, under the names its
// assembler gives them (the Velk's tables keep their names), each listed once and every one shown.
TEST_F(ChipRows, TheVelkPortAndTimerTablesAreTheChipsRegisters) {
    using Rows = velkregs::Registers;
    const struct {
        const char* family;
        const velkregs::ChipRegisters& facts;
    } cases[] = {{"Velk", velkregs::kVelk}, {"VelkPlus", velkregs::kVelkPlus}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.facts.chip);
        nwb::CHIPINFO chip;
        ASSERT_TRUE(db_.GetChipInfo(chip, c.facts.chip, c.family));
        const auto shown = [&](const std::string& name, uint32_t mask) {
            nwb::RegisterTable table;
            EXPECT_TRUE(db_.GetRegisterTable(name, table)) << name;
            Rows rows;
            for (const nwb::REGISTERDESC& r : table) {
                if (r.name == nwb::REGISTERDESC::kNoRegister) continue;
                EXPECT_NE(r.mask & mask, 0u) << r.name << " is never shown";
                EXPECT_EQ(r.size, 1) << r.name;
                EXPECT_TRUE(rows.emplace(r.name, r.address).second) << r.name << " listed twice";
            }
            return rows;
        };
        EXPECT_EQ(shown(chip.PortsRegisterTable, chip.PortsRegisterMask), c.facts.ports);
        EXPECT_EQ(shown(chip.TCRegisterTable, chip.TCRegisterMask), c.facts.timers);
    }
}
