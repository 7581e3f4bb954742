// Line-number entries of code that include files give: every entry names the
// file its line belongs to, through start entries that name a ".file" entry
// per include file, and agrees with the listing, where an include's lines
// carry its own nesting letter and numbers.
#include <algorithm>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "asmfixture.h"
#include "common/listing_places.h"
#include "consolerun.h"
#include "objsymbols.h"

namespace {

using FileLine = listingtest::Place;

class IncludeLines : public AsmRunTest {
protected:
    void assemble(const std::string& main) {
        write("main.s", main);
        ASSERT_EQ(assembleWithConsole("-pOrvoB -g -l -I lib -omain.o main.s"), "");
        ASSERT_TRUE(readObject("main.o", obj_));
        ASSERT_TRUE(readSymbols(obj_, symbols_));
    }

    // The ".file" name of the entry at `index` ("" when it is no ".file" entry): inline, or a
    // long one in the string table.
    std::string fileAt(std::uint32_t index) const {
        for (const ObjSymbol& s : symbols_)
            if (s.index == index && s.symbol.storageClass == coff::kClassFile && !s.aux.empty()) {
                if (s.aux[0].u32At(0) == 0) {
                    coff::CoffName name{};
                    std::memcpy(name.data() + 4, s.aux[0].bytes.data() + 4, 4);
                    return objName(obj_, name);
                }
                const auto* p = reinterpret_cast<const char*>(s.aux[0].bytes.data());
                return std::string(p, strnlen(p, 14));
            }
        return "";
    }
    // The name part of a ".file" entry's name, as the listing's `.include` names it.
    static std::string nameOf(const std::string& file) { return std::filesystem::path(file).filename().string(); }

    // Each line entry of every section as (address, file, line), the file
    // taken from the last start entry that named one.
    std::vector<std::pair<std::uint32_t, FileLine>> objectLines() const {
        std::vector<std::pair<std::uint32_t, FileLine>> out;
        for (const ObjSection& s : obj_.sections) {
            std::string file = "main.s";
            for (const ObjLine& l : readLines(obj_, s)) {
                if (l.line == 0) {
                    const std::string named = fileAt(l.addressOrIndex);
                    EXPECT_FALSE(named.empty()) << "a start entry names no .file entry: " << l.addressOrIndex;
                    file = nameOf(named);
                    continue;
                }
                out.push_back({l.addressOrIndex, {file, l.line}});
            }
        }
        return out;
    }

    static std::vector<std::pair<std::uint32_t, FileLine>> listingLines() {
        std::vector<std::pair<std::uint32_t, FileLine>> out;
        for (const listingtest::ListedStatement& s : listingtest::ReadListedStatements("main.lst", "main.s"))
            out.push_back({s.address, s.place});
        return out;
    }

    // Every entry names the listing's file and line at its address, and every
    // statement that starts another file's or line's code has its entry.
    void expectLinesOfListing() {
        const auto object = objectLines();
        const auto listing = listingLines();
        ASSERT_FALSE(listing.empty());
        std::map<std::uint32_t, FileLine> listed;
        for (const auto& [address, where] : listing) listed.try_emplace(address, where);
        std::map<std::uint32_t, FileLine> entries;
        for (const auto& [address, where] : object) {
            entries[address] = where;
            const auto it = listed.find(address);
            ASSERT_NE(it, listed.end()) << "an entry at " << address << " where the listing has no code";
            EXPECT_EQ(where, it->second) << "entry at " << address;
        }
        FileLine previous;
        for (const auto& [address, where] : listing) {
            if (where != previous) {
                const auto it = entries.find(address);
                EXPECT_TRUE(it != entries.end() && it->second == where)
                    << where.first << " line " << where.second << " at " << address;
            }
            previous = where;
        }
    }

    ObjFile obj_;
    std::vector<ObjSymbol> symbols_;
};

TEST_F(IncludeLines, EachEntryNamesTheFileAndLineTheListingShows) {
    // A routine in an include, nested includes, code of an include first in its
    // section, a macro that includes code, and a file of macros alone.
    write("util.inc",
          "; helpers\n"
          "util1:  nop\n"
          "        nop\n"
          "        ret\n"
          "        .include \"deep.inc\"\n"
          "util3:  ret\n");
    write("deep.inc", "util2:  inc a\n        ret\n");
    write("body.inc", "        inc a\n        dec a\n");
    write("mac.inc",
          "; macros\n"
          "twice   .macro\n"
          "        nop\n"
          "        .include \"body.inc\"\n"
          "        .endm\n");
    write("first.inc", "start:  nop\n        jp main\n");
    // Found through an include path: named by where it is.
    std::filesystem::create_directory("lib");
    write("lib/far.inc", "far:    inc a\n        ret\n");
    assemble(
        "        .global main\n"
        "        .include \"mac.inc\"\n"
        "        .text\n"
        "        .include \"first.inc\"\n"
        "main:   nop\n"
        "        nop\n"
        "        call util1\n"
        "        twice\n"
        "        call util2\n"
        "loop:   jr loop\n"
        "        .include \"util.inc\"\n"
        "        nop\n"
        "        .include \"far.inc\"\n");
    expectLinesOfListing();
    // Each include file with code has one ".file" entry behind the main file's, by its name
    // beside the main file, by its absolute path elsewhere; the file of macros alone has none.
    std::vector<std::string> files;
    for (const ObjSymbol& s : symbols_)
        if (s.symbol.storageClass == coff::kClassFile) files.push_back(fileAt(s.index));
    ASSERT_FALSE(files.empty());
    EXPECT_EQ(files.front(), "main.s");
    std::sort(files.begin() + 1, files.end());
    const std::string far = (std::filesystem::current_path() / "lib" / "far.inc").string();
    EXPECT_EQ(files, (std::vector<std::string>{"main.s", far, "body.inc", "deep.inc", "first.inc", "util.inc"}));
}

}  // namespace
