// Three 256-row tables (main, CB page, ED page). An index prefix has no table
// of its own: it selects a main or CB row marked valid after DD and FD and
// turns HL into IX or IY and (HL) into (IX+d) or (IY+d).
#include "disasm/orvob/orvobdecoder.h"

#include "disasm/common/addressname.h"
#include "disasm/common/disasmline.h"

#include <array>
#include <initializer_list>

namespace disasm::orvob {
namespace {

struct DisasmEntry {
    const char* mnemonic = nullptr;
    std::uint16_t type = 0;  // operand type 1 to 9; 0 no instruction
    std::uint16_t form = 0;
};

// Form bits beside the layout.
constexpr std::uint16_t kValidAfterDD = 0x2000;
constexpr std::uint16_t kValidAfterFD = 0x4000;
constexpr std::uint16_t kIndexable = kValidAfterDD | kValidAfterFD;
// kLayout keeps this bit. Type 3 therefore strips it before matching its layouts, and Disassemble
// checks the type before reading it as a call.
constexpr std::uint16_t kCall = 0x8000;  // types 3 and 8; a layout bit in types 4 and 6
constexpr std::uint16_t kLayout = static_cast<std::uint16_t>(~kIndexable);

// Index modes handed to the formatters.
enum IndexMode : std::uint16_t {
    kNoIndex = 0,
    // kIX and kIY reuse the values of kValidAfterDD and kValidAfterFD. The two bit modes add
    // 0x8000 on top, so a test for kIX or kIY holds for DD xx and DD CB alike.
    kIX = 0x2000,
    kIY = 0x4000,
    kIXBit = 0xA000,  // DD CB: displacement before the opcode byte
    kIYBit = 0xC000,
};

constexpr std::uint8_t kPageCB = 0xCB, kPageED = 0xED, kPrefixDD = 0xDD, kPrefixFD = 0xFD;

using Table = std::array<DisasmEntry, 256>;

struct Tables {
    Table main{}, cb{}, ed{};
};

// Writes one row to each listed opcode; those in `indexable` also become valid after DD and FD. A
// later call overwrites an earlier one, so the order of calls in buildTables matters.
constexpr void rows(Table& t, const char* mnemonic, std::uint16_t type, std::uint16_t form,
                    std::initializer_list<int> opcodes, std::initializer_list<int> indexable = {}) {
    for (int o : opcodes) {
        t[static_cast<std::size_t>(o)] = {mnemonic, type, form};
    }
    for (int o : indexable) {
        t[static_cast<std::size_t>(o)] = {mnemonic, type, static_cast<std::uint16_t>(form | kIndexable)};
    }
}

// Fills first to last inclusive, never setting the index bits. `skip` leaves an opcode's row as it
// was, for opcodes inside the range that belong to another instruction or layout.
constexpr void range(Table& t, const char* mnemonic, std::uint16_t type, std::uint16_t form, int first, int last,
                     std::initializer_list<int> skip = {}) {
    for (int o = first; o <= last; ++o) {
        bool skipped = false;
        for (int s : skip) {
            skipped = skipped || s == o;
        }
        if (!skipped) {
            t[static_cast<std::size_t>(o)] = {mnemonic, type, form};
        }
    }
}

// Rows x6 and xE of a CB range are valid after DD and FD.
constexpr void cbRange(Table& t, const char* mnemonic, std::uint16_t type, int first, int last) {
    for (int o = first; o <= last; ++o) {
        // The low three bits name the operand and 6 is (HL), the only one an index prefix can turn
        // into (IX+d). With a register operand the row stays invalid after DD CB and FD CB.
        const bool memory = (o & 7) == 6;
        t[static_cast<std::size_t>(o)] = {mnemonic, type,
                                          static_cast<std::uint16_t>(0x0010 | (memory ? kIndexable : 0))};
    }
}

// Runs at compile time, so an opcode outside 0 to 255 stops the build instead of writing past a
// table.
constexpr Tables buildTables() {
    Tables t;
    Table& m = t.main;
    rows(m, "EX", 1, 0, {0x08}, {0xE3, 0xEB});
    rows(m, "JP", 1, 0, {}, {0xE9});
    rows(m, "LD", 1, 0, {}, {0xF9});
    struct Single {
        int opcode;
        const char* mnemonic;
    };
    constexpr Single kMainSingles[] = {{0x00, "NOP"}, {0x07, "RLCA"}, {0x0F, "RRCA"}, {0x17, "RLA"},
                                       {0x1F, "RRA"}, {0x27, "DAA"},  {0x2F, "CPL"},  {0x37, "SCF"},
                                       {0x3F, "CCF"}, {0x76, "HALT"}, {0xC9, "RET"},  {0xD9, "EXX"},
                                       {0xF3, "DI"},  {0xFB, "EI"}};
    for (const Single& s : kMainSingles) {
        m[static_cast<std::size_t>(s.opcode)] = {s.mnemonic, 2, 0};
    }
    // SUB, SBC, AND, OR and CP with a register are type 3 and print the operand alone. Their (HL)
    // rows are skipped here and entered below as type 5, which puts "A," in front.
    range(m, "SUB", 3, 0x0010, 0x90, 0x97, {0x96});
    range(m, "SBC", 3, 0x0010, 0x98, 0x9F, {0x9E});
    range(m, "AND", 3, 0x0010, 0xA0, 0xA7, {0xA6});
    range(m, "OR", 3, 0x0010, 0xB0, 0xB7, {0xB6});
    range(m, "CP", 3, 0x0010, 0xB8, 0xBF, {0xBE});
    rows(m, "INC", 3, 0x0020, {0x04, 0x0C, 0x14, 0x1C, 0x24, 0x2C}, {0x34, 0x3C});
    rows(m, "DEC", 3, 0x0020, {0x05, 0x0D, 0x15, 0x1D, 0x25, 0x2D}, {0x35, 0x3D});
    rows(m, "POP", 3, 0x0040, {0xC1, 0xD1, 0xF1}, {0xE1});
    rows(m, "PUSH", 3, 0x0040, {0xC5, 0xD5, 0xF5}, {0xE5});
    rows(m, "INC", 3, 0x0080, {0x03, 0x13, 0x33}, {0x23});
    rows(m, "DEC", 3, 0x0080, {0x0B, 0x1B, 0x3B}, {0x2B});
    rows(m, "SUB", 3, 0x0201, {0xD6});
    rows(m, "AND", 3, 0x0201, {0xE6});
    rows(m, "XOR", 3, 0x0201, {0xEE});
    rows(m, "OR", 3, 0x0201, {0xF6});
    rows(m, "CP", 3, 0x0201, {0xFE});
    rows(m, "RET", 3, 0x0800, {0xC0, 0xC8, 0xD0, 0xD8, 0xE0, 0xE8, 0xF0, 0xF8});
    // The RST rows carry kCall, so they are reported as calls just as the CALL rows of type 8 are.
    rows(m, "RST", 3, 0x1000 | kCall, {0xC7, 0xCF, 0xD7, 0xDF, 0xE7, 0xEF, 0xF7, 0xFF});
    rows(m, "ADD", 4, 0x008A, {}, {0x09, 0x19, 0x29, 0x39});
    // These ranges cover their (HL) opcodes too, without the index bits. The single rows for 0x86,
    // 0x8E and 0xAE must come after them, or the indexed forms would not decode.
    range(m, "ADD", 5, 0x0010, 0x80, 0x87);
    range(m, "ADC", 5, 0x0010, 0x88, 0x8F);
    range(m, "XOR", 5, 0x0010, 0xA8, 0xAF);
    rows(m, "ADD", 5, 0x0010, {}, {0x86});
    rows(m, "ADC", 5, 0x0010, {}, {0x8E});
    rows(m, "SUB", 5, 0x0010, {}, {0x96});
    rows(m, "SBC", 5, 0x0010, {}, {0x9E});
    rows(m, "AND", 5, 0x0010, {}, {0xA6});
    rows(m, "XOR", 5, 0x0010, {}, {0xAE});
    rows(m, "OR", 5, 0x0010, {}, {0xB6});
    rows(m, "CP", 5, 0x0010, {}, {0xBE});
    rows(m, "ADD", 5, 0x0201, {0xC6});
    rows(m, "ADC", 5, 0x0201, {0xCE});
    rows(m, "SBC", 5, 0x0201, {0xDE});
    // 0x76 would be LD (HL),(HL) by its bit pattern but is HALT, entered above; without the skip
    // this range would overwrite it.
    range(m, "LD", 6, 0x0030, 0x40, 0x7F, {0x76});
    // Replaces the rows with (HL) on either side by indexable ones, so it has to follow the range
    // above.
    rows(m, "LD", 6, 0x0030, {}, {0x46, 0x4E, 0x56, 0x5E, 0x66, 0x6E, 0x70, 0x71, 0x72, 0x73, 0x74, 0x75, 0x77, 0x7E});
    rows(m, "LD", 6, 0x0105, {0x02, 0x12});
    rows(m, "LD", 6, 0x0109, {0x0A, 0x1A});
    rows(m, "LD", 6, 0x0221, {0x06, 0x0E, 0x16, 0x1E, 0x26, 0x2E}, {0x36, 0x3E});
    rows(m, "LD", 6, 0x0282, {0x01, 0x11, 0x31}, {0x21});
    rows(m, "OUT", 6, 0x0405, {0xD3});
    rows(m, "LD", 6, 0x0406, {}, {0x22});
    rows(m, "LD", 6, 0x0407, {0x32});
    rows(m, "IN", 6, 0x0409, {0xDB});
    rows(m, "LD", 6, 0x040A, {}, {0x2A});
    rows(m, "LD", 6, 0x040B, {0x3A});
    rows(m, "DJNZ", 7, 0x0000, {0x10});
    rows(m, "JR", 7, 0x0000, {0x18});
    rows(m, "JR", 7, 0x0800, {0x20, 0x28, 0x30, 0x38});
    rows(m, "JP", 8, 0x0000, {0xC3});
    rows(m, "JP", 8, 0x0800, {0xC2, 0xCA, 0xD2, 0xDA, 0xE2, 0xEA, 0xF2, 0xFA});
    rows(m, "CALL", 8, 0x8000, {0xCD});
    rows(m, "CALL", 8, 0x8800, {0xC4, 0xCC, 0xD4, 0xDC, 0xE4, 0xEC, 0xF4, 0xFC});

    Table& cb = t.cb;
    cbRange(cb, "RLC", 3, 0x00, 0x07);
    cbRange(cb, "RRC", 3, 0x08, 0x0F);
    cbRange(cb, "RL", 3, 0x10, 0x17);
    cbRange(cb, "RR", 3, 0x18, 0x1F);
    cbRange(cb, "SLA", 3, 0x20, 0x27);
    cbRange(cb, "SRA", 3, 0x28, 0x2F);
    cbRange(cb, "SRL", 3, 0x38, 0x3F);
    cbRange(cb, "BIT", 9, 0x40, 0x7F);
    cbRange(cb, "RES", 9, 0x80, 0xBF);
    cbRange(cb, "SET", 9, 0xC0, 0xFF);

    Table& ed = t.ed;
    rows(ed, "IM", 1, 0, {0x46, 0x56, 0x5E});
    rows(ed, "LD", 1, 0, {0x47, 0x4F, 0x57, 0x5F});
    constexpr Single kEdSingles[] = {
        {0x44, "NEG"},  {0x45, "RETN"}, {0x4D, "RETI"}, {0x67, "RRD"},   {0x6F, "RLD"},  {0x76, "SLP"},
        {0x83, "OTIM"}, {0x8B, "OTDM"}, {0x93, "OTIMR"}, {0x9B, "OTDMR"}, {0xA0, "LDI"}, {0xA1, "CPI"},
        {0xA2, "INI"},  {0xA3, "OUTI"}, {0xA8, "LDD"},  {0xA9, "CPD"},   {0xAA, "IND"},  {0xAB, "OUTD"},
        {0xB0, "LDIR"}, {0xB1, "CPIR"}, {0xB2, "INIR"}, {0xB3, "OTIR"},  {0xB8, "LDDR"}, {0xB9, "CPDR"},
        {0xBA, "INDR"}, {0xBB, "OTDR"}};
    for (const Single& s : kEdSingles) {
        ed[static_cast<std::size_t>(s.opcode)] = {s.mnemonic, 2, 0};
    }
    rows(ed, "TST", 3, 0x000A, {0x34});
    rows(ed, "TST", 3, 0x0020, {0x04, 0x0C, 0x14, 0x1C, 0x24, 0x2C, 0x3C});
    rows(ed, "MLT", 3, 0x0080, {0x4C, 0x5C, 0x6C, 0x7C});
    rows(ed, "TST", 3, 0x0201, {0x64});
    rows(ed, "TSTIO", 3, 0x0201, {0x74});
    rows(ed, "SBC", 4, 0x008A, {0x42, 0x52, 0x62, 0x72});
    rows(ed, "ADC", 4, 0x008A, {0x4A, 0x5A, 0x6A, 0x7A});
    rows(ed, "OUT0", 4, 0x0411, {0x01, 0x09, 0x11, 0x19, 0x21, 0x29, 0x39});
    rows(ed, "IN0", 4, 0x0421, {0x00, 0x08, 0x10, 0x18, 0x20, 0x28, 0x38});
    // Opcode 0x30 has 6 in its register field, which would print as (HL). The extra 0x0800 makes
    // type 4 print F instead.
    rows(ed, "IN0", 4, 0x0C21, {0x30});
    rows(ed, "OUT", 4, 0x8010, {0x41, 0x49, 0x51, 0x59, 0x61, 0x69, 0x79});
    rows(ed, "IN", 4, 0x8020, {0x40, 0x48, 0x50, 0x58, 0x60, 0x68, 0x78});
    rows(ed, "IN", 4, 0x8800, {0x70});
    // LD SP,(nn) at 7B as at 4B and 5B: the assembler emits it.
    rows(ed, "LD", 6, 0x0482, {0x4B, 0x5B, 0x7B});
    // Same operands as the row above with the direction reversed: here 0x8000 marks the store to
    // (nn), not a call.
    rows(ed, "LD", 6, 0x8482, {0x43, 0x53, 0x73});
    return t;
}

// A constant built by the compiler, so it is ready before any run-time initialization and needs no
// locking.
constexpr Tables kTables = buildTables();

// Indexed by the three-bit register field of the opcode. Entry 6 is the memory operand, which
// reg() replaces in an index mode.
constexpr const char* kRegisters[8] = {"B", "C", "D", "E", "H", "L", "(HL)", "A"};
constexpr const char* kConditions[8] = {"NZ", "Z", "NC", "C", "PO", "PE", "P", "M"};
constexpr const char* kPairs[4] = {"BC", "DE", "HL", "SP"};
// Differs from kPairs in entry 3 only: PUSH and POP name AF where the other pair instructions name
// SP.
constexpr const char* kPushPairs[4] = {"BC", "DE", "HL", "AF"};

// The instruction's bytes around its opcode byte and the text being built.
class Formatter {
public:
    Formatter(std::uint32_t address, const std::uint8_t* bytes, unsigned opcodeAt, std::uint16_t mode)
        : address_(address), bytes_(bytes), at_(opcodeAt), mode_(mode) {}

    // The operand result: units after the prefix, 0 when nothing decodes.
    unsigned format(const DisasmEntry& row);
    const char* operands() const { return out_.str(); }

private:
    // The accessors below cut the opcode byte into its fields. For 0x7E, x is 7 and y is 6, which
    // as a type 6 LD gives A,(HL); for 0x11, p is 1, which is DE.
    std::uint8_t o() const { return bytes_[at_]; }
    // The byte `n` places after the opcode byte; bytes beyond the four read
    // are never needed by a valid row.
    std::uint8_t after(unsigned n) const { return at_ + n < 4 ? bytes_[at_ + n] : 0; }
    unsigned x() const { return (o() >> 3) & 7; }
    unsigned y() const { return o() & 7; }
    unsigned p() const { return (o() >> 4) & 3; }
    bool indexed() const { return (mode_ & (kIX | kIY)) != 0; }
    const char* indexName() const { return (mode_ & kIX) != 0 ? "IX" : "IY"; }

    // An immediate follows the displacement of an indexed operand before it.
    std::uint8_t immediate(unsigned n) const { return after(n + indexBytes_); }
    void n() { out_.number(immediate(1), 2); }
    // Little-endian, low byte first. It ignores indexBytes_, since no row combines a 16-bit value
    // with a displacement.
    void nn() { out_.number(static_cast<std::uint32_t>(after(1)) | static_cast<std::uint32_t>(after(2)) << 8, 4); }
    void nnIndirect() { out_.put('('); nn(); out_.put(')'); }
    void nIndirect() { out_.put('('); n(); out_.put(')'); }
    // Used where the prefix replaces the pair itself and no displacement follows, as in JP (IX) or
    // LD SP,IX.
    void hl() { out_.put(indexed() ? indexName() : "HL"); }
    // Pair 2 goes through hl(), so under DD the opcode 0x29 prints ADD IX,IX.
    void pair(unsigned k) { k == 2 ? hl() : void(out_.put(kPairs[k])); }
    void pushPair(unsigned k) { k == 2 ? hl() : void(out_.put(kPushPairs[k])); }
    void reg(unsigned k);
    void target();

    unsigned type1();
    unsigned type3(std::uint16_t form);
    unsigned type4(std::uint16_t form);
    unsigned type6(std::uint16_t form);

    std::uint32_t address_;
    // Not owned: points at the four-byte array in Disassemble, which outlives the formatter.
    const std::uint8_t* bytes_;
    unsigned at_;
    std::uint16_t mode_;
    // Doubles as a length: the routines that call reg() add it to their result, so it must be read
    // after the operands are printed.
    unsigned indexBytes_ = 0;  // displacements printed so far
    TextBuilder out_;
};

// A register; (HL) in an index mode is the indexed operand, whose
// displacement follows the opcode byte (DD xx) or comes before it (DD CB d xx)
// and adds one unit either way.
void Formatter::reg(unsigned k) {
    // Only operand 6 changes under a prefix. H and L keep their names, so DD 66 d is LD H,(IX+d).
    if (k != 6 || !indexed()) {
        out_.put(kRegisters[k]);
        return;
    }
    const bool bitForm = (mode_ & 0x8000) != 0;
    // In DD CB d xx the opcode is at 3 and d at 2; in DD 7E d the opcode is at 1 and d is again at
    // 2.
    const std::uint8_t d = bitForm ? bytes_[at_ - 1] : after(1);
    out_.put('(').put(indexName()).put('+').number(d, 2).put(')');
    ++indexBytes_;
}

// A relative target: a name, or the distance from the instruction.
void Formatter::target() {
    // The offset counts from the end of the two-byte instruction, hence the 2. Offset FE is -2 and
    // gives $+0, a jump to itself; FD gives $-1.
    const int distance = static_cast<std::int8_t>(after(1)) + 2;
    char name[kTextSize];
    if (LookupAddressName(address_ + static_cast<std::uint32_t>(distance), name, sizeof name) != 0) {
        out_.put(name);
    } else if (distance >= 0) {
        out_.put("$+").dec(static_cast<std::uint32_t>(distance));
    } else {
        out_.put("$-").dec(static_cast<std::uint32_t>(-distance));
    }
}

unsigned Formatter::type1() {
    // The same type serves both tables, so the byte before the opcode tells them apart. The test
    // for at_ > 0 comes first because an unprefixed opcode has no byte before it.
    const bool edPage = at_ > 0 && bytes_[at_ - 1] == kPageED;
    if (edPage) {
        switch (o()) {
        case 0x46: out_.put('0'); break;
        case 0x56: out_.put('1'); break;
        case 0x5E: out_.put('2'); break;
        case 0x47: out_.put("I,A"); break;
        case 0x4F: out_.put("R,A"); break;
        case 0x57: out_.put("A,I"); break;
        case 0x5F: out_.put("A,R"); break;
        default: return 0;
        }
        return 1;
    }
    switch (o()) {
    case 0x08: out_.put("AF,AF'"); break;
    case 0xE3: out_.put("(SP),"); hl(); break;
    case 0xE9: out_.put('('); hl(); out_.put(')'); break;
    case 0xEB: out_.put("DE,HL"); break;
    case 0xF9: out_.put("SP,"); hl(); break;
    default: return 0;
    }
    return 1;
}

unsigned Formatter::type3(std::uint16_t form) {
    // RST is stored as 0x1000 with kCall added; without the mask it would match no case.
    switch (form & ~kCall) {
    case 0x0010: reg(y()); return 1 + indexBytes_;
    case 0x0020: reg(x()); return 1 + indexBytes_;
    case 0x0040: pushPair(p()); return 1;
    case 0x0080: pair(p()); return 1;
    case 0x0201: n(); return 2;
    case 0x0800: out_.put(kConditions[x()]); return 1;
    // The restart address is the opcode's middle field times 8: 0xFF has x 7 and gives 56, or 38
    // hex.
    case 0x1000: out_.number(x() * 8, 2); return 1;
    case 0x000A: out_.put("(HL)"); return 1;
    default: return 0;
    }
}

unsigned Formatter::type4(std::uint16_t form) {
    // Both bits of kImmediatePort must be set for a port number in the instruction. kPortC has the
    // value of kCall, which in this type only selects (C).
    constexpr std::uint16_t kImmediatePort = 0x0401, kFlagsOnly = 0x0800, kPortC = 0x8000;
    if (form == 0x008A) {
        hl();
        out_.put(',');
        pair(p());
        return 1;
    }
    if (form == 0x8800) {
        out_.put("F,(C)");
        return 1;
    }
    const bool immediatePort = (form & kImmediatePort) == kImmediatePort;
    auto port = [&] {
        if (immediatePort) {
            nIndirect();
        } else if ((form & kPortC) != 0) {
            out_.put("(C)");
        }
    };
    // 0x0020 puts the register first, as IN does, and 0x0010 puts the port first, as OUT does.
    if ((form & 0x0020) != 0) {
        out_.put((form & kFlagsOnly) != 0 ? "F" : kRegisters[x()]).put(',');
        port();
    } else if ((form & 0x0010) != 0) {
        port();
        out_.put(',').put(kRegisters[x()]);
    } else {
        return 0;
    }
    return immediatePort ? 2 : 1;
}

unsigned Formatter::type6(std::uint16_t form) {
    switch (form) {
    // At most one side can be operand 6, because 0x76 has no type 6 row, so no more than one
    // displacement is counted.
    case 0x0030: reg(x()); out_.put(','); reg(y()); return 1 + indexBytes_;
    case 0x0221: reg(x()); out_.put(','); n(); return 2 + indexBytes_;
    case 0x0282: pair(p()); out_.put(','); nn(); return 3;
    case 0x0105: out_.put('(').put(kPairs[p()]).put("),A"); return 1;
    case 0x0109: out_.put("A,(").put(kPairs[p()]).put(')'); return 1;
    case 0x0405: nIndirect(); out_.put(",A"); return 2;
    case 0x0406: nnIndirect(); out_.put(','); hl(); return 3;
    case 0x0407: nnIndirect(); out_.put(",A"); return 3;
    case 0x0409: out_.put("A,"); nIndirect(); return 2;
    case 0x040A: hl(); out_.put(','); nnIndirect(); return 3;
    case 0x040B: out_.put("A,"); nnIndirect(); return 3;
    case 0x8482: nnIndirect(); out_.put(','); pair(p()); return 3;
    case 0x0482: pair(p()); out_.put(','); nnIndirect(); return 3;
    default: return 0;
    }
}

// Fills out_ as well as measuring, so it is called once per formatter and before operands(). The
// result counts from the opcode byte, plus any displacement, and leaves the prefixes to the
// caller.
unsigned Formatter::format(const DisasmEntry& row) {
    const std::uint16_t form = row.form & kLayout;
    switch (row.type) {
    case 1: return type1();
    case 2: return 1;
    case 3: return type3(form);
    case 4: return type4(form);
    case 5:
        out_.put("A,");
        if (form == 0x0201) {
            n();
            return 2;
        }
        reg(y());
        return 1 + indexBytes_;
    case 6: return type6(form);
    case 7:
        if ((form & 0x0800) != 0) {
            // The conditional JR opcodes 0x20 to 0x38 have x from 4 to 7; the mask maps them to
            // NZ, Z, NC and C.
            out_.put(kConditions[x() & 3]).put(',');
        }
        target();
        return 2;
    case 8:
        if ((form & 0x0800) != 0) {
            out_.put(kConditions[x()]).put(',');
        }
        {
            // An absolute target, so the name is looked up by the value itself, without the
            // instruction's address.
            const std::uint32_t value = static_cast<std::uint32_t>(after(1)) | static_cast<std::uint32_t>(after(2)) << 8;
            char name[kTextSize];
            if (LookupAddressName(value, name, sizeof name) != 0) {
                out_.put(name);
            } else {
                out_.number(value, 4);
            }
        }
        return 3;
    // x is the bit number here. DD CB 05 46 prints bit 0 of (IX+05) and returns 2, which with the
    // two prefixes makes 4 units.
    case 9: out_.dec(x()).put(','); reg(y()); return 1 + indexBytes_;
    default: return 0;
    }
}

// The row, the opcode byte's position, the prefix count and the index mode.
struct Selection {
    const DisasmEntry* row;
    unsigned opcodeAt;
    unsigned prefixes;
    std::uint16_t mode;
};

// Needs four readable bytes, since the DD CB form has its opcode in the fourth. The row is never
// null, but it may be an empty one.
Selection select(const std::uint8_t* b) {
    switch (b[0]) {
    case kPageCB: return {&kTables.cb[b[1]], 1, 1, kNoIndex};
    case kPageED: return {&kTables.ed[b[1]], 1, 1, kNoIndex};
    case kPrefixDD:
    case kPrefixFD: {
        const bool dd = b[0] == kPrefixDD;
        const std::uint16_t valid = dd ? kValidAfterDD : kValidAfterFD;
        if (b[1] == kPageCB) {
            // The displacement sits at b[2], so the opcode that selects the row is b[3].
            const DisasmEntry& row = kTables.cb[b[3]];
            if ((row.form & valid) != 0) {
                return {&row, 3, 2, dd ? kIXBit : kIYBit};
            }
        } else if (b[1] != kPageED) {
            // No ED row is valid after an index prefix.
            const DisasmEntry& row = kTables.main[b[1]];
            if ((row.form & valid) != 0) {
                return {&row, 1, 1, dd ? kIX : kIY};
            }
        }
        // A prefix before an opcode it does not apply to is not skipped: DD 00 does not list as
        // NOP.
        break;
    }
    default: break;
    }
    // Also the end of the road for a rejected prefix. The main table has no rows for DD and FD, so
    // format returns 0 for them.
    return {&kTables.main[b[0]], 0, 0, kNoIndex};
}

}  // namespace

// Reads four units from `code` whatever the instruction's length, so the caller must supply that
// many.
std::uint32_t Disassemble(std::uint32_t* flags, std::uint32_t address, const Unit* code, char* text) {
    const std::uint8_t bytes[4] = {static_cast<std::uint8_t>(code[0]), static_cast<std::uint8_t>(code[1]),
                                   static_cast<std::uint8_t>(code[2]), static_cast<std::uint8_t>(code[3])};
    const Selection s = select(bytes);
    Formatter formatter(address, bytes, s.opcodeAt, s.mode);
    // Runs even when `text` is null, because the length comes out of printing the operands.
    const unsigned result = formatter.format(*s.row);
    // The type test keeps rows such as LD (nn),BC, whose form 0x8482 has the same bit set, from
    // being taken for calls.
    const bool call = (s.row->type == 8 || s.row->type == 3) && (s.row->form & kCall) != 0;
    // Prefixes count only when the operands decoded; otherwise the result stays 0 instead of
    // becoming the bare prefix length.
    return answerTableDecode(flags, text, result != 0 ? s.prefixes + result : 0, call, s.row->mnemonic,
                             formatter.operands(), kDataByte, bytes[0]);
}

}  // namespace disasm::orvob
