// The console assembler's chip file (the derivative file beside qasm, as the
// build writes it from the shipped database) damaged as an installation may
// find it: missing, unreadable, a folder, cut short at any line or inside one,
// a garbage line in any section. Every chip the shipped file describes then
// either assembles as with the shipped file, byte for byte, or is refused with
// the file's name and the line (or, cut at a line end, as a name the file
// lacks); none is made for another processor.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "build_fixture.h"
#include "common/ordinary_user.h"
#include "family_sources.h"
#include "ide/build/assembler_target.h"
#include "qasm/consolerun.h"

namespace nwb {
namespace {

namespace fs = std::filesystem;

struct Chip {
    std::string name;
    fs::path source;
};

// The chips of the shipped file with a source of their category each.
std::vector<Chip> ChipsOf(const std::string& text) {
    std::vector<Chip> chips;
    std::istringstream in(text);
    std::string line, section;
    while (std::getline(in, line)) {
        if (line.starts_with("[")) section = line.substr(1, line.find(']') - 1);
        const std::string key = "CATEGORY = ";
        if (line.starts_with(key) && !section.empty()) {
            const auto source = test::kFamilySources.find(line.substr(key.size()));
            EXPECT_NE(source, test::kFamilySources.end()) << "no source of the category in " << line;
            if (source != test::kFamilySources.end()) chips.push_back({section, source->second});
        }
    }
    return chips;
}

// The lines of a text, each with its line end.
std::vector<std::string> LinesOf(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t at = 0;
    while (at < text.size()) {
        const std::size_t end = text.find('\n', at);
        const std::size_t next = end == std::string::npos ? text.size() : end + 1;
        lines.push_back(text.substr(at, next - at));
        at = next;
    }
    return lines;
}

class ChipFile : public ::testing::Test {
protected:
    void SetUp() override {
        shipped_ = test::ReadBytes(fs::path(NV_BIN_DIR) / kDerivativeFileName);
        ASSERT_FALSE(shipped_.empty());
        chips_ = ChipsOf(shipped_);
        ASSERT_FALSE(chips_.empty());
        folder_.link("qasm", QASM_PATH);
        for (const Chip& c : chips_)
            if (!fs::exists(folder_.path() / c.source.filename())) fs::copy_file(c.source, folder_.path() / c.source.filename());
        // What each chip makes with the shipped file.
        Write(shipped_);
        for (const Chip& c : chips_) {
            const Run r = Assemble(c);
            ASSERT_EQ(r.code, 0) << c.name << "\n" << r.out;
            reference_[c.name] = r.object;
        }
        // The chips only the file names (the others are processors of their own name).
        fs::remove(FilePath());
        for (const Chip& c : chips_)
            if (Assemble(c).code != 0) fromFile_.push_back(c.name);
        ASSERT_FALSE(fromFile_.empty());
    }

    struct Run {
        int code;
        std::string out;
        std::string object;  // its time stamp aside; empty when none was written
    };

    Run Assemble(const Chip& chip) const {
        const fs::path object = folder_.path() / (chip.source.stem().string() + ".o");
        fs::remove(object);
        const ConsoleRun r = runCommand("cd '" + folder_.folder() + "' && ./qasm -q -o -p" + chip.name + " " +
                                        chip.source.filename().string());
        return {r.code, r.out, fs::exists(object) ? test::ObjectWithoutTime(test::ReadBytes(object)) : std::string()};
    }

    fs::path FilePath() const { return folder_.path() / kDerivativeFileName; }
    void Write(const std::string& text) const {
        fs::remove_all(FilePath());
        std::ofstream(FilePath(), std::ios::binary) << text;
    }

    // Every chip either as with the shipped file or refused with `named` after the file's name
    // (as the program finds it); what went otherwise, "" when nothing did. A file that reads whole
    // (`whole`) and has no section of a chip is no fault of the file: that chip is refused as an
    // invalid parameter, and the file is not named.
    std::string Check(const std::string& what, const std::string* whole = nullptr) const {
        std::string wrong;
        const std::string named = "\n./" + std::string(kDerivativeFileName) + ": " + what;
        for (const Chip& c : chips_) {
            const Run r = Assemble(c);
            const bool lacksChip = whole && whole->find("[" + c.name + "]") == std::string::npos &&
                                   std::find(fromFile_.begin(), fromFile_.end(), c.name) != fromFile_.end();
            if (lacksChip) {
                if (r.code != 2 || r.out.find(kDerivativeFileName) != std::string::npos || !r.object.empty() ||
                    r.out.find("Option 'p': invalid parameter '" + c.name + "'.\nUsage: ") == std::string::npos)
                    wrong += c.name + ": exit " + std::to_string(r.code) + " not as a name the file lacks\n" + r.out;
                continue;
            }
            if (r.code == 0 && r.object != reference_.at(c.name))
                wrong += c.name + ": exit 0 with another object\n";
            else if (r.code != 0 && (r.code != 2 || r.out.find(named) == std::string::npos || !r.object.empty()))
                wrong += c.name + ": exit " + std::to_string(r.code) + " without naming the file\n" + r.out;
        }
        return wrong;
    }
    // The chips whose run named `text` (a line of the file) in its refusal.
    std::vector<std::string> RefusedNaming(const std::string& text) const {
        std::vector<std::string> names;
        for (const Chip& c : chips_) {
            const Run r = Assemble(c);
            if (r.code == 2 && r.out.find(text) != std::string::npos) names.push_back(c.name);
        }
        return names;
    }

    test::TempFolder folder_{"nwbchip"};
    std::string shipped_;
    std::vector<Chip> chips_;
    std::map<std::string, std::string> reference_;
    std::vector<std::string> fromFile_;
};

TEST_F(ChipFile, MissingAFolderOrUnreadableIsNamedWithWhyAndNoChipIsMadeForAnother) {
    const struct {
        const char* name;
        bool asOrdinaryUser;
        const char* why;
    } cases[] = {
        {"missing", false, "cannot be read (No such file or directory)"},
        {"a folder", false, "cannot be read (Is a directory)"},
        {"unreadable", true, "cannot be read (Permission denied)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Write(shipped_);
        if (std::string(c.name) != "unreadable") fs::remove(FilePath());
        if (std::string(c.name) == "a folder") fs::create_directory(FilePath());
        if (c.asOrdinaryUser) fs::permissions(FilePath(), fs::perms::none);
        const std::optional<std::string> wrong =
            RunRow(c.asOrdinaryUser, folder_.path(), c.name, [&] { return Check(c.why); });
        if (wrong) {
            EXPECT_EQ(*wrong, "");
        }
    }
}

TEST_F(ChipFile, CutShortAtAnyLineOrInsideOneEveryChipAssemblesAsShippedOrNamesTheLine) {
    const std::vector<std::string> lines = LinesOf(shipped_);
    std::size_t at = 0;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        // Inside the line (its last character too), and at its end.
        for (const std::size_t cut : {at + lines[i].size() / 2, at + lines[i].size() - 1, at + lines[i].size()}) {
            if (cut <= at && lines[i].size() > 1) continue;
            SCOPED_TRACE("cut at byte " + std::to_string(cut) + ", line " + std::to_string(i + 1));
            const std::string text = shipped_.substr(0, cut);
            Write(text);
            // Cut at a line end, the file reads whole: the chips cut away are names it lacks.
            EXPECT_EQ(Check("line ", text.empty() || text.back() == '\n' ? &text : nullptr), "");
        }
        at += lines[i].size();
    }
}

TEST_F(ChipFile, AGarbageLineInAnySectionNeverMakesAChipAnotherAndItsOwnIsRefusedAtThatLine) {
    const std::vector<std::string> lines = LinesOf(shipped_);
    const std::string garbage = "@@ not a line of this file @@";
    int sections = 0;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (!lines[i].starts_with("[")) continue;
        ++sections;
        const std::string chip = lines[i].substr(1, lines[i].find(']') - 1);
        // Right after the header, and as the section's last line.
        std::size_t last = i;
        while (last + 1 < lines.size() && lines[last + 1] != "\n" && !lines[last + 1].starts_with("[")) ++last;
        for (const std::size_t after : {i, last}) {
            SCOPED_TRACE("[" + chip + "], garbage after line " + std::to_string(after + 1));
            std::string text;
            for (std::size_t k = 0; k < lines.size(); ++k) {
                text += lines[k];
                if (k == after) text += garbage + "\n";
            }
            Write(text);
            EXPECT_EQ(Check("line "), "");
            if (after != i) continue;
            // The chip of that section, when the file is what names it, is refused at the line.
            char where[32];
            std::snprintf(where, sizeof where, ": line %04zu: '", after + 2);
            const std::vector<std::string> refused = RefusedNaming(where + garbage + "'");
            if (std::find(fromFile_.begin(), fromFile_.end(), chip) != fromFile_.end()) {
                EXPECT_NE(std::find(refused.begin(), refused.end(), chip), refused.end());
            }
        }
    }
    EXPECT_GT(sections, 1);
}

// A RANGE line whose number is damaged, whatever its space (one the vectors go in or not): every
// chip assembles as shipped or is refused naming the file, and the section's own chip, when the
// file is what names it, is refused at that line.
TEST_F(ChipFile, ADamagedRangeNumberOfAnySpaceIsRefusedAtItsLine) {
    const std::vector<std::string> lines = LinesOf(shipped_);
    std::string chip;
    int ranges = 0;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (lines[i].starts_with("[")) chip = lines[i].substr(1, lines[i].find(']') - 1);
        const std::size_t number = lines[i].find(" %");
        if (!lines[i].starts_with("RANGE") || number == std::string::npos) continue;
        ++ranges;
        std::string damaged = lines[i];
        damaged.insert(number + 3, "zz");  // "%0zz" (the first number's first digit kept)
        SCOPED_TRACE("[" + chip + "] line " + std::to_string(i + 1) + ": " + damaged);
        std::string text;
        for (std::size_t k = 0; k < lines.size(); ++k) text += k == i ? damaged : lines[k];
        Write(text);
        EXPECT_EQ(Check("line "), "");
        char where[32];
        std::snprintf(where, sizeof where, ": line %04zu: '", i + 1);
        const std::vector<std::string> refused = RefusedNaming(where);
        if (std::find(fromFile_.begin(), fromFile_.end(), chip) != fromFile_.end()) {
            EXPECT_NE(std::find(refused.begin(), refused.end(), chip), refused.end());
        }
    }
    EXPECT_GT(ranges, 3);
}

}  // namespace
}  // namespace nwb
