// The check every link of the suite passes: its load files and its absolute
// file hold the same units at the same addresses. A link writes one kind or
// the other as its options say, so the same link is made again beside the
// test's folder with both kinds, and the two are read back and compared unit
// by unit: the absolute file by its sections and their "$Pad" pieces, the
// load files by their records, each space class in the file it goes to.
#pragma once
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "coff/coff.h"
#include "coff/coffreader.h"
#include "coff/load_files.h"
#include "qlink/driver.h"
#include "qlink/messages.h"
#include "qlink/model.h"

namespace loadagree {

namespace fs = std::filesystem;

// One unit a link loads: the load file it goes to (index in the link's
// list), its unit address, its width in bytes and its value.
struct Unit {
    std::size_t file;
    std::uint32_t address;
    unsigned width;
    std::uint32_t value;
    auto key() const { return std::tie(file, address, width, value); }
    bool operator<(const Unit& o) const { return key() < o.key(); }
    bool operator==(const Unit& o) const { return key() == o.key(); }
};

inline std::vector<std::uint8_t> readBytes(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The load file a space class goes to, as the processor's row says.
inline std::size_t fileOfClass(const coff::HexLoadFiles& row, unsigned cls) {
    const bool primary = row.primary && (row.primaryClasses & cls);
    return (primary || !row.secondary) ? 0 : (row.primary ? 1 : 0);
}

constexpr unsigned kLoadedClasses = 1 | 2 | 4 | 8 | 16 | 32;
constexpr std::uint32_t kNotLoaded = 0x02;  // has copies, or noload

struct AbsoluteImage {
    std::uint16_t magic = 0;
    std::vector<Unit> units;
    std::string fault;  // what could not be read
};

// The units the absolute file loads: every loaded section's data, piece by
// piece where its "$Pad" entries give pieces (addresses for an absolute
// section, offsets from its address for the others).
inline AbsoluteImage readAbsolute(const std::vector<std::uint8_t>& file) {
    AbsoluteImage image;
    const coff::ByteSpan bytes(file);
    coff::CoffFileHeader h;
    if (!coff::decode(bytes, h)) {
        image.fault = "no header";
        return image;
    }
    image.magic = h.magic;
    coff::CoffObjectSymbols symbols;
    if (coff::readCoffSymbols(bytes, symbols) != coff::CoffReadStatus::Ok) {
        image.fault = "unreadable symbol table";
        return image;
    }
    struct Section {
        coff::CoffSectionHeader header;
        std::string name;
        std::uint16_t pieces = 0;
        std::uint32_t firstPiece = 0;
    };
    std::vector<Section> sections(h.sectionCount);
    const std::size_t first = coff::CoffFileHeader::kSize + h.optionalHeaderSize;
    for (std::size_t i = 0; i < sections.size(); ++i) {
        const std::size_t at = first + i * coff::CoffSectionHeader::kSize;
        if (at > file.size() || !coff::decode(bytes.subspan(at), sections[i].header)) {
            image.fault = "short section headers";
            return image;
        }
        coff::CoffSymbol named;
        named.name = sections[i].header.name;
        sections[i].name = std::string(symbols.nameOf(named).value_or(""));
    }
    // Each section's symbol carries its piece count and first piece.
    for (const coff::CoffSymbolEntry& e : symbols.symbols) {
        const std::int16_t n = e.symbol.sectionNumber;
        if (e.symbol.storageClass != coff::kClassStatic || e.aux.empty() || n < 1 || n > static_cast<int>(sections.size()))
            continue;
        Section& s = sections[static_cast<std::size_t>(n - 1)];
        if (symbols.nameOf(e.symbol).value_or("") != s.name) continue;
        s.pieces = e.aux.front().u16At(8);
        s.firstPiece = e.aux.front().u32At(10);
    }
    const Section* pad = nullptr;
    for (const Section& s : sections)
        if (s.name == "$Pad") pad = &s;
    const coff::HexLoadFiles& row = coff::hexLoadFilesOf(h.magic);
    for (const Section& s : sections) {
        const unsigned cls = (s.header.flags >> 8) & 0xFF;
        if (!(cls & kLoadedClasses) || (s.header.flags & kNotLoaded) || !s.header.size) continue;
        if (static_cast<std::uint64_t>(s.header.dataOffset) + s.header.size > file.size()) {
            image.fault = "data of " + s.name + " past the end";
            return image;
        }
        const unsigned width = qlink::lnkAddressingUnit(static_cast<std::uint8_t>(cls), h.magic);
        const std::uint8_t* data = file.data() + s.header.dataOffset;
        const std::uint32_t count = s.header.size / width;
        std::uint32_t used = 0;
        auto put = [&](std::uint32_t address, std::uint32_t length) {
            for (std::uint32_t i = 0; i < length && used < count; ++i, ++used) {
                // A unit's bytes are held least significant first.
                std::uint32_t value = 0;
                for (unsigned b = width; b-- > 0;) value = value << 8 | data[used * width + b];
                image.units.push_back({fileOfClass(row, cls), address + i, width, value});
            }
        };
        if (s.pieces && pad) {
            const std::uint32_t base = (s.header.flags & coff::kSectionAbsolute) ? 0 : s.header.virtualAddress;
            for (std::uint32_t p = 0; p < s.pieces; ++p) {
                const std::uint64_t entry = static_cast<std::uint64_t>(pad->header.dataOffset) + 8ull * (s.firstPiece + p);
                if (entry + 8 > file.size()) {
                    image.fault = "pieces of " + s.name + " past the end";
                    return image;
                }
                put(base + coff::getLe32(file.data() + entry), coff::getLe32(file.data() + entry + 4));
            }
        } else {
            put(s.header.virtualAddress, count);
        }
    }
    return image;
}

// The units of the load files; a record's units are as wide as those the
// absolute file loads at its address in that file (else the file's
// narrowest).
inline std::vector<Unit> readLoadFiles(const std::vector<std::string>& texts, const std::vector<Unit>& expected) {
    std::vector<Unit> units;
    for (std::size_t file = 0; file < texts.size(); ++file) {
        std::map<std::uint32_t, unsigned> widthAt;
        unsigned narrowest = 4;
        for (const Unit& u : expected) {
            if (u.file != file) continue;
            widthAt.emplace(u.address, u.width);
            narrowest = std::min(narrowest, u.width);
        }
        const std::string& text = texts[file];
        std::uint32_t upper = 0;
        for (std::size_t at = text.find(':'); at != std::string::npos; at = text.find(':', at + 1)) {
            auto byteAt = [&](std::size_t i) {
                return static_cast<std::uint32_t>(std::stoul(text.substr(at + 1 + 2 * i, 2), nullptr, 16));
            };
            const std::uint32_t count = byteAt(0), type = byteAt(3);
            const std::uint32_t address = upper << 16 | byteAt(1) << 8 | byteAt(2);
            if (type == 4) upper = byteAt(4) << 8 | byteAt(5);
            if (type != 0) continue;
            const auto known = widthAt.find(address);
            const unsigned width = known != widthAt.end() ? known->second : narrowest;
            for (std::uint32_t i = 0; i < count / width; ++i) {
                std::uint32_t value = 0;
                for (unsigned b = 0; b < width; ++b) value = value << 8 | byteAt(4 + i * width + b);
                units.push_back({file, address + i, width, value});
            }
        }
    }
    return units;
}

inline std::string describe(const std::vector<Unit>& units, std::size_t limit = 8) {
    std::string text;
    char line[64];
    for (std::size_t i = 0; i < units.size() && i < limit; ++i) {
        std::snprintf(line, sizeof line, " [file %zu] %08X: %0*X", units[i].file, units[i].address, units[i].width * 2,
                      units[i].value);
        text += line;
    }
    if (units.size() > limit) text += " and " + std::to_string(units.size() - limit) + " more";
    return text;
}

// Whether the load files and the absolute file of the link made in `dir`
// with output base `base` hold the same units.
inline ::testing::AssertionResult sameUnits(const fs::path& dir, const std::string& base) {
    const AbsoluteImage image = readAbsolute(readBytes(dir / coff::ownOutputName(base, ".ld")));
    if (!image.fault.empty()) return ::testing::AssertionFailure() << "absolute file: " << image.fault;
    std::vector<std::string> texts;
    for (const std::string& name : coff::hexLoadFileNames(image.magic, base)) {
        const std::vector<std::uint8_t> text = readBytes(dir / name);
        texts.emplace_back(text.begin(), text.end());
    }
    std::vector<Unit> fromLd = image.units, fromHex = readLoadFiles(texts, image.units);
    std::sort(fromLd.begin(), fromLd.end());
    std::sort(fromHex.begin(), fromHex.end());
    if (fromLd == fromHex) return ::testing::AssertionSuccess();
    std::vector<Unit> onlyLd, onlyHex;
    std::set_difference(fromLd.begin(), fromLd.end(), fromHex.begin(), fromHex.end(), std::back_inserter(onlyLd));
    std::set_difference(fromHex.begin(), fromHex.end(), fromLd.begin(), fromLd.end(), std::back_inserter(onlyHex));
    return ::testing::AssertionFailure() << "the load files and the absolute file differ:\n  only in the absolute file:"
                                         << describe(onlyLd) << "\n  only in the load files:" << describe(onlyHex);
}

// Option letters the second link sets itself: both kinds of output, and its
// own names for them and for the map.
inline bool ownOption(char letter) { return letter == 'a' || letter == 'A' || letter == 'm' || letter == 'o'; }

inline bool commandFile(const fs::path& p) {
    const std::vector<std::uint8_t> b = readBytes(p);
    if (b.size() >= 2 && std::find(coff::kProcessorIds.begin(), coff::kProcessorIds.end(), coff::getLe16(b.data())) !=
                             coff::kProcessorIds.end())
        return false;
    return !(b.size() >= 8 && std::string(b.begin(), b.begin() + 8) == "!<arch>\n");
}

// Drops the option lines of those letters from a command file in the copy,
// and from the command files it names (relative to the copy, where the
// link runs).
inline void dropOwnOptionLines(const fs::path& root, const fs::path& file, std::set<fs::path>& seen) {
    std::error_code ec;
    const fs::path real = fs::weakly_canonical(file, ec);
    const fs::path inside = fs::weakly_canonical(root, ec);
    // Only the copy's own files: a name outside it is the test's, read as it is.
    if (real.string().rfind(inside.string() + "/", 0) != 0) return;
    if (!fs::is_regular_file(file, ec) || !seen.insert(real).second || !commandFile(file)) return;
    std::ifstream in(file, std::ios::binary);
    std::string kept, line;
    std::vector<std::string> named;
    while (std::getline(in, line)) {
        const std::size_t start = line.find_first_not_of(" \t");
        if (start != std::string::npos && line[start] == '-' && start + 1 < line.size() && ownOption(line[start + 1]))
            continue;
        kept += line + "\n";
        if (start == std::string::npos) continue;
        std::string name = line.substr(start, line.find_first_of(" \t\r", start) - start);
        if (name.size() > 1 && name.front() == '"') name = name.substr(1, name.find('"', 1) - 1);
        named.push_back(name);
    }
    in.close();
    std::ofstream(file, std::ios::binary | std::ios::trunc) << kept;
    for (const std::string& n : named) dropOwnOptionLines(root, fs::path(n).is_absolute() ? fs::path(n) : root / n, seen);
}

inline std::string& relinkText() {
    static std::string text;
    return text;
}
inline void keepRelinkText(const std::string& text) { relinkText() += text; }

// The link of `args`, which succeeded in `dir`, made again in a copy of the
// folder beside it with both kinds of output; their units must agree.
inline ::testing::AssertionResult linkAgrees(const fs::path& dir, const std::vector<std::string>& args) {
    const fs::path copy = dir.parent_path() / "agree";
    std::error_code ec;
    fs::remove_all(copy, ec);
    fs::create_directories(copy, ec);
    // What can be read is copied; a file a test made unreadable is no input of a link that worked.
    for (auto it = fs::recursive_directory_iterator(dir, ec); !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
        const fs::path to = copy / fs::relative(it->path(), dir, ec);
        if (it->is_directory(ec)) fs::create_directories(to, ec);
        else if (it->is_regular_file(ec)) fs::copy_file(it->path(), to, fs::copy_options::overwrite_existing, ec);
        ec.clear();
    }
    auto inCopy = [&](const std::string& a) {
        const std::string prefix = dir.string() + "/";
        return a.rfind(prefix, 0) == 0 ? (copy / a.substr(prefix.size())).string() : a;
    };
    std::vector<std::string> again = {"qlink"};
    std::set<fs::path> seen;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (a.size() >= 2 && a[0] == '-') {
            const bool parameter = a[1] == 'e' || a[1] == 'm' || a[1] == 'o';
            const bool next = parameter && a.size() == 2 && i + 1 < args.size();
            if (!ownOption(a[1])) {
                again.push_back(a);
                if (next) again.push_back(args[i + 1]);
            }
            if (next) ++i;
            continue;
        }
        again.push_back(inCopy(a));
        const fs::path p = fs::path(again.back()).is_absolute() ? fs::path(again.back()) : copy / again.back();
        dropOwnOptionLines(copy, p, seen);
    }
    for (const char* a : {"-A", "-o", "agree"}) again.push_back(a);
    std::vector<char*> argv;
    for (std::string& a : again) argv.push_back(a.data());
    const fs::path previous = fs::current_path();
    fs::current_path(copy);
    relinkText().clear();
    qlink::lnkSetOutput(keepRelinkText);
    const int code = qlink::lnkRun(static_cast<int>(argv.size()), argv.data());
    qlink::lnkSetOutput(nullptr);
    fs::current_path(previous);
    // Data a load file's reader would take for another memory (Velk's XDATA below 100h) has no
    // load file to agree with: only the absolute file holds it.
    if (code != 0 && relinkText().find("QLINK-E0048") != std::string::npos) return ::testing::AssertionSuccess();
    if (code != 0) return ::testing::AssertionFailure() << "the same link with both kinds of output failed (" << code << ")";
    return sameUnits(copy, "agree");
}

}  // namespace loadagree
