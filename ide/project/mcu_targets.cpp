// Target selection lists: the two cascaded combo boxes of the project dialogs,
// families or application kinds first (ending in "All"), then their chips.
#include "ide/project/mcu_database.h"
#include "ide/project/mcu_patterns.h"
#include "ide/project/text_lines.h"

namespace nwb {
namespace {

// FillComboFromRecordset looks the column up by this name, so the family tables and both stored
// queries must deliver it.
constexpr const char* kChipColumn = "Chip ID";

}  // namespace

// Like the other openers below, leaves m_recordset open and hands back the column to show.
// FillComboFromRecordset must come next, before any other call that uses the recordset.
bool NrMcuDatabase::OpenFamilyList(std::string& column) {
    return Pass([&] {
        column = "FamilyName";
        Open();
        m_recordset.Close();
        m_recordset.OpenTable("Families");
        return true;
    });
}

bool NrMcuDatabase::OpenApplicationList(std::string& column) {
    return Pass([&] {
        column = "Name";
        Open();
        m_recordset.Close();
        m_recordset.OpenTable("Application");
        return true;
    });
}

bool NrMcuDatabase::OpenFamilyChips(const std::string& family, std::string& column) {
    return Pass([&] {
        column = kChipColumn;
        Open();
        m_recordset.Close();
        // Each family has a chip table of its own, named by the family and a common suffix.
        m_recordset.OpenTable(family + kFamilyTableSuffix);
        return true;
    });
}

bool NrMcuDatabase::OpenApplicationChips(const std::string& application, std::string& column) {
    return Pass([&] {
        column = kChipColumn;
        Open();
        m_recordset.Close();
        m_recordset.OpenStored("ApplicationQuery", {{"Application Name", application}});
        return true;
    });
}

bool NrMcuDatabase::OpenAllChips(std::string& column) {
    return Pass([&] {
        column = kChipColumn;
        Open();
        m_recordset.Close();
        m_recordset.OpenStored("DisplayAllQuery");
        return true;
    });
}

// Adds the rows from the recordset's current position to whatever the combo already holds, then
// closes the recordset, so one opener serves one fill.
bool NrMcuDatabase::FillComboFromRecordset(ComboBox& combo, const std::string& column, bool addAll) {
    return Pass([&] {
        // Without an open recordset the combo is left as it was, without even the "All" entry.
        if (!m_recordset.IsOpen()) return false;
        for (; !m_recordset.IsEOF(); m_recordset.MoveNext()) combo.AddString(m_recordset.Field(column).asText());
        if (addAll) combo.AddString(kAll);
        m_recordset.Close();
        return true;
    });
}

// Selects the entry equal to the text without regard to case, and rewrites the text in the list's
// spelling. With entries Alpha and Beta, "beta" selects index 1, becomes "Beta" and returns its
// length, 4.
int NrMcuDatabase::SelectComboText(ComboBox& combo, std::string& text) {
    int index = ComboBox::kNone;
    if (!text.empty())
        for (int i = 0; i < combo.GetCount() && index == ComboBox::kNone; ++i)
            if (EqualNoCase(combo.GetText(i), text)) index = i;
    // An empty or unknown text falls back to the first entry. In an empty combo index 0 is out of
    // range too, so the selection is cleared, the text stays as given and kNone is returned.
    if (index == ComboBox::kNone) index = 0;
    combo.SetCurSel(index < combo.GetCount() ? index : ComboBox::kNone);
    if (index >= combo.GetCount()) return ComboBox::kNone;
    text = combo.GetText(index);
    return static_cast<int>(text.size());
}

bool NrMcuDatabase::GetApplicationOfTarget(ComboBox& combo, const std::string& chipId, const std::string& family,
                                           std::string& application) {
    return Pass([&] {
        application.clear();
        Open();
        m_recordset.Close();
        // A table name cannot be bound as an SQL parameter, so it is quoted into the statement,
        // while the chip id is bound as ?1.
        const std::string table = QuoteIdentifier(family + kFamilyTableSuffix);
        m_recordset.OpenSql("SELECT Application.Name FROM " + table + ", Application WHERE [Chip Id]=?1 AND " +
                                "Application.ApplicationId=" + table + ".Application",
                            SqlParams{chipId});
        bool found = false;
        if (m_recordset.IsEOF()) {
            // The fallback is the first entry of the combo, which must therefore be filled before
            // this call; the result is still false.
            if (combo.GetCount() > 0) application = combo.GetText(0);
        } else {
            ReadText(m_recordset, "Name", application);
            found = true;
        }
        m_recordset.Close();
        return found;
    });
}

// Fills one of the two combos per call. For the chip list, the selection decides which chips are
// listed; for the first list it works the other way round, and a given chip decides the selection.
bool NrMcuDatabase::FillTargetCombo(ComboBox& combo, std::string& selection, std::string& chip, bool byApplication,
                                    bool chipList) {
    return ReportPlus(false, [&] {
        std::string column;
        if (chipList) {
            // "All" is tested before the kind of list, because it is an entry of both and names
            // neither a family table nor an application.
            if (EqualNoCase(selection, kAll))
                OpenAllChips(column);
            else if (byApplication)
                OpenApplicationChips(selection, column);
            else
                OpenFamilyChips(selection, column);
            FillComboFromRecordset(combo, column, false);
            SelectComboText(combo, chip);
            return true;
        }
        if (byApplication) {
            OpenApplicationList(column);
            FillComboFromRecordset(combo, column, true);
            if (!chip.empty()) {
                std::string family;
                // The family comes first because the chip's application is recorded in its
                // family's table.
                GetFamilyOfTarget(chip, family);
                GetApplicationOfTarget(combo, chip, family, selection);
            } else {
                selection.clear();
            }
        } else {
            OpenFamilyList(column);
            FillComboFromRecordset(combo, column, true);
            if (!chip.empty())
                GetFamilyOfTarget(chip, selection);
            else
                selection.clear();
        }
        // A selection cleared above, for want of a chip, becomes the first entry here.
        SelectComboText(combo, selection);
        return true;
    });
}

}  // namespace nwb
