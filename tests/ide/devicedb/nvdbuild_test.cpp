// The database builder: the same SQL gives the same bytes, and a failed build
// leaves the previous file as it was and no partial file behind.
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

#include "common/scratch_folder.h"
#include "common/shell_words.h"

namespace {

// Reads in binary so the comparisons below are byte for byte. A file that can't be opened gives an
// empty string, not an error.
std::string Slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

// Returns the builder's exit code, or -1 when the shell did not end normally. Its error text is
// discarded, so the code alone tells the outcomes apart.
int Build(const std::string& output, const std::vector<std::string>& sql) {
    std::string command = ShellCommand({NV_NVDBUILD, output});
    for (const auto& s : sql) command += " " + ShellWord(s);
    command += " 2>/dev/null";
    const int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace

TEST(NvdBuild, DeterministicAndReplacedOnlyWhenComplete) {
    ScratchFolder scratch("nvdbuild");
    const std::string dir = scratch.path().string();
    std::ofstream(dir + "/schema.sql") << "CREATE TABLE T (Name TEXT COLLATE NOCASE);\n";
    std::ofstream(dir + "/rows.sql") << "INSERT INTO T VALUES ('one'), ('two');\n";
    std::ofstream(dir + "/bad.sql") << "INSERT INTO T VALUES ('three');\nINSERT INTO Missing VALUES (1);\n";

    ASSERT_EQ(Build(dir + "/a.nvd", {dir + "/schema.sql", dir + "/rows.sql"}), 0);
    ASSERT_EQ(Build(dir + "/b.nvd", {dir + "/schema.sql", dir + "/rows.sql"}), 0);
    const std::string first = Slurp(dir + "/a.nvd");
    // Two unreadable files would also compare equal, so the content must be shown to exist first.
    EXPECT_FALSE(first.empty());
    EXPECT_EQ(first, Slurp(dir + "/b.nvd"));

    // The first insert in bad.sql is valid and the second names a table that doesn't exist, so
    // this build fails after rows have already gone in.
    EXPECT_EQ(Build(dir + "/a.nvd", {dir + "/schema.sql", dir + "/rows.sql", dir + "/bad.sql"}), 1);
    EXPECT_EQ(Slurp(dir + "/a.nvd"), first);
    EXPECT_EQ(Build(dir + "/a.nvd", {dir + "/schema.sql", dir + "/absent.sql"}), 1);
    EXPECT_EQ(Slurp(dir + "/a.nvd"), first);
    EXPECT_FALSE(std::filesystem::exists(dir + "/a.nvd.part"));
    // No scripts at all gives 2, distinct from the 1 of a failed build.
    EXPECT_EQ(Build(dir + "/a.nvd", {}), 2);
}
