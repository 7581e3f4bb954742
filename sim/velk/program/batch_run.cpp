// Unattended runs of every ".hex" test below a folder. A test reports its
// verdict by the address it jumps to: 0 passed, 2 failed, 4 checksum failed.
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <string_view>
#include <system_error>

#include "sim/velk/program/velk_simulator.h"

namespace velk {

namespace fs = std::filesystem;

namespace {
constexpr uint16_t kVerdictPass = 0;
constexpr uint16_t kVerdictFail = 2;
constexpr uint16_t kVerdictChecksum = 4;
constexpr uint16_t kTestStart = 0x20;
// Ends a test that loops without reaching a verdict address; instructions are counted for each
// test separately.
constexpr uint64_t kTestInstructionLimit = 100000000;

constexpr const char* kHexList = "hexfile.txt";
constexpr const char* kDirList = "dirpath.txt";
constexpr const char* kFileList = "filelist.txt";

// A folder search for "*.hex" matches names without regard to case: T1.HEX
// and t2.Hex are tests as much as t3.hex.
bool IsHex(const fs::path& p) {
    const std::string name = p.filename().string();
    constexpr std::string_view kExtension = ".hex";
    // Without this check the index below would wrap for names shorter than the extension.
    if (name.size() < kExtension.size()) return false;
    for (size_t i = 0; i < kExtension.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(name[name.size() - kExtension.size() + i])) != kExtension[i])
            return false;
    return true;
}

// Absolute paths of the ".hex" files of a folder in name order, then those
// of its subfolders, folder by folder in name order. False when the folder
// cannot be listed.
bool ListHexFiles(const fs::path& folder, std::vector<std::string>& out) {
    std::error_code ec;
    fs::directory_iterator it(folder, ec), end;
    if (ec) return false;
    std::vector<fs::path> files, folders;
    for (; it != end; it.increment(ec)) {
        if (ec) return false;
        std::error_code tec;
        // The folder test comes first, so a directory whose name ends in .hex is searched and not
        // listed as a test.
        if (it->is_directory(tec)) folders.push_back(it->path());
        else if (IsHex(it->path())) files.push_back(it->path());
    }
    // Directory iteration has no defined order; sorting makes the run order repeatable.
    std::sort(files.begin(), files.end());
    std::sort(folders.begin(), folders.end());
    for (const auto& f : files) out.push_back(fs::absolute(f).lexically_normal().string());
    for (const auto& d : folders) ListHexFiles(d, out);
    return true;
}

// Gives "/t/s" for "/t/s/a.hex", but an empty string for a file directly under the root or a path
// without a slash.
std::string FolderOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos || slash == 0 ? std::string() : path.substr(0, slash);
}

void WriteLines(const char* name, const std::vector<std::string>& lines) {
    if (std::FILE* f = std::fopen(name, "w")) {
        for (const auto& l : lines) std::fprintf(f, "%s\n", l.c_str());
        std::fclose(f);
    }
}

// The ok flag tells only whether the file opened, so an empty file gives true and no lines. Blank
// lines and a trailing carriage return are dropped.
std::vector<std::string> ReadLines(const char* name, bool& ok) {
    std::vector<std::string> lines;
    std::ifstream in(name);
    ok = static_cast<bool>(in);
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (!line.empty()) lines.push_back(line);
    }
    return lines;
}

struct ResultFile {
    const char* name;
    const char* description;
    const char* total;
    std::FILE* file = nullptr;
    int count = 0;
};
}  // namespace

// Returns 1 only when the top folder cannot be listed. If dirpath.txt cannot be written the answer
// is still 0, but with the old list removed beforehand RunBatch finds none to open and returns -1.
int VelkSimulator::CollectTestDirectories(const std::string& directory) {
    std::remove(kDirList);  // a stale list is never run
    std::vector<std::string> files;
    if (!ListHexFiles(directory.empty() ? "." : directory, files)) {
        io_.Print("\n System error");
        return 1;
    }
    WriteLines(kHexList, files);
    std::vector<std::string> folders;
    for (const auto& f : files) {
        const std::string folder = FolderOf(f);
        // Comparing with the last entry is enough, as ListHexFiles puts a folder's own files next
        // to each other: /t/a.hex, /t/b.hex and /t/s/c.hex give /t and /t/s.
        if (folders.empty() || folders.back() != folder) folders.push_back(folder);
    }
    if (std::FILE* out = std::fopen(kDirList, "w")) {
        for (const auto& d : folders) std::fprintf(out, "%s\n", d.c_str());
        std::fclose(out);
    } else {
        io_.Print("\n file opening for writing error");
    }
    return 0;
}

// Returns 0 when allPassed still holds at the end, kBatchTestsFailed when it does not, 1 when the
// search fails and -1 when dirpath.txt cannot be opened.
int VelkSimulator::RunBatch(const std::string& directory) {
    if (CollectTestDirectories(directory) != 0) return 1;
    bool ok = false;
    const std::vector<std::string> folders = ReadLines(kDirList, ok);
    if (!ok) {
        io_.Print("\nFile dirpath.txt opening error");
        return -1;
    }
    bool allPassed = true;  // every test of every folder ran and passed
    io_.Print("\n\n\t\tWait! Simulating the files....");
    io_.Print("\nFailed Testcases are : \n");
    for (const std::string& folder : folders) {
        std::vector<std::string> tests;
        ListHexFiles(folder, tests);
        WriteLines(kFileList, tests);
        // Results go one level above the folder, so siblings /t/s1 and /t/s2 share the three files
        // in /t.
        const std::string parent = FolderOf(folder);
        ResultFile results[3] = {
            {"passed.txt", "\n\n\tThis file contains the filenames of testcases which are passed\n\n\n",
             "\n\nTotal no of testcases passed is : %d\n"},
            {"failed.txt", "\n\n\tThis file contains the filenames of testcases which are failed\n\n\n",
             "\n\nTotal no of testcases failed is : %d\n"},
            {"checksum.txt",
             "\n\n\tThis file contains the filenames of testcases which are failed due to checksum error\n\n\n",
             "\n\nTotal no of testcases failed is : %d\n"},
        };
        bool opened = true;
        for (ResultFile& r : results) {
            const std::string path = parent + "/" + r.name;
            // The first opening of a path truncates what an earlier program run left; later ones
            // append, so a sibling folder's results survive. The list is a member and outlasts
            // this call.
            const bool again = std::find(writtenResults_.begin(), writtenResults_.end(), path) != writtenResults_.end();
            r.file = std::fopen(path.c_str(), again ? "a" : "w");
            if (!r.file) opened = false;
            else if (!again) writtenResults_.push_back(path);
        }
        // All three files are needed. When one is missing, those that did open are closed and the
        // folder is skipped, which fails the batch only if it had tests.
        if (!opened) {
            io_.Print("\ncould not open passed and failed files");
            allPassed = allPassed && tests.empty();
            for (ResultFile& r : results)
                if (r.file) std::fclose(r.file);
            continue;
        }
        const std::time_t now = std::time(nullptr);
        for (ResultFile& r : results) {
            std::fprintf(r.file, "\t\tResult of Velk/Velkplus Simulator Run");
            std::fprintf(r.file, "\n\nDate & Time : %s", std::asctime(std::localtime(&now)));
            std::fprintf(r.file, "%s", r.description);
        }
        for (const std::string& test : tests) {
            // A test that does not load appears in no result file or total, yet still fails the
            // batch.
            if (LoadHexFile(test) != 0) {
                io_.Print("\nCould not open the hex file :%s", test.c_str());
                allPassed = false;
                continue;
            }
            // Clears what the previous test left in the registers, halt and stop marks and
            // interrupt state. Starting at 0x20 also keeps the loop from seeing a verdict address
            // before the first instruction.
            std::fill(core_.RegisterFile(), core_.RegisterFile() + kRegisterFileBytes, 0);
            core_.SetPc(kTestStart);
            core_.SetHalted(0);
            core_.SetStopped(0);
            core_.SetInterruptState(kInterruptNormal);
            bool broken = false;
            // Addresses 2 and 4 end the loop through its condition, before anything there
            // executes; address 0 is caught by the break inside.
            for (uint64_t n = 0; core_.Pc() != kVerdictFail && core_.Pc() != kVerdictChecksum; ++n) {
                if (n >= kTestInstructionLimit) {
                    broken = true;
                    break;
                }
                const int r = core_.ExecuteInstruction();
                core_.PackFlags();
                // This comes before the check of r and the halt marks, so arriving at 0 passes
                // even if the same instruction returned nonzero or halted; arriving at 2 or 4 that
                // way counts as broken.
                if (core_.Pc() == kVerdictPass) break;
                if (r != 0 || core_.Halted() || core_.Stopped()) {
                    broken = true;
                    break;
                }
            }
            // The broken mark outranks the address, so a run that was cut short goes to failed.txt
            // even at the checksum address.
            ResultFile* target = nullptr;
            if (!broken && core_.Pc() == kVerdictPass) {
                target = &results[0];
                std::fprintf(target->file, "%-65s ----- PASS\n", test.c_str());
            } else if (!broken && core_.Pc() == kVerdictChecksum) {
                target = &results[2];
                std::fprintf(target->file, "%-65s ----- FAIL\n", test.c_str());
            } else {
                target = &results[1];
                std::fprintf(target->file, "%-65s ----- FAIL\n", test.c_str());
                io_.Print("\nFile: %s -- FAILED", test.c_str());
            }
            ++target->count;
            allPassed = allPassed && target == &results[0];
        }
        for (ResultFile& r : results) {
            std::fprintf(r.file, r.total, r.count);
            std::fclose(r.file);
        }
    }
    io_.Print("\n\n\t Simulation is complete. Check the passed.txt, failed.txt files\n\n");
    return allPassed ? 0 : kBatchTestsFailed;
}

}  // namespace velk
