// Register, peripheral and debug-menu tables of a chip. The tables are read
// into fixed arrays, so rows past the arrays' size are not read.
#include "ide/project/mcu_database.h"
#include "ide/project/mcu_patterns.h"

namespace nwb {
namespace {

// Limits a shift count to 0..31, because shifting a 32-bit value by 32 or more is undefined.
constexpr uint32_t kMaskBitMask = 31;

// The bit number wraps at 32: mask 0x5 with bit 2 gives 0x5 >> 2 = 1, so true, and bit 34 gives
// the same answer as bit 2.
bool MaskHas(uint32_t mask, int32_t bit) { return ((mask >> (static_cast<uint32_t>(bit) & kMaskBitMask)) & 1u) != 0; }

}  // namespace

bool NrMcuDatabase::GetRegisterTable(const std::string& table, RegisterTable& rows) {
    return Pass([&] {
        // Resetting every row first means that an empty table name, or a table shorter than the
        // array, leaves default rows and not those of an earlier chip.
        rows.fill(REGISTERDESC{});
        if (table.empty()) return true;
        Open();
        m_recordset.Close();
        m_recordset.OpenTable(table);
        m_recordset.MoveFirst();
        Recordset& rs = m_recordset;
        // The slot and the record advance together even on a skipped record, so an unreadable
        // index leaves a gap and later rows keep their positions.
        for (size_t k = 0; k < rows.size() && !rs.IsEOF(); ++k, rs.MoveNext()) {
            REGISTERDESC& row = rows[k];
            if (!ReadI16(rs, "[Register Index]", row.index)) continue;
            // The stored name loses its first and last character: five characters such as (ACC)
            // become ACC, and a name shorter than two becomes empty.
            if (GetOptionalField(rs, "[Register Name]") && ReadText(rs, "[Register Name]", row.name))
                row.name = row.name.size() >= 2 ? row.name.substr(1, row.name.size() - 2) : std::string();
            // From here on each column is optional; one that GetOptionalField does not accept
            // leaves the default set by the fill above.
            if (GetOptionalField(rs, "[Register Address]")) ReadI32(rs, "[Register Address]", row.address);
            if (GetOptionalField(rs, "[Register Size]")) ReadI16(rs, "[Register Size]", row.size);
            if (GetOptionalField(rs, "[Register Type]")) ReadI16(rs, "[Register Type]", row.type);
            if (GetOptionalField(rs, "[Register Expanded Bank]"))
                ReadI16(rs, "[Register Expanded Bank]", row.expandedBank);
            if (GetOptionalField(rs, "[Register Mask]")) ReadI32(rs, "[Register Mask]", row.mask);
            if (GetOptionalField(rs, "[Register Description]"))
                ReadText(rs, "[Register Description]", row.description);
        }
        m_recordset.Close();
        return true;
    });
}

bool NrMcuDatabase::GetPeripherals(const CHIPINFO& chip, PeripheralTable& peripherals) {
    return Pass([&] {
        for (PERIPHERALINFO& p : peripherals) {
            p.name.clear();
            p.startAddress = p.endAddress = p.registerMask = 0;
            p.registerTable.clear();
        }
        // A chip without peripherals still gets the cleared names, addresses and table names, so
        // nothing of the former chip shows through them.
        if (chip.PeripheralMask == 0 || chip.PeripheralTable.empty()) return true;
        Open();
        m_recordset.Close();
        m_recordset.OpenTable(chip.PeripheralTable);
        m_recordset.MoveFirst();
        Recordset& rs = m_recordset;
        for (; !rs.IsEOF(); rs.MoveNext()) {
            const int32_t id = rs.Field("[Peripheral Id]").asI16();
            if (id < 0 || id >= static_cast<int32_t>(peripherals.size())) continue;  // no such record
            if (!MaskHas(chip.PeripheralMask, id)) continue;
            // The slot is chosen by the peripheral's id and not by the order of the records, so a
            // second record with the same id overwrites the first.
            PERIPHERALINFO& p = peripherals[static_cast<size_t>(id)];
            p.id = id;
            p.name = rs.Field("[Peripheral Name]").asText();
            p.startAddress = rs.Field("[PP Start Address]").asI32();
            p.endAddress = rs.Field("[PP End Address]").asI32();
            p.registerMask = rs.Field("[PP Register Mask]").asI32();
            p.registerTable = rs.Field("[PP Register Table]").asText();
        }
        m_recordset.Close();
        // Register tables are read in a second pass because GetRegisterTable closes and reopens
        // the same m_recordset; called inside the loop above, it would lose the place in the
        // peripheral table.
        for (size_t id = 0; id < peripherals.size(); ++id)
            if (MaskHas(chip.PeripheralMask, static_cast<int32_t>(id)) && !peripherals[id].registerTable.empty())
                GetRegisterTable(peripherals[id].registerTable, peripherals[id].registers);
        return true;
    });
}

bool NrMcuDatabase::GetDebugMenuItems(DEBUGMENUINFO& menu, const CHIPINFO& chip) {
    return ReportPlus(false, [&] {
        menu.menuId = 0;
        menu.menuMask = 0;
        menu.windowIds.fill(0);
        menu.menuName.clear();
        Open();
        m_recordset.Close();
        // The query compares the combined mask for equality, not bit by bit: 0x3 and 0x10 look for
        // a row holding exactly 0x13.
        menu.menuMask = chip.ChipMenuId | chip.PandexMenuId;
        menu.familyType = chip.FamilyType;
        m_recordset.OpenSql("SELECT * FROM [Menu] WHERE (MenuMask = ?1) AND (FamilyType = ?2)",
                            SqlParams{int64_t{menu.menuMask}, int64_t{menu.familyType}});
        if (!m_recordset.IsEOF()) {
            m_recordset.MoveFirst();
            ReadI16(m_recordset, "MenuId", menu.menuId);
            ReadText(m_recordset, "MenuName", menu.menuName);
        }
        m_recordset.Close();
        // The name found in the Menu row is itself the name of the table listing the menu's
        // windows. Without a matching row it stays empty and all window ids stay 0.
        if (!menu.menuName.empty()) {
            m_recordset.OpenTable(menu.menuName);
            for (size_t j = 0; j < menu.windowIds.size() && !m_recordset.IsEOF(); ++j, m_recordset.MoveNext())
                ReadI16(m_recordset, "WndID", menu.windowIds[j]);
        }
        m_recordset.Close();
        return true;
    });
}

}  // namespace nwb
