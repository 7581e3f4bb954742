// The mask of an Xtensa register group window: the group's rows from the
// device's peripheral table (each row's address column its selection bit),
// one cell a shown row (name, "=", two digits a byte, padded to eight, the
// row's trailing blanks), the values of one group read, and a typed value
// written to its register alone.
#pragma once
#include "ide/views/register_masks.h"

namespace nwb {

// Units a group read asks for: two per row of the table.
inline constexpr int kXtensaUnitsPerRow = 2;
inline constexpr int kXtensaGroupUnits = kMemMapRows * kXtensaUnitsPerRow;

// The rows of a group's register table: name, address, size in bytes, type, trailing blanks (the
// expanded-bank column), selection bit (the address column); rows named "null" never show.
MemMapRows XtensaRowsFromTable(const RegisterTable& table);

class XtensaGroupMask final : public RegisterMask {
public:
    explicit XtensaGroupMask(int group);
    int Group() const { return group_; }
    // The rows and, as the visible-register mask, the union of their selection bits.
    void LoadRegisterTable(const RegisterTable& table);
    const MemMapRows& Rows() const { return rows_; }

protected:
    std::vector<Cell> BuildCells() const override;
    std::vector<std::string> ReadCells(RegisterAccess& access, const std::vector<Cell>& cells) override;
    void WriteCell(RegisterAccess& access, const Cell& cell, const std::string& digits) override;

private:
    int group_;
    MemMapRows rows_;
};

}  // namespace nwb
