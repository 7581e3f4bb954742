// Emulator queries: table Pandex (one row per emulator or simulator), its two
// stored queries, and the target table of each emulator (named like it) that
// lists the chips it serves in column TargetId.
#include "ide/project/mcu_database.h"
#include "ide/project/mcu_patterns.h"
#include "ide/project/text_lines.h"

namespace nwb {
namespace {

// Answers questions about emulators and the chips they serve, reading database rows into records,
// combo boxes or plain numbers. The queries share m_recordset: each closes whatever an earlier one
// left open, opens its own rows, copies out what it needs and closes again, so a list another
// method opened there does not survive a call. The two methods that list the emulators of a chip
// keep the Pandex rows in m_recordset and read each emulator's target table through a second,
// local Recordset. GetChipDisplayInfo also depends on m_szFamilyTable, so GetFamilyInfo has to run
// before it.
constexpr const char* kPathSeparator = "/";
constexpr uint32_t kLow16 = 0xFFFF;
constexpr int kRegisterFileShift = 16;
constexpr uint32_t kRegisterFileBits = 0xFFF;
constexpr const char* kVelkFamily = "Velk";

// True for an empty name and for the localized "not available" text, compared without case, so
// that a caller can skip the database for a choice that names no emulator.
bool IsUnavailable(const std::string& emulatorName) {
    return emulatorName.empty() || EqualNoCase(emulatorName, res::LoadString(res::IDS_EMULATOR_NOT_AVAILABLE));
}

// SQL parameters can stand only for values, not for table names, so the name goes into the text as
// a quoted identifier.
std::string TargetTableSql(const std::string& emulatorName) {
    return "SELECT TargetId FROM " + QuoteIdentifier(emulatorName);
}

// 1 when the open row set found the name as supported; else the row of the
// unsupported table that names it: -1 with its replacement, 0 without.
int32_t Replacement(Recordset& rs, const char* sql, const std::string& name, const char* newColumn,
                    std::string& newName, int32_t& hideWarning) {
    // Stays 0 as well when neither table knows the name; newName and hideWarning then keep what
    // the caller passed in, as they do for a supported name.
    int32_t result = 0;
    if (!rs.IsEOF()) {
        result = 1;
    } else {
        rs.Close();
        rs.OpenSql(sql, SqlParams{name});
        if (!rs.IsEOF()) {
            // Cleared first so that a null replacement column gives 0 with an empty newName
            // instead of a leftover one. hideWarning is set for either result.
            newName.clear();
            result = ReadText(rs, newColumn, newName) ? -1 : 0;
            hideWarning = rs.Field("Hide Warning Message").asYesNo() ? 1 : 0;
        }
    }
    rs.Close();
    return result;
}

}  // namespace

bool NrMcuDatabase::GetPandexType(CHIPINFO& chip, const std::string& family) {
    return Pass([&] {
        // Defaults come first because the column readers leave their target alone on null.
        // Simulator gets no default, so a null there keeps the caller's value.
        chip.CfgFirmwareName.clear();
        chip.EmulatorType = emu::kVelk;
        Open();
        m_recordset.Close();
        m_recordset.OpenStored("PandexQuery2", {{"Name", family}});
        ReadText(m_recordset, "CfgFirmwareName", chip.CfgFirmwareName);
        ReadI16(m_recordset, "Type", chip.EmulatorType);
        ReadFlag(m_recordset, "Simulator", chip.Simulator);
        m_recordset.Close();
        return true;
    });
}

// Looks the emulator up by chip.EmulatorName, which the caller must have filled. The result is
// true even when no row matches; the record then holds just the defaults set at the top.
bool NrMcuDatabase::GetPandexInfo(CHIPINFO& chip) {
    return Pass([&] {
        chip.FPGAName.clear();
        chip.FlashUtilName.clear();
        chip.BootName.clear();
        chip.FirmwareName.clear();
        // Fields without a default here, such as FirmwarePath, PandexId and OTPSupport, keep their
        // earlier values when the row is missing or the column is null.
        chip.PandexRomSize = CHIPINFO::kDefaultPandexRomSize;
        chip.PandexXDataStart = 0;
        chip.PandexXDataLength = 0;
        chip.CheckSumWord = 1;
        chip.PandexMenuId = 0;
        Open();
        m_recordset.Close();
        m_recordset.OpenStored("PandexQuery3", {{"EmulatorName", chip.EmulatorName}});
        if (!m_recordset.IsEOF()) {
            Recordset& rs = m_recordset;
            rs.MoveFirst();
            ReadText(rs, "FirmwareName", chip.FirmwareName);
            // Ends the folder with one separator so that a file name can be appended: "fw" becomes
            // "fw/" and "fw/" stays. An empty path is left empty, as adding the separator would
            // turn it into the root folder.
            if (ReadText(rs, "FirmwarePath", chip.FirmwarePath) && !chip.FirmwarePath.empty() &&
                chip.FirmwarePath.back() != kPathSeparator[0])
                chip.FirmwarePath += kPathSeparator;
            ReadText(rs, "FPGAName", chip.FPGAName);
            ReadText(rs, "FlashUtilName", chip.FlashUtilName);
            ReadText(rs, "BootName", chip.BootName);
            ReadI32(rs, "PandexRomSize", chip.PandexRomSize);
            ReadI32(rs, "PandexId", chip.PandexId);
            ReadI32(rs, "XData Start", chip.PandexXDataStart);
            ReadI32(rs, "XData Length", chip.PandexXDataLength);
            ReadFlag(rs, "OTPSupport", chip.OTPSupport);
            ReadFlag(rs, "ResetGoSupport", chip.ResetGoSupport);
            ReadFlag(rs, "CheckSumWord", chip.CheckSumWord);
            ReadI16(rs, "MenuID", chip.PandexMenuId);
            ReadI16(rs, "TwinIceChip", chip.TwinIceChip);
            ReadI16(rs, "ICSPSupport", chip.ICSPSupport);
            ReadI16(rs, "ICSPOnly", chip.ICSPOnly);
        }
        m_recordset.Close();
        return true;
    });
}

// Compares in code, without case, row by row. Failures are thrown, so false means that the whole
// table was read without a match.
bool NrMcuDatabase::IsTargetInTable(const std::string& table, const std::string& chipId) {
    return Pass([&] {
        Open();
        m_recordset.Close();
        m_recordset.OpenTable(table);
        m_recordset.MoveFirst();
        bool found = false;
        for (; !found && !m_recordset.IsEOF(); m_recordset.MoveNext())
            if (EqualNoCase(m_recordset.Field("TargetId").asText(), chipId)) found = true;
        m_recordset.Close();
        return found;
    });
}

bool NrMcuDatabase::GetPandexRomSize(const std::string& table, const std::string& chipId, CHIPINFO& chip) {
    return Pass([&] {
        Open();
        m_recordset.Close();
        m_recordset.OpenTable(table);
        m_recordset.MoveFirst();
        bool found = false;
        for (; !m_recordset.IsEOF(); m_recordset.MoveNext()) {
            if (!EqualNoCase(m_recordset.Field("TargetId").asText(), chipId)) continue;
            // Emulator tables may lack these two columns, and reading a lacking column is a
            // DbError, hence the check first. Without the column the ROM size keeps the value the
            // caller had, while FixedXStart falls back to 0.
            if (GetOptionalField(m_recordset, "[PandexRomSize]")) ReadI32(m_recordset, "PandexRomSize", chip.PandexRomSize);
            if (GetOptionalField(m_recordset, "[Fixed XStart]"))
                ReadI16(m_recordset, "Fixed XStart", chip.FixedXStart);
            else
                chip.FixedXStart = 0;
            found = true;
            break;
        }
        m_recordset.Close();
        return found;
    });
}

// Three kinds of answer: the id, -1 when the emulator has no row or a null id, and 0 after a
// failure, which Pass-style callers would have received as an exception.
int32_t NrMcuDatabase::GetPandexId(const std::string& emulatorName) {
    return ReportPlus(int32_t{0}, [&] {
        Open();
        m_recordset.Close();
        m_recordset.OpenSql("SELECT PandexId FROM Pandex WHERE PandexName=?1", SqlParams{emulatorName});
        int32_t id = -1;
        if (!m_recordset.IsEOF()) {
            m_recordset.MoveFirst();
            ReadI32(m_recordset, "PandexId", id);
        }
        m_recordset.Close();
        return id;
    });
}

namespace {

// A Pandex column of the emulator's row as a number; 0 without a row or value.
template <class ReadFn>
int32_t PandexValue(Recordset& rs, ReadFn read) {
    // The start value covers both a missing row and a null column, since `read` is called only on
    // a row and the column readers skip null.
    int32_t value = 0;
    if (!rs.IsEOF()) read(value);
    rs.Close();
    return value;
}

}  // namespace

// A yes/no column of the emulator's Pandex row; a failure passes on.
bool NrMcuDatabase::PandexFlag(const std::string& emulatorName, const char* column) {
    return Pass([&] {
        Open();
        m_recordset.Close();
        OpenPandexRow(emulatorName);
        // The column is read as a number and anything but 0 counts as yes, so 1 and -1 both give
        // true.
        return PandexValue(m_recordset, [&](int32_t& v) { ReadI16(m_recordset, column, v); }) != 0;
    });
}

bool NrMcuDatabase::HasVexiSupport(const std::string& emulatorName) { return PandexFlag(emulatorName, "VexiSupport"); }

// 0 means that the emulator is unknown or has no value stored; a failed query is thrown and cannot
// be mistaken for it.
int32_t NrMcuDatabase::GetMaxBreakpoints(const std::string& emulatorName) {
    return Pass([&] {
        Open();
        m_recordset.Close();
        OpenPandexRow(emulatorName);
        return PandexValue(m_recordset, [&](int32_t& v) { ReadI32(m_recordset, "MaxBreakPoint", v); });
    });
}

int32_t NrMcuDatabase::GetPandexMenuId(const std::string& emulatorName) {
    // Answered before Open, so a missing emulator choice neither touches the database nor raises a
    // warning box.
    if (IsUnavailable(emulatorName)) return 0;
    return ReportPlus(int32_t{0}, [&] {
        Open();
        m_recordset.Close();
        OpenPandexRow(emulatorName);
        return PandexValue(m_recordset, [&](int32_t& v) {
            if (GetOptionalField(m_recordset, "[MenuID]")) ReadI16(m_recordset, "MenuID", v);
        });
    });
}

bool NrMcuDatabase::IsIcspOnly(const std::string& emulatorName) { return PandexFlag(emulatorName, "ICSPOnly"); }

bool NrMcuDatabase::Supports32BitPC(const std::string& emulatorName) { return PandexFlag(emulatorName, "Support32BitPC"); }

bool NrMcuDatabase::HasKivoSupport(const std::string& emulatorName) { return PandexFlag(emulatorName, "RTOSSupport"); }

int32_t NrMcuDatabase::CheckUnsupportedPandex(const std::string& emulatorName, std::string& newName,
                                              int32_t& hideWarning) {
    return Pass([&] {
        Open();
        m_recordset.Close();
        // The Pandex table is asked first, so a name found both there and in the unsupported table
        // counts as supported.
        OpenPandexRow(emulatorName);
        return Replacement(m_recordset, "SELECT * FROM [Unsupported Pandexes] WHERE [Obsolete Pandexes]=?1",
                           emulatorName, "NewPandexes", newName, hideWarning);
    });
}

int32_t NrMcuDatabase::CheckUnsupportedTarget(const std::string& chipName, std::string& newName,
                                              int32_t& hideWarning) {
    return Pass([&] {
        Open();
        m_recordset.Close();
        // Same steps as CheckUnsupportedPandex, but the supported names come from a stored query
        // with a named parameter.
        m_recordset.OpenStored("QuerryAllTargets", {{"TargetName", chipName}});
        return Replacement(m_recordset, "SELECT * FROM [Unsupported Targets] WHERE [Obsolete Targets]=?1", chipName,
                           "New Targets", newName, hideWarning);
    });
}

bool NrMcuDatabase::FillPandexCombo(ComboBox& combo, const std::string& chipId) {
    return ReportPlus(false, [&] {
        Open();
        m_recordset.Close();
        // Emptied only after Open succeeded: if the database cannot be opened the combo keeps its
        // old entries, whereas a later failure leaves a partly filled list.
        combo.ResetContent();
        m_recordset.OpenSql("SELECT * FROM Pandex");
        // m_recordset has to keep its place in Pandex during the outer loop, so the target tables
        // need a row set of their own.
        Recordset targets(m_database);
        for (; !m_recordset.IsEOF(); m_recordset.MoveNext()) {
            FieldValue name = m_recordset.Field("PandexName");
            targets.Close();
            targets.OpenSql(TargetTableSql(name.asText()));
            for (; !targets.IsEOF(); targets.MoveNext())
                if (EqualNoCase(targets.Field("TargetId").asText(), chipId) && name.present())
                    combo.AddString(name.asText());
        }
        targets.Close();
        m_recordset.Close();
        // The placeholder guarantees at least one entry, which the selection of index 0 below
        // relies on.
        if (combo.GetCount() == 0) combo.AddString(res::LoadString(res::IDS_NOT_AVAILABLE));
        combo.SetCurSel(0);
        return true;
    });
}

// Needs info.chipId and info.familyName filled in. Under Report, unlike ReportPlus, an
// NrErrorHandling raised inside is shown as string 45 rather than dropped.
bool NrMcuDatabase::GetChipDisplayInfo(CHIPDISPLAYINFO& info) {
    return Report(false, [&] {
        info.expandedBankMask = 0;
        info.registerFileBits = 0;
        info.registerMask = 0;
        Open();
        m_recordset.Close();
        m_recordset.OpenSql(ChipRowSql(m_szFamilyTable), SqlParams{info.chipId});
        const bool velk = EqualNoCase(info.familyName, kVelkFamily);
        if (velk) {
            FieldValue mask = m_recordset.Field("Expanded Bank Mask");
            // Going through uint16_t stops sign extension: a stored -1 becomes 0xFFFF.
            if (mask.present()) info.expandedBankMask = static_cast<uint16_t>(mask.asI16());
            info.registerFileBits = 0;
        }
        FieldValue registerMask = m_recordset.Field("Register Mask");
        if (registerMask.present()) {
            // One stored number carries two fields: bits 0-15 are the register mask and bits 16-27
            // the register file bits, used for the Velk family only. 0x0ABC1234 gives mask 0x1234
            // and file bits 0xABC; the top four bits are dropped. A low half of 0x8000 or more
            // turns negative in the int16_t cast.
            const uint32_t value = registerMask.asI32();
            info.registerMask = static_cast<int16_t>(static_cast<uint16_t>(value & kLow16));
            if (velk) info.registerFileBits = static_cast<uint16_t>((value >> kRegisterFileShift) & kRegisterFileBits);
        }
        m_recordset.Close();

        // Cleared only once the chip row has been read, so a failure before this point leaves the
        // previous list in place.
        info.emulators.clear();
        m_recordset.OpenSql("SELECT * FROM Pandex");
        Recordset targets(m_database);
        for (; !m_recordset.IsEOF(); m_recordset.MoveNext()) {
            const std::string name = m_recordset.Field("PandexName").asText();
            targets.Close();
            targets.OpenSql(TargetTableSql(name));
            for (; !targets.IsEOF(); targets.MoveNext()) {
                if (!EqualNoCase(targets.Field("TargetId").asText(), info.chipId)) continue;
                // The list is flat, with four strings for each emulator: name, firmware name, ROM
                // size in decimal, FPGA name. The second emulator therefore starts at index 4. A
                // null ROM size still adds an empty string, because leaving it out would shift all
                // later entries.
                info.emulators.push_back(name);
                info.emulators.push_back(m_recordset.Field("FirmwareName").asText());
                FieldValue rom = m_recordset.Field("PandexRomSize");
                info.emulators.push_back(rom.present() ? std::to_string(static_cast<int32_t>(rom.asI32())) : "");
                info.emulators.push_back(m_recordset.Field("FPGAName").asText());
                // One match is enough; going on would add a second group of four if the table
                // named the chip twice.
                break;
            }
        }
        targets.Close();
        m_recordset.Close();
        return true;
    });
}

}  // namespace nwb
