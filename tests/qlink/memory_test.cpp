// The linker out of memory: one allocation refused at points spread over a
// whole link, in the program's own run and through qlink32.so. Each ends as
// fatal 4 with exit 15, no work file, and the outputs of an earlier run as
// they were. Allocation goes through this binary's operator new, which can
// refuse the n-th request of a run once.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <new>
#include <optional>

#include "common/scoped_variable.h"
#include "objectfixture.h"
#include "platform/dynlib.h"
#include "platform/kept_copy_record.h"
#include "platform/leftover_names.h"
#include "toolhost/dllentryargs.h"
#include "qlinkrun.h"

namespace {

long g_countdown = 0;  // 0: allocation as usual
long g_requests = 0;   // counted while a run is watched
bool g_watching = false;
bool g_refused = false;  // the countdown ran out in the last run

void* allocate(std::size_t size) {
    if (g_watching) {
        ++g_requests;
        if (g_countdown > 0 && --g_countdown == 0) {
            g_refused = true;
            throw std::bad_alloc();
        }
    }
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}

}  // namespace

void* operator new(std::size_t size) { return allocate(size); }
void* operator new[](std::size_t size) { return allocate(size); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }

namespace {

using namespace qlinktest;

class OutOfMemory : public ::testing::Test {
protected:
    void SetUp() override {
        f.write("prog.o", qlibtest::makeObject({"start", "middle", "finish"}));
        // A command file with a define and a range, so that every phase runs.
        f.writeText("prog.lnk", "prog.o\ndefine extra = start + 2\nrange ROM 0:0FFFh\n");
        // The writer reads the user's kept-copy records at every commit: a state folder of the
        // test's own, holding a record of some other file, so the requests a link makes are the
        // same at every run and a refusal meets the records' reading too.
        const std::string kept = std::string("state/") + platform::kKeptCopyFolderName;
        std::filesystem::create_directories(f.dir() / kept);
        f.writeText(kept + "0123456789abcdef" + platform::kKeptCopyRecordSuffix, "nvkept 1\nfile /elsewhere/x.s\n");
        state_.emplace("XDG_STATE_HOME", (f.dir() / "state").string());
    }
    void writeOld() const {
        for (const char* n : {"m.map", "a.ld", "a.hex", "a.sym"}) f.writeText(n, std::string("old ") + n);
    }
    bool oldIntact() const {
        for (const char* n : {"m.map", "a.ld", "a.hex", "a.sym"})
            if (f.text(n) != std::string("old ") + n) return false;
        return true;
    }
    // Requests a whole link makes; then the points at which one is refused.
    template <class Run>
    std::vector<long> points(Run run) {
        g_countdown = 0;
        g_requests = 0;
        run();
        const long total = g_requests;
        EXPECT_GT(total, 100);
        std::vector<long> out;
        for (long n = 1; n <= total; n += total / 40 + 1) out.push_back(n);
        out.push_back(total);
        return out;
    }
    // Before each run: the old outputs, and the request to refuse.
    void arm(long n) {
        writeOld();
        g_refused = false;
        g_countdown = n;
    }
    Folder f;
    std::optional<ScopedVariable> state_;
};

TEST_F(OutOfMemory, TheProgramsRunEndsWithFatalFourAndNothingWritten) {
    const std::vector<std::string> args{"-q", "-A", "-g", "-m", "m.map", "prog.lnk"};
    std::string out;
    auto link = [&] {
        const std::filesystem::path previous = std::filesystem::current_path();
        std::filesystem::current_path(f.dir());
        std::vector<std::string> all{"qlink"};
        all.insert(all.end(), args.begin(), args.end());
        std::vector<char*> argv;
        for (std::string& a : all) argv.push_back(a.data());
        capturedText().clear();
        capturedText().reserve(256);
        qlink::lnkSetOutput(captureText);
        g_watching = true;
        const int code = qlink::lnkRun(static_cast<int>(argv.size()), argv.data());
        g_watching = false;
        out = capturedText();
        qlink::lnkSetOutput(nullptr);
        std::filesystem::current_path(previous);
        return code;
    };
    const std::vector<long> at = points(link);
    ASSERT_EQ(out, "");
    int refused = 0;
    for (long n : at) {
        arm(n);
        const int code = link();
        SCOPED_TRACE("request " + std::to_string(n) + ": " + out);
        // A run may ask a little less than the counted one (names of work files).
        if (!g_refused) {
            EXPECT_EQ(code, 0);
            continue;
        }
        ++refused;
        EXPECT_EQ(code, qlink::kExitFatal);
        EXPECT_EQ(out, "QLINK-F0004 Fatal: Out of memory (allocate)\n");
        EXPECT_TRUE(oldIntact());
        EXPECT_TRUE(f.workFiles().empty());
    }
    EXPECT_GT(refused, 30);
    g_countdown = 0;
}

std::string g_host;
void hostText(const char* text) { g_host += text; }

TEST_F(OutOfMemory, TheToolLibraryReturnsFifteenToItsHost) {
    std::string error;
    platform::LibraryHandle lib = platform::libraryOpen(QLINK32_PATH, &error);
    ASSERT_NE(lib, nullptr) << error;
    auto entry = reinterpret_cast<int (*)(DllEntryArgs*)>(platform::librarySymbol(lib, "qlinkdllentry"));
    ASSERT_NE(entry, nullptr);
    std::int32_t errors = 0, warnings = 0;
    auto link = [&] {
        const std::filesystem::path previous = std::filesystem::current_path();
        std::filesystem::current_path(f.dir());
        std::vector<std::string> all{"qlink32", "-q", "-A", "-m", "m.map", "prog.lnk"};
        std::vector<char*> argv;
        for (std::string& a : all) argv.push_back(a.data());
        DllEntryArgs a{};
        a.argc = static_cast<std::int32_t>(argv.size());
        a.argv = argv.data();
        a.output = hostText;
        a.errors = &errors;
        a.warnings = &warnings;
        g_host.clear();
        g_host.reserve(256);
        g_watching = true;
        const int code = entry(&a);
        g_watching = false;
        std::filesystem::current_path(previous);
        return code;
    };
    const std::vector<long> at = points(link);
    ASSERT_EQ(g_host, "");
    int refused = 0;
    for (long n : at) {
        arm(n);
        const int code = link();
        SCOPED_TRACE("request " + std::to_string(n) + ": " + g_host);
        if (!g_refused) {
            EXPECT_EQ(code, 0);
            continue;
        }
        ++refused;
        EXPECT_EQ(code, qlink::kExitFatal);
        EXPECT_EQ(g_host, "QLINK-F0004 Fatal: Out of memory (allocate)\r\n");
        EXPECT_EQ(errors, 1);
        EXPECT_TRUE(oldIntact());
        EXPECT_TRUE(f.workFiles().empty());
    }
    EXPECT_GT(refused, 30);
    g_countdown = 0;
    platform::libraryClose(lib);
}

}  // namespace
