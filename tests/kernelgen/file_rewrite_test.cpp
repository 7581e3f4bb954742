// The file forms: user lines outside the delimiters survive a rewrite byte
// for byte; a rewrite that fails (a broken file, a write that cannot
// complete, a read-only file) leaves the file's bytes and no temporary.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "common/file_size_limit.h"
#include "common/scratch_folder.h"
#include "kernelgen/device_file.h"
#include "kernelgen/header_file.h"
#include "kernelgen/page_rules.h"
#include "kernelgen_fixture.h"

namespace {

namespace fs = std::filesystem;
using kgtest::ReadFile;
using kgtest::WriteFile;

// Puts the header and the device file through the same rewrite checks, each kind supplying a
// function that builds a valid text and one that rewrites a path with different values. Each test
// writes its text into its own scratch folder, calls the rewrite, then compares the result code,
// the bytes on disk and the folder's listing. The listing is what exposes a temporary file left
// behind. A last test, outside the shared set, checks the device parser's answer for a path it
// cannot open.
const std::string kLongLine = "// " + std::string(397, 'x');  // 400 characters

std::vector<std::string> FolderEntries(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(folder)) names.push_back(e.path().filename().string());
    // Directory iteration has no defined order, so the names are sorted to compare against a fixed
    // list.
    std::sort(names.begin(), names.end());
    return names;
}

struct FileKind {
    const char* name;
    std::function<std::string()> written;
    std::function<kernelgen::RewriteResult(const std::string&)> rewrite;
    const char* delimiterAfterUserLine;  // the user's lines go before it
};

// The rewrite values differ from the written ones (the device file goes from one driver to two),
// so a rewrite that did nothing cannot pass for a success.
const FileKind kKinds[] = {
    {"header", [] { return kernelgen::HeaderText(kgtest::AllOn(), 1); },
     [](const std::string& p) { return kernelgen::RewriteHeader(p, kernelgen::DefaultValues(3), 0); },
     "/*{{SYSTEM_TICKS*/"},
    {"device",
     [] {
         return kernelgen::DeviceText({{"a"}, {"h"}});
     },
     [](const std::string& p) {
         return kernelgen::RewriteDevice(p, {{"b", "c"}, {"x", "x"}});
     },
     "/*{{DEVICE_DRIVERS*/"},
};

class FileRewrite : public testing::TestWithParam<FileKind> {
protected:
    ScratchFolder scratch{"kgfile"};
    // Built from the folder, so it must be declared after it. Nothing is created here; the
    // missing-file test relies on that.
    std::string path = (scratch.path() / "file").string();
};

TEST_P(FileRewrite, UserLinesSurviveByteForByte) {
    const FileKind& k = GetParam();
    // Trailing blanks, a very long line, an empty line and indentation are what a line-by-line
    // copy could trim, split or drop.
    const std::string user = "#include \"mine.h\"\t \r\n" + kLongLine + "\r\n\r\n  spaced  \r\n";
    const std::string tail = "int tail; /* after */\r\n" + kLongLine + "\r\n";
    std::string text = kgtest::Replace(k.written(), k.delimiterAfterUserLine, user + k.delimiterAfterUserLine) + tail;
    WriteFile(path, text);
    ::chmod(path.c_str(), 0640);
    ASSERT_EQ(k.rewrite(path), kernelgen::RewriteResult::Written);
    const std::string out = ReadFile(path);
    EXPECT_NE(out.find(user + k.delimiterAfterUserLine), std::string::npos);
    EXPECT_TRUE(out.ends_with(tail));
    EXPECT_NE(out, text);  // the sections did change
    struct stat st {};
    // The mode is checked because a rewrite that swaps in a new file would lose 0640 unless it
    // carried the mode over.
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);
    EXPECT_EQ(FolderEntries(scratch.path()), std::vector<std::string>{"file"});
}

TEST_P(FileRewrite, BrokenFileIsLeftAsItWas) {
    const FileKind& k = GetParam();
    // With its opening delimiter gone the section cannot be located, so the rewrite must stop
    // before it writes anything.
    const std::string text = kgtest::Replace(k.written(), k.delimiterAfterUserLine, "broken");
    WriteFile(path, text);
    EXPECT_EQ(k.rewrite(path), kernelgen::RewriteResult::ParseFailed);
    EXPECT_EQ(ReadFile(path), text);
    EXPECT_EQ(FolderEntries(scratch.path()), std::vector<std::string>{"file"});
}

TEST_P(FileRewrite, WriteThatCannotCompleteLeavesTheFile) {
    const FileKind& k = GetParam();
    // Long user lines, so the new text is larger than the size limit below.
    std::string text = k.written();
    // Twenty lines of 402 bytes add 8040, far over the 1024 allowed below, so the write must fail
    // partway.
    for (int i = 0; i < 20; ++i) text += kLongLine + "\r\n";
    WriteFile(path, text);
    auto result = kernelgen::RewriteResult::Written;
    {
        // The inner block confines the limit to the rewrite, so the checks after it run without
        // it.
        ScopedFileSizeLimit limit(1024);
        ASSERT_TRUE(limit.ok());
        result = k.rewrite(path);
    }
    EXPECT_EQ(result, kernelgen::RewriteResult::WriteFailed);
    EXPECT_EQ(ReadFile(path), text);
    EXPECT_EQ(FolderEntries(scratch.path()), std::vector<std::string>{"file"});
}

TEST_P(FileRewrite, ReadOnlyFileFailsCleanly) {
    const FileKind& k = GetParam();
    const std::string text = k.written();
    WriteFile(path, text);
    ::chmod(path.c_str(), 0444);
    // The file can still be read and parsed, so the failure must be reported as one of writing,
    // not of parsing.
    EXPECT_EQ(k.rewrite(path), kernelgen::RewriteResult::WriteFailed);
    EXPECT_EQ(ReadFile(path), text);
    EXPECT_EQ(FolderEntries(scratch.path()), std::vector<std::string>{"file"});
}

TEST_P(FileRewrite, MissingFileFails) {
    // No delimiters to rewrite between: the caller asks whether to write it whole.
    EXPECT_EQ(GetParam().rewrite(path), kernelgen::RewriteResult::ParseFailed);
    EXPECT_FALSE(fs::exists(path));
}

INSTANTIATE_TEST_SUITE_P(Files, FileRewrite, testing::ValuesIn(kKinds),
                         [](const testing::TestParamInfo<FileKind>& i) { return std::string(i.param.name); });

TEST(DeviceFile, CannotOpenIsToldApart) {
    kernelgen::DriverList d;
    // The generator tells the user about an unreadable device file separately, so this must not be
    // reported as a parse failure.
    EXPECT_EQ(kernelgen::ParseDevice("/nonexistent/NrDevice.c", d), kernelgen::DeviceParse::CannotOpen);
}

}  // namespace
