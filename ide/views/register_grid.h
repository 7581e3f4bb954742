// A register window's grid as the mask control shows it: cells of a label
// (register name and "="), value digits and blanks, so many cells a line,
// built into a mask definition (names escaped, so that every name shows as
// text) and the input text that fills it. Where each cell and value lies is
// recorded while building, so positions map to cells exactly whatever the
// names' lengths.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace nwb {

// Colours of the register windows (RGB).
inline constexpr uint32_t kChangedColour = 0xFF0000;
inline constexpr uint32_t kReadOnlyColour = 0xA0A0A0;
inline constexpr uint32_t kTypedColour = 0x009600;

// Row types of the register tables.
inline constexpr int kPlainRegister = 0;
inline constexpr int kReadOnlyRegister = 1;

// The mask definition's input characters.
inline constexpr char kHexCell = 'H';
inline constexpr char kBlankCell = 'S';
inline constexpr char kRowEnd = 'R';
inline constexpr char kMaskEscape = '\\';

bool IsMaskCharacter(char c);
// The text as literal mask text: each mask character and the escape itself escaped.
std::string EscapeMaskText(const std::string& text);

struct GridCell {
    std::string label;  // literal text before the value
    int digits = 0;     // hex input cells
    int blanks = 0;     // blank input cells after them
};

struct GridStyle {
    std::string separator = " ";  // literal text between two cells of a line
    // Literal text at the start of a line (a dump's address); none when empty.
    std::function<std::string(int line)> linePrefix;
};

struct GridPicture {
    std::string mask;   // the mask definition
    std::string input;  // one character per input cell: digits, blanks, line feeds
    std::string shown;  // the text the control shows
    std::vector<int> cellStart;   // per cell: position of its label in the shown text
    std::vector<int> valueStart;  // per cell: position of its first digit
    std::vector<int> cellEnd;     // per cell: one past its last blank
    int cellsPerLine = 1;
};

// Cells per line for a width in characters: (chars + gap) / (cell width + gap), at least 1.
int CellsPerLine(int charsPerRow, int cellWidth, int gap = 5);

// values[i] holds cell i's digits (shorter texts are padded with blanks).
GridPicture BuildGrid(const std::vector<GridCell>& cells, const std::vector<std::string>& values, int cellsPerLine,
                      const GridStyle& style);

// The cell whose label, value or blanks hold a shown position; -1 for none.
int CellAtPosition(const GridPicture& picture, int position);

}  // namespace nwb
