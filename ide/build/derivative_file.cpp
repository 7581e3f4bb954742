/*
 * Turns the device database into the text of the assembler's derivative file. The chip names are
 * collected through the database's combo box call into a list without a window, then each chip's
 * target is filled and, if it belongs to the right tool family, written as one section. The text
 * is returned whole or not at all: one failed read or one unusable name gives up the file.
 */
#include "ide/build/derivative_file.h"

#include <vector>

#include "ide/build/assembler_target.h"
#include "ide/build/tool_factories.h"
#include "ide/project/mcu_database.h"

namespace nwb {
namespace {

class ChipList : public ComboBox {
public:
    void ResetContent() override { chips.clear(); }
    int AddString(const std::string& text) override {
        chips.push_back(text);
        // The new entry's index, as a combo box answers.
        return static_cast<int>(chips.size()) - 1;
    }
    int GetCount() const override { return static_cast<int>(chips.size()); }
    std::string GetText(int index) const override { return chips.at(static_cast<std::size_t>(index)); }
    // A selection means nothing here, so it is dropped and GetCurSel reports none.
    void SetCurSel(int) override {}
    int GetCurSel() const override { return kNone; }

    std::vector<std::string> chips;
};

constexpr const char* kHeader =
    "# The chips of the device database as the IDE describes them to the assembler:\n"
    "# written by the build from norvanemcu.nvd, so that \"qasm -p<chip>\" as the IDE\n"
    "# runs it makes the IDE's object. Each section ends at its empty line.\n\n";

}  // namespace

std::optional<std::string> DerivativeFileText(NrMcuDatabase& db, std::string& error) {
    std::string column;
    ChipList list;
    // `error` stays untouched on a failed read; only an unusable chip name sets it.
    if (!db.OpenAllChips(column) || !db.FillComboFromRecordset(list, column, false)) return std::nullopt;
    std::string text = kHeader;
    for (const std::string& chip : list.chips) {
        // A new record for each chip, so no field of the chip before carries over.
        // GetAddressSpaces must run before the family test below, which reads the group it fills
        // in.
        TARGETINFO target;
        target.chipId = chip;
        std::string family;
        if (!db.GetFamilyOfTarget(chip, family) || !db.GetAddressSpaces(target, target.addressSpaceNames, family))
            return std::nullopt;
        // Only the maker's tool chain runs qasm.
        if (target.groupId != kToolFamilyNorvane) continue;
        // A name the assembler cannot find would leave the chip's command line unrunnable,
        // and a malformed header would hide every chip after it.
        if (!IsDerivativeName(chip)) {
            error = "the chip name '" + chip + "' cannot head a section of " + kDerivativeFileName +
                    " (1 to " + std::to_string(kDerivativeNameMax) + " characters, no blank or ']')";
            return std::nullopt;
        }
        text += DerivativeSection(AssemblerTargetOf(target));
    }
    return text;
}

}  // namespace nwb
