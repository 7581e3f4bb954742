// Matching walks the opcode bytes page by page. A row matches only when all
// its opcode bytes equal the input, so the table is indexed once per page
// (one-byte, CB, DD, ED, FD, DD CB, ED CB, FD CB) and looked up directly.
#include "disasm/orvod/orvoddecoder.h"

#include "disasm/common/disasmline.h"
#include "disasm/orvod/orvodpatterns.h"

#include <array>
#include <cstring>

namespace disasm::orvod {
namespace {

// Decodes one instruction into a length, a call mark and optional text. Disassemble runs
// DecodeOrvoD, which reads bytes through Reader, finds rows through PageIndex and leaves the row,
// operand values, suffix and length in g_state; the text is then printed from that state. A
// directive sends the decoder round again for the next opcode, while its length, suffix and extra
// operand bytes carry over to the instruction that follows. Each decode overwrites g_state, so
// printing must finish before another decode starts.
constexpr std::uint8_t kPageCB = 0xCB, kPageDD = 0xDD, kPageED = 0xED, kPageFD = 0xFD;
constexpr std::uint8_t kFirstDirective = 0xC0, kLastDirective = 0xC3;

// kPages is the page count that sizes rows_, so a new page must be added before it.
enum Page { kOneByte, kCB, kDD, kED, kFD, kDDCB, kEDCB, kFDCB, kPages };

// Finds a pattern row from its page and final opcode byte. An entry stays null where the table has
// no such row; the others point into kPatterns itself.
class PageIndex {
public:
    PageIndex() {
        for (std::size_t i = 0; i < kPatternCount; ++i) {
            const DisasmPattern& p = kPatterns[i];
            // A row DD CB 46 goes to page kDDCB, entry 0x46. If two rows shared both, the later
            // one would replace the earlier.
            const std::uint8_t final = p.opcode[p.opcodeLength - 1];
            rows_[pageOf(p)][final] = &p;
        }
    }
    const DisasmPattern* find(Page page, std::uint8_t opcode) const { return rows_[page][opcode]; }

private:
    static Page pageOf(const DisasmPattern& p) {
        if (p.opcodeLength == 1) {
            return kOneByte;
        }
        // Three opcode bytes are taken to mean that the second is CB, and a first byte other than
        // CB, DD or ED counts as FD.
        const bool cbPage = p.opcodeLength == 3;
        switch (p.opcode[0]) {
        case kPageCB: return kCB;
        case kPageDD: return cbPage ? kDDCB : kDD;
        case kPageED: return cbPage ? kEDCB : kED;
        default: return cbPage ? kFDCB : kFD;
        }
    }
    std::array<std::array<const DisasmPattern*, 256>, kPages> rows_{};
};

const PageIndex& pageIndex() {
    static const PageIndex index;
    return index;
}

// Extra bytes a decoder directive gives the instruction after it.
int directiveExtraBytes(std::uint8_t page, std::uint8_t opcode) {
    // The index is the opcode less 0xC0, so callers must pass 0xC0 to 0xC3. DD C2 gives 2, DD C3
    // gives 1 and FD C3 gives 2.
    static constexpr int kDD[4] = {0, 1, 2, 1};
    static constexpr int kFD[4] = {0, 1, 2, 2};
    return (page == kPageDD ? kDD : kFD)[opcode - kFirstDirective];
}

// The mnemonic suffix the assembler writes for a directive. The listing shows
// it: without it the line would assemble to an instruction of other widths.
const char* directiveSuffix(std::uint8_t page, std::uint8_t opcode) {
    static constexpr const char* kDD[4] = {".W", ".IB.W", ".IW.W", ".IB"};
    static constexpr const char* kFD[4] = {".LW", ".IB.LW", ".IW.LW", ".IW"};
    return (page == kPageDD ? kDD : kFD)[opcode - kFirstDirective];
}

// Decode state of the current call, module-wide as calls never overlap.
struct DecodeState {
    const DisasmPattern* row = nullptr;
    int extraBytes = -1;  // -1: no directive
    const char* suffix = "";  // of the last directive
    unsigned length = 0;
    unsigned operandAt = 0;
    std::uint32_t operand1 = 0;
    std::uint32_t operand2 = 0;
};
DecodeState g_state;

class Reader {
public:
    explicit Reader(const Unit* code) : code_(code) {}
    // False past the last unit a call may read.
    bool byte(unsigned at, std::uint8_t* out) const {
        if (at >= kMaxLength) {
            return false;
        }
        *out = static_cast<std::uint8_t>(code_[at]);
        return true;
    }

private:
    const Unit* code_;
};

// Returns false when no row matches or the bytes run past the limit. The state is then only partly
// filled and must not be printed.
bool DecodeOrvoD(const Reader& in, DecodeState& s) {
    // Without this reset, the suffix, extra bytes and length of the previous call would leak into
    // this one, since length is built up by adding.
    s = DecodeState{};
    const PageIndex& index = pageIndex();
    unsigned at = 0;
    // The loop ends even on an endless run of directives: each moves on by two bytes until Reader
    // refuses the offset.
    for (;;) {
        std::uint8_t b0 = 0, b1 = 0, b2 = 0;
        if (!in.byte(at, &b0)) {
            return false;
        }
        if (b0 != kPageCB && b0 != kPageDD && b0 != kPageED && b0 != kPageFD) {
            s.row = index.find(kOneByte, b0);
            s.operandAt = at + 1;
        } else {
            if (!in.byte(at + 1, &b1)) {
                return false;
            }
            if (b0 == kPageCB) {
                s.row = index.find(kCB, b1);
                s.operandAt = at + 2;
            } else if (b1 == kPageCB && b0 == kPageED) {
                if (!in.byte(at + 2, &b2)) {
                    return false;
                }
                s.row = index.find(kEDCB, b2);
                s.operandAt = at + 3;
            } else if (b1 == kPageCB) {
                // DD CB d, the directive's extra displacement bytes, then the opcode.
                const unsigned extra = s.extraBytes > 0 ? static_cast<unsigned>(s.extraBytes) : 0;
                // After DD C1 the next instruction starts at 2 with one extra byte, so in DD C1 DD
                // CB d d op the opcode is read at 2 + 3 + 1 = 6.
                if (!in.byte(at + 3 + extra, &b2)) {
                    return false;
                }
                s.row = index.find(b0 == kPageDD ? kDDCB : kFDCB, b2);
                // The displacement comes before the final opcode byte, so operands start right
                // after the two page bytes.
                s.operandAt = at + 2;
            } else {
                s.row = index.find(b0 == kPageDD ? kDD : b0 == kPageED ? kED : kFD, b1);
                s.operandAt = at + 2;
                // ED C0 to ED C3 are ordinary opcodes, and a directive missing from the table
                // falls through to the failure below.
                if (s.row != nullptr && b0 != kPageED && b1 >= kFirstDirective && b1 <= kLastDirective) {
                    // Assigned, not added: DD C1 then FD C2 leaves 2 extra bytes and .IW.LW,
                    // though both count towards the length.
                    s.extraBytes = directiveExtraBytes(b0, b1);
                    s.suffix = directiveSuffix(b0, b1);
                    s.length += 2;
                    at += 2;
                    continue;
                }
            }
        }
        if (s.row == nullptr) {
            return false;
        }
        break;
    }

    const DisasmPattern& row = *s.row;
    unsigned count1 = row.operand1Bytes, count2 = row.operand2Bytes;
    // Only one operand grows. A row with two bytes in operand 1 reads three after DD C1, and
    // operand 2 then starts one byte later.
    if (row.modeWidth != 0 && s.extraBytes > 0) {
        (count1 != 0 ? count1 : count2) += static_cast<unsigned>(s.extraBytes);
    }
    unsigned at2 = s.operandAt;
    auto read = [&](unsigned count, std::uint32_t* value) {
        *value = 0;
        // Low byte first: 34 12 becomes 0x1234. A count must not exceed four, as a fifth byte
        // would shift a 32-bit value by 32.
        for (unsigned i = 0; i < count; ++i) {
            std::uint8_t b = 0;
            if (!in.byte(at2++, &b)) {
                return false;
            }
            *value |= static_cast<std::uint32_t>(b) << (8 * i);
        }
        return true;
    };
    if (!read(count1, &s.operand1) || !read(count2, &s.operand2)) {
        return false;
    }
    s.length += row.opcodeLength + count1 + count2;
    return s.length <= kMaxLength;
}

// A format with at most one "%X" conversion.
void printFormat(TextBuilder& out, const char* format, std::uint32_t value) {
    for (const char* f = format; *f != '\0'; ++f) {
        if (f[0] == '%' && f[1] == 'X') {
            out.hex(value, 1);
            ++f;
        } else {
            out.put(*f);
        }
    }
}

// Compares the whole table mnemonic, which works because the directive suffix is added only when
// printing.
bool isCall(const char* mnemonic) {
    return std::strcmp(mnemonic, "CALL") == 0 || std::strcmp(mnemonic, "CALR") == 0 ||
           std::strcmp(mnemonic, "RST") == 0;
}

}  // namespace

std::uint32_t Disassemble(std::uint32_t* flags, std::uint32_t /*address*/, const Unit* code, char* text) {
    if (flags == nullptr || code == nullptr) {
        return 0;
    }
    if (!DecodeOrvoD(Reader(code), g_state)) {
        storeAnswer(flags, 0, false);
        if (text != nullptr) {
            std::memcpy(text, "???", 4);
        }
        return 0;
    }
    const DisasmPattern& row = *g_state.row;
    storeAnswer(flags, g_state.length, isCall(row.mnemonic));
    // A null text still gets the length and call mark, without the cost of formatting.
    if (text != nullptr) {
        TextBuilder line;
        line.put(row.mnemonic).put(g_state.suffix);
        if (row.operand1Format[0] != '\0') {
            line.put(' ');
            printFormat(line, row.operand1Format, g_state.operand1);
        }
        if (row.operand2Format[0] != '\0') {
            line.put(',');
            printFormat(line, row.operand2Format, g_state.operand2);
        }
        writeText(text, line);
    }
    return g_state.length;
}

}  // namespace disasm::orvod
