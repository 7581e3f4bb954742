// Family and chip queries: table Families with its tool family [group], the
// address-space layouts and the per-family chip tables.
#include <cstdio>

#include "ide/project/mcu_database.h"
#include "ide/project/mcu_patterns.h"
#include "ide/project/text_lines.h"

namespace nwb {
namespace {

constexpr const char* kFamiliesRowSql = "SELECT * FROM Families WHERE [FamilyName]=?1";
constexpr const char* kGroupRowSql = "SELECT * FROM [group] WHERE (GroupID = ?1)";
constexpr const char* kAddressSpaceSql = "SELECT * FROM [Address Space Table] WHERE ([Table Format] = ?1)";
constexpr const char* kChipFamilySql = "SELECT * FROM [families] WHERE (familyName = ?1)";
constexpr const char* kXData = "XDATA";
constexpr const char* kProg = "PROG";
constexpr const char* kExpandedBankMask = "EXPANDED BANK MASK";
// Reduces a stored flag to its low byte: -1 becomes 255, while 0 and 1 stay as they are.
constexpr uint32_t kLow8 = 0xFF;

}  // namespace

// Puts the new node in front of `next` and takes ownership of that list, so a list built by
// repeated calls runs backwards: adding A and then B gives B, A.
std::unique_ptr<ADDRSPACENAME> NrMcuDatabase::NewAddressSpaceName(std::unique_ptr<ADDRSPACENAME> next,
                                                                  std::string_view name) {
    auto node = std::make_unique<ADDRSPACENAME>();
    node->name = name;
    node->next = std::move(next);
    return node;
}

// Prepends like NewAddressSpaceName, so the two lists stay in step when both are extended once per
// address space.
std::unique_ptr<ADDRRANGE> NrMcuDatabase::NewAddressRange(std::unique_ptr<ADDRRANGE> next, std::string_view name,
                                                          uint32_t start, uint32_t length) {
    auto node = std::make_unique<ADDRRANGE>();
    node->name = name;
    node->start = start;
    node->length = length;
    node->next = std::move(next);
    return node;
}

// Fills the family part of `target` and leaves the table format and the chip table's name in
// members that GetAddressSpaces reads next. `family` works both ways: when empty it is looked up
// from the target's chip id and handed back to the caller. With neither a family nor a chip id the
// result is false.
bool NrMcuDatabase::GetFamilyInfo(TARGETINFO& target, std::string& family) {
    return Pass([&] {
        target.compilerLibrary.clear();
        target.archiverLibrary.clear();
        m_nTableFormat = 0;
        target.outputFormat = 0;
        Open();
        m_recordset.Close();
        if (family.empty()) {
            if (target.chipId.empty()) return false;
            // Runs before the Families query because it uses and closes the same `m_recordset`.
            GetFamilyOfTarget(target.chipId, family);
        }
        m_recordset.OpenSql(kFamiliesRowSql, SqlParams{family});
        // A family without a row is not an error here: the format stays 0, and the family name,
        // ids and chip table name keep their earlier values.
        if (!m_recordset.IsEOF()) {
            ReadI16(m_recordset, "FormatId", m_nTableFormat);
            m_szFamilyTable = family + kFamilyTableSuffix;
            target.familyName = family;
            ReadI16(m_recordset, "Internal Data", target.outputFormat);
            ReadI16(m_recordset, "GroupID", target.groupId);
            ReadText(m_recordset, "CompilerDLL", target.compilerLibrary);
            ReadI16(m_recordset, "FamilyId", target.familyId);
            ReadText(m_recordset, "IniFile", target.iniFile);
        }
        m_recordset.Close();
        target.alwaysCallC = 0;
        // The group id normally comes from the Families row just read; without such a row, the
        // value the caller left in `target` selects the group.
        m_recordset.OpenSql(kGroupRowSql, SqlParams{int64_t{target.groupId}});
        if (!m_recordset.IsEOF()) {
            m_recordset.MoveFirst();
            FieldValue always = m_recordset.Field("AlwaysCallC");
            if (always.present()) target.alwaysCallC = static_cast<int32_t>(always.asI32() & kLow8);
            ReadText(m_recordset, "ArchiverDll", target.archiverLibrary);
        }
        m_recordset.Close();
        return true;
    });
}

// Joins two rows: the layout row of the family's table format names the address spaces, and the
// chip's own row gives each one's start and length. The results are prepended to `names` and to
// the target's ranges, so the last space comes first and nodes already in those lists remain
// behind the new ones.
bool NrMcuDatabase::GetAddressSpaces(TARGETINFO& target, std::unique_ptr<ADDRSPACENAME>& names,
                                     std::string& family) {
    return Report(false, [&] {
        target.addressSpaceCount = 0;
        target.exclude = 0;
        target.romless = 0;
        // Cleared before GetFamilyInfo, which looks up the group by this id even when the family
        // has no row.
        target.groupId = 0;
        target.alwaysCallC = 0;
        target.excludeText.clear();
        Open();
        m_recordset.Close();
        // Has to come before both queries below: it sets `m_nTableFormat` and `m_szFamilyTable`,
        // and it reuses `m_recordset`, which would lose a layout row opened earlier.
        GetFamilyInfo(target, family);

        m_recordset.OpenSql(kAddressSpaceSql, SqlParams{int64_t{m_nTableFormat}});
        m_recordset.MoveFirst();
        ReadI16(m_recordset, "N Addr Space", target.addressSpaceCount);
        target.exclude = m_recordset.Field("Exclude").asI16();

        // The chip gets its own recordset because the loop reads column names from the layout row
        // and values from the chip row in the same pass.
        Recordset chip(m_database);
        chip.OpenSql(ChipRowSql(m_szFamilyTable), SqlParams{target.chipId});
        chip.MoveFirst();
        m_recordset.MoveFirst();
        ReadI16(chip, "[Romless]", target.romless);

        m_bXData = false;
        m_bProg = false;
        m_bExpandedBankMask = false;
        // Layout columns are numbered from 1. With a count of 2, ARName1 and ARName2 are read; if
        // the first holds PROG, the chip columns are "PROG Start" and "PROG Length".
        for (int32_t n = 1; n <= target.addressSpaceCount; ++n) {
            const std::string name = m_recordset.Field("ARName" + std::to_string(n)).asText();
            if (EqualNoCase(name, kXData)) m_bXData = true;
            if (EqualNoCase(name, kProg)) m_bProg = true;
            if (EqualNoCase(name, kExpandedBankMask)) m_bExpandedBankMask = true;
            names = NewAddressSpaceName(std::move(names), name);
            // The whole memory, vectors included: a chip that starts past its code memory's start
            // gets its start-up there through the template's reset vector, which the linker keeps
            // at its address.
            const uint32_t start = chip.Field(name + " Start").asI32();
            const uint32_t length = chip.Field(name + " Length").asI32();
            target.addressRanges = NewAddressRange(std::move(target.addressRanges), name, start, length);
        }

        // The layout's flag only says that chips of this format carry an exclude number; the
        // chip's number then replaces the flag. A flag of 1 with number 3 ends as 3 plus its text,
        // while a number of 0 or less turns the exclusion off.
        if (target.exclude != 0) {
            const int32_t number = chip.Field("Exclude Number").asI16();
            if (number < 1) {
                target.exclude = 0;
                target.excludeText.clear();
            } else {
                target.exclude = number;
                target.excludeText = chip.Field("Exclude String").asText();
            }
        }
        if (!ReadText(chip, "Description", target.description)) target.description.clear();
        chip.Close();
        m_recordset.Close();
        return true;
    });
}

// Reads the chip's row first and the family's row second, through the same recordset. `family` has
// to be a real family name, since it forms the chip table's name; unlike GetInitialSettings,
// nothing is looked up here when it is not.
bool NrMcuDatabase::GetChipInfo(CHIPINFO& info, const std::string& chipId, const std::string& family) {
    return Pass([&] {
        // Chip tables differ in their columns from family to family, so these start at zero and
        // keep it when an optional column is absent.
        info.XDataStart = info.XDataLength = 0;
        info.ExpandedBankMask = 0;
        info.ResetAddress = info.RegisterMask = info.ProgLength = info.RomSize = info.RFileLength = 0;
        info.AddressMode = info.FamilyType = info.MaxSizeInstruction = info.Romless = 0;
        info.CGRomMemory = info.EepromSize = info.EepromStart = info.ScratchLength = info.ScratchStart = 0;
        info.PeripheralMask = 0;
        info.ConfigureMode = info.ChipMenuId = info.PandexMenuId = info.WebSupport = info.InitialSetting = 0;
        info.DisassemblyDLL.clear();
        info.PeripheralTable.clear();
        info.AppsTable.clear();

        Open();
        m_recordset.Close();
        OpenChipRow(m_recordset, family, chipId);
        m_recordset.MoveFirst();
        // An alias, not a second recordset: after the reopening further down, `rs` reads the
        // family row.
        Recordset& rs = m_recordset;

        if (GetOptionalField(rs, "XData Start")) info.XDataStart = rs.Field("XData Start").asI32();
        if (GetOptionalField(rs, "XData Length")) info.XDataLength = rs.Field("XData Length").asI32();
        // The column is read as signed 16 bits and the cast restores the mask's bits: -1 becomes
        // 0xFFFF.
        if (GetOptionalField(rs, "Expanded Bank Mask"))
            info.ExpandedBankMask = static_cast<uint16_t>(rs.Field("Expanded Bank Mask").asI16());

        ReadI32(rs, "[Reset Address]", info.ResetAddress);

        // These three helpers probe for the column before reading it, so a table without it leaves
        // the field alone instead of ending the whole query.
        auto optionalI32 = [&](const char* column, uint32_t& out) {
            if (GetOptionalField(rs, column)) ReadI32(rs, column, out);
        };
        auto optionalI16 = [&](const char* column, int32_t& out) {
            if (GetOptionalField(rs, column)) ReadI16(rs, column, out);
        };
        auto optionalText = [&](const char* column, std::string& out) {
            if (GetOptionalField(rs, column)) ReadText(rs, column, out);
        };
        optionalI32("[Register Mask]", info.RegisterMask);
        optionalText("[System Register Table]", info.SystemRegisterTable);
        optionalI32("[Ports Register Mask]", info.PortsRegisterMask);
        optionalText("[Ports Register Table]", info.PortsRegisterTable);
        optionalI32("[T/C Register Mask]", info.TCRegisterMask);
        optionalText("[T/C Register Table]", info.TCRegisterTable);

        // PROG Length wins over Rom Length when a table has both; with neither, the pointer is
        // null and both sizes stay 0. `RomSize` is a copy of `ProgLength`, made only when the read
        // succeeds.
        const char* lengthColumn = GetOptionalField(rs, "[PROG Length]") ? "[PROG Length]"
                                   : GetOptionalField(rs, "[Rom Length]") ? "[Rom Length]"
                                                                          : nullptr;
        if (lengthColumn && ReadI32(rs, lengthColumn, info.ProgLength)) info.RomSize = info.ProgLength;

        optionalI32("[RFILE Length]", info.RFileLength);
        // The size column stands for the pair: where it exists, the start column is read without a
        // test of its own. The scratch columns below follow the same rule.
        if (GetOptionalField(rs, "[EEPROM SIZE]")) {
            ReadI32(rs, "[EEPROM SIZE]", info.EepromSize);
            ReadI32(rs, "[EEPROM START]", info.EepromStart);
        }
        if (GetOptionalField(rs, "[Scratch Length]")) {
            ReadI32(rs, "[Scratch Length]", info.ScratchLength);
            ReadI32(rs, "[Scratch Start]", info.ScratchStart);
        }
        optionalI16("[WebSupport]", info.WebSupport);
        optionalI16("[Romless]", info.Romless);
        optionalI16("[Configure Mode]", info.ConfigureMode);
        optionalI32("[Peripheral Mask]", info.PeripheralMask);
        optionalText("[Peripheral Table]", info.PeripheralTable);
        optionalI32("[CGROM MEMORY]", info.CGRomMemory);

        ReadI32(rs, "[MenuID]", info.ChipMenuId);

        optionalText("[Apps Table]", info.AppsTable);
        optionalI16("[Initial Setting]", info.InitialSetting);

        // Every chip column has to be read before this close, because the family query replaces
        // the row.
        m_recordset.Close();
        m_recordset.OpenSql(kChipFamilySql, SqlParams{family});
        m_recordset.MoveFirst();
        ReadI16(rs, "AddressMode", info.AddressMode);
        ReadI16(rs, "Type", info.FamilyType);
        ReadI16(rs, "MaxSizeInstruction", info.MaxSizeInstruction);
        ReadText(rs, "DisassemblyDLL", info.DisassemblyDLL);
        m_recordset.Close();
        return true;
    });
}

// Looks up the family through a stored query with a named parameter. An unknown chip gives an
// empty `family` and still returns true, so callers have to check the text. It closes
// `m_recordset` on entry and on the way out; callers therefore run it before opening their own
// row.
bool NrMcuDatabase::GetFamilyOfTarget(const std::string& chipId, std::string& family) {
    return Pass([&] {
        Open();
        m_recordset.Close();
        m_recordset.OpenStored("FamilyNameQuery", {{"Target Name", chipId}});
        family.clear();
        if (!m_recordset.IsEOF()) ReadText(m_recordset, "Expr1000", family);
        m_recordset.Close();
        return true;
    });
}

// An empty name, or the placeholder text for an unavailable emulator in any letter case, gives 0
// without touching the database. Otherwise the kind depends on the family alone; the emulator's
// name is not part of the query.
int32_t NrMcuDatabase::GetDebuggerKind(const std::string& family, const std::string& emulatorName) {
    if (emulatorName.empty() || EqualNoCase(emulatorName, res::LoadString(res::IDS_EMULATOR_NOT_AVAILABLE)))
        return 0;
    return ReportPlus(int32_t{0}, [&] {
        Open();
        m_recordset.Close();
        m_recordset.OpenSql("SELECT [Debugger] FROM Families WHERE [FamilyName]=?1", SqlParams{family});
        m_recordset.MoveFirst();
        int32_t kind = 0;
        ReadI16(m_recordset, "[Debugger]", kind);
        m_recordset.Close();
        return kind;
    });
}

int32_t NrMcuDatabase::GetAddressMode(const std::string& family) {
    return ReportPlus(int32_t{0}, [&] {
        Open();
        m_recordset.Close();
        m_recordset.OpenSql("SELECT [AddressMode] FROM Families WHERE [FamilyName]=?1",
                            SqlParams{family});
        m_recordset.MoveFirst();
        // Preset so that a read that stores nothing still returns a defined mode.
        int32_t mode = 0;
        ReadI16(m_recordset, "[AddressMode]", mode);
        m_recordset.Close();
        return mode;
    });
}

bool NrMcuDatabase::GetSimulatorSettings(const std::string& family, std::string& exe, std::string& machine,
                                         int32_t& port) {
    return ReportPlus(false, [&] {
        Open();
        m_recordset.Close();
        m_recordset.OpenSql(
            "SELECT [SimulatorEXE], [SimulatorPort], [SimulatorMachine]  FROM Families WHERE [FamilyName]=?1",
            SqlParams{family});
        m_recordset.MoveFirst();
        ReadI16(m_recordset, "[SimulatorPort]", port);
        ReadText(m_recordset, "SimulatorEXE", exe);
        // A missing machine name becomes an empty text, so a name left over from the caller's
        // earlier use cannot survive.
        if (!ReadText(m_recordset, "SimulatorMachine", machine)) machine.clear();
        m_recordset.Close();
        return true;
    });
}

// Writes only what the chip's row offers: an unknown chip or an absent column leaves the caller's
// value in place, and the result is still true. Callers should set their defaults beforehand.
// `stackSpl` may be null when that stack is not wanted.
bool NrMcuDatabase::GetResetAndStack(const std::string& chipId, uint32_t& reset, uint32_t& stack,
                                     int32_t* stackSpl) {
    return Pass([&] {
        std::string family;
        // Done first, as this lookup closes the recordset that the chip row is about to use.
        GetFamilyOfTarget(chipId, family);
        Open();
        m_recordset.Close();
        OpenChipRow(m_recordset, family, chipId);
        if (!m_recordset.IsEOF()) {
            if (GetOptionalField(m_recordset, "[Reset Address]")) ReadI32(m_recordset, "[Reset Address]", reset);
            if (GetOptionalField(m_recordset, "[Default Stack]")) ReadI32(m_recordset, "[Default Stack]", stack);
            if (stackSpl && GetOptionalField(m_recordset, "[Default StackSPL]"))
                ReadI32(m_recordset, "[Default StackSPL]", *stackSpl);
        }
        m_recordset.Close();
        return true;
    });
}

// Returns the chip's setting, or 0 when its table has no such column. `family` may come in as the
// kAll marker, in any letter case; it is then replaced by the chip's real family, and the caller
// sees that change.
int32_t NrMcuDatabase::GetInitialSettings(const std::string& chipId, std::string& family) {
    return Pass([&] {
        if (EqualNoCase(family, kAll)) GetFamilyOfTarget(chipId, family);
        Open();
        m_recordset.Close();
        OpenChipRow(m_recordset, family, chipId);
        m_recordset.MoveFirst();
        int32_t setting = 0;
        if (GetOptionalField(m_recordset, "[Initial Setting]")) ReadI16(m_recordset, "[Initial Setting]", setting);
        m_recordset.Close();
        return setting;
    });
}

// Each family has its own helper table, for example "Abc C Lib Helper Functions" for a family Abc.
// True means that the function has a row and its byte count was read.
bool NrMcuDatabase::GetLibHelperImmediateBytes(const std::string& family, const std::string& function,
                                               int32_t& bytes) {
    return ReportPlus(false, [&] {
        Open();
        m_recordset.Close();
        // A table name cannot be a bound parameter, so it is quoted into the statement, while the
        // function name is bound.
        m_recordset.OpenSql("SELECT * FROM " + QuoteIdentifier(family + " C Lib Helper Functions") +
                                " WHERE [Library Name]=?1",
                            SqlParams{function});
        bool found = false;
        if (!m_recordset.IsEOF()) {
            m_recordset.MoveFirst();
            if (GetOptionalField(m_recordset, "[Immediate Bytes]"))
                found = ReadI16(m_recordset, "Immediate Bytes", bytes);
        }
        m_recordset.Close();
        return found;
    });
}

}  // namespace nwb
