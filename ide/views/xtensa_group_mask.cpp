#include "ide/views/xtensa_group_mask.h"

#include <algorithm>
#include <cstdio>

namespace nwb {
namespace {

// Every cell's digits and padding fill eight positions, before the row's trailing blanks.
constexpr int kValueWidth = 8;
// A register is one 32-bit value: at most four bytes show.
constexpr int kMaxBytes = 4;

bool Named(const RegisterRow& r) { return !r.name.empty() && r.name != REGISTERDESC::kNoRegister; }

// Two digits a byte; a size-0 row shows one.
int DigitsOf(const RegisterRow& r) { return r.size <= 0 ? 1 : 2 * std::min(r.size, kMaxBytes); }

std::string LowDigits(uint32_t value, int digits) {
    char text[16];
    std::snprintf(text, sizeof text, "%08x", value);
    return std::string(text + kValueWidth - digits);
}

}  // namespace

MemMapRows XtensaRowsFromTable(const RegisterTable& table) {
    MemMapRows rows;
    for (size_t i = 0; i < rows.size(); ++i) {
        const REGISTERDESC& d = table[i];
        RegisterRow& r = rows[i];
        r.name = d.name;
        r.index = static_cast<int>(i);
        r.address = d.address;
        r.size = d.size;
        r.type = d.type;
        r.trailing = std::max(0, d.expandedBank);
        r.bit = Named(r) ? d.address : 0;
    }
    return rows;
}

XtensaGroupMask::XtensaGroupMask(int group) : group_(group) {
    // Nothing shows until a table is loaded.
    visible_ = 0;
    refuseUnknown_ = true;
}

void XtensaGroupMask::LoadRegisterTable(const RegisterTable& table) {
    rows_ = XtensaRowsFromTable(table);
    uint32_t visible = 0;
    for (const RegisterRow& r : rows_) visible |= r.bit;
    SetRegisterMask(visible);
}

std::vector<RegisterMask::Cell> XtensaGroupMask::BuildCells() const {
    std::vector<Cell> cells;
    for (int j = 0; j < kMemMapRows; ++j) {
        const RegisterRow& r = rows_[static_cast<size_t>(j)];
        if (!Named(r) || !(r.bit & visible_)) continue;
        Cell c;
        c.row = j;
        c.name = r.name;
        c.type = r.type;
        c.grid.label = r.name + "=";
        c.grid.digits = DigitsOf(r);
        c.grid.blanks = kValueWidth - c.grid.digits + r.trailing;
        cells.push_back(c);
    }
    return cells;
}

std::vector<std::string> XtensaGroupMask::ReadCells(RegisterAccess& access, const std::vector<Cell>& cells) {
    // A window with no cell shown reads nothing.
    if (cells.empty()) return {};
    std::array<uint32_t, kXtensaGroupUnits> units{};
    const int read = std::clamp(access.Read({RegisterSet::XtensaGroup, 0, group_}, units), 0, kXtensaGroupUnits);
    // The connection lists every named row in table order, two units each, the high half first;
    // a row past what was read is unknown.
    std::vector<std::string> byRow(kMemMapRows);
    int cursor = 0;
    for (int j = 0; j < kMemMapRows; ++j) {
        const RegisterRow& r = rows_[static_cast<size_t>(j)];
        if (!Named(r)) continue;
        if (cursor + kXtensaUnitsPerRow <= read) {
            const uint32_t value = ((units[static_cast<size_t>(cursor)] & 0xFFFF) << 16) | (units[static_cast<size_t>(cursor) + 1] & 0xFFFF);
            byRow[static_cast<size_t>(j)] = LowDigits(value, DigitsOf(r));
        } else {
            byRow[static_cast<size_t>(j)] = std::string(static_cast<size_t>(DigitsOf(r)), '?');
        }
        cursor += kXtensaUnitsPerRow;
    }
    std::vector<std::string> out;
    out.reserve(cells.size());
    for (const Cell& c : cells) out.push_back(byRow[static_cast<size_t>(c.row)]);
    return out;
}

void XtensaGroupMask::WriteCell(RegisterAccess& access, const Cell& cell, const std::string& digits) {
    WriteUnit(access, {RegisterSet::XtensaGroup, static_cast<uint32_t>(cell.row), group_}, ParseCellHex(digits));
}

}  // namespace nwb
