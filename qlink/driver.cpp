// The run: guard, pipeline and clean-up. Fatal and usage reports unwind to
// lnkRun, which removes the temporary files and releases the pools.
#include "qlink/driver.h"

#include <algorithm>
#include <csignal>
#include <cstring>
#include <new>
#include <signal.h>

#include "platform/signals.h"
#include "platform/tempfile.h"
#include "names/arena.h"
#include "names/nametable.h"
#include "qlink/cleanup.h"
#include "qlink/library.h"
#include "qlink/loader.h"
#include "qlink/mapfile.h"
#include "qlink/messages.h"
#include "qlink/model.h"
#include "qlink/outputs.h"
#include "qlink/passes.h"
#include "qlink/relocate.h"

namespace qlink {

LinkState* g_lnk = nullptr;

namespace {

std::unique_ptr<LinkState> g_state;

void outOfMemory(const char* what) { lnkFatal(kFatalMemory, what); }

}  // namespace

void lnkInit() {
    g_state = std::make_unique<LinkState>();
    g_lnk = g_state.get();
    g_lnk->flags = kFlagLd;
    nameInit();
    arenaSetFailHandler(outOfMemory);
}

void lnkFreeState() {
    g_state.reset();
    g_lnk = nullptr;
}

void lnkKeepStateToExit() {
    // Still reachable through g_lnk, so a leak check does not count it.
    (void)g_state.release();
}

void lnkCleanup() {
    if (!g_lnk) return;
    mapAbandon();
    if (g_lnk->tempCommand || !g_lnk->tempCommandName.empty()) platform::tempRemove(g_lnk->tempCommand, g_lnk->tempCommandName);
    if (g_lnk->tempLines || !g_lnk->tempLineName.empty()) platform::tempRemove(g_lnk->tempLines, g_lnk->tempLineName);
    if (!g_lnk->tempMemberName.empty()) platform::tempRemove(nullptr, g_lnk->tempMemberName);
    g_lnk->tempCommand = nullptr;
    g_lnk->tempLines = nullptr;
    g_lnk->tempCommandName.clear();
    g_lnk->tempLineName.clear();
    g_lnk->tempMemberName.clear();
    lnkDiscardPendingOutputs();
}

void lnkCloseAll() { lnkCleanup(); }

namespace {

// A write past the file-size limit fails with an error the run reports
// (fatal, nothing committed) instead of ending the process unannounced.
class FileSizeSignalIgnored {
public:
    FileSizeSignalIgnored() {
        struct sigaction ignore {};
        ignore.sa_handler = SIG_IGN;
        sigemptyset(&ignore.sa_mask);
        sigaction(SIGXFSZ, &ignore, &previous_);
    }
    ~FileSizeSignalIgnored() { sigaction(SIGXFSZ, &previous_, nullptr); }
    FileSizeSignalIgnored(const FileSizeSignalIgnored&) = delete;
    FileSizeSignalIgnored& operator=(const FileSizeSignalIgnored&) = delete;

private:
    struct sigaction previous_ {};
};

// A fatal report made after an exception left the link: its exit code. The
// state the run built is dropped first, so the report finds memory again.
int reportAfterException(int number, const char* text) {
    lnkCleanup();
    try {
        if (text) lnkFatal(number, text);
        lnkFatal(number);
    } catch (const LinkUnwind& unwind) {
        return unwind.code;
    } catch (...) {
    }
    return kExitFatal;
}

}  // namespace

int lnkRun(int argc, char** argv) {
    int code;
    // No exception leaves a run: what the link does not end itself ends as
    // a fatal report, with nothing written.
    try {
        platform::CleanupSignalScope signals;
        const FileSizeSignalIgnored fileSize;
        try {
            code = lnkLink(argc, argv);
        } catch (const LinkUnwind& unwind) {
            code = unwind.code;
            lnkCleanup();
        } catch (const std::bad_alloc&) {
            code = reportAfterException(kFatalMemory, "allocate");
        } catch (...) {
            code = reportAfterException(kFatalUnexpected, nullptr);
        }
    } catch (const std::bad_alloc&) {
        // Not even the signal handlers could be set up.
        code = reportAfterException(kFatalMemory, "allocate");
    } catch (...) {
        code = reportAfterException(kFatalUnexpected, nullptr);
    }
    releasePool(2);
    releasePool(1);
    releasePool(0);
    return code;
}

int lnkLink(int argc, char** argv) {
    lnkInit();
    g_lnk->tempCommand = platform::tempCreate("qlinkIXXXX", "w+", g_lnk->tempCommandName);
    if (!g_lnk->tempCommand) lnkFatal(kFatalTempOpen, g_lnk->tempCommandName.c_str());
    g_lnk->tempLines = platform::tempCreate("qlinkTXXXX", "w+b", g_lnk->tempLineName);
    if (!g_lnk->tempLines) lnkFatal(kFatalTempOpen, g_lnk->tempLineName.c_str());
    lnkParseOptions(argc, argv);
    lnkReadInputs();
    lnkBanner();
    lnkPredefineSpaces();
    lnkRefuseOutputsOverInputs();
    if (g_lnk->flags & kFlagMap) mapOpen(g_lnk->outputBase);
    lnkLoadObjects();
    lnkAllocate();
    lnkRelocateSections();
    lnkPollCancel();
    const std::vector<LoadRun> runs = lnkLoadRuns();
    lnkCheckSharedAddresses(runs, lnkReservedRuns(runs));
    if (g_lnk->errors == 0) lnkWriteOutputs(runs);
    if (g_lnk->flags & kFlagMap) mapWrite();
    // The outputs (none after errors) and the map go in place together.
    lnkCommitOutputs();
    lnkCleanup();
    return g_lnk->errors ? kExitErrors : kExitOk;
}

// Characters as a reader counts them: a UTF-8 sequence is one, so a cut
// never splits one (messages name files in folders of any letters).
std::string lnkDisplayName(const std::string& name) {
    auto starts = [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; };
    if (std::count_if(name.begin(), name.end(), starts) <= 30) return name;
    std::size_t at = name.size();
    for (int kept = 0; kept < 28;) {
        if (starts(name[--at])) ++kept;
    }
    return "..." + name.substr(at);
}

void lnkWriteCommandLine(const std::string& line) {
    if (std::fputs(line.c_str(), g_lnk->tempCommand) == EOF) lnkFatal(kFatalTempWrite, g_lnk->tempCommandName.c_str());
}

}  // namespace qlink
