// The processor registry's rows agree with each other: what a wrongly added
// row would break (a name or category that shadows another, a module type
// served twice, a space table the binary search cannot read, a section
// whose instruction set the processor never binds).
#include "qasm/core/target/processors.h"

#include <gtest/gtest.h>
#include <strings.h>

#include <map>
#include <set>
#include <string>

#include "coff/spaces.h"
#include "qasm/core/target/target.h"

namespace {

// Walks the rows of procAll() and checks them against each other and against the lookup functions
// built on them. Names and categories are lowercased before they go into a set, so two spellings
// that differ only in case count as duplicates. The later tests tie module types to slots and
// default definitions, then check that each row's spaces and sections name only module types the
// row itself binds. A scoped trace with the row's first name tells which processor a failure
// belongs to.
std::string folded(const char* text) {
    std::string s(text);
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// Unused module entries are skipped, so the "none" type never counts as bound, even when a caller
// asks for it.
bool binds(const ProcessorRow& p, std::uint32_t moduleType) {
    for (const ProcessorModule& m : p.modules)
        if (m.moduleType != kModuleTypeNone && static_cast<std::uint32_t>(m.moduleType) == moduleType) return true;
    return false;
}

TEST(ProcessorRegistry, NamesTypesAndCategoriesAreUnique) {
    const ProcessorTable table = procAll();
    std::set<std::string> names, categories;
    std::set<std::int32_t> targetTypes;
    for (int i = 0; i < table.count; ++i) {
        const ProcessorRow& p = table.rows[i];
        SCOPED_TRACE(p.names[0]);
        EXPECT_TRUE(targetTypes.insert(p.targetType).second);
        // Compares addresses: the lookup must return this very row, not another with equal
        // contents.
        EXPECT_EQ(procOfTargetType(p.targetType), &p);
        // The name and category lists end with a null pointer. The sets span the whole table, so
        // an alias repeated within one row fails too.
        for (const char* const* n = p.names; *n; ++n) EXPECT_TRUE(names.insert(folded(*n)).second) << *n;
        for (const char* const* c = p.categories; *c; ++c) {
            EXPECT_TRUE(categories.insert(folded(*c)).second) << *c;
            EXPECT_EQ(procCategory(*c), p.targetType) << *c;
        }
    }
    // Needs a loop of its own, since a base may be named by a row further down and the set must be
    // complete first.
    for (int i = 0; i < table.count; ++i) {
        if (const char* base = table.rows[i].categoryBase) {
            EXPECT_TRUE(names.count(folded(base))) << base;
        }
    }
    EXPECT_TRUE(names.count(folded(kDerivativeStartName)));
    EXPECT_TRUE(names.count(folded(kDefaultTargetName)));
    EXPECT_EQ(procCategory("no such category"), kDefaultCategory);
}

TEST(ProcessorRegistry, EachModuleTypeHasOneModuleAndOneSetOfDefaults) {
    const ProcessorTable table = procAll();
    std::map<std::int32_t, ModuleSlot> slotOf;
    std::map<std::int32_t, std::pair<int, int>> defineOf;
    for (int i = 0; i < table.count; ++i) {
        const ProcessorRow& p = table.rows[i];
        SCOPED_TRACE(p.names[0]);
        ASSERT_NE(p.moduleType(), kModuleTypeNone);
        for (const ProcessorModule& m : p.modules) {
            if (m.moduleType == kModuleTypeNone) continue;
            ASSERT_LT(m.slot, kModuleSlots);
            // emplace keeps an entry that is already there, so `at` holds the slot first seen for
            // this type and later rows are compared with it.
            const auto [at, added] = slotOf.emplace(m.moduleType, m.slot);
            EXPECT_EQ(at->second, m.slot) << "module type " << m.moduleType;
            EXPECT_EQ(procModuleOf(m.moduleType)->slot, m.slot);
        }
        const int defineUnit = coff::spaceUnit(p.processorId, p.defineClass);
        const auto [at, added] = defineOf.emplace(p.moduleType(), std::make_pair(p.defineClass, defineUnit));
        // Rows that share a main module type must agree on both the define class and the unit that
        // class has for their processor.
        EXPECT_EQ(at->second, std::make_pair(static_cast<int>(p.defineClass), defineUnit));
    }
    EXPECT_EQ(procModuleOf(kModuleTypeNone), nullptr);
    // Every module is reachable, and its entry is named after it.
    std::set<ModuleSlot> used;
    for (const auto& [type, slot] : slotOf) used.insert(slot);
    EXPECT_EQ(used.size(), static_cast<std::size_t>(kModuleSlots));
    for (const ModuleLibrary& lib : kModuleLibraries) {
        // rfind with position 0 can match only at the start, which makes it a prefix test.
        EXPECT_EQ(std::string(lib.entry).rfind("miEntry", 0), 0u) << lib.entry;
        EXPECT_EQ(std::string(lib.library).rfind("qasm32", 0), 0u) << lib.library;
    }
}

TEST(ProcessorRegistry, SpacesAndSectionsUseTheProcessorsOwnModules) {
    const ProcessorTable table = procAll();
    for (int i = 0; i < table.count; ++i) {
        const ProcessorRow& p = table.rows[i];
        SCOPED_TRACE(p.names[0]);
        for (int k = 0; k < p.spaceCount; ++k) {
            EXPECT_TRUE(binds(p, p.spaces[k].moduleType)) << p.spaces[k].name;
            // The keyword lookup is a binary search without regard to case.
            if (k > 0) {
                // Strictly less, so two names that differ only in case compare as 0 and fail as
                // well.
                EXPECT_LT(strcasecmp(p.spaces[k - 1].name, p.spaces[k].name), 0) << p.spaces[k].name;
            }
        }
        for (int k = 0; k < p.sectionCount; ++k) {
            const SectionTemplateRow& s = p.sections[k];
            // A section with module type 0 names no instruction set, so there is nothing to bind.
            if (s.moduleType != 0) {
                EXPECT_TRUE(binds(p, s.moduleType)) << s.name;
            }
        }
    }
}

}  // namespace
