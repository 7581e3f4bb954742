/*
 * Builds the mask definition, the input characters and the shown text in one pass, and notes for
 * each cell where it lies in the shown text. Escapes lengthen the mask alone, so positions must be
 * looked up in the shown text, as CellAtPosition does.
 */
#include "ide/views/register_grid.h"

#include <algorithm>
#include <cstring>

namespace nwb {

// strchr also finds the closing zero of its string, so '\0' is ruled out first.
bool IsMaskCharacter(char c) { return c != '\0' && std::strchr("#&?ABHLRSU", c) != nullptr; }

std::string EscapeMaskText(const std::string& text) {
    std::string out;
    out.reserve(text.size() * 2);
    for (const char c : text) {
        if (IsMaskCharacter(c) || c == kMaskEscape) out += kMaskEscape;
        out += c;
    }
    return out;
}

int CellsPerLine(int charsPerRow, int cellWidth, int gap) {
    if (cellWidth + gap <= 0) return 1;
    // The last cell of a line needs no gap behind it, hence the added one: cells 9 wide with gap 5
    // fit twice into 23 characters, (23 + 5) / 14 = 2.
    return std::max(1, (charsPerRow + gap) / (cellWidth + gap));
}

GridPicture BuildGrid(const std::vector<GridCell>& cells, const std::vector<std::string>& values, int cellsPerLine,
                      const GridStyle& style) {
    GridPicture p;
    p.cellsPerLine = std::max(1, cellsPerLine);
    int line = 0;
    auto literal = [&p](const std::string& text) {
        p.mask += EscapeMaskText(text);
        p.shown += text;
    };
    for (size_t i = 0; i < cells.size(); ++i) {
        const int column = static_cast<int>(i) % p.cellsPerLine;
        if (column == 0 && style.linePrefix) literal(style.linePrefix(line));
        const GridCell& cell = cells[i];
        p.cellStart.push_back(static_cast<int>(p.shown.size()));
        literal(cell.label);
        p.valueStart.push_back(static_cast<int>(p.shown.size()));
        const std::string value = i < values.size() ? values[i] : std::string();
        for (int d = 0; d < cell.digits; ++d) {
            const char c = static_cast<size_t>(d) < value.size() ? value[static_cast<size_t>(d)] : ' ';
            p.mask += kHexCell;
            p.input += c;
            p.shown += c;
        }
        for (int b = 0; b < cell.blanks; ++b) {
            p.mask += kBlankCell;
            p.input += ' ';
            p.shown += ' ';
        }
        p.cellEnd.push_back(static_cast<int>(p.shown.size()));
        // A full line ends in a row end instead of a separator; a last line that is not full gets
        // neither.
        if (column == p.cellsPerLine - 1) {
            p.mask += kRowEnd;
            p.input += '\n';
            p.shown += '\n';
            ++line;
        } else if (i + 1 < cells.size()) {
            literal(style.separator);
        }
    }
    return p;
}

// Separators, line prefixes and line feeds lie in no cell's range and give -1.
int CellAtPosition(const GridPicture& picture, int position) {
    for (size_t i = 0; i < picture.cellStart.size(); ++i)
        if (position >= picture.cellStart[i] && position < picture.cellEnd[i]) return static_cast<int>(i);
    return -1;
}

}  // namespace nwb
