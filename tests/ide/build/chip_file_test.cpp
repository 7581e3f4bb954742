// The console assembler's chip file (the derivative file beside qasm, as the
// build writes it from the shipped database) damaged as an installation may
// find it: missing, unreadable, a folder, cut short at any line or inside one,
// a garbage line in any section. Every chip the shipped file describes then
// either assembles as with the shipped file, byte for byte, or is refused with
// the file's name and the line (or, cut at a line end, as a name the file
// lacks); none is made for another processor.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <future>
#include <map>
#include <mutex>
#include <optional>
#include <sstream>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "build_fixture.h"
#include "common/ordinary_user.h"
#include "common/shell_words.h"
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

// Every assembly of the tests runs qasm, about a third of a processor second under the
// sanitizers, so what does not change between rows is made once a program: the folder with qasm
// and a source of each chip, what each chip makes with the shipped file and without one. A chip
// assembled with a chip file as it was before gives what it gave then. The chips of a row
// assemble side by side, each from a source (and into an object) of its own name.
class ChipFile : public ::testing::Test {
protected:
    struct Run {
        int code;
        std::string out;
        std::string object;  // its time stamp aside; empty when none was written
    };

    struct Shipped {
        test::TempFolder folder{"nwbchip"};
        std::string text;
        std::vector<Chip> chips;
        std::map<std::string, std::string> reference;
        std::vector<std::string> fromFile;
        std::string failure;  // why the rest could not be made; empty when it was
        // Runs by the chip file's state (who reads it, its kind, mode and bytes) and the chip.
        std::map<std::pair<std::string, std::string>, Run> runs;
        std::mutex runsLock;
    };

    static Shipped& Made() {
        static Shipped made;
        static const bool once = (Make(made), true);
        (void)once;
        return made;
    }

    static void Make(Shipped& m) {
        m.text = test::ReadBytes(fs::path(NV_BIN_DIR) / kDerivativeFileName);
        if (m.text.empty()) return void(m.failure = "no shipped chip file");
        m.chips = ChipsOf(m.text);
        if (m.chips.empty()) return void(m.failure = "no chip in the shipped file");
        m.folder.link("qasm", QASM_PATH);
        for (const Chip& c : m.chips) fs::copy_file(c.source, m.folder.path() / SourceName(c));
        Write(m, m.text);
        const std::vector<Run> shipped = AssembleAll(m);
        for (std::size_t i = 0; i < m.chips.size(); ++i) {
            if (shipped[i].code != 0) return void(m.failure = m.chips[i].name + " with the shipped file:\n" + shipped[i].out);
            m.reference[m.chips[i].name] = shipped[i].object;
        }
        // The chips only the file names (the others are processors of their own name).
        fs::remove(FilePath(m));
        const std::vector<Run> none = AssembleAll(m);
        for (std::size_t i = 0; i < m.chips.size(); ++i)
            if (none[i].code != 0) m.fromFile.push_back(m.chips[i].name);
        if (m.fromFile.empty()) m.failure = "no chip is named by the file alone";
    }

    void SetUp() override {
        Shipped& m = Made();
        ASSERT_EQ(m.failure, "");
        made_ = &m;
        shipped_ = m.text;
    }

    static fs::path FilePath(const Shipped& m) { return m.folder.path() / kDerivativeFileName; }
    static void Write(const Shipped& m, const std::string& text) {
        fs::remove_all(FilePath(m));
        std::ofstream(FilePath(m), std::ios::binary) << text;
    }

    // The chip file as a run finds it.
    static std::string FileState(const Shipped& m) {
        std::error_code ec;
        const fs::file_status st = fs::symlink_status(FilePath(m), ec);
        std::string state = std::to_string(::geteuid()) + " " + std::to_string(static_cast<int>(st.type())) + " " +
                            std::to_string(static_cast<int>(st.permissions())) + "\n";
        if (st.type() == fs::file_type::regular) state += test::ReadBytes(FilePath(m));
        return state;
    }

    static std::string SourceName(const Chip& chip) { return chip.name + chip.source.extension().string(); }

    static Run Assemble(Shipped& m, const std::string& state, const Chip& chip) {
        const auto key = std::make_pair(state, chip.name);
        {
            const std::lock_guard<std::mutex> hold(m.runsLock);
            if (const auto seen = m.runs.find(key); seen != m.runs.end()) return seen->second;
        }
        const fs::path object = m.folder.path() / (chip.name + ".o");
        fs::remove(object);
        const ConsoleRun r = runCommand(ShellCommand({"cd", m.folder.folder()}) + " && " +
                                        ShellCommand({"./qasm", "-q", "-o", "-p" + chip.name, SourceName(chip)}));
        const Run run{r.code, r.out, fs::exists(object) ? test::ObjectWithoutTime(test::ReadBytes(object)) : std::string()};
        const std::lock_guard<std::mutex> hold(m.runsLock);
        m.runs.emplace(key, run);
        return run;
    }
    // Every chip with the chip file as it is, in the order of the chips.
    static std::vector<Run> AssembleAll(Shipped& m) {
        const std::string state = FileState(m);
        std::vector<std::future<Run>> pending;
        for (const Chip& c : m.chips) pending.push_back(std::async(std::launch::async, [&m, &state, &c] { return Assemble(m, state, c); }));
        std::vector<Run> runs;
        for (auto& p : pending) runs.push_back(p.get());
        return runs;
    }
    std::vector<Run> AssembleAll() const { return AssembleAll(*made_); }

    const fs::path& Folder() const { return made_->folder.path(); }
    fs::path FilePath() const { return FilePath(*made_); }
    void Write(const std::string& text) const { Write(*made_, text); }

    // Every chip either as with the shipped file or refused with `named` after the file's name
    // (as the program finds it); what went otherwise, "" when nothing did. A file that reads whole
    // (`whole`) and has no section of a chip is no fault of the file: that chip is refused as an
    // invalid parameter, and the file is not named.
    std::string Check(const std::string& what, const std::string* whole = nullptr) const {
        std::string wrong;
        const std::string named = "\n./" + std::string(kDerivativeFileName) + ": " + what;
        const std::vector<std::string>& fromFile = made_->fromFile;
        const std::vector<Run> runs = AssembleAll();
        for (std::size_t i = 0; i < made_->chips.size(); ++i) {
            const Chip& c = made_->chips[i];
            const Run& r = runs[i];
            const bool lacksChip = whole && whole->find("[" + c.name + "]") == std::string::npos &&
                                   std::find(fromFile.begin(), fromFile.end(), c.name) != fromFile.end();
            if (lacksChip) {
                if (r.code != 2 || r.out.find(kDerivativeFileName) != std::string::npos || !r.object.empty() ||
                    r.out.find("Option 'p': invalid parameter '" + c.name + "'.\nUsage: ") == std::string::npos)
                    wrong += c.name + ": exit " + std::to_string(r.code) + " not as a name the file lacks\n" + r.out;
                continue;
            }
            if (r.code == 0 && r.object != made_->reference.at(c.name))
                wrong += c.name + ": exit 0 with another object\n";
            else if (r.code != 0 && (r.code != 2 || r.out.find(named) == std::string::npos || !r.object.empty()))
                wrong += c.name + ": exit " + std::to_string(r.code) + " without naming the file\n" + r.out;
        }
        return wrong;
    }
    // The chips whose run named `text` (a line of the file) in its refusal.
    std::vector<std::string> RefusedNaming(const std::string& text) const {
        std::vector<std::string> names;
        const std::vector<Run> runs = AssembleAll();
        for (std::size_t i = 0; i < made_->chips.size(); ++i)
            if (runs[i].code == 2 && runs[i].out.find(text) != std::string::npos) names.push_back(made_->chips[i].name);
        return names;
    }
    bool FromFile(const std::string& chip) const {
        return std::find(made_->fromFile.begin(), made_->fromFile.end(), chip) != made_->fromFile.end();
    }

    Shipped* made_ = nullptr;
    std::string shipped_;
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
            RunRow(c.asOrdinaryUser, Folder(), c.name, [&] { return Check(c.why); });
        if (wrong) {
            EXPECT_EQ(*wrong, "");
        }
    }
}

// The cuts go in parts of their own, each a test program run, so that they can run side by side:
// part k takes every kCutParts-th line of the file from line k on.
template <std::size_t K>
using CutPart = std::integral_constant<std::size_t, K>;
constexpr std::size_t kCutParts = 4;  // as many as the parts listed
using CutParts = ::testing::Types<CutPart<0>, CutPart<1>, CutPart<2>, CutPart<3>>;
template <typename Part>
class ChipFileCut : public ChipFile {};
TYPED_TEST_SUITE(ChipFileCut, CutParts);

TYPED_TEST(ChipFileCut, CutShortAtAnyLineOrInsideOneEveryChipAssemblesAsShippedOrNamesTheLine) {
    const std::vector<std::string> lines = LinesOf(this->shipped_);
    std::size_t at = 0;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (i % kCutParts != TypeParam::value) {
            at += lines[i].size();
            continue;
        }
        // Inside the line (its last character too), and at its end.
        for (const std::size_t cut : {at + lines[i].size() / 2, at + lines[i].size() - 1, at + lines[i].size()}) {
            if (cut <= at && lines[i].size() > 1) continue;
            SCOPED_TRACE("cut at byte " + std::to_string(cut) + ", line " + std::to_string(i + 1));
            const std::string text = this->shipped_.substr(0, cut);
            this->Write(text);
            // Cut at a line end, the file reads whole: the chips cut away are names it lacks.
            EXPECT_EQ(this->Check("line ", text.empty() || text.back() == '\n' ? &text : nullptr), "");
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
            if (FromFile(chip)) {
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
        if (FromFile(chip)) {
            EXPECT_NE(std::find(refused.begin(), refused.end(), chip), refused.end());
        }
    }
    EXPECT_GT(ranges, 3);
}

}  // namespace
}  // namespace nwb
