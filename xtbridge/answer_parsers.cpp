/*
 * Turns the debugger's text answers into registers, memory words, disassembly, breakpoint
 * addresses, line information and values. Readers that need separate fields take one line from
 * AnswerBuffer, or the whole answer joined, and run a LineScanner over it. Nothing is shared
 * between calls, so a reader starts at the top of the answer it is given.
 */
#include "xtbridge/answer_parsers.h"

#include <algorithm>
#include <cctype>
#include <cstring>

namespace xtbridge {

namespace {

constexpr int kHexWidth = 8;
constexpr std::uint32_t kMemoryLineBytes = 16;
constexpr int kWordsPerLine = 4;
constexpr std::size_t kMnemonicColumn = 10;
constexpr int kDroppedDisasmRecords = 2;

bool isBlank(char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; }

int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Reads a line field by field as the answer forms describe them: a field that is not there
// ends the reading, as a formatted scan would.
class LineScanner {
public:
    explicit LineScanner(const std::string& line) : line_(line) {}

    // A run of non-blank characters.
    bool Token(std::string& out) {
        SkipBlanks();
        const std::size_t start = at_;
        while (at_ < line_.size() && !isBlank(line_[at_])) ++at_;
        if (at_ == start) return false;
        out.assign(line_, start, at_ - start);
        return true;
    }

    // A hexadecimal number of at most `width` characters, a "0x" prefix counting toward them.
    bool Hex(std::uint32_t& out, int width = kHexWidth) {
        SkipBlanks();
        std::size_t end = std::min(line_.size(), at_ + static_cast<std::size_t>(width));
        std::size_t p = at_;
        // The prefix is skipped only when a hex digit follows it within the width. Otherwise the
        // leading 0 is the number itself, so "0xg" gives 0 and leaves the scan at the x.
        if (p + 1 < end && line_[p] == '0' && (line_[p + 1] == 'x' || line_[p + 1] == 'X') && p + 2 < end &&
            hexDigit(line_[p + 2]) >= 0)
            p += 2;
        std::uint32_t value = 0;
        const std::size_t digits = p;
        while (p < end && hexDigit(line_[p]) >= 0) value = value * 16 + static_cast<std::uint32_t>(hexDigit(line_[p++]));
        // A failed read leaves `out` as it was; the register and disassembly readers then keep the
        // earlier value.
        if (p == digits) return false;
        at_ = p;
        out = value;
        return true;
    }

    // A signed decimal number (wrapping as a 32-bit number would).
    bool Dec(int& out) {
        SkipBlanks();
        std::size_t p = at_;
        bool negative = false;
        if (p < line_.size() && (line_[p] == '-' || line_[p] == '+')) negative = line_[p++] == '-';
        // Unsigned arithmetic lets a long number wrap without signed overflow: 4294967295 becomes
        // -1.
        std::uint32_t value = 0;
        const std::size_t digits = p;
        while (p < line_.size() && std::isdigit(static_cast<unsigned char>(line_[p])))
            value = value * 10 + static_cast<std::uint32_t>(line_[p++] - '0');
        if (p == digits) return false;
        at_ = p;
        out = static_cast<int>(negative ? 0u - value : value);
        return true;
    }

private:
    void SkipBlanks() {
        while (at_ < line_.size() && isBlank(line_[at_])) ++at_;
    }
    // A reference, not a copy: the scanned string must outlive the scanner and stay unchanged
    // while fields are read.
    const std::string& line_;
    std::size_t at_ = 0;
};

}  // namespace

bool ReadRegisterFile(const AnswerBuffer& answer, toolhost::XT_REGISTERS& regs) {
    std::string line, name;
    int position = 0, filled = 0;
    while (filled < toolhost::kXtMaxRegisters && answer.ReadLineString(line, position)) {
        // The entry is taken before the line is parsed, so a blank line still uses up a slot and
        // leaves that entry's name and value untouched. An entry's index therefore equals its
        // line's index in the answer.
        toolhost::XT_SINGLE_REGISTER& entry = regs.entries[filled++];
        LineScanner scan(line);
        if (!scan.Token(name)) continue;
        // The name field holds 99 characters and its NUL.
        const std::size_t take = std::min<std::size_t>(name.size(), toolhost::kXtRegisterNameSize - 1);
        std::memcpy(entry.name, name.data(), take);
        entry.name[take] = '\0';
        scan.Hex(entry.value);
    }
    regs.count = filled;
    return true;
}

bool ReadMemoryFile(const AnswerBuffer& answer, toolhost::XT_MEMORY& mem) {
    std::string line, label;
    int position = 0;
    std::uint32_t k = 0;
    while (answer.ReadLineString(line, position)) {
        if (line.empty()) continue;
        LineScanner scan(line);
        std::uint32_t address = 0;
        // With mem.address 0x1000 the third non-empty line, k = 2, must start with 0x1020. A
        // mismatch ends the read with false, though words from earlier lines are already in
        // mem.data.
        if (!scan.Hex(address) || address != mem.address + kMemoryLineBytes * k) return false;
        if (scan.Token(label)) {
            for (int j = 0; j < kWordsPerLine; ++j) {
                std::uint32_t word = 0;
                if (!scan.Hex(word)) break;
                // Line k holds words 4k to 4k + 3, so k = 2, j = 1 is word 9. The 64-bit product
                // cannot wrap back into range, and words past mem.count are dropped.
                const std::uint64_t index = static_cast<std::uint64_t>(k) * kWordsPerLine + static_cast<std::uint64_t>(j);
                if (mem.data && index < mem.count) mem.data[index] = word;
            }
        }
        ++k;
    }
    return true;
}

bool ReadDissAssembleFile(const AnswerBuffer& answer, toolhost::XT_DISASM* out, std::uint16_t& count) {
    std::string line;
    int position = 0;
    // The heading, and the line after it when the heading is empty.
    if (answer.ReadLineString(line, position) && line.empty()) answer.ReadLineString(line, position);
    // These live outside the loop, so a line lacking a field repeats the previous line's value in
    // its record.
    std::uint32_t address = 0;
    std::string label, mnemonic;
    int filled = 0;
    while (filled < count && answer.ReadLineString(line, position)) {
        if (line.empty()) continue;
        LineScanner scan(line);
        std::string operands[3];
        bool present[3] = {false, false, false};
        if (scan.Hex(address) && scan.Token(label) && scan.Token(mnemonic))
            for (int i = 0; i < 3 && scan.Token(operands[i]); ++i) present[i] = true;
        toolhost::XT_DISASM& record = out[filled++];
        record.address = address;
        std::string text = mnemonic;
        if (present[0]) {
            // Padding starts the first operand at column 10: "addi" gets six blanks before "a1,".
            if (text.size() < kMnemonicColumn) text.append(kMnemonicColumn - text.size(), ' ');
            text += operands[0];
        }
        for (int i = 1; i < 3; ++i)
            if (present[i]) text += " " + operands[i];
        record.text = text;
    }
    // On entry count is the capacity of `out`, on return the usable total: 12 filled records give
    // 10, one or two give 0. The last two are still written, so `out` needs room for the count
    // passed in.
    count = static_cast<std::uint16_t>(std::max(filled - kDroppedDisasmRecords, 0));
    return true;
}

bool ReadBreakListFile(const AnswerBuffer& answer, std::uint32_t* addresses, int max, int& count) {
    std::string line, type, disposition, enabled;
    int position = 0, stored = 0;
    answer.ReadLineString(line, position);  // the heading
    while (stored < max && answer.ReadLineString(line, position)) {
        if (line.empty() || !std::isdigit(static_cast<unsigned char>(line[0]))) continue;
        LineScanner scan(line);
        int number = 0;
        std::uint32_t address = 0;
        // The wide limit takes the address whole: at the default 8 characters "0x40001234" would
        // stop at 0x400012. A line missing any field takes no slot.
        if (scan.Dec(number) && scan.Token(type) && scan.Token(disposition) && scan.Token(enabled) &&
            scan.Hex(address, INT32_MAX))
            addresses[stored++] = address;
    }
    count = stored;
    return true;
}

bool ReadLineInfo(const AnswerBuffer& answer, std::string& file, int& line) {
    // Joining first lets a word or file name split over two lines be found.
    const std::string all = answer.Joined();
    if (all.find("starts") == std::string::npos) return false;
    LineScanner scan(all);
    std::string first;
    int number = 0;
    if (scan.Token(first) && scan.Dec(number)) line = number;
    const std::size_t open = all.find('"');
    const std::size_t close = open == std::string::npos ? open : all.find('"', open + 1);
    if (close != std::string::npos) file = all.substr(open + 1, close - open - 1);
    return true;
}

bool ReadAddressInfo(const AnswerBuffer& answer, std::uint32_t& address) {
    const std::string all = answer.Joined();
    if (all.find("starts") == std::string::npos) return false;
    const std::size_t hex = all.find("0x");
    if (hex == std::string::npos) return false;
    const std::size_t blank = all.find(' ', hex);
    const std::string number = all.substr(hex, blank == std::string::npos ? std::string::npos : blank - hex);
    LineScanner scan(number);
    return scan.Hex(address, INT32_MAX);
}

// Nothing is cleared here, so a caller that wants only this stack passes an empty vector.
void ReadStackFile(const AnswerBuffer& answer, std::vector<std::string>& lines) {
    std::string line;
    for (int position = 0; answer.ReadLineString(line, position);)
        if (!line.empty()) lines.push_back(line);
}

void ReadVarValueFile(const AnswerBuffer& answer, std::string& value) {
    std::string line;
    for (int position = 0; answer.ReadLineString(line, position);)
        if (!line.empty()) value = line;
}

bool ReadRegisterValue(const AnswerBuffer& answer, std::uint32_t& value) {
    std::string line;
    int position = 0;
    if (!answer.ReadLineString(line, position) || line.empty()) return false;
    LineScanner scan(line);
    int number = 0;
    // Text that is not a number still succeeds, with 0; "-1" is stored as 0xFFFFFFFF.
    value = scan.Dec(number) ? static_cast<std::uint32_t>(number) : 0;
    return true;
}

}  // namespace xtbridge
