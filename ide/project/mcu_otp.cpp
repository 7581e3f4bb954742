// OTP device queries: which chips an emulator programs, a chip's topmarks,
// device ids and the option bits of a chip or device. A mask picks table rows
// by position, bit 0 for the first row; it is shifted arithmetically, so a
// set bit 31 picks every row from the 32nd on.
#include "ide/project/mcu_database.h"
#include "ide/project/mcu_patterns.h"

namespace nwb {

// Reads the one-time-programmable data of chips: programmable targets, topmarks, device ids,
// option names, default value and program length. The lists of topmarks and options take two
// stages: a chip or device row supplies a bit mask, then the mask selects rows of a second table
// by their position. Both stages use m_recordset, so values are copied out before it is closed and
// reopened. The four public option getters differ only in the request they pass to ReadOtpOptions.
// Failures follow ReportPlus, so false, or 0 for a length, can also mean that a query failed.
bool NrMcuDatabase::FillOtpTargets(const std::string& emulatorName, const std::string& family, ComboBox& combo) {
    return ReportPlus(false, [&] {
        Open();
        m_recordset.Close();
        // Joins the family's chip table with the emulator's target table, leaving the chips
        // present in both whose OTP column is not 0. The names are added to whatever the combo
        // already holds.
        m_recordset.OpenSql("SELECT OTP, TargetId FROM " + QuoteIdentifier(family + kFamilyTableSuffix) + ", " +
                            QuoteIdentifier(emulatorName) + " WHERE ([TargetId] = [Chip ID] and OTP <> 0)");
        m_recordset.MoveFirst();
        for (; !m_recordset.IsEOF(); m_recordset.MoveNext()) combo.AddString(m_recordset.Field("TargetId").asText());
        m_recordset.Close();
        return true;
    });
}

bool NrMcuDatabase::FillTopmarks(ComboBox& combo, const std::string& chipId, const std::string& family) {
    return ReportPlus(false, [&] {
        Open();
        m_recordset.Close();
        OpenChipRow(m_recordset, family, chipId);
        m_recordset.MoveFirst();
        // Copied into a local before the row set is closed, because the same row set then reads
        // the Topmark table.
        int32_t mask = static_cast<int32_t>(m_recordset.Field("[Topmark Mask]").asI32());
        m_recordset.Close();
        m_recordset.OpenTable("Topmark");
        m_recordset.MoveFirst();
        // The mask moves one bit per row: 5 (binary 101) adds the first and third names. Row order
        // is thus part of the data, and inserting a topmark in the middle would change the meaning
        // of every stored mask.
        for (; !m_recordset.IsEOF(); m_recordset.MoveNext(), mask >>= 1)
            if (mask & 1) combo.AddString(m_recordset.Field("Name").asText());
        m_recordset.Close();
        return true;
    });
}

bool NrMcuDatabase::IsDalenAChip(const std::string& chipId) {
    return ReportPlus(false, [&] {
        Open();
        m_recordset.Close();
        m_recordset.OpenSql("SELECT [CHIP ID] FROM [DalenA Family] WHERE ([Chip ID] = ?1)",
                            SqlParams{chipId});
        const bool found = !m_recordset.IsEOF();
        m_recordset.Close();
        return found;
    });
}

// Writes deviceId only when a row matches both chip and topmark; otherwise the caller's value
// stays, so the result must be checked before the id is used.
bool NrMcuDatabase::GetOtpDeviceId(int32_t& deviceId, const std::string& chipId, const std::string& topmark) {
    return ReportPlus(false, [&] {
        Open();
        m_recordset.Close();
        m_recordset.OpenSql("SELECT * FROM OTPDevices WHERE ([Chip ID] = ?1 and [Topmark] = ?2)",
                            SqlParams{chipId, topmark});
        bool found = false;
        if (!m_recordset.IsEOF()) {
            m_recordset.MoveFirst();
            deviceId = m_recordset.Field("[Device ID]").asI16();
            found = true;
        }
        m_recordset.Close();
        return found;
    });
}

// Works in three steps: the chip or device row gives the mask and the option table id, the id
// gives the table's name, and the mask picks option names from that table. Names are appended, not
// replaced, and only in the last step, while fields of `chip` change earlier and stay changed if a
// later step fails.
bool NrMcuDatabase::ReadOtpOptions(CHIPINFO& chip, std::vector<std::string>& names, const OtpRequest& request,
                                   int32_t* maskOut, std::string* positions) {
    return ReportPlus(false, [&] {
        Open();
        m_recordset.Close();
        Recordset& rs = m_recordset;
        if (request.row == OtpRow::Chip) {
            // family is dereferenced for a chip row only; device requests pass it as null.
            OpenChipRow(rs, *request.family, *request.chipId);
        } else {
            rs.OpenSql("SELECT * FROM OTPDevices WHERE ([Chip ID] = ?1 and [Device ID] = ?2)",
                       SqlParams{*request.chipId, int64_t{request.deviceId}});
        }
        rs.MoveFirst();
        FieldValue maskValue = rs.Field("[OTP Options Mask]");
        int32_t mask = static_cast<int32_t>(maskValue.asI32());
        // Handed out here because the loop at the end shifts `mask` away. A null column leaves the
        // caller's value.
        if (maskOut && maskValue.present()) *maskOut = mask;

        auto readPositions = [&] {
            if (!positions) return;
            // Cleared first, so a lacking or null column gives an empty text instead of an old
            // one.
            positions->clear();
            if (GetOptionalField(rs, "[OTP Options Pos]")) ReadText(rs, "[OTP Options Pos]", *positions);
        };
        if (request.row == OtpRow::Device) {
            // Device rows may lack these columns; one option byte and a ReadOption of 0 are then
            // assumed. A chip row leaves both fields as they were.
            chip.OptionBytes = 1;
            if (GetOptionalField(rs, "[Option Bytes]")) ReadI16(rs, "[Option Bytes]", chip.OptionBytes);
            readPositions();
            chip.ReadOption = 0;
            if (GetOptionalField(rs, "[Read Option]")) ReadI16(rs, "[Read Option]", chip.ReadOption);
        } else {
            readPositions();
        }
        // Must be read before the row set is reused, as it is the key of the next lookup.
        ReadI16(rs, "OptionTableID", chip.OptionTableId);
        rs.Close();

        rs.OpenSql("SELECT * FROM [OTPOptionTableID] WHERE ([ID] = ?1)", SqlParams{int64_t{chip.OptionTableId}});
        rs.MoveFirst();
        std::string optionTable;
        ReadText(rs, "[Option Table Name]", optionTable);
        FieldValue extended = rs.Field("[Extended Options]");
        if (extended.present()) chip.ExtendedOptions = extended.asYesNo() ? 1 : 0;
        rs.Close();

        rs.OpenTable(optionTable);
        rs.MoveFirst();
        // Same selection by position as for topmarks: mask 6 (binary 110) appends the second and
        // third options, in table order.
        for (; !rs.IsEOF(); rs.MoveNext(), mask >>= 1)
            if (mask & 1) names.push_back(rs.Field("Option").asText());
        rs.Close();
        return true;
    });
}

bool NrMcuDatabase::GetOtpOptions(CHIPINFO& chip, std::vector<std::string>& names, const std::string& chipId,
                                  const std::string& family) {
    // The null pointers tell ReadOtpOptions that neither the mask nor the positions are wanted.
    return ReadOtpOptions(chip, names, {OtpRow::Chip, false, &chipId, &family, 0}, nullptr, nullptr);
}

bool NrMcuDatabase::GetOtpDeviceOptions(CHIPINFO& chip, std::vector<std::string>& names, int32_t deviceId,
                                        const std::string& chipId) {
    return ReadOtpOptions(chip, names, {OtpRow::Device, false, &chipId, nullptr, deviceId}, nullptr, nullptr);
}

bool NrMcuDatabase::GetOtpDeviceOptionPositions(CHIPINFO& chip, std::vector<std::string>& names, int32_t deviceId,
                                                const std::string& chipId, int32_t& mask, std::string& positions) {
    return ReadOtpOptions(chip, names, {OtpRow::Device, true, &chipId, nullptr, deviceId}, &mask, &positions);
}

bool NrMcuDatabase::GetOtpOptionPositions(CHIPINFO& chip, std::vector<std::string>& names, int32_t& mask,
                                          std::string& positions, const std::string& chipId,
                                          const std::string& family) {
    return ReadOtpOptions(chip, names, {OtpRow::Chip, true, &chipId, &family, 0}, &mask, &positions);
}

// True only says that the query worked: a chip without a row, or with a null default, gives true
// and an empty text.
bool NrMcuDatabase::GetOtpDefault(const std::string& chipId, const std::string& family, std::string& value) {
    value.clear();
    return ReportPlus(false, [&] {
        Open();
        m_recordset.Close();
        m_recordset.OpenSql("SELECT [OTP Default] FROM " + QuoteIdentifier(family + kFamilyTableSuffix) +
                                " WHERE ([Chip ID] = ?1)",
                            SqlParams{chipId});
        if (!m_recordset.IsEOF()) {
            m_recordset.MoveFirst();
            ReadText(m_recordset, "[OTP Default]", value);
        }
        m_recordset.Close();
        return true;
    });
}

uint32_t NrMcuDatabase::GetProgramLength(const std::string& chipId, const std::string& family) {
    return ReportPlus(uint32_t{0}, [&] {
        Open();
        m_recordset.Close();
        OpenChipRow(m_recordset, family, chipId);
        m_recordset.MoveFirst();
        // The choice depends on whether the table has the column, not on its value: a null [PROG
        // Length] gives 0 and does not fall back to [Rom Length].
        const char* column = GetOptionalField(m_recordset, "[PROG Length]") ? "[PROG Length]" : "[Rom Length]";
        uint32_t length = 0;
        ReadI32(m_recordset, column, length);
        m_recordset.Close();
        return length;
    });
}

}  // namespace nwb
