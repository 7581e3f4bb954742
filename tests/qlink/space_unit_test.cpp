// Every label points at its own bytes in every space. Generated from the
// assembler's processor table (every -p name) and the chips' space table:
// a section "dsec" made in each space the chip has (by its keyword, `.data`,
// `.bss`, `.define` without a space, or `.sect` placed by assign), of pieces
// from several modules with `.align` gaps, an odd one of a single unit, two
// pieces of one module around another section, and a library member; placed
// by first fit, locate, order, a group, noload, and copies into its own and
// every other space at an address and where the linker chooses. Each label
// holds a value of its own, so the symbol file, the map, the load file of
// its space and the absolute file (every link is also read back against its
// load files, load_agreement.h) must put that value at the label, in that
// space's units; a copy holds the section's bytes at copy base + (offset x
// the section's unit / the copy's), is as long as those bytes and has no
// other section inside it. A section or copy that would land in a space of
// another unit width is refused naming both widths. `qasm -a` lays a module
// out as the linker does.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "coff/archive.h"
#include "coff/load_files.h"
#include "coff/spaces.h"
#include "common/vector_table.h"
#include "fieldrun.h"
#include "load_agreement.h"
#include "qasm/core/loadfiles/load_files.h"
#include "qasm/core/state/directive_numbers.h"
#include "qasm/core/target/processors.h"
#include "qasm/core/target/target.h"
#include "qlink/model.h"

namespace spaceunit {

using fieldrun::assemble;
using qlinktest::Folder;
using qlinktest::mapLine;
using qlinktest::RunResult;
using qlinktest::symbolValue;

// A piece of "dsec": its module, its first label's letter, its units (one
// label and one value each) and the alignment its `.align` asks.
struct Piece {
    const char* module;
    char letter;
    unsigned units;
    unsigned align;
};
// a: 0..2, b: on 8 at 8..12, c: 13, e: 14..17 in two pieces, m (the
// library member): on 4 at 20..22.
const Piece kPieces[] = {{"a", 'a', 3, 0}, {"b", 'b', 5, 8}, {"c", 'c', 1, 0}, {"e", 'e', 4, 0}, {"m", 'm', 3, 4}};
constexpr const char* kMember = "m";

std::uint32_t valueOf(const Piece& p, unsigned i) {
    return static_cast<std::uint32_t>((p.letter - 'a' + 1) << 4 | (i + 1));
}
std::string label(const Piece& p, unsigned i) { return std::string(1, p.letter) + std::to_string(i); }

// How dsec is made, and what it is in the link.
enum class Make { Keyword, Data, Bss, Define, Sect };

struct RunSpace {
    Make make;
    std::string keyword;  // Keyword: the space's keyword
    std::string section;  // the section's name in the link
    std::uint8_t spaceClass = 0;
    unsigned unit = 1;
};

struct Chip {
    std::string name;
    const ProcessorRow* row;
    std::uint16_t id() const { return row->processorId; }
};

// Every -p name of the processor table.
std::vector<Chip> chips() {
    std::vector<Chip> out;
    const ProcessorTable table = procAll();
    for (int i = 0; i < table.count; ++i)
        for (const char* const* n = table.rows[i].names; *n; ++n) out.push_back({*n, &table.rows[i]});
    return out;
}

bool available(const ProcessorRow& r, std::int32_t directive) {
    for (const std::int32_t* d = r.unavailableDirectives; *d; ++d)
        if (*d == directive) return false;
    return true;
}

const SectionTemplateRow* predefined(const ProcessorRow& r, const char* name) {
    for (int i = 0; i < r.sectionCount; ++i)
        if (std::string(r.sections[i].name) == name) return &r.sections[i];
    return nullptr;
}

// The linker's name of a space class on a chip.
std::string spaceName(std::uint16_t id, std::uint8_t cls) {
    for (const coff::PredefinedSpace& s : coff::predefinedSpaces(id))
        if (s.spaceClass == cls) return s.name;
    return qlink::lnkDefaultRange(cls, id).name;
}

// A keyword of each class the linker names on the chip.
std::map<std::uint8_t, std::string> keywords(const Chip& c) {
    std::map<std::uint8_t, std::string> out;
    for (const coff::PredefinedSpace& s : coff::predefinedSpaces(c.id()))
        for (int i = 0; i < c.row->spaceCount; ++i)
            if (c.row->spaces[i].spaceClass == s.spaceClass && !out.count(s.spaceClass))
                out[s.spaceClass] = c.row->spaces[i].name;
    return out;
}

std::vector<RunSpace> runSpaces(const Chip& c) {
    std::vector<RunSpace> out;
    const std::uint16_t id = c.id();
    for (const auto& [cls, kw] : keywords(c)) out.push_back({Make::Keyword, kw, "dsec", cls, coff::spaceUnit(id, cls)});
    for (const auto& [make, directive, name] :
         {std::tuple{Make::Data, kDirData, ".data"}, std::tuple{Make::Bss, kDirBss, ".bss"}})
        if (const SectionTemplateRow* t = predefined(*c.row, name); t && available(*c.row, directive))
            out.push_back({make, "", name, t->spaceClass, coff::spaceUnit(id, t->spaceClass)});
    out.push_back({Make::Define, "", "dsec", c.row->defineClass, coff::spaceUnit(id, c.row->defineClass)});
    out.push_back({Make::Sect, "", "dsec", 0, coff::unassignedSectionUnit(id)});
    return out;
}

// Entering dsec the first time and again.
std::string enter(const RunSpace& s) {
    switch (s.make) {
        case Make::Keyword: return "        .define dsec, space=" + s.keyword + "\n        .sect dsec\n";
        case Make::Data: return "        .data\n";
        case Make::Bss: return "";
        case Make::Define: return "        .define dsec\n        .sect dsec\n";
        case Make::Sect: return "        .sect dsec\n";
    }
    return "";
}
std::string reenter(const RunSpace& s) {
    return s.make == Make::Data ? "        .data\n" : s.make == Make::Bss ? "" : "        .sect dsec\n";
}

std::string unitsOf(const RunSpace& s, const Piece& p, unsigned from, unsigned to) {
    std::string out;
    for (unsigned i = from; i < to; ++i) {
        if (s.make == Make::Bss) {
            out += "        .bss " + label(p, i) + ", 1\n";
        } else {
            char line[48];
            std::snprintf(line, sizeof line, "%s:\n        .byte %u\n", label(p, i).c_str(), valueOf(p, i));
            out += line;
        }
    }
    return out;
}

// Each space gets a window of its own (some chips write several spaces into
// one load file at the same addresses): dsec first fit at its start, a
// locate at +20h, a copy into the same space at +40h, into another at +40h
// (up to four units for one), the sections beside them from +78h.
constexpr std::uint32_t kWindow = 0x200, kLocateAt = 0x20, kCopyAt = 0x40, kFillerAt = 0x78, kRefsAt = 0x7E;
std::uint32_t windowOf(std::uint8_t cls) { return kWindow * static_cast<std::uint32_t>(std::bit_width(unsigned(cls))); }

// A section of one unit in every space the chip names, so that each is the
// link's and stands beside dsec's copies.
std::string fillers(const Chip& c) {
    std::string out;
    for (const auto& [cls, kw] : keywords(c)) {
        const std::string name = "fill" + std::to_string(cls);
        const std::uint32_t at = windowOf(cls) + kFillerAt;
        out += "        .define " + name + ", space=" + kw + ", org=" + std::to_string(at) + "\n        .sect " + name +
               "\n        .byte 0\n";
    }
    return out;
}

// Whether another section can stand in dsec's space (its class has a keyword).
bool hasOther(const Chip& c, const RunSpace& s) { return s.make == Make::Sect || keywords(c).count(s.spaceClass); }

std::string pieceSource(const Chip& c, const RunSpace& s, const Piece& p) {
    std::string src = "        .global";
    for (unsigned i = 0; i < p.units; ++i) src += (i ? ", " : " ") + label(p, i);
    src += "\n";
    if (std::string(p.module) == "a") {
        // The member is taken for a field of this module.
        const std::uint8_t cls = c.row->defineClass;
        src += fillers(c) + "        .extern m0\n        .define refs, space=" + keywords(c).at(cls) +
               ", org=" + std::to_string(windowOf(cls) + kRefsAt) + "\n        .sect refs\n        .word m0\n";
    }
    const bool bss = s.make == Make::Bss;
    src += enter(s);
    if (p.align && !bss) src += "        .align " + std::to_string(p.align) + "\n";
    if (std::string(p.module) != "e") return src + unitsOf(s, p, 0, p.units);
    // Two pieces around another section of the same space.
    src += unitsOf(s, p, 0, 2);
    if (!bss) {
        if (hasOther(c, s)) {
            if (s.make != Make::Sect) src += "        .define xsec, space=" + keywords(c).at(s.spaceClass) + "\n";
            src += "        .global x0\n        .sect xsec\nx0:     .byte 7Eh\n";
        }
        src += reenter(s);
    }
    return src + unitsOf(s, p, 2, p.units);
}

// Units of the pieces, and the most their alignment adds in gaps.
constexpr std::uint32_t kUnits = 16, kMostGaps = 7 + 3;

// The chip's modules, made once for every placement of a run space.
::testing::AssertionResult makeModules(Folder& f, const Chip& c, const RunSpace& s) {
    const std::string p = "-p" + c.name;
    for (const Piece& piece : kPieces) {
        const std::string m = piece.module;
        f.writeText(m + ".s", pieceSource(c, s, piece));
        const RunResult r = assemble(f, {p, "-q", "-o" + m + ".o", m + ".s"});
        if (r.exitCode != 0) return ::testing::AssertionFailure() << m << ".s: " << r.out << pieceSource(c, s, piece);
    }
    // The library as the librarian writes it, made here: one member.
    const auto object = f.read(std::string(kMember) + ".o");
    coff::ArchiveInput member{std::string(kMember) + ".o", 0, coff::Bytes(object.begin(), object.end()), {}};
    if (coff::archiveMemberSymbols(coff::ByteSpan(member.bytes), member.symbols) != coff::CoffReadStatus::Ok)
        return ::testing::AssertionFailure() << "member symbols";
    const coff::Bytes lib = coff::encodeArchive({member});
    f.write("pieces.lib", {lib.begin(), lib.end()});
    return ::testing::AssertionSuccess();
}

// The inputs, and every space's window.
std::string inputs(const Chip& c) {
    std::string out;
    for (const Piece& p : kPieces)
        if (std::string(p.module) != kMember) out += std::string(p.module) + ".o\n";
    out += "pieces.lib\n";
    for (const auto& [cls, kw] : keywords(c))
        out += "range " + spaceName(c.id(), cls) + " " + std::to_string(windowOf(cls)) + "," + std::to_string(kWindow) +
               "\n";
    return out;
}

enum class Form { FirstFit, Locate, Order, Group, NoLoad, CopyAt, CopyChosen, Assign };
const char* nameOf(Form f) {
    switch (f) {
        case Form::FirstFit: return "first fit";
        case Form::Locate: return "locate";
        case Form::Order: return "order";
        case Form::Group: return "group";
        case Form::NoLoad: return "noload";
        case Form::CopyAt: return "copy at an address";
        case Form::CopyChosen: return "copy where the linker chooses";
        case Form::Assign: return "assign";
    }
    return "";
}

struct Placement {
    Form form;
    std::string target;  // the space of a copy or an assign
};

// The units a load file of a space's class holds, by address.
vectortable::LoadImage loadOf(const Folder& f, std::uint16_t id, std::uint8_t cls, unsigned unit) {
    const std::vector<std::string> files = coff::hexLoadFileNames(id, "p");
    const std::size_t index = loadagree::fileOfClass(coff::hexLoadFilesOf(id), cls);
    EXPECT_LT(index, files.size());
    return vectortable::loadImage(index < files.size() && f.exists(files[index]) ? f.text(files[index]) : "", unit);
}

// A link that puts a section into a space of another unit width: refused,
// naming the section and both widths.
void expectRefused(Folder& f, const std::string& commands, const std::string& section, unsigned unit,
                   const std::string& space, unsigned into) {
    f.writeText("p.lnk", commands);
    const RunResult r = f.linkHere({"-q", "-a", "-g", "-m", "p.map", "-o", "p", "p.lnk"});
    EXPECT_NE(r.exitCode, 0);
    char text[160];
    std::snprintf(text, sizeof text,
                  "QLINK-E0047 Error: '%s' has %u-byte units and cannot go into '%s' of %u-byte units\n",
                  section.c_str(), unit, space.c_str(), into);
    EXPECT_NE(r.out.find(text), std::string::npos) << r.out;
}

// One link of the run space's modules; every check of its outputs.
void checkLink(Folder& f, const Chip& c, const RunSpace& s, const Placement& pl) {
    const std::uint16_t id = c.id();
    std::string commands =
        inputs(c) + "Define sbase = base of " + s.section + "\nDefine slength = length of " + s.section + "\n";
    std::uint8_t cls = s.spaceClass;
    unsigned unit = s.unit;
    if (s.make == Make::Sect) {
        // Assigned into pl.target (every form of a .sect section).
        cls = 0;
        for (const coff::PredefinedSpace& p : coff::predefinedSpaces(id))
            if (pl.target == p.name) cls = p.spaceClass;
        commands += "assign dsec " + pl.target + "\nassign xsec " + pl.target + "\n";
        const unsigned into = coff::spaceUnit(id, cls);
        if (into != unit) return expectRefused(f, commands, "dsec", unit, pl.target, into);
    }
    const std::string space = spaceName(id, cls);
    const std::uint32_t start = windowOf(cls);
    const bool copy = pl.form == Form::CopyAt || pl.form == Form::CopyChosen;
    std::uint8_t copyClass = 0;
    unsigned copyUnit = unit;
    std::uint32_t copyAt = 0;
    switch (pl.form) {
        case Form::Locate: commands += "locate " + s.section + " " + std::to_string(start + kLocateAt) + "\n"; break;
        case Form::Order: commands += "order xsec, " + s.section + "\n"; break;
        case Form::Group: commands += "group g = xsec, " + s.section + "\n"; break;
        case Form::NoLoad: commands += "noload " + s.section + "\n"; break;
        case Form::CopyAt:
        case Form::CopyChosen: {
            const std::string target = s.make == Make::Sect ? space : pl.target;
            for (const coff::PredefinedSpace& p : coff::predefinedSpaces(id))
                if (target == p.name) copyClass = p.spaceClass;
            copyUnit = coff::spaceUnit(id, copyClass);
            copyAt = windowOf(copyClass) + kCopyAt;
            commands += "copy " + s.section + " " + target;
            if (pl.form == Form::CopyAt) commands += " at " + std::to_string(copyAt);
            commands +=
                "\nDefine cbase = copy base of " + s.section + "\nDefine ctop = copy top of " + s.section + "\n";
            if (copyUnit > unit) return expectRefused(f, commands, s.section, unit, target, copyUnit);
            break;
        }
        default: break;
    }
    f.writeText("p.lnk", commands);
    const RunResult r = f.linkHere({"-q", "-a", "-g", "-m", "p.map", "-o", "p", "p.lnk"});
    ASSERT_EQ(r.exitCode, 0) << r.out << commands;

    // Labels: inside the section as the map gives it, each piece's run of
    // units on its alignment and apart from every other's.
    const std::string sym = f.text("p.sym"), map = f.text("p.map");
    const bool bss = s.make == Make::Bss;
    std::map<std::string, std::uint32_t> at;
    for (const Piece& p : kPieces)
        for (unsigned i = 0; i < p.units; ++i) at[label(p, i)] = symbolValue(sym, label(p, i));
    const std::uint32_t base = symbolValue(sym, "sbase"), length = symbolValue(sym, "slength");
    // Counted in the space's units, its length is that of its pieces and
    // gaps (another unit would count two or four times as many).
    if (bss)
        EXPECT_EQ(length, kUnits);
    else
        EXPECT_TRUE(length >= kUnits && length <= kUnits + kMostGaps) << length;
    if (pl.form == Form::Locate) {
        EXPECT_EQ(base, start + kLocateAt);
    }
    std::uint32_t mb = 0, mt = 0, ms = 0;
    EXPECT_TRUE(mapLine(map, s.section, &mb, &mt, &ms) && mb == base && ms == length) << map;
    std::set<std::uint32_t> seen;
    for (const Piece& p : kPieces) {
        const std::uint32_t first = at.at(label(p, 0));
        if (p.align && !bss) {
            EXPECT_EQ(first % p.align, 0u) << label(p, 0);
        }
        for (unsigned i = 0; i < p.units; ++i) {
            const std::uint32_t a = at.at(label(p, i));
            EXPECT_EQ(a, first + i) << label(p, i);
            EXPECT_TRUE(a >= base && a - base < length) << label(p, i) << " outside the section";
            EXPECT_TRUE(seen.insert(a).second) << label(p, i) << " where another label is";
        }
    }
    if (bss) return;

    // Data: each label's value at the label, in its space's load file.
    auto twice = [](const vectortable::LoadImage& image, std::uint32_t from, std::uint32_t count) {
        return std::any_of(image.writtenTwice.begin(), image.writtenTwice.end(),
                           [&](std::uint32_t a) { return a >= from && a - from < count; });
    };
    if (pl.form != Form::NoLoad && !copy) {
        const vectortable::LoadImage image = loadOf(f, id, cls, unit);
        EXPECT_FALSE(twice(image, base, length)) << "a unit of the section written twice";
        for (const Piece& p : kPieces)
            for (unsigned i = 0; i < p.units; ++i) {
                const auto u = image.units.find(at.at(label(p, i)));
                ASSERT_TRUE(u != image.units.end()) << label(p, i) << " not loaded";
                EXPECT_EQ(u->second, valueOf(p, i)) << label(p, i);
            }
    }
    if (!copy) return;

    // The copy: the section's bytes, in the copy's units, nothing else inside.
    const unsigned scale = unit / copyUnit;
    const std::uint32_t copyBase = symbolValue(sym, "cbase"), copyLength = length * scale;
    if (pl.form == Form::CopyAt) {
        EXPECT_EQ(copyBase, copyAt);
    }
    EXPECT_EQ(symbolValue(sym, "ctop"), copyBase + copyLength - 1);
    EXPECT_TRUE(mapLine(map, "$Copy1." + s.section, &mb, &mt, &ms) && mb == copyBase && ms == copyLength) << map;
    const vectortable::LoadImage copied = loadOf(f, id, copyClass, copyUnit);
    EXPECT_FALSE(twice(copied, copyBase, copyLength)) << "a unit of the copy written twice";
    for (const Piece& p : kPieces)
        for (unsigned i = 0; i < p.units; ++i) {
            // A unit split into the copy's narrower units holds them most
            // significant first, as the load files write every unit's bytes
            // (and as the chips with such copies keep a word).
            std::uint32_t value = 0;
            const std::uint32_t where = copyBase + (at.at(label(p, i)) - base) * scale;
            for (unsigned k = 0; k < scale; ++k) {
                const auto u = copied.units.find(where + k);
                value = value << (8 * copyUnit) | (u == copied.units.end() ? 0xEE : u->second);
            }
            EXPECT_EQ(value, valueOf(p, i)) << label(p, i) << " in the copy";
        }
    for (const auto& [fillClass, kw] : keywords(c)) {
        const std::string other = "fill" + std::to_string(fillClass);
        if (fillClass != copyClass || !mapLine(map, other, &mb, &mt, &ms)) continue;
        EXPECT_TRUE(mb + ms <= copyBase || mb >= copyBase + copyLength) << other << " inside the copy\n" << map;
    }
}

// The forms besides first fit and copies, shared out over the rows: each
// row runs two of them in its data space, each form runs on several rows.
const Form kRotated[] = {Form::Locate, Form::Order, Form::Group, Form::NoLoad, Form::CopyChosen};
constexpr int kRotatedCount = 5;

// The placements of a run space. In a row's data space (`.data`, else
// `.define`): first fit, a copy into the same space, a copy into another
// (of another unit width where the chip has one) and two of the rotated
// forms; in its other spaces first fit and a copy into a space of another
// unit width; a `.sect` section an assign into every space.
std::vector<Placement> placements(const Chip& c, const RunSpace& s, bool data, int row) {
    std::vector<Placement> out;
    const std::uint16_t id = c.id();
    if (s.make == Make::Sect) {
        for (const coff::PredefinedSpace& p : coff::predefinedSpaces(id)) out.push_back({Form::Assign, p.name});
        return out;
    }
    out.push_back({Form::FirstFit, ""});
    if (s.make == Make::Bss) return out;
    // Other spaces, those of another unit width first.
    std::vector<std::string> others;
    bool across = false;
    for (bool wider : {true, false})
        for (const auto& [cls, name] : keywords(c))
            if (cls != s.spaceClass && (coff::spaceUnit(id, cls) != s.unit) == wider) {
                others.push_back(spaceName(id, cls));
                across = across || wider;
            }
    if (!data) {
        if (across) out.push_back({Form::CopyAt, others.front()});
        return out;
    }
    out.push_back({Form::CopyAt, spaceName(id, s.spaceClass)});
    if (!others.empty()) out.push_back({Form::CopyAt, others.front()});
    for (int k = 0; k < 2; ++k) {
        const Form f = kRotated[(2 * row + k) % kRotatedCount];
        if ((f == Form::Order || f == Form::Group) && !hasOther(c, s)) continue;
        if (f == Form::CopyChosen && others.empty()) continue;
        out.push_back({f, f == Form::CopyChosen ? others.back() : ""});
    }
    return out;
}

// The spaces a row's first name runs in: the first of each unit width the
// keywords give, `.data`, `.bss`, `.define` and `.sect`; its other names
// their data space.
std::vector<RunSpace> runSpacesOf(const Chip& c, bool first, Make data) {
    std::vector<RunSpace> out;
    std::set<unsigned> units;
    for (const RunSpace& s : runSpaces(c)) {
        if (!first && s.make != data) continue;
        if (s.make == Make::Keyword && !units.insert(s.unit).second) continue;
        out.push_back(s);
    }
    return out;
}

TEST(SpaceUnits, EveryLabelPointsAtItsOwnBytesInEverySpaceOfEveryChip) {
    int row = 0;
    for (const Chip& c : chips()) {
        const bool first = c.name == c.row->names[0];
        row += first;
        const std::vector<RunSpace> all = runSpaces(c);
        const bool hasData =
            std::any_of(all.begin(), all.end(), [](const RunSpace& s) { return s.make == Make::Data; });
        const Make data = hasData ? Make::Data : Make::Define;
        for (const RunSpace& s : runSpacesOf(c, first, data)) {
            const char* made[] = {"keyword ", ".data", ".bss", ".define", ".sect"};
            SCOPED_TRACE(c.name + ", dsec by " + made[static_cast<int>(s.make)] + s.keyword);
            Folder f;
            ASSERT_TRUE(makeModules(f, c, s));
            std::vector<Placement> forms = placements(c, s, s.make == data, row);
            // Another name of a row: first fit.
            if (!first) forms.resize(1);
            bool copied = false;
            for (const Placement& pl : forms) {
                SCOPED_TRACE(std::string(nameOf(pl.form)) + " " + pl.target);
                checkLink(f, c, s, pl);
                if (s.make != Make::Sect) continue;
                // Once assigned into a space of its unit: a copy there.
                const coff::PredefinedSpace* into = nullptr;
                for (const coff::PredefinedSpace& p : coff::predefinedSpaces(c.id()))
                    if (pl.target == p.name) into = &p;
                if (!copied && into && coff::spaceUnit(c.id(), into->spaceClass) == s.unit) {
                    checkLink(f, c, s, {Form::CopyChosen, pl.target});
                    copied = true;
                }
            }
        }
    }
}

// A module of two pieces around another section, by `qasm -a` and linked
// alone: each label at its value in its route's load files, and the labels
// as far apart in both.
TEST(SpaceUnits, QasmAAndTheLinkerLayAModuleOutInTheSameUnits) {
    const Piece& e = kPieces[3];
    for (const Chip& c : chips()) {
        if (c.name != c.row->names[0]) continue;
        for (const RunSpace& s : runSpacesOf(c, true, Make::Define)) {
            if (s.make == Make::Bss || s.make == Make::Sect) continue;
            SCOPED_TRACE(c.name + ", dsec by " + (s.make == Make::Keyword ? s.keyword : s.section));
            Folder f;
            f.writeText("e.s", pieceSource(c, s, e));
            const std::string p = "-p" + c.name;
            RunResult r = assemble(f, {p, "-q", "-a", "-g", "-oone", "e.s"});
            ASSERT_EQ(r.exitCode, 0) << r.out;
            r = assemble(f, {p, "-q", "-oe.o", "e.s"});
            ASSERT_EQ(r.exitCode, 0) << r.out;
            r = f.linkHere({"-q", "-a", "-g", "-o", "two", "e.o"});
            ASSERT_EQ(r.exitCode, 0) << r.out;
            std::map<std::string, std::uint32_t> first;
            // qasm -a names its files after the source, or -o's name.
            for (const char* route : {"e", "two"}) {
                const std::string sym = f.text(std::string(route) + ".sym");
                std::map<std::uint32_t, std::uint32_t> units = fieldrun::loadedUnits(f, route, s.unit);
                if (route == std::string("e")) units.merge(fieldrun::loadedUnits(f, "one", s.unit));
                const std::uint32_t origin = symbolValue(sym, label(e, 0));
                for (unsigned i = 0; i < e.units; ++i) {
                    const std::uint32_t at = symbolValue(sym, label(e, i));
                    EXPECT_EQ(units.count(at) ? units.at(at) : 0xEEu, valueOf(e, i)) << route << " " << label(e, i);
                    const auto [known, added] = first.emplace(label(e, i), at - origin);
                    EXPECT_EQ(known->second, at - origin) << route << " " << label(e, i);
                }
                // The other section after dsec's units, as long as dsec in both.
                if (hasOther(c, s)) {
                    const std::uint32_t at = symbolValue(sym, "x0");
                    EXPECT_EQ(units.count(at) ? units.at(at) : 0xEEu, 0x7Eu) << route << " x0";
                    const auto [known, added] = first.emplace("x0", at - origin);
                    EXPECT_EQ(known->second, at - origin) << route << " x0";
                }
            }
        }
    }
}

// The program: Tolq's data labels by both routes, and their bytes.
TEST(SpaceUnits, TolqDataLabelsHoldTheirBytesLinkedAndAssembledWithA) {
    Folder f;
    f.writeText("a.s", "        .global qqa, qqb\n        .data\nqqa:    .byte 11h,12h,13h\nqqb:    .byte 21h\n");
    f.writeText("b.s",
                "        .global qqc, qqd\n        .extern qqb\n        .data\nqqc:    .byte 31h\nqqd:    .byte 41h\n"
                "        .text\n        .long qqb, qqd\n");
    ASSERT_EQ(assemble(f, {"-pTolq", "-q", "-oa.o", "a.s"}).exitCode, 0);
    ASSERT_EQ(assemble(f, {"-pTolq", "-q", "-ob.o", "b.s"}).exitCode, 0);
    const RunResult r = f.linkHere({"-q", "-a", "-g", "-m", "p.map", "-o", "p", "a.o", "b.o"});
    ASSERT_EQ(r.exitCode, 0) << r.out;
    const std::string sym = f.text("p.sym");
    const std::map<std::string, std::uint32_t> want = {{"qqa", 0}, {"qqb", 3}, {"qqc", 4}, {"qqd", 5}};
    const std::map<std::string, std::uint32_t> bytes = {{"qqa", 0x11}, {"qqb", 0x21}, {"qqc", 0x31}, {"qqd", 0x41}};
    const std::map<std::uint32_t, std::uint32_t> data = qlinktest::loadUnits(f.text("p.dat"), 4);
    for (const auto& [name, at] : want) {
        EXPECT_EQ(symbolValue(sym, name), at) << name;
        EXPECT_EQ(data.count(at) ? data.at(at) : 0xEEu, bytes.at(name)) << name;
    }
    std::uint32_t mb = 0, mt = 0, ms = 0;
    EXPECT_TRUE(mapLine(f.text("p.map"), ".data", &mb, &mt, &ms) && ms == 6) << f.text("p.map");
    // The fields name the labels' units.
    const std::map<std::uint32_t, std::uint32_t> code = qlinktest::loadUnits(f.text("p.pgm"), 4);
    EXPECT_EQ(code.count(0) ? code.at(0) : 0, 3u);
    EXPECT_EQ(code.count(1) ? code.at(1) : 0, 5u);

    // One source by qasm -a: the same units.
    f.writeText("one.s", "        .data\nqqa:    .byte 11h,12h,13h\nqqb:    .byte 21h\n        .global qqa, qqb\n");
    ASSERT_EQ(assemble(f, {"-pTolq", "-q", "-a", "-g", "-oone", "one.s"}).exitCode, 0);
    ASSERT_EQ(assemble(f, {"-pTolq", "-q", "-oone.o", "one.s"}).exitCode, 0);
    ASSERT_EQ(f.linkHere({"-q", "-a", "-g", "-o", "two", "one.o"}).exitCode, 0);
    EXPECT_EQ(symbolValue(f.text("one.sym"), "qqb"), symbolValue(f.text("two.sym"), "qqb"));
    EXPECT_EQ(fieldrun::loadedUnits(f, "one", 4), fieldrun::loadedUnits(f, "two", 4));
}

// The load files a folder holds (load-file extensions only), by extension,
// each as its records, line ends aside; removed after reading, so that the
// other route's files are read next.
std::map<std::string, std::vector<std::string>> loadFileRecords(const Folder& f) {
    std::map<std::string, std::vector<std::string>> out;
    std::vector<std::filesystem::path> files;
    for (const auto& e : std::filesystem::directory_iterator(f.dir())) {
        const std::string ext = e.path().extension().string();
        if (ext == ".hex" || ext == ".ihx" || ext == ".dat" || ext == ".pgm") files.push_back(e.path());
    }
    for (const std::filesystem::path& file : files) {
        std::vector<std::string>& records = out[file.extension().string()];
        std::istringstream in(f.text(file.filename().string()));
        for (std::string line; std::getline(in, line);) {
            if (!line.empty() && line.back() == '\r') line.pop_back();
            records.push_back(line);
        }
        std::sort(records.begin(), records.end());
        std::filesystem::remove(file);
    }
    return out;
}

// A program with code and data, by `qasm -a` and by `qasm` and a link with
// no commands, on every -p name that has both routes: the same load files,
// each with the same records at the same addresses (code in ".pgm" where a
// chip has a program file and a data file, and each space from where the
// link starts it).
TEST(SpaceUnits, BothRoutesWriteTheSameLoadFiles) {
    for (const Chip& c : chips()) {
        OmfAbsoluteNames names;
        if (!omfAbsoluteNames(c.id(), "p.s", "", false, names)) continue;  // no absolute assembly
        SCOPED_TRACE(c.name);
        // The chip's own code and data sections.
        auto first = [&c](std::initializer_list<const char*> names) -> const char* {
            for (const char* n : names)
                if (predefined(*c.row, n)) return n;
            return nullptr;
        };
        const char* code = first({".text", "text"});
        const char* data = first({".data", "bank0_data", "data"});
        ASSERT_TRUE(code && data);
        const unsigned codeUnit = coff::spaceUnit(c.id(), predefined(*c.row, code)->spaceClass);
        const char* word = codeUnit == 4 ? ".long" : ".word";
        const std::string source = std::string("        .sect ") + code + "\nmain:   " + word + " 1234h, 5678h\n" +
                                   "        .sect " + data + "\ndd:     .byte 11h, 22h, 33h\n" +
                                   "        .global main, dd\n";
        const std::string p = "-p" + c.name;
        Folder f;
        f.writeText("p.s", source);
        RunResult r = assemble(f, {p, "-q", "-a", "-o", "p.s"});
        ASSERT_EQ(r.exitCode, 0) << r.out;
        const auto assembled = loadFileRecords(f);
        r = assemble(f, {p, "-q", "-op.o", "p.s"});
        ASSERT_EQ(r.exitCode, 0) << r.out;
        r = f.linkHere({"-q", "-a", "-o", "p", "p.o"});
        ASSERT_EQ(r.exitCode, 0) << r.out;
        EXPECT_EQ(assembled, loadFileRecords(f)) << source;
        // Both routes hold the program's bytes.
        std::size_t records = 0;
        for (const auto& [ext, lines] : assembled) records += lines.size();
        EXPECT_GT(records, 2 * assembled.size());
    }
}

}  // namespace spaceunit
