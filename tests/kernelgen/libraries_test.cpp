// The kernel library table and list over a fixture machine profile.
#include <gtest/gtest.h>

#include "kernelgen/kernel_libraries.h"
#include "kernelgen/page_rules.h"

namespace {

using kernelgen::SysGenValues;

// Follows library names from a machine profile to the paths handed to the linker. FillLibraryTable
// splits the values of the Libs key into a table with a row for each kind and four columns: 0
// plain, 1 priority inheritance, 2 debug, 3 both. RebuildKernelLibraries then takes the column
// that the two switches choose, puts the Lib Path folder before each entry of an enabled kind and
// adds the common libraries of that column last. The profile below has uneven blanks, a surplus
// piece, stray commas, a row with one column and a kind with no value, and the tests rely on these
// oddities.
const char* kLibProfile = R"([Software\Norvane\Kivo\Libs]
Lib Path = /opt/kivo/lib
Threads = thr.a, thrpi.a ,thrd.a, thrdpi.a, extra
Mailboxes = mb.a,mbpi.a,mbd.a,mbdpi.a
Semaphores = sem.a,sempi.a,semd.a,semdpi.a
Regions = reg.a,regpi.a,regd.a,regdpi.a
Tables = never.a,never.a,never.a,never.a
Timers = tim.a
[Software\Norvane\Kivo\Libs\Common]
DefaultNDNPI = c0.a
DefaultNDPI = c1.a
DefaultDNPI = first.a, ,second.a,
DefaultDPI = ,whole.a
)";
// Libs is joined directly to this path to form the key, so the backslash at the end is needed.
const std::string kPath = "Software\\Norvane\\Kivo\\";

platform::MachineProfile Profile(const std::string& text) {
    platform::MachineProfile p;
    p.Parse(text);
    return p;
}

SysGenValues Config(bool debug, bool pi) {
    SysGenValues v = kernelgen::DefaultValues(1);
    // Kind 8, Tables, has no library of its own: its row in the table stays empty, so turning it
    // on must add nothing to a list.
    v.enabled[1] = v.enabled[5] = v.enabled[7] = v.enabled[8] = true;
    v.enabled[3] = true;  // Timers: only column 0 registered
    v.debug = debug;
    v.priorityInheritance = pi;
    return v;
}

TEST(LibraryTable, ColumnsFromTheFirstThreeCommas) {
    std::optional<std::string> message;
    const auto table = kernelgen::FillLibraryTable(Profile(kLibProfile), kPath, message);
    EXPECT_FALSE(message);
    EXPECT_EQ(table[0][0], "thr.a");
    EXPECT_EQ(table[0][1], "thrpi.a");
    EXPECT_EQ(table[0][3], "thrdpi.a, extra");  // the rest, trimmed
    // The profile does have a Tables value, never.a four times, and it must not reach the table.
    EXPECT_TRUE(table[kernelgen::kTables][0].empty());
    EXPECT_EQ(table[3][0], "tim.a");
    EXPECT_TRUE(table[3][1].empty());
    EXPECT_TRUE(table[2][0].empty());  // no value
}

TEST(LibraryTable, MissingKeyIsToldAndLeavesTheTableEmpty) {
    std::optional<std::string> message;
    const auto table = kernelgen::FillLibraryTable(Profile("[Other]\na=b\n"), kPath, message);
    // The fault is told through the message alone; the table still comes back in full size with
    // empty cells, so callers can index it.
    EXPECT_EQ(message, std::string(kernelgen::kLibsMissing));
    for (const auto& row : table)
        for (const auto& cell : row) EXPECT_TRUE(cell.empty());
}

struct ListCase {
    bool debug, pi;
    std::vector<std::string> expected;
};

TEST(KernelLibraryList, ColumnByDebugAndPriorityInheritance) {
    const auto profile = Profile(kLibProfile);
    std::optional<std::string> message;
    const auto table = kernelgen::FillLibraryTable(profile, kPath, message);
    const std::string f = "/opt/kivo/lib/";
    const ListCase cases[] = {
        {false, false, {f + "thr.a", f + "mb.a", f + "tim.a", f + "sem.a", f + "reg.a", f + "c0.a"}},
        {false, true, {f + "thrpi.a", f + "mbpi.a", f + "sempi.a", f + "regpi.a", f + "c1.a"}},
        // a blank piece dropped, the trailing comma's empty piece kept: the folder alone
        {true, false, {f + "thrd.a", f + "mbd.a", f + "semd.a", f + "regd.a", f + "first.a", f + "second.a", f}},
        // a comma in the first place: the whole value is one piece
        {true, true, {f + "thrdpi.a, extra", f + "mbdpi.a", f + "semdpi.a", f + "regdpi.a", f + ",whole.a"}},
    };
    // Timers has a library in column 0 alone, so tim.a appears in the first list and is left out
    // of the other three without a message.
    for (const auto& c : cases) {
        // The list starts with an entry of its own to show that a rebuild replaces the content and
        // does not append to it.
        std::vector<std::string> list{"old"}, messages;
        kernelgen::RebuildKernelLibraries(profile, kPath, table, Config(c.debug, c.pi), list, messages);
        EXPECT_EQ(list, c.expected) << c.debug << c.pi;
        EXPECT_TRUE(messages.empty());
    }
}

TEST(KernelLibraryList, EachMissingPieceIsTold) {
    std::optional<std::string> message;
    // The table comes from the full profile, while each case below hands the rebuild a different
    // one. The folder and the common libraries are read at rebuild time, so just those pieces can
    // be absent.
    const auto table = kernelgen::FillLibraryTable(Profile(kLibProfile), kPath, message);
    struct Case {
        const char* profile;
        std::vector<std::string> list;
        std::vector<std::string> messages;
    };
    const Case cases[] = {
        // no key at all, and a key without "Lib Path": the list stays as it was
        {"", {"old"}, {kernelgen::kLibPathMissing}},
        {"[Software\\Norvane\\Kivo\\Libs]\nThreads=t\n", {"old"}, {kernelgen::kLibPathMissing}},
        {"[Software\\Norvane\\Kivo\\Libs]\nLib Path=/l\n", {"/l/thr.a", "/l/mb.a", "/l/tim.a", "/l/sem.a", "/l/reg.a"},
         {kernelgen::kCommonMissing}},
        // the common key without the column's value: nothing added, nothing said
        {"[Software\\Norvane\\Kivo\\Libs]\nLib Path=/l\n[Software\\Norvane\\Kivo\\Libs\\Common]\nDefaultDPI=x\n",
         {"/l/thr.a", "/l/mb.a", "/l/tim.a", "/l/sem.a", "/l/reg.a"}, {}},
    };
    for (const auto& c : cases) {
        std::vector<std::string> list{"old"}, messages;
        kernelgen::RebuildKernelLibraries(Profile(c.profile), kPath, table, Config(false, false), list, messages);
        EXPECT_EQ(list, c.list) << c.profile;
        EXPECT_EQ(messages, c.messages) << c.profile;
    }
}

TEST(KernelLibraryList, EnabledKindWithoutAnEntryIsSkipped) {
    std::optional<std::string> message;
    const auto profile = Profile(kLibProfile);
    const auto table = kernelgen::FillLibraryTable(profile, kPath, message);
    SysGenValues v = Config(false, true);  // Timers has no library in this column
    v.enabled[2] = true;                   // Message Queues has no value at all
    std::vector<std::string> list, messages;
    kernelgen::RebuildKernelLibraries(profile, kPath, table, v, list, messages);
    // An empty cell joined to the folder would leave the bare folder as an entry.
    for (const auto& entry : list) EXPECT_NE(entry, "/opt/kivo/lib/");
    // Threads, Mailboxes, Semaphores and Regions give four entries, and the common c1.a makes
    // five.
    EXPECT_EQ(list.size(), 5u);
}

TEST(LibraryRows, SystemPageListShowsEnabledKindsOfTheColumn) {
    std::optional<std::string> message;
    const auto table = kernelgen::FillLibraryTable(Profile(kLibProfile), kPath, message);
    std::array<bool, kernelgen::kKindCount> enabled{};
    enabled[0] = enabled[2] = enabled[7] = enabled[8] = true;
    // Priority inheritance comes before debug in this call, so true, false picks column 1. An
    // enabled kind without a library keeps its row with nothing after the dash, whereas Tables,
    // also on, gets no row.
    EXPECT_EQ(kernelgen::LibraryRows(table, enabled, true, false),
              (std::vector<std::string>{"Threads - thrpi.a", "Message Queues - ", "Regions - regpi.a"}));
}

}  // namespace
