// Warning 15 over every chip where two spaces share one memory or one load
// file (taken from the space table and the load-file table, not named here)
// and the forms a section's memory takes: one `.org` piece, two pieces with a
// gap, the other space's data in the gap, before the first piece and after
// the last, reserved blocks and reserved tails, copies with room after their
// bytes, sections that only touch; each with and without -W. What the link
// should say is worked out from the map (where the relocatable sections and
// the copies went) and the row's own pieces, and the load files are read to
// see the bytes lie where the row puts them: the warning is said exactly
// where two spaces' bytes or reserved room share an address (bytes alone
// for a load file), and a sound row builds with -W.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "chipnames.h"
#include "coff/load_files.h"
#include "coff/spaces.h"
#include "qlinkrun.h"

namespace sharedforms {

using qlinktest::Folder;
using qlinktest::RunResult;

// A chip where two spaces meet, and the two classes: its code's (the first in the table's
// order) and its data's.
struct Chip {
    std::uint16_t id;
    std::uint8_t code, data;
    bool memory;  // one memory; else only a load file holds both
};

std::vector<Chip> meetingChips() {
    std::vector<Chip> out;
    for (const coff::ProcessorSpaces& row : coff::spacetable::kRows)
        for (std::uint16_t id : row.ids) {
            if (!id) continue;
            const unsigned shared = coff::sharedMemoryClasses(id);
            if (shared) {
                std::vector<std::uint8_t> in;
                for (const coff::PredefinedSpace& s : row.spaces)
                    if (s.spaceClass & shared) in.push_back(s.spaceClass);
                out.push_back({id, std::min(in[0], in[1]), std::max(in[0], in[1]), true});
                continue;
            }
            // The first two spaces of one unit that go to the same load file.
            const coff::HexLoadFiles& files = coff::hexLoadFilesOf(id);
            std::optional<Chip> found;
            for (std::size_t i = 0; i < row.spaces.size() && !found; ++i)
                for (std::size_t j = i + 1; j < row.spaces.size() && !found; ++j) {
                    const std::uint8_t a = row.spaces[i].spaceClass, b = row.spaces[j].spaceClass;
                    if (coff::hexLoadFileOfClass(files, a) == coff::hexLoadFileOfClass(files, b) &&
                        coff::spaceUnit(id, a) == coff::spaceUnit(id, b))
                        found = Chip{id, a, b, false};
                }
            if (found) out.push_back(*found);
        }
    return out;
}

const char* spaceName(std::uint16_t id, std::uint8_t cls) {
    for (const coff::PredefinedSpace& s : coff::predefinedSpaces(id))
        if (s.spaceClass == cls) return s.name;
    return "?";
}

// A piece of a section's source: an origin, units of data, or reserved units.
struct Item {
    enum Kind { Org, Bytes, Room } kind;
    std::int32_t n;  // Org: offset from kAt; else a count
};
constexpr std::uint32_t kAt = 0x1000;  // where every row meets, above Velk's register file in its .dat

enum class Role { None, Code, Data };
struct Section {
    Role role = Role::None;
    std::vector<Item> items;
    std::optional<std::int32_t> locate;  // offset from kAt, for a relocatable section
};

// The code `sa`, the data `sb`, and `sd` (in the code's space) copied into the data's space.
struct Form {
    const char* name;
    Section a, b, d;
    std::optional<std::int32_t> copyAt;  // `copy sd` into the data's space, offset from kAt
};

constexpr Item org(std::int32_t at) { return {Item::Org, at}; }
constexpr Item bytes(std::int32_t n) { return {Item::Bytes, n}; }
constexpr Item room(std::int32_t n) { return {Item::Room, n}; }

const Section kCode{Role::Code, {bytes(8)}, 0};  // kAt .. kAt+7
const Section kFarData{Role::Data, {bytes(2)}, 0x400};

const Form kForms[] = {
    {"OnePieceApart", kCode, {Role::Data, {org(0x100), bytes(2)}, {}}, {}, {}},
    {"OnePieceOnTheCode", kCode, {Role::Data, {org(4), bytes(2)}, {}}, {}, {}},
    {"OnePieceTouching", kCode, {Role::Data, {org(8), bytes(2)}, {}}, {}, {}},
    {"TwoPiecesAroundTheCode", kCode, {Role::Data, {org(-0x10), bytes(2), org(0x10), bytes(2)}, {}}, {}, {}},
    {"SecondPieceOnTheCode", kCode, {Role::Data, {org(-0x10), bytes(2), org(6), bytes(4)}, {}}, {}, {}},
    {"DataInTheCodesGap", {Role::Code, {org(-0x10), bytes(4), org(0x10), bytes(4)}, {}},
     {Role::Data, {bytes(8)}, 0}, {}, {}},
    {"DataOnTheCodesSecondPiece", {Role::Code, {org(-0x10), bytes(4), org(4), bytes(4)}, {}},
     {Role::Data, {bytes(8)}, 0}, {}, {}},
    {"ReservedBlockApart", kCode, {Role::Data, {org(0x100), room(32)}, {}}, {}, {}},
    {"ReservedBlockOnTheCode", kCode, {Role::Data, {org(-8), room(12)}, {}}, {}, {}},
    {"ReservedTailAfterTheCode", kCode, {Role::Data, {org(8), bytes(2), room(4)}, {}}, {}, {}},
    {"ReservedTailTouching", kCode, {Role::Data, {org(-6), bytes(2), room(4)}, {}}, {}, {}},
    {"ReservedTailOnTheCode", kCode, {Role::Data, {org(-4), bytes(2), room(6)}, {}}, {}, {}},
    {"RelocatableRoomOnTheCode", kCode, {Role::Data, {bytes(2), room(4)}, -2}, {}, {}},
    {"RelocatableTouching", kCode, {Role::Data, {bytes(4)}, 8}, {}, {}},
    // The copy's space is there for the copy command: data of its own stays apart.
    {"CopyTailOnTheCode", kCode, kFarData, {Role::Code, {bytes(2), room(6)}, 0x200}, -2},
    {"CopyTailTouching", kCode, kFarData, {Role::Code, {bytes(2), room(6)}, 0x200}, -8},
    {"CopyBytesOnTheCode", kCode, kFarData, {Role::Code, {bytes(2), room(6)}, 0x200}, 4},
};

struct Row {
    std::uint16_t id;
    const Form* form;
    bool asErrors;
};

void PrintTo(const Row& row, std::ostream* out) { *out << std::hex << row.id << " " << row.form->name << (row.asErrors ? " -W" : ""); }

std::vector<Row> rows() {
    std::vector<Row> out;
    for (const Chip& c : meetingChips())
        for (const Form& f : kForms)
            for (bool w : {false, true}) out.push_back({c.id, &f, w});
    return out;
}

Chip chipOf(std::uint16_t id) {
    for (const Chip& c : meetingChips())
        if (c.id == id) return c;
    return {};
}

// The assembler's name of a processor id: the first -p name whose object carries it.
std::string processorName(std::uint16_t id) {
    static std::map<std::uint16_t, std::string> known;
    if (known.count(id)) return known[id];
    Folder f;
    for (const chipnames::Processor& p : chipnames::kProcessors) {
        f.writeText("n.s", "\t.end\n");
        if (f.runProgram(QASM_PATH, {std::string("-p") + p.name, "-o", "n.s"}).exitCode != 0) continue;
        const auto o = f.read("n.o");
        if (o.size() >= 2 && static_cast<std::uint16_t>(o[0] | (o[1] << 8)) == id) return known[id] = p.name;
    }
    return known[id] = "";
}

const char* dataDirective(unsigned unit) { return unit == 1 ? ".byte" : unit == 2 ? ".word" : ".long"; }

// How a section of a class is opened: by the class's space keyword, or, where the chip has
// none, as a section of no space the link assigns.
struct Opening {
    std::string source;
    std::string commands;
};
Opening opening(const std::string& processor, std::uint16_t id, std::uint8_t cls, const std::string& name) {
    std::string keyword = spaceName(id, cls);
    for (char& ch : keyword) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    const std::string defined = "\t.define " + name + ", space=" + keyword + "\n\t.sect " + name + "\n";
    static std::map<std::string, bool> takes;
    const std::string key = processor + " " + keyword;
    if (!takes.count(key)) {
        Folder f;
        f.writeText("k.s", defined + "\t" + dataDirective(coff::spaceUnit(id, cls)) + " 1\n");
        takes[key] = f.runProgram(QASM_PATH, {"-p" + processor, "-o", "k.s"}).exitCode == 0;
    }
    if (takes[key]) return {defined, ""};
    return {"\t.sect " + name + "\n", std::string("assign ") + name + " " + spaceName(id, cls) + "\n"};
}

std::string hex(std::uint32_t v) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "0%Xh", v);
    return buf;
}

// Each unit a section holds at run time: its value, or none for reserved room.
using Units = std::map<std::uint32_t, std::optional<std::uint32_t>>;

// The section's units laid from `base` (an `.org` moves to kAt + its offset).
Units unitsOf(const Section& s, std::uint32_t base, std::uint32_t firstValue) {
    Units out;
    std::uint32_t at = base, value = firstValue;
    for (const Item& i : s.items) {
        if (i.kind == Item::Org) at = kAt + i.n;
        for (std::int32_t k = 0; i.kind != Item::Org && k < i.n; ++k, ++at)
            out[at] = i.kind == Item::Bytes ? std::optional<std::uint32_t>(value++) : std::nullopt;
    }
    return out;
}

std::string source(const Section& s, const Opening& open, unsigned unit, std::uint32_t firstValue) {
    std::string text = open.source;
    std::uint32_t value = firstValue;
    for (const Item& i : s.items) {
        if (i.kind == Item::Org) text += "\t.org " + hex(kAt + i.n) + "\n";
        else if (i.kind == Item::Room) text += "\tds " + std::to_string(i.n) + "\n";
        else
            for (std::int32_t k = 0; k < i.n; ++k) text += "\t" + std::string(dataDirective(unit)) + " " + hex(value++) + "\n";
    }
    return text;
}

// "00001000-00001003, 00001006" as the warning names addresses.
std::string stretchText(const std::set<std::uint32_t>& units) {
    std::string out;
    char buf[40];
    for (auto it = units.begin(); it != units.end();) {
        std::uint32_t first = *it, last = first;
        while (++it != units.end() && *it == last + 1) last = *it;
        if (first == last) std::snprintf(buf, sizeof buf, "%08X", first);
        else std::snprintf(buf, sizeof buf, "%08X-%08X", first, last);
        out += (out.empty() ? "" : ", ") + std::string(buf);
    }
    return out;
}

class SharedAddressForms : public ::testing::TestWithParam<Row> {};

TEST_P(SharedAddressForms, AreSaidExactlyWhereTwoSpacesMeet) {
    const Row& row = GetParam();
    const Form& form = *row.form;
    const Chip chip = chipOf(row.id);
    const std::string processor = processorName(row.id);
    ASSERT_FALSE(processor.empty()) << "no -p name makes objects of " << std::hex << row.id;
    const unsigned unit = coff::spaceUnit(row.id, chip.code);
    const std::uint8_t classOf[] = {0, chip.code, chip.data};
    const char* const names[] = {"sa", "sb", "sd"};
    const Section* const sections[] = {&form.a, &form.b, &form.d};
    const std::uint32_t firstValues[] = {0xA0, 0xB0, 0xD0};

    std::string text, commands = std::string("Range ") + spaceName(row.id, chip.code) + " %0,%10000\nRange " +
                                 spaceName(row.id, chip.data) + " %0,%10000\n";
    for (int k = 0; k < 3; ++k) {
        const Section& s = *sections[k];
        if (s.role == Role::None) continue;
        const Opening open = opening(processor, row.id, classOf[static_cast<int>(s.role)], names[k]);
        text += source(s, open, unit, firstValues[k]);
        commands += open.commands;
        if (s.locate) commands += std::string("locate ") + names[k] + " " + hex(kAt + *s.locate) + "\n";
    }
    if (form.copyAt) commands += std::string("copy sd ") + spaceName(row.id, chip.data) + " at " + hex(kAt + *form.copyAt) + "\n";

    Folder f;
    f.assemble("m", text, ("-p" + processor).c_str());
    f.writeText("p.lnk", commands + "m.o\n");
    const std::vector<std::string> files = coff::hexLoadFileNames(row.id, "p");
    RunResult r = f.linkHere({"-A", "-m", "p.map", "-o", "p", "p.lnk"});
    ASSERT_EQ(r.exitCode, 0) << r.out;
    const std::string map = f.text("p.map");

    // Where each section holds its units: relocatable ones and the copy where the map puts them.
    struct Placed {
        std::string name;
        std::uint8_t cls;
        Units units;
    };
    std::vector<Placed> placed;
    auto baseOf = [&](const std::string& name) {
        std::uint32_t base = 0, top = 0, span = 0;
        EXPECT_TRUE(qlinktest::mapLine(map, name, &base, &top, &span)) << name << " not in the map\n" << map;
        return base;
    };
    for (int k = 0; k < 2; ++k) {
        const Section& s = *sections[k];
        if (s.role == Role::None) continue;
        placed.push_back({names[k], classOf[static_cast<int>(s.role)],
                          unitsOf(s, s.locate ? baseOf(names[k]) : 0, firstValues[k])});
    }
    if (form.copyAt) placed.push_back({"$Copy1.sd", chip.data, unitsOf(form.d, baseOf("$Copy1.sd"), firstValues[2])});

    // The load files hold each section's bytes where the row puts them (a unit two sections
    // give holds one of them).
    const coff::HexLoadFiles& fileRow = coff::hexLoadFilesOf(row.id);
    std::map<std::size_t, std::map<std::uint32_t, std::uint32_t>> loaded;
    for (const Placed& p : placed) {
        const int file = coff::hexLoadFileOfClass(fileRow, p.cls);
        const std::size_t named = file == 1 && fileRow.primary ? 1 : 0;
        ASSERT_LT(named, files.size());
        if (!loaded.count(named)) loaded[named] = qlinktest::loadUnits(f.text(files[named]), unit);
        for (const auto& [address, value] : p.units) {
            if (!value) continue;
            bool shared = false;
            for (const Placed& o : placed)
                shared = shared || (&o != &p && o.units.count(address) && o.units.at(address));
            const auto at = loaded[named].find(address);
            ASSERT_NE(at, loaded[named].end()) << p.name << " has no byte at " << std::hex << address;
            if (!shared) {
                EXPECT_EQ(at->second, *value) << p.name << " at " << std::hex << address;
            }
        }
    }

    // Where the code's and the data's spaces meet: any unit on one memory, bytes in one file.
    std::optional<std::string> expected;
    for (const Placed& c : placed) {
        if (c.cls != chip.code) continue;
        for (const Placed& d : placed) {
            if (d.cls != chip.data) continue;
            std::set<std::uint32_t> meet;
            bool reserved = false;
            for (const auto& [address, value] : c.units) {
                const auto other = d.units.find(address);
                if (other == d.units.end() || (!chip.memory && (!value || !other->second))) continue;
                meet.insert(address);
                reserved = reserved || !value || !other->second;
            }
            if (meet.empty()) continue;
            ASSERT_FALSE(expected) << "a row meets in one pair of sections";
            const std::string where = chip.memory ? std::string("one memory of the chip")
                                                  : "load file '" + files[coff::hexLoadFileOfClass(fileRow, c.cls) == 1 &&
                                                                                  fileRow.primary
                                                                              ? 1
                                                                              : 0] +
                                                        "'";
            expected = std::string(reserved ? "take" : "put bytes on") + " the same addresses " + stretchText(meet) +
                       " of " + where;
            const std::string codeNamed = "'" + c.name + "' in '" + spaceName(row.id, c.cls) + "'";
            const std::string dataNamed = "'" + d.name + "' in '" + spaceName(row.id, d.cls) + "'";
            const std::vector<std::string> said = qlinktest::linesWith(r.out, "QLINK-W0015");
            ASSERT_EQ(said.size(), 1u) << r.out;
            // Every section of these rows is fixed (absolute, located or copied to an address), so
            // no range setting would part them: the warning names none.
            const std::string tail = " " + *expected;
            EXPECT_TRUE(said.front() == "QLINK-W0015 Warning: " + codeNamed + " and " + dataNamed + tail ||
                        said.front() == "QLINK-W0015 Warning: " + dataNamed + " and " + codeNamed + tail)
                << said.front() << "\nexpected: " << codeNamed << " and " << dataNamed << tail;
        }
    }
    if (!expected) {
        EXPECT_TRUE(qlinktest::linesWith(r.out, "QLINK-W0015").empty()) << r.out;
    }

    if (!row.asErrors) return;
    // With -W a sound row builds, and one that meets writes nothing.
    for (const std::string& name : files) std::filesystem::remove(f.path(name));
    r = f.linkHere({"-W", "-A", "-o", "p", "p.lnk"});
    if (!expected) {
        EXPECT_EQ(r.exitCode, 0) << r.out;
        for (const std::string& name : files) EXPECT_TRUE(f.exists(name)) << name;
        return;
    }
    EXPECT_NE(r.exitCode, 0) << r.out;
    for (const std::string& name : files) EXPECT_FALSE(f.exists(name)) << name;
}

std::string rowName(const ::testing::TestParamInfo<Row>& info) {
    char id[8];
    std::snprintf(id, sizeof id, "%04X", info.param.id);
    return std::string("Chip") + id + info.param.form->name + (info.param.asErrors ? "AsErrors" : "");
}

INSTANTIATE_TEST_SUITE_P(Links, SharedAddressForms, ::testing::ValuesIn(rows()), rowName);

// The table reaches every chip the warning is about.
TEST(SharedAddressFormsChips, AreTheChipsWhoseSpacesMeet) {
    std::set<std::uint16_t> ids;
    for (const Chip& c : meetingChips()) ids.insert(c.id);
    for (std::uint16_t id : {coff::kProcVelk, coff::kProcVelkRe, coff::kProcVelkPlus, coff::kProcDalenD, coff::kProcDalenA})
        EXPECT_TRUE(ids.count(id)) << std::hex << id;
}

}  // namespace sharedforms
