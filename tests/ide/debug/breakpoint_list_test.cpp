// The breakpoint list on its own: entries per file, removal by line or by
// address, what a synchronisation sends and keeps, the count against a maximum.
#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "ide/debug/breakpoints.h"

namespace {

using nwb::BREAKPOINTFILE;
using nwb::BreakpointLine;
using nwb::BreakpointList;
using nwb::kBreakpointDeleted;
using nwb::kBreakpointNew;
using nwb::kBreakpointSet;
using nwb::SBREAKPOINTLIST;

// {line, state, address} of every record of an entry.
struct Record {
    int line, state;
    uint32_t address;
    // Equality covers all three fields, so comparing two vectors of records also checks their
    // order and any duplicates.
    bool operator==(const Record&) const = default;
};

// A null entry gives an empty vector, the same result as an entry whose records are all gone. The
// setInTarget field is not copied, so tests that care about it read the entry directly.
std::vector<Record> Records(const BREAKPOINTFILE* f) {
    std::vector<Record> out;
    if (f)
        for (const SBREAKPOINTLIST& b : f->breakpoints) out.push_back({b.line, b.state, b.address});
    return out;
}

struct Place {
    const char* file;
    int line;
    uint32_t address;
};

// Places are added in the order written, which matters because removal takes the first match.
void AddAll(BreakpointList& list, std::initializer_list<Place> places) {
    for (const Place& p : places) list.AddBreakpoint(p.file, p.line, p.address);
}

// Walks the chain in order and includes entries that have no records left, so it shows whether an
// entry outlives its breakpoints.
std::vector<std::string> Files(const BreakpointList& list) {
    std::vector<std::string> out;
    for (const BREAKPOINTFILE& f : list) out.push_back(f.file);
    return out;
}

TEST(BreakpointList, EntriesPerFileInOrderOfFirstAdd) {
    BreakpointList list;
    EXPECT_TRUE(list.Empty());
    list.AddBreakpoint("/p/a.c", 3, 0x10);
    list.AddBreakpoint("/p/b.c", 4, 0x20);
    list.AddBreakpoint("/P/A.C", 5, 0x30);  // the same file, whatever the case
    list.AddBreakpoint("", 0, 0x40);        // by address alone
    list.AddBreakpoint("/p/a.c", 3, 0x10);  // a duplicate is not refused here
    EXPECT_EQ(Files(list), (std::vector<std::string>{"/p/a.c", "/p/b.c", ""}));
    BREAKPOINTFILE* a = list.FindBreakpointFile("/p/A.c");
    // The lookup ignores case and returns the entry inside the chain itself, here the head. ASSERT
    // is used because the pointer is dereferenced below.
    ASSERT_EQ(a, list.GetBreakpointFiles());
    EXPECT_EQ(Records(a), (std::vector<Record>{{3, kBreakpointNew, 0x10}, {5, kBreakpointNew, 0x30},
                                                {3, kBreakpointNew, 0x10}}));
    // Three adds went to this entry and the value is still 1: it is a flag, not a tally.
    EXPECT_EQ(a->changed, 1);
    EXPECT_EQ(list.FindBreakpointFile("/p/c.c"), nullptr);
    // Counts over all entries, duplicates included: three in a.c, one in b.c and one given by
    // address alone.
    EXPECT_EQ(list.CountStanding(), 5);
    EXPECT_TRUE(a->HasLine(5));
    EXPECT_FALSE(a->HasLine(4));
    EXPECT_TRUE(a->HasAddress(0x30));
    // 0x20 is in the list, but under b.c; the test on an entry looks only at its own records.
    EXPECT_FALSE(a->HasAddress(0x20));
}

// Two records at line 3 (one address shared with line 7's), one by address at line 0.
struct RemoveCase {
    const char* what;
    std::string file;
    int line;
    uint32_t address;
    std::optional<int> removed;
    std::vector<Record> after;
};

TEST(BreakpointList, RemoveTakesTheFirstMatchOnly) {
    const std::vector<RemoveCase> cases = {
        {"by line, the address not compared", "/p/a.c", 3, 0x99, 3,
         {{0, kBreakpointDeleted, 0x10}, {7, kBreakpointNew, 0x10}, {3, kBreakpointNew, 0x14}, {0, kBreakpointNew, 0x50}}},
        {"the shared address stays with the other line", "/p/a.c", 7, 0x10, 7,
         {{3, kBreakpointNew, 0x10}, {0, kBreakpointDeleted, 0x10}, {3, kBreakpointNew, 0x14}, {0, kBreakpointNew, 0x50}}},
        {"line 0 compares the address", "/P/A.C", 0, 0x50, 0,
         {{3, kBreakpointNew, 0x10}, {7, kBreakpointNew, 0x10}, {3, kBreakpointNew, 0x14}, {0, kBreakpointDeleted, 0x50}}},
        {"line 0, another address", "/p/a.c", 0, 0x51, std::nullopt,
         {{3, kBreakpointNew, 0x10}, {7, kBreakpointNew, 0x10}, {3, kBreakpointNew, 0x14}, {0, kBreakpointNew, 0x50}}},
        {"no such line", "/p/a.c", 4, 0x10, std::nullopt,
         {{3, kBreakpointNew, 0x10}, {7, kBreakpointNew, 0x10}, {3, kBreakpointNew, 0x14}, {0, kBreakpointNew, 0x50}}},
        {"no entry for the file", "/p/b.c", 3, 0x10, std::nullopt,
         {{3, kBreakpointNew, 0x10}, {7, kBreakpointNew, 0x10}, {3, kBreakpointNew, 0x14}, {0, kBreakpointNew, 0x50}}},
    };
    for (const RemoveCase& c : cases) {
        SCOPED_TRACE(c.what);
        BreakpointList list;
        AddAll(list, {{"/p/a.c", 3, 0x10}, {"/p/a.c", 7, 0x10}, {"/p/a.c", 3, 0x14}, {"/p/a.c", 0, 0x50}});
        // Adding set the entry's changed flag. Taking the changes resets it, so the check after
        // the removal sees only what the removal did.
        list.TakeChanges();
        EXPECT_EQ(list.RemoveBreakpoint(c.file, c.line, c.address), c.removed);
        // A removed record keeps its position and address and only changes line and state, so the
        // other records do not shift.
        EXPECT_EQ(Records(list.GetBreakpointFiles()), c.after);
        EXPECT_EQ(list.GetBreakpointFiles()->changed, c.removed ? 1 : 0);
        // A removed record keeps its address until a synchronisation takes it out.
        EXPECT_TRUE(list.HasBreakpointAt(0x10));
        EXPECT_TRUE(list.HasBreakpointAt(0x50));
    }
}

TEST(BreakpointList, TheLastOfAFileLeavesItsEntryInTheChain) {
    BreakpointList list;
    list.AddBreakpoint("/p/a.c", 3, 0x10);
    list.AddBreakpoint("/p/b.c", 4, 0x20);
    // The address 0 matches no record here; with a nonzero line it is not compared.
    ASSERT_EQ(list.RemoveBreakpoint("/p/a.c", 3, 0), 3);
    EXPECT_EQ(list.CountStanding(), 1);
    std::vector<uint32_t> toSet, toClear;
    // The deleted record's address goes to the clear list and the record is then erased, while the
    // emptied entry stays at the head of the chain.
    list.TakeTargetChanges(false, toSet, toClear);
    EXPECT_EQ(toClear, std::vector<uint32_t>{0x10});
    EXPECT_EQ(Files(list), (std::vector<std::string>{"/p/a.c", "/p/b.c"}));
    EXPECT_TRUE(list.GetBreakpointFiles()->breakpoints.empty());
    EXPECT_FALSE(list.HasBreakpointAt(0x10));
    // The file comes back into the entry it had.
    list.AddBreakpoint("/p/a.c", 5, 0x18);
    EXPECT_EQ(Files(list), (std::vector<std::string>{"/p/a.c", "/p/b.c"}));
    EXPECT_EQ(Records(list.GetBreakpointFiles()), (std::vector<Record>{{5, kBreakpointNew, 0x18}}));
}

struct SendCase {
    const char* what;
    bool resendAll;
    std::vector<uint32_t> toSet, toClear;
    std::vector<Record> left;
};

TEST(BreakpointList, WhatASynchronisationSends) {
    // One record of each state in each of two files.
    const std::vector<SendCase> cases = {
        {"changes only", false, {0x11, 0x21}, {0x12, 0x22},
         {{1, kBreakpointSet, 0x10}, {2, kBreakpointSet, 0x11}, {1, kBreakpointSet, 0x20}, {2, kBreakpointSet, 0x21}}},
        {"everything again", true, {0x10, 0x11, 0x20, 0x21}, {0x12, 0x22},
         {{1, kBreakpointSet, 0x10}, {2, kBreakpointSet, 0x11}, {1, kBreakpointSet, 0x20}, {2, kBreakpointSet, 0x21}}},
    };
    for (const SendCase& c : cases) {
        SCOPED_TRACE(c.what);
        BreakpointList list;
        for (const char* file : {"/p/a.c", "/p/b.c"}) {
            // Must be read before the adds below: on the first pass a.c has no entry yet, giving
            // 0x10, and on the second it has one, giving 0x20.
            const uint32_t base = list.FindBreakpointFile("/p/a.c") ? 0x20 : 0x10;
            list.AddBreakpoint(file, 1, base);
            list.AddBreakpoint(file, 2, base + 1);
            list.AddBreakpoint(file, 3, base + 2);
            BREAKPOINTFILE* f = list.FindBreakpointFile(file);
            // Adding always yields a new record here, so the other two states are written in by
            // hand. Record 1 stays new.
            f->breakpoints[0].state = kBreakpointSet;
            f->breakpoints[2] = {0, kBreakpointDeleted, 1, base + 2};
        }
        std::vector<uint32_t> toSet, toClear;
        // Without a resend only the new records are set (0x11, 0x21); with it those already set go
        // too (0x10, 0x20). Deleted ones are cleared either way and erased, and new ones become
        // set.
        list.TakeTargetChanges(c.resendAll, toSet, toClear);
        EXPECT_EQ(toSet, c.toSet);
        EXPECT_EQ(toClear, c.toClear);
        std::vector<Record> left;
        for (const BREAKPOINTFILE& f : list)
            for (const Record& r : Records(&f)) left.push_back(r);
        EXPECT_EQ(left, c.left);
    }
}

struct HeldCase {
    const char* what;
    std::vector<uint32_t> held;
    // Expected in list order, whatever the order of the held addresses.
    std::vector<BreakpointLine> dropped;
    std::vector<std::pair<int, int>> kept;  // line, set in target
};

TEST(BreakpointList, OnlyWhatTheTargetHoldsIsKept) {
    const std::vector<HeldCase> cases = {
        {"all held", {0x20, 0x10, 0x30}, {}, {{3, 1}, {7, 1}, {4, 1}}},
        {"a shared address keeps both lines", {0x10}, {{"/p/b.c", 4}}, {{3, 1}, {7, 1}}},
        {"nothing held drops everything", {}, {{"/p/a.c", 3}, {"/p/a.c", 7}, {"/p/b.c", 4}}, {}},
        {"an address the list does not know", {0x30, 0x99}, {{"/p/a.c", 3}, {"/p/a.c", 7}}, {{4, 1}}},
    };
    for (const HeldCase& c : cases) {
        SCOPED_TRACE(c.what);
        BreakpointList list;
        AddAll(list, {{"/p/a.c", 3, 0x10}, {"/p/a.c", 7, 0x10}, {"/p/b.c", 4, 0x30}});
        for (BREAKPOINTFILE& f : list)
            for (SBREAKPOINTLIST& b : f.breakpoints) b.setInTarget = 1;
        // Every record was marked as set in the target just above, so the zeros checked next come
        // from this call, and a 1 seen later can only come from KeepHeld.
        list.ForgetTargetState();
        for (const BREAKPOINTFILE& f : list)
            for (const SBREAKPOINTLIST& b : f.breakpoints) EXPECT_EQ(b.setInTarget, 0);
        EXPECT_EQ(list.KeepHeld(c.held), c.dropped);
        std::vector<std::pair<int, int>> kept;
        for (const BREAKPOINTFILE& f : list)
            for (const SBREAKPOINTLIST& b : f.breakpoints) kept.push_back({b.line, b.setInTarget});
        EXPECT_EQ(kept, c.kept);
    }
}

TEST(BreakpointList, ChangesAreTakenOnce) {
    BreakpointList list;
    EXPECT_FALSE(list.TakeChanges());
    list.AddBreakpoint("/p/a.c", 3, 0x10);
    list.AddBreakpoint("/p/b.c", 4, 0x20);
    // One call answers for all entries and resets them all: both files changed, yet the next call
    // returns false.
    EXPECT_TRUE(list.TakeChanges());
    EXPECT_FALSE(list.TakeChanges());
    list.RemoveBreakpoint("/p/b.c", 4, 0);
    EXPECT_TRUE(list.TakeChanges());
    // The record of b.c is still stored but marked deleted, so it no longer counts as standing.
    EXPECT_EQ(list.CountStanding(), 1);

    // Marking leaves the records in place with their addresses; the clear below erases them but
    // keeps the file entries, and only the last call removes those.
    list.MarkAllBreakpointsDeleted();
    EXPECT_TRUE(list.TakeChanges());
    EXPECT_EQ(list.CountStanding(), 0);
    EXPECT_EQ(Records(list.GetBreakpointFiles()), (std::vector<Record>{{3, kBreakpointDeleted, 0x10}}));
    list.ClearBreakpoints();
    EXPECT_TRUE(list.TakeChanges());
    EXPECT_TRUE(list.GetBreakpointFiles()->breakpoints.empty());
    EXPECT_EQ(Files(list), (std::vector<std::string>{"/p/a.c", "/p/b.c"}));
    list.DeleteBreakpointFiles();
    EXPECT_TRUE(list.Empty());
    EXPECT_EQ(list.GetBreakpointFiles(), nullptr);
}

struct LimitCase {
    int count, maximum;
    bool full;
};

TEST(BreakpointList, TheCountAgainstTheEmulatorsMaximum) {
    const std::vector<LimitCase> cases = {
        {0, 0, false}, {50, 0, false},  // no maximum
        {1, 2, false}, {2, 2, true}, {3, 2, true},
    };
    for (const LimitCase& c : cases) {
        BreakpointList list;
        list.SetBreakpointCount(c.count);
        EXPECT_EQ(list.GetBreakpointCount(), c.count);
        // Full means the count has reached or passed the maximum, so 2 of 2 and 3 of 2 are both
        // full, while a maximum of 0 never is.
        EXPECT_EQ(list.IsFull(c.maximum), c.full) << c.count << " of " << c.maximum;
    }
    // The stored count is what the callers set, not the records: adding at the maximum is not refused here.
    BreakpointList list;
    list.SetBreakpointCount(2);
    list.AddBreakpoint("/p/a.c", 3, 0x10);
    list.AddBreakpoint("/p/a.c", 4, 0x12);
    list.AddBreakpoint("/p/a.c", 5, 0x14);
    EXPECT_EQ(list.GetBreakpointCount(), 2);
    // This one is counted from the records, hence 3 beside a stored count of 2. A caller that
    // enforces the maximum has to keep the stored count current and ask before adding.
    EXPECT_EQ(list.CountStanding(), 3);
    EXPECT_TRUE(list.IsFull(2));
}

}  // namespace
