// Every shared library the build makes is loaded and unloaded by a host (the
// IDE, a tool, a test). None may carry a thread-local segment: its per-thread
// blocks outlive an unload (the leak check at exit then reads them as the
// sanitizer guessed their bounds), and a thread-local with a destructor keeps
// the library mapped after its unload, so the next load runs on the old state.
#include <gtest/gtest.h>

#include <elf.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <ostream>
#include <string>
#include <vector>

namespace {

enum class Segments { Unreadable, NoThreadLocal, ThreadLocal };

std::ostream& operator<<(std::ostream& out, Segments s) {
    const char* const names[] = {"not a readable 64-bit ELF file", "no thread-local segment", "a thread-local segment"};
    return out << names[static_cast<int>(s)];
}

// Reads the program headers of a 64-bit ELF file.
Segments threadLocalSegment(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    Elf64_Ehdr header{};
    if (!in.read(reinterpret_cast<char*>(&header), sizeof header)) return Segments::Unreadable;
    if (std::memcmp(header.e_ident, ELFMAG, SELFMAG) != 0 || header.e_ident[EI_CLASS] != ELFCLASS64 ||
        header.e_phentsize != sizeof(Elf64_Phdr))
        return Segments::Unreadable;
    for (unsigned i = 0; i < header.e_phnum; ++i) {
        Elf64_Phdr segment{};
        in.seekg(static_cast<std::streamoff>(header.e_phoff + i * sizeof segment));
        if (!in.read(reinterpret_cast<char*>(&segment), sizeof segment)) return Segments::Unreadable;
        if (segment.p_type == PT_TLS) return Segments::ThreadLocal;
    }
    return Segments::NoThreadLocal;
}

std::vector<std::string> builtLibraries() {
    std::vector<std::string> paths;
    std::ifstream list(LOADED_LIBRARY_LIST);
    for (std::string line; std::getline(list, line);)
        if (!line.empty()) paths.push_back(line);
    return paths;
}

std::string nameOf(const std::string& path) { return path.substr(path.rfind('/') + 1); }

TEST(LoadedLibraries, NoneHasAThreadLocalSegment) {
    const std::vector<std::string> paths = builtLibraries();
    std::vector<std::string> names;
    for (const std::string& p : paths) names.push_back(nameOf(p));
    // The two tool libraries the IDE runs in its own process are among them.
    for (const char* tool : {"qasm32.so", "qlink32.so"})
        EXPECT_NE(std::find(names.begin(), names.end(), tool), names.end()) << tool;
    for (const std::string& p : paths) EXPECT_EQ(threadLocalSegment(p), Segments::NoThreadLocal) << p;
}

// Gives this program a thread-local segment for the reader to find.
thread_local int t_segmentMarker = 0;

// The reader itself, on a file that has such a segment and on one that is no ELF file.
TEST(LoadedLibraries, ReaderFindsAThreadLocalSegment) {
    ++t_segmentMarker;
    EXPECT_EQ(threadLocalSegment("/proc/self/exe"), Segments::ThreadLocal);
    EXPECT_EQ(threadLocalSegment(LOADED_LIBRARY_LIST), Segments::Unreadable);
}

}  // namespace
