// Family and chip queries.
#include "fixture.h"

using namespace nwbtest;
using nwb::DbError;

namespace {

// Flat copy of one range node. The defaulted comparison covers name, start and length, so
// EXPECT_EQ can match whole vectors and, with them, the order of the list.
struct Space {
    std::string name;
    uint32_t start, length;
    bool operator==(const Space&) const = default;
};

// Follows the list from its head through borrowed pointers, so t keeps ownership and the vector
// has the list's order. A null head gives an empty vector.
std::vector<Space> Ranges(const nwb::TARGETINFO& t) {
    std::vector<Space> out;
    for (const nwb::ADDRRANGE* r = t.addressRanges.get(); r; r = r->next.get()) out.push_back({r->name, r->start, r->length});
    return out;
}

// Takes the bare head pointer and advances its own copy of it. Null gives no names, which is what
// chip B1 below expects.
std::vector<std::string> Names(const nwb::ADDRSPACENAME* n) {
    std::vector<std::string> out;
    for (; n; n = n->next.get()) out.push_back(n->name);
    return out;
}

}  // namespace

// The first two calls share one TARGETINFO, so the second shows which fields survive when the
// family is not found. The family is passed in lower case, and both familyName and the table name
// keep that spelling.
TEST_F(DeviceDbTest, FamilyInfo) {
    nwb::TARGETINFO t;
    std::string family = "alpha";
    ASSERT_TRUE(db_.GetFamilyInfo(t, family));
    EXPECT_EQ(t.familyName, "alpha");
    EXPECT_EQ(db_.FamilyTable(), "alpha family");
    EXPECT_EQ(db_.TableFormat(), 1);
    EXPECT_EQ(t.outputFormat, 4);
    EXPECT_EQ(t.groupId, 1);
    EXPECT_EQ(t.familyId, 3);
    EXPECT_EQ(t.compilerLibrary, "alphacc.so");
    EXPECT_EQ(t.iniFile, "alpha.ini");
    EXPECT_EQ(t.alwaysCallC, 1);  // low 8 bits of 257
    EXPECT_EQ(t.archiverLibrary, "qlibalpha.so");

    // A family that Families lacks: names stay, numbers and libraries clear, the
    // tool family is looked up with the group id already held.
    std::string unknown = "Nope";
    ASSERT_TRUE(db_.GetFamilyInfo(t, unknown));
    EXPECT_EQ(t.familyName, "alpha");
    EXPECT_EQ(db_.FamilyTable(), "alpha family");
    // The format was 1 after the first call. It is held by the database object, not by t, and is
    // reset there along with the cleared fields of t.
    EXPECT_EQ(db_.TableFormat(), 0);
    EXPECT_EQ(t.outputFormat, 0);
    EXPECT_EQ(t.compilerLibrary, "");
    EXPECT_EQ(t.familyId, 3);
    EXPECT_EQ(t.iniFile, "alpha.ini");
    EXPECT_EQ(t.archiverLibrary, "qlibalpha.so");

    // No family given: the chip's family is looked up and written back; nulls keep defaults.
    nwb::TARGETINFO beta;
    beta.chipId = "b1";
    std::string none;
    // The empty string is both input and output: chip b1 leads to its family, which comes back as
    // Beta for the caller to use in later calls.
    ASSERT_TRUE(db_.GetFamilyInfo(beta, none));
    EXPECT_EQ(none, "Beta");
    EXPECT_EQ(beta.outputFormat, 0);
    EXPECT_EQ(beta.groupId, 2);
    EXPECT_EQ(beta.alwaysCallC, 0);
    EXPECT_EQ(beta.archiverLibrary, "");

    nwb::TARGETINFO empty;
    std::string noFamily;
    // With neither a family nor a chip id there is nothing to look up, so the answer is false.
    EXPECT_FALSE(db_.GetFamilyInfo(empty, noFamily));
}

// The cases run in order on one database object, so its flags have to be worked out anew for each
// chip: the A chips set xdata and bank mask, B1 must show both false again, and V1 sets prog
// alone.
TEST_F(DeviceDbTest, AddressSpaces) {
    struct Case {
        std::string chip, family;
        std::vector<std::string> names;
        std::vector<Space> ranges;
        int32_t exclude;
        std::string excludeText, description;
        int32_t romless;
        bool xdata, prog, bankMask;
    } cases[] = {
        // Three spaces come back last first; the lower-case xdata sets the flag. The chip starts
        // at 100h, inside its ROM: the ROM's range is still the whole ROM, which holds its vectors.
        {"A1", "Alpha", {"Expanded Bank Mask", "xdata", "ROM"},
         {{"Expanded Bank Mask", 100, 200}, {"xdata", 4096, 8192}, {"ROM", 0, 32768}}, 2, "exclude this",
         "first chip", 0, true, false, true},
        // Exclude Number 0 or below clears the exclusion; a null description is empty; null ranges read 0.
        {"A2", "Alpha", {"Expanded Bank Mask", "xdata", "ROM"},
         {{"Expanded Bank Mask", 48, 64}, {"xdata", 0, 0}, {"ROM", 16, 32}}, 0, "", "", 1, true, false, true},
        {"A3", "Alpha", {"Expanded Bank Mask", "xdata", "ROM"},
         {{"Expanded Bank Mask", 3, 4}, {"xdata", 0, 0}, {"ROM", 1, 2}}, 0, "", "third", 0, true, false, true},
        {"B1", "Beta", {}, {}, 0, "", "no rom length", 0, false, false, false},
        {"V1", "", {"RFILE", "PROG"}, {{"RFILE", 0, 256}, {"PROG", 0, 4096}}, 0, "", "velk chip", 0, false, true, false},
    };
    for (const Case& c : cases) {
        nwb::TARGETINFO t;
        t.chipId = c.chip;
        // Seeded so that an empty expected text proves the call cleared the field rather than left
        // it alone.
        t.excludeText = "stale";
        // A copy goes in, so the case keeps its own string whatever the call does to it. For V1 it
        // is empty and the chip id alone has to lead to the rows.
        std::string family = c.family;
        // The name list is passed as a separate argument although it belongs to t; the ranges, the
        // count and the exclusion are read back from t itself.
        ASSERT_TRUE(db_.GetAddressSpaces(t, t.addressSpaceNames, family)) << c.chip;
        EXPECT_EQ(Names(t.addressSpaceNames.get()), c.names) << c.chip;
        EXPECT_EQ(Ranges(t), c.ranges) << c.chip;
        EXPECT_EQ(t.addressSpaceCount, static_cast<int32_t>(c.names.size())) << c.chip;
        EXPECT_EQ(t.exclude, c.exclude) << c.chip;
        EXPECT_EQ(t.excludeText, c.excludeText) << c.chip;
        EXPECT_EQ(t.description, c.description) << c.chip;
        EXPECT_EQ(t.romless, c.romless) << c.chip;
        // These three answers describe the chip loaded last, so they have to be read before the
        // next GetAddressSpaces call replaces them.
        EXPECT_EQ(db_.HasXData(), c.xdata) << c.chip;
        EXPECT_EQ(db_.HasProg(), c.prog) << c.chip;
        EXPECT_EQ(db_.HasExpandedBankMask(), c.bankMask) << c.chip;
    }
    EXPECT_TRUE(TakeBoxes().empty());

    // A chip the family lacks: the failure is shown and the answer is false.
    nwb::TARGETINFO t;
    t.chipId = "zz";
    std::string family = "Alpha";
    EXPECT_FALSE(db_.GetAddressSpaces(t, t.addressSpaceNames, family));
    EXPECT_EQ(TakeBoxes(), std::vector<std::string>{"No current record."});
}

// Both helpers take over the old head and return the new one, so the result must be stored or the
// list is lost. Adding "first" and then "second" gives second, first; building a list this way
// reverses the order of its source.
TEST_F(DeviceDbTest, NewNodesGoInFront) {
    auto names = nwb::NrMcuDatabase::NewAddressSpaceName(nullptr, "first");
    names = nwb::NrMcuDatabase::NewAddressSpaceName(std::move(names), "second");
    EXPECT_EQ(Names(names.get()), (std::vector<std::string>{"second", "first"}));
    nwb::TARGETINFO t;
    t.addressRanges = nwb::NrMcuDatabase::NewAddressRange(nullptr, "ROM", 1, 2);
    t.addressRanges = nwb::NrMcuDatabase::NewAddressRange(std::move(t.addressRanges), "RAM", 3, 4);
    EXPECT_EQ(Ranges(t), (std::vector<Space>{{"RAM", 3, 4}, {"ROM", 1, 2}}));
    // Hands the names over to t so that Clear has both lists to drop.
    t.addressSpaceNames = std::move(names);
    t.familyId = 9;
    t.Clear();
    EXPECT_EQ(t.addressRanges, nullptr);
    EXPECT_EQ(t.addressSpaceNames, nullptr);
    // Clear empties the lists but leaves the 9 set above, so it is no substitute for a fresh
    // TARGETINFO.
    EXPECT_EQ(t.familyId, 9);
}

// Loads A1 and then A2 into the same structure, which separates the fields a null resets from
// those that keep the previous chip's value.
TEST_F(DeviceDbTest, ChipInfo) {
    nwb::CHIPINFO c;
    ASSERT_TRUE(db_.GetChipInfo(c, "a1", "Alpha"));
    EXPECT_EQ(c.XDataStart, 4096u);
    EXPECT_EQ(c.XDataLength, 8192u);
    EXPECT_EQ(c.ExpandedBankMask, 0x1234);
    EXPECT_EQ(c.ResetAddress, 256u);
    // Bits 31 and 15 are both set. A low half of 8001h that was sign-extended on the way would
    // give FFFF8001h, so this pins both halves of the mask.
    EXPECT_EQ(c.RegisterMask, 0x80008001u);
    EXPECT_EQ(c.SystemRegisterTable, "Alpha System");
    EXPECT_EQ(c.PortsRegisterMask, 15u);
    EXPECT_EQ(c.PortsRegisterTable, "Alpha Ports");
    EXPECT_EQ(c.TCRegisterMask, 7u);
    EXPECT_EQ(c.TCRegisterTable, "Alpha Timers");
    // 32768 is one more than a signed 16-bit value can hold; read that way it would be -32768.
    // RomSize carries the same figure.
    EXPECT_EQ(c.ProgLength, 32768u);
    EXPECT_EQ(c.RomSize, 32768u);
    EXPECT_EQ(c.RFileLength, 256u);
    EXPECT_EQ(c.EepromSize, 1024u);
    EXPECT_EQ(c.EepromStart, 61440u);
    EXPECT_EQ(c.ScratchLength, 64u);
    EXPECT_EQ(c.ScratchStart, 512u);
    EXPECT_EQ(c.CGRomMemory, 77u);
    EXPECT_EQ(c.WebSupport, 1);
    EXPECT_EQ(c.ConfigureMode, 2);
    EXPECT_EQ(c.PeripheralMask, 0x8010000Au);
    EXPECT_EQ(c.PeripheralTable, "Alpha Peripherals");
    EXPECT_EQ(c.ChipMenuId, 16);
    EXPECT_EQ(c.AppsTable, "Alpha Apps");
    EXPECT_EQ(c.InitialSetting, 1);
    EXPECT_EQ(c.AddressMode, 3);
    EXPECT_EQ(c.FamilyType, 6);
    EXPECT_EQ(c.MaxSizeInstruction, 4);
    EXPECT_EQ(c.DisassemblyDLL, "qdisalpha.so");

    // Nulls give the defaults, except the register masks and tables kept from before.
    c.PandexMenuId = 5;
    ASSERT_TRUE(db_.GetChipInfo(c, "A2", "Alpha"));
    EXPECT_EQ(c.XDataStart, 0u);
    EXPECT_EQ(c.ResetAddress, 0u);
    EXPECT_EQ(c.RegisterMask, 0u);
    EXPECT_EQ(c.ProgLength, 0u);
    EXPECT_EQ(c.ChipMenuId, 0);
    // It was set to 5 just before the call, so this 0 was written by GetChipInfo. GetPandexInfo
    // also fills this field and therefore has to run afterwards, or its menu id is lost.
    EXPECT_EQ(c.PandexMenuId, 0);
    EXPECT_EQ(c.Romless, 1);
    EXPECT_EQ(c.PeripheralTable, "");
    // Still A1's 15. Loading a second chip into a used CHIPINFO can carry such values over, so
    // start from a new one where that matters, as the loop below does.
    EXPECT_EQ(c.PortsRegisterMask, 15u);
    EXPECT_EQ(c.SystemRegisterTable, "Alpha System");
    EXPECT_EQ(c.TCRegisterTable, "Alpha Timers");

    // [Rom Length] stands in for [PROG Length]; neither column leaves 0; nulls in Families give defaults.
    const std::tuple<const char*, const char*, uint32_t> lengths[] = {
        {"B2", "Beta", 16384}, {"B1", "Beta", 0}, {"G1", "Gamma", 0}};
    for (const auto& [chip, family, length] : lengths) {
        nwb::CHIPINFO info;
        ASSERT_TRUE(db_.GetChipInfo(info, chip, family)) << chip;
        EXPECT_EQ(info.ProgLength, length) << chip;
        EXPECT_EQ(info.RomSize, length) << chip;
        EXPECT_EQ(info.XDataLength, 0u) << chip;
    }
    nwb::CHIPINFO beta;
    ASSERT_TRUE(db_.GetChipInfo(beta, "B2", "Beta"));
    EXPECT_EQ(beta.AddressMode, 0);
    EXPECT_EQ(beta.DisassemblyDLL, "");
    // The 9 shows that Beta's family row was found, so the 0 and the empty name above come from
    // nulls and not from a missing row.
    EXPECT_EQ(beta.FamilyType, 9);

    // A required column missing, no chip row, no family table: the store's error.
    nwb::CHIPINFO failed;
    // GetAddressSpaces turns a missing chip into a message box and false; here the error reaches
    // the caller, who has to be ready to catch it.
    EXPECT_THROW(db_.GetChipInfo(failed, "D0", "Delta"), DbError);
    EXPECT_THROW(db_.GetChipInfo(failed, "zz", "Alpha"), DbError);
    EXPECT_THROW(db_.GetChipInfo(failed, "A1", "Nope"), DbError);
}

TEST_F(DeviceDbTest, SmallFamilyQueries) {
    const std::pair<const char*, const char*> families[] = {{"A1", "Alpha"}, {"a1", "Alpha"}, {"B2", "Beta"},
                                                            {"V1", "Velk"}, {"zz", ""}};
    for (const auto& [chip, family] : families) {
        std::string out = "stale";
        // The answer is true even for the unknown chip zz, whose family comes back empty. A caller
        // has to test the string, not the return value.
        EXPECT_TRUE(db_.GetFamilyOfTarget(chip, out));
        EXPECT_EQ(out, family) << chip;
    }

    struct Kind {
        const char* family;
        const char* emulator;
        int32_t kind;
        size_t boxes;
    } kinds[] = {{"Alpha", "EmuOne", 2, 0}, {"Alpha", "", 0, 0}, {"Alpha", "nOT aVAILABLE", 0, 0},
                 {"Beta", "EmuOne", 0, 0},  {"Nope", "EmuOne", 0, 1}};
    for (const Kind& k : kinds) {
        // Kind 0 covers no emulator, an emulator without a kind for the family, and an unknown
        // family. The box count is what tells the last one apart, so the boxes are taken after
        // each case.
        EXPECT_EQ(db_.GetDebuggerKind(k.family, k.emulator), k.kind) << k.family << "/" << k.emulator;
        EXPECT_EQ(TakeBoxes().size(), k.boxes) << k.family << "/" << k.emulator;
    }

    EXPECT_EQ(db_.GetAddressMode("Alpha"), 3);
    EXPECT_EQ(db_.GetAddressMode("Beta"), 0);
    // Checked before the failing call, so that the one box counted below can come only from the
    // family Nope. Beta's 0 is an ordinary answer.
    EXPECT_TRUE(TakeBoxes().empty());
    EXPECT_EQ(db_.GetAddressMode("Nope"), 0);
    EXPECT_EQ(TakeBoxes().size(), 1u);

    std::string exe = "old", machine = "old";
    int32_t port = 1;
    EXPECT_TRUE(db_.GetSimulatorSettings("Alpha", exe, machine, port));
    EXPECT_EQ(exe, "AlphaSim");
    EXPECT_EQ(machine, "localhost");
    // 40000 is above 32767, the signed 16-bit maximum, so it arrives as -25536; its low 16 bits
    // are still 40000.
    EXPECT_EQ(port, 40000 - 65536);  // a 16-bit column
    exe = "old";
    port = 1;
    EXPECT_TRUE(db_.GetSimulatorSettings("Beta", exe, machine, port));
    // Beta leaves the caller's program and port alone but empties the machine, which still held
    // localhost from Alpha. Callers therefore set their defaults for the first two before the
    // call.
    EXPECT_EQ(exe, "old");
    EXPECT_EQ(port, 1);
    EXPECT_EQ(machine, "");
    EXPECT_FALSE(db_.GetSimulatorSettings("Nope", exe, machine, port));
    EXPECT_EQ(TakeBoxes().size(), 1u);
}

TEST_F(DeviceDbTest, ResetStackAndInitialSetting) {
    uint32_t reset = 1, stack = 2;
    int32_t spl = 3;
    // The third value goes through a pointer because it is optional; the B1 call below passes null
    // for it.
    EXPECT_TRUE(db_.GetResetAndStack("A1", reset, stack, &spl));
    EXPECT_EQ(reset, 256u);
    EXPECT_EQ(stack, 65535u);
    EXPECT_EQ(spl, 4660);
    reset = 1, stack = 2, spl = 3;
    EXPECT_TRUE(db_.GetResetAndStack("A2", reset, stack, &spl));  // nulls: untouched
    EXPECT_EQ(reset, 1u);
    EXPECT_EQ(stack, 2u);
    EXPECT_EQ(spl, 3);
    // The expected 1 and 2 are still the seeds set before the A2 call. Missing stack columns count
    // as success, whereas a missing chip row throws.
    EXPECT_TRUE(db_.GetResetAndStack("B1", reset, stack, nullptr));  // no stack columns
    EXPECT_EQ(reset, 1u);
    EXPECT_EQ(stack, 2u);
    EXPECT_THROW(db_.GetResetAndStack("zz", reset, stack, &spl), DbError);

    struct Case {
        const char* chip;
        std::string family, familyAfter;
        int32_t setting;
    } cases[] = {{"A1", "All", "Alpha", 1}, {"A1", "aLL", "Alpha", 1}, {"A1", "Alpha", "Alpha", 1},
                 {"A2", "Alpha", "Alpha", 0}, {"B1", "Beta", "Beta", 0}};
    // Iterates by plain reference because the call writes into c.family: "All", in whatever case,
    // is replaced by the chip's own family, while a real family name stays as it is.
    for (Case& c : cases) {
        EXPECT_EQ(db_.GetInitialSettings(c.chip, c.family), c.setting) << c.chip;
        EXPECT_EQ(c.family, c.familyAfter) << c.chip;
    }
    std::string family = "Alpha";
    EXPECT_THROW(db_.GetInitialSettings("zz", family), DbError);
}

TEST_F(DeviceDbTest, LibHelperImmediateBytes) {
    struct Case {
        const char* family;
        const char* function;
        bool found;
        int32_t bytes;
        size_t boxes;
    } cases[] = {{"Alpha", "memcpy", true, 3, 0}, {"Alpha", "MEMCPY", true, 3, 0}, {"Alpha", "memset", false, -1, 0},
                 {"Alpha", "strlen", false, -1, 0}, {"Beta", "memcpy", false, -1, 0}, {"Nope", "memcpy", false, -1, 1}};
    for (const Case& c : cases) {
        // The -1 is a marker: it must survive wherever the function is not found, so a caller's
        // default holds unless the answer is true.
        int32_t bytes = -1;
        EXPECT_EQ(db_.GetLibHelperImmediateBytes(c.family, c.function, bytes), c.found) << c.family << c.function;
        EXPECT_EQ(bytes, c.bytes) << c.family << c.function;
        // A function the family does not list is a quiet false; an unknown family also shows a
        // box.
        EXPECT_EQ(TakeBoxes().size(), c.boxes) << c.family << c.function;
    }
}
