// Assembly programs whose code the linker places away from where it is stored, as a user writes
// them with the linker's placement commands, and the link map that says where each piece went.
//
// OrvoB: two banks of one bank area (8000h-BFFFh, CBAR C8h) by "bankarea" and "bank", their images
// where the linker chooses or at an address given, so both run at the same logical addresses; calls
// into them from common area 0, plain (the caller sets BBR) or, linked with -v and "bankvector",
// through rst 38h with the bank byte and the target behind it and the bank-call routine at 38h; and
// a section located at 4000h whose image the Copy command places at 2000h, copied by the start-up
// and run there.
// OrvoN: code linked at 120100h, run with ADL mode off at MB = 12h, entered from ADL code at 0.
//
// Lines the tests stop on carry a tag ("; @name") in their comment.
#pragma once
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include "orvob_bank_call.h"

namespace cmdtest {

// The source line (1-based) whose comment holds "@tag"; 0 when none does.
inline int TaggedLine(const std::string& text, const std::string& tag) {
    std::istringstream in(text);
    std::string line;
    for (int n = 1; std::getline(in, line); ++n) {
        const size_t at = line.find("@" + tag);
        if (at != std::string::npos) {
            const size_t end = at + 1 + tag.size();
            if (end == line.size() || line[end] == ' ') return n;
        }
    }
    return 0;
}

// How the linker places the OrvoB program's two banks.
struct BankPlacement {
    const char* name;
    bool imageAddress;  // "bank bankN BA %18000/%19000"; else the linker chooses, aligned to 4 KB
    bool vector;        // -v and "bankvector 38h": calls into a bank through rst 38h
};

// The start-up in common area 0: sets the MMU, copies the RAM section from its image, calls bank 2's
// routine, bank 1's and the copy's, then jumps to bank 1's endless loop. A call into a bank sets
// BBR first; for a link with -v it is written with the nop the linker turns into rst 38h.
inline std::string OrvoBBankedStartup(bool vector) {
    const std::string call = vector ? "farcall" : "call   ";
    return "        .global start\n"
           "        .extern r1, r2, park1, ramr, ramc0, bbr1, bbr2, ramimg, ramlen, fcsp, fstack\n"
           "farcall .macro target\n"
           "        nop\n"
           "        call    target\n"
           "        .endm\n"
           "        .define boot, org = 0\n"
           "        .section boot\n"
           "        jp      start\n"
           "        .text\n"
           "start:\n"
           "        ld      a,0C8h\n"
           "        out0    (3Ah),a\n"
           "        ld      sp,0F800h\n"
           "        ld      hl,fstack\n"
           "        ld      (fcsp),hl\n"
           "        ld      hl,ramimg\n"
           "        ld      de,ramc0\n"
           "        ld      bc,ramlen\n"
           "        ldir\n"
           "        ld      a,bbr2\n"
           "        out0    (39h),a\n"
           "        " +
           call +
           " r2              ; @call2\n"
           "        ld      a,bbr1          ; @bank1\n"
           "        out0    (39h),a\n"
           "        " +
           call +
           " r1              ; @call1\n"
           "        call    ramr            ; @callram\n"
           "        ld      a,bbr1          ; @tobank\n"
           "        out0    (39h),a\n"
           "        jp      park1\n";
}

// Bank n's routine, laid out alike in both banks: the same lines at the same logical addresses.
inline std::string OrvoBBankSource(int n) {
    std::string text =
        "        .global r#, park#, mark#\n"
        "        .sect   \"bank#\"\n"
        "r#:     ld      a,(mark#)       ; @entry\n"
        "        inc     a\n"
        "        ld      (mark#),a\n"
        "        call    s#              ; @innercall\n"
        "        ret                     ; @back\n"
        "s#:     ld      b,a             ; @sub\n"
        "        ret\n"
        "park#:  jr      park#           ; @park\n"
        "mark#:  .byte   0\n";
    for (size_t at = text.find('#'); at != std::string::npos; at = text.find('#', at))
        text.replace(at, 1, std::to_string(n));
    return text;
}

// The section run in RAM at 4000h, its image at 2000h.
inline constexpr const char* kOrvoBRamSource =
    "        .global ramr, ramc0, rammark\n"
    "        .sect   \"ramc\"\n"
    "ramc0:\n"
    "ramr:   ld      a,(rammark)     ; @ram\n"
    "        inc     a\n"
    "        ld      (rammark),a\n"
    "        ret\n"
    "rammark: .byte  0\n";

inline std::string OrvoBBankCommands(const BankPlacement& p) {
    std::string t = std::string(kOrvoBBankCallPlacement) +
                    "assign bank1 ROM\nassign bank2 ROM\nassign ramc ROM\nbankarea BA ROM %8000:%BFFF\n";
    t += p.imageAddress ? "bank bank1 BA %18000\nbank bank2 BA %19000\n" : "bank bank1 BA\nbank bank2 BA\n";
    t += "locate ramc %4000\ncopy ramc ROM at %2000\nlocate .data %D000\n"
         "define bbr1 = (copy base of bank1 - base of bank1) >> 12 & 0FFh\n"
         "define bbr2 = (copy base of bank2 - base of bank2) >> 12 & 0FFh\n"
         "define ramimg = copy base of ramc\n"
         "define ramlen = length of ramc\n";
    if (p.vector) t += "bankvector 38h\n";
    return t;
}

// The OrvoN program: ADL code at 0 sets MB and enters the code linked at 120100h with ADL mode off.
inline constexpr const char* kOrvoNFarStartup =
    "        .assume ADL=1\n"
    "        .global start\n"
    "        .extern entry\n"
    "        .text\n"
    "start:\n"
    "        ld      a,12h\n"
    "        ld      mb,a\n"
    "        jp.sis  entry\n";

inline constexpr const char* kOrvoNFarSource =
    "        .assume ADL=0\n"
    "        .global entry, count\n"
    "        .sect   \"far\"\n"
    "entry:\n"
    "        ld      sp,0F000h\n"
    "        call    routine         ; @call\n"
    "        call    routine         ; @call2\n"
    "park:   jr      park            ; @park\n"
    "routine:\n"
    "        ld      a,(count)       ; @entry\n"
    "        inc     a\n"
    "        ld      (count),a\n"
    "        call    deeper          ; @over\n"
    "        ret                     ; @back\n"
    "deeper:\n"
    "        ld      c,a             ; @inner\n"
    "        ret\n"
    "count:  .byte   0\n";

// 16-bit fields of code linked above 64 KB hold the address's low 16 bits: linked with -r.
inline constexpr const char* kOrvoNFarCommands =
    "assign far ROM\nrange ROM 0:1FFFFh, 120000h:12FFFFh\nlocate far 120100h\n";

// What the linker's map says: each section's base (its copy's or bank image's under "$Copy1."
// and its name) and each global's address.
class LinkMap {
public:
    explicit LinkMap(const std::string& path) {
        std::ifstream in(path);
        std::string line;
        int part = 0;
        while (std::getline(in, line)) {
            if (line.rfind("SEGMENTS WITHIN SPACE", 0) == 0)
                part = 1;
            else if (line.rfind("SEGMENTS WITHIN MODULES", 0) == 0)
                part = 0;
            else if (line.rfind("EXTERNAL DEFINITIONS BY ADDRESS", 0) == 0)
                part = 2;
            else if (line.rfind("EXTERNAL DEFINITIONS BY NAME", 0) == 0)
                part = 0;
            if (part == 0) continue;
            std::istringstream row(line);
            std::string name, kind, word;
            if (!(row >> name)) continue;
            if (part == 1) {
                // "name type base top span"; a copy's type is "* copy of *".
                std::string rest;
                std::getline(row, rest);
                const size_t star = rest.rfind('*');
                std::istringstream numbers(star == std::string::npos ? rest : rest.substr(star + 1));
                if (star == std::string::npos) numbers >> kind;
                std::string base;
                if (numbers >> base && IsHex(base))
                    sections_[name] = static_cast<uint32_t>(std::stoul(base, nullptr, 16));
            } else {
                std::string address;
                if (row >> address && IsHex(address) && address.size() == 8)
                    symbols_[name] = static_cast<uint32_t>(std::stoul(address, nullptr, 16));
            }
        }
    }
    bool Has(const std::string& symbol) const { return symbols_.count(symbol) != 0; }
    uint32_t Symbol(const std::string& name) const { return Find(symbols_, name); }
    uint32_t SectionBase(const std::string& name) const { return Find(sections_, name); }
    // The base of the section's first copy: a bank's image, a Copy command's copy.
    uint32_t ImageBase(const std::string& section) const { return Find(sections_, "$Copy1." + section); }

private:
    static bool IsHex(const std::string& s) {
        return !s.empty() && s.find_first_not_of("0123456789ABCDEFabcdef") == std::string::npos;
    }
    static uint32_t Find(const std::map<std::string, uint32_t>& m, const std::string& name) {
        const auto it = m.find(name);
        return it == m.end() ? 0xFFFFFFFFu : it->second;
    }
    std::map<std::string, uint32_t> sections_, symbols_;
};

}  // namespace cmdtest
