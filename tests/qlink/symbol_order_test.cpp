// The map's symbol lists: sorted by name (case-blind) or by address, and
// symbols whose keys are equal in the order a diminishing-gap sort leaves
// them, which is the order every earlier map showed.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>
#include <strings.h>

#include "names/nametable.h"
#include "qlink/link.h"
#include "qlink/symtab.h"

namespace {

using namespace qlink;

// One symbol to define: `define` turns it into a linker symbol, and symbols with the same nonzero
// spaceClass share a fragment.
struct Sym {
    std::string name;
    std::int32_t value;
    int spaceClass;  // 0: no section
};

// The order as the maps have always had it.
std::vector<LinkSymbol*> expectedOrder(int mode) {
    // Sorts a copy of the pointer list, so g_lnk->globalOrder keeps its own order for the next
    // mode.
    std::vector<LinkSymbol*> all = g_lnk->globalOrder;
    auto greater = [mode](const LinkSymbol* a, const LinkSymbol* b) {
        if (mode == 0) return strcasecmp(a->name, b->name) > 0;
        // A symbol without a fragment counts as greater than one with, so it goes last whatever
        // its address.
        const bool fa = a->fragment != nullptr, fb = b->fragment != nullptr;
        if (fa != fb) return fb;
        if (fa && a->fragment->spaceClass != b->fragment->spaceClass) return a->fragment->spaceClass > b->fragment->spaceClass;
        // The casts make addresses unsigned: -1 becomes 0xFFFFFFFF and sorts after 0x7FFFFFFF.
        return static_cast<std::uint32_t>(a->value) > static_cast<std::uint32_t>(b->value);
    };
    const std::size_t n = all.size();
    // Gaps halve down to 1, and the steps must stay exactly so, since they decide how ties fall.
    // Keys 2a, 2b, 1, 3: gap 2 swaps 2a with 1, and gap 1 then leaves 1, 2b, 2a, 3, so the equal
    // keys end up reversed. With fewer than two symbols the gap starts at 0 and nothing runs.
    for (std::size_t gap = n / 2; gap > 0; gap /= 2)
        for (std::size_t i = gap; i < n; ++i)
            for (std::size_t j = i; j >= gap && greater(all[j - gap], all[j]); j -= gap) std::swap(all[j - gap], all[j]);
    return all;
}

std::vector<std::string> names(const std::vector<LinkSymbol*>& symbols) {
    std::vector<std::string> out;
    for (const LinkSymbol* s : symbols) out.push_back(s->name);
    return out;
}

void define(const std::vector<Sym>& symbols) {
    lnkInit();
    SectionFragment* byClass[256] = {};
    for (const Sym& s : symbols) {
        LinkSymbol* g = lnkGlobalSymbol(nameIntern(s.name.c_str()));
        g->value = s.value;
        if (s.spaceClass) {
            // A reference into the table, so the fragment made for the first symbol of a class is
            // found again by later ones. These pointers must stay valid while fragmentStore grows.
            SectionFragment*& f = byClass[s.spaceClass];
            if (!f) {
                f = &g_lnk->fragmentStore.emplace_back();
                f->spaceClass = static_cast<std::uint8_t>(s.spaceClass);
            }
            g->fragment = f;
        }
    }
}

// The fixed seed repeats the same symbols on every run; count and values must be positive.
std::vector<Sym> randomSymbols(unsigned seed, int count, int values) {
    std::mt19937 random(seed);
    std::vector<Sym> out;
    const char* cases[] = {"lab", "LAB", "Lab"};
    for (int i = 0; i < count; ++i) {
        const int classes[] = {0, 1, 2, 8};
        // Subtracting a quarter makes some addresses negative: values 8 gives -2 to 5.
        out.push_back({std::string(cases[random() % 3]) + std::to_string(random() % (count / 2 + 1)) + "_" + std::to_string(i % 7),
                       static_cast<std::int32_t>(random() % values) - values / 4, classes[random() % 4]});
    }
    return out;
}

TEST(SymbolOrder, ByNameAndByAddressAsTheMapsHaveShownThem) {
    struct Case {
        const char* what;
        std::vector<Sym> symbols;
    };
    // By address the first case gives Beta, zeta, delta, alpha, eps, gamma.
    const Case cases[] = {
        {"distinct keys: sections before the rest, classes rising, addresses unsigned",
         {{"zeta", 0x10, 8}, {"alpha", -1, 8}, {"Beta", 0x10, 2}, {"gamma", 5, 0}, {"delta", 0x7FFFFFFF, 8}, {"eps", 0, 0}}},
        {"equal addresses in one class and names equal but for case",
         {{"one", 4, 8}, {"TWO", 4, 8}, {"two", 4, 8}, {"Three", 4, 8}, {"four", 2, 8}, {"One", 4, 8}, {"five", 4, 0},
          {"six", 4, 0}, {"FOUR", 3, 8}}},
        {"many ties", randomSymbols(1, 300, 8)},
        {"few ties", randomSymbols(2, 1000, 1 << 20)},
        {"no symbols", {}},
        {"one symbol", {{"only", 1, 1}}},
    };
    for (const Case& c : cases) {
        define(c.symbols);
        // Names are compared with their case, so swapped ties such as TWO and two show up.
        for (int mode : {0, 1}) EXPECT_EQ(names(lnkSortSymbols(mode)), names(expectedOrder(mode))) << c.what << ", mode " << mode;
    }
}

}  // namespace
