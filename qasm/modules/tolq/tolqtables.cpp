// The Tolq instruction, register and condition tables.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "qasm/modules/tolq/tolq.h"

namespace tolq {

namespace {

// Builds the tables that describe the Tolq processor and hands them out as a start pointer and a
// count. The instruction and condition rows are literals; the register rows are computed on the
// first call of tolqRegisters() or tolqRegisterCount() and kept for the rest of the run.
// Instruction, register and condition rows stand in name order, so a new row has to go in at its
// sorted place.
constexpr InstructionRow row(const char* m, std::uint16_t opcode, std::uint16_t pattern, std::uint16_t a = 0,
                             std::uint16_t b = 0) {
    return InstructionRow{m, opcode, pattern, a, b, 0, 0};
}

// Sorted by mnemonic.
InstructionRow g_rows[] = {
    row("ADC", 0x2200, 3, 4),     row("ADD", 0x2000, 3, 4),      row("AND", 0x1300, 3),
    row("BITRH", 0xB700, 5),      row("BITRL", 0x7700, 5),       row("BITSWAP", 0xFD00, 2),
    row("BREAK", 0x2F00, 9),      row("CALL", 0x0C00, 8, 3),     row("CLR", 0xD40F, 2),
    row("CP", 0x2100, 4, 8),      row("DIS", 0x3500, 9),         row("DISREQ", 0x3500, 1, 0, 0x40),
    row("DMA", 0x0400, 7),        row("EDSWAP", 0xFC00, 2),      row("EN", 0x3400, 9),
    row("ENREQ", 0x3400, 1, 0, 0x40), row("GTAG", 0xF500, 4),    row("JP", 0x3C00, 8, 3),
    row("LD", 0x0800, 6, 1, 1),   row("LDB", 0x0000, 6),         row("LDBT", 0x0200, 6),
    row("LDH", 0x0400, 6),        row("LDHT", 0x0600, 6),        row("LDT", 0x0A00, 6, 0, 1),
    row("MSB", 0xF600, 4),        row("NOP", 0x3000, 1),         row("OR", 0x1200, 3),
    row("POP", 0xCE00, 2),        row("PUSH", 0x1C00, 2),        row("REENABLE", 0x3700, 9),
    row("RET", 0x0E00, 8, 1),     row("ROTL", 0xF000, 9),        row("SAMPREQ", 0x3600, 1),
    row("SBC", 0x2300, 3, 4),     row("SHL", 0xF100, 9),         row("SHR", 0xF200, 9),
    row("STAG", 0xF400, 4, 0, 4), row("SUB", 0x2100, 3, 4),      row("TEND", 0x3A00, 8, 1),
    row("TENDE", 0x3800, 8, 1),   row("TID", 0x3200, 1),         row("TIE", 0x3300, 1),
    row("WORDSWAP", 0xFE00, 2),   row("XOR", 0x1100, 3, 4),
};

// R0-R15 (word), R0H-R15H (high byte), R0L-R15L (low byte), sorted by name.
struct RegisterTable {
    std::vector<std::string> names;
    std::vector<RegisterRow> rows;
    RegisterTable() {
        names.reserve(48);
        for (std::uint32_t i = 0; i < 16; ++i) {
            std::string base = "R";
            base += std::to_string(i);
            names.push_back(base);
            names.push_back(base + "H");
            names.push_back(base + "L");
        }
        // Rows are made only once all 48 names are in place: a short string may keep its text
        // inside the object, so growing the vector after c_str() could leave rows with dangling
        // pointers.
        for (std::size_t k = 0; k < names.size(); ++k) {
            // Names come in threes: k = 7 is R2H, since 7 / 3 = 2 is the number and 7 % 3 = 1 the
            // high byte.
            const std::uint32_t number = static_cast<std::uint32_t>(k / 3);
            const std::uint32_t type = k % 3 == 0 ? kRegWord : k % 3 == 1 ? kRegHigh : kRegLow;
            rows.push_back({names[k].c_str(), type | (number << 16)});
        }
        // Moves the rows, not the strings they point to. The order is by character, not by number:
        // R10 to R15L come between R1 and R1H.
        std::sort(rows.begin(), rows.end(),
                  [](const RegisterRow& a, const RegisterRow& b) { return std::strcmp(a.name, b.name) < 0; });
    }
};

// Returned by reference, as a copy's rows would still point into the names of the original.
const RegisterTable& registerTable() {
    static const RegisterTable table;
    return table;
}

}  // namespace

InstructionRow* tolqInstructions() { return g_rows; }
std::int32_t tolqInstructionCount() { return static_cast<std::int32_t>(sizeof g_rows / sizeof g_rows[0]); }
const RegisterRow* tolqRegisters() { return registerTable().rows.data(); }
std::int32_t tolqRegisterCount() { return static_cast<std::int32_t>(registerTable().rows.size()); }

// Name, opposite name, code. The codes of opposites differ by 64, as c 101 and nc 37; lt shares
// its code with c, ge with nc.
const ConditionRow kTolqConditions[] = {
    {"c", "nc", 101}, {"eq", "ne", 102}, {"ge", "lt", 37}, {"gt", "le", 40}, {"le", "gt", 104},
    {"lt", "ge", 101}, {"m", "p", 103},  {"nc", "c", 37},  {"ne", "eq", 38}, {"ns", "s", 39},
    {"nz", "z", 38},   {"p", "m", 39},   {"s", "ns", 103}, {"z", "nz", 102},
};
const std::int32_t kTolqConditionCount = static_cast<std::int32_t>(sizeof kTolqConditions / sizeof kTolqConditions[0]);

const char* const kTolqStructuredJumps[] = {"jp", "z", "nz", "", "", "", ""};

}  // namespace tolq
