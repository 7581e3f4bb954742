// Symbols are keyed by their interned name, so a lookup is one hash of a
// pointer; the creation lists keep the orders the map and the search need.
#include "qlink/symtab.h"

#include <algorithm>
#include <cstring>
#include <strings.h>

#include "qlink/messages.h"
#include "platform/pages.h"

#include <cstdlib>
#include <new>

namespace qlink {

void* lnkStorageTake(std::size_t bytes, bool zeroed, bool* mapped) {
    *mapped = false;
    if (bytes >= kLargeStorage && (bytes & (bytes - 1)) == 0) {
        if (void* region = platform::pagesMap(bytes)) {
            *mapped = true;
            return region;
        }
    }
    void* storage = ::operator new(bytes);
    if (zeroed) std::memset(storage, 0, bytes);
    return storage;
}

void lnkStorageGive(void* storage, std::size_t bytes, bool mapped) {
    if (!storage) return;
    if (mapped)
        platform::pagesUnmap(storage, bytes);
    else
        ::operator delete(storage);
}

LinkSymbol* lnkLookupSymbol(const char* name) {
    return g_lnk->globals.find(name);
}

LinkSymbol* lnkGlobalSymbol(const char* name) {
    return g_lnk->globals.findOrAdd(name, [name] {
        LinkSymbol* s = &g_lnk->symbolStore.emplace_back();
        s->name = name;
        g_lnk->globalOrder.push_back(s);
        return s;
    });
}

LinkSymbol* lnkDefineSymbol(LinkInput* module, const char* name, SectionFragment* fragment, std::int32_t value) {
    LinkSymbol* s = lnkGlobalSymbol(name);
    if (s->flags & kSymDefined) {
        lnkError(kErrDuplicate, name);
        return s;
    }
    s->module = module;
    s->fragment = fragment;
    s->flags |= kSymDefined;
    s->symKind = 2;
    s->valueClass = fragment ? kValRelocatable : kValAbsolute;
    s->value = value;
    return s;
}

LinkSymbol* lnkReferSymbol(LinkInput* module, const char* name) {
    LinkSymbol* s = lnkGlobalSymbol(name);
    if (!(s->flags & kSymReported)) {
        if (!(s->flags & kSymDefined)) {
            lnkError(kErrUndefined, name);
            s->flags |= kSymReported;
        } else if (s->flags & kSymCommandPending) {
            lnkError(kErrForward, name);
            s->flags |= kSymReported;
        }
    }
    if (module) s->referrers.addOnce(module, g_lnk->moduleNodes);
    return s;
}

bool lnkRegisterReference(const char* name, bool commandDefined) {
    if (commandDefined) g_lnk->commandReferenced.findOrAdd(name, [name] { return name; });
    bool added = false;
    g_lnk->referenced.findOrAdd(name, [name] { return name; }, &added);
    if (added) g_lnk->referencedOrder.push_back(name);
    return added;
}

bool lnkCommandRegistered(const char* name) { return g_lnk->commandReferenced.find(name) != nullptr; }

std::vector<LinkSymbol*> lnkSortSymbols(int mode) {
    const std::vector<LinkSymbol*>& order = g_lnk->globalOrder;
    const std::size_t n = order.size();
    // Each symbol gets one integer key that orders as the map's comparison
    // does: by address, whether it lies in a section (those first), its
    // space class, then its value; by name, its rank in case-blind order.
    struct Keyed {
        std::uint64_t key;
        LinkSymbol* symbol;
    };
    std::vector<Keyed> all(n);
    if (mode == 0) {
        std::vector<std::uint32_t> byName(n);
        for (std::size_t i = 0; i < n; ++i) byName[i] = static_cast<std::uint32_t>(i);
        std::sort(byName.begin(), byName.end(),
                  [&order](std::uint32_t a, std::uint32_t b) { return strcasecmp(order[a]->name, order[b]->name) < 0; });
        std::uint64_t rank = 0;
        for (std::size_t i = 0; i < n; ++i) {
            if (i && strcasecmp(order[byName[i - 1]]->name, order[byName[i]]->name) != 0) ++rank;
            all[byName[i]] = {rank, order[byName[i]]};
        }
        // Every rank its own: `byName` is already the order the sort below
        // would give.
        if (rank + 1 >= n) {
            std::vector<LinkSymbol*> result(n);
            for (std::size_t i = 0; i < n; ++i) result[i] = order[byName[i]];
            return result;
        }
    } else {
        for (std::size_t i = 0; i < n; ++i) {
            const LinkSymbol* s = order[i];
            const std::uint64_t value = static_cast<std::uint32_t>(s->value);
            all[i] = {s->fragment ? (std::uint64_t{s->fragment->spaceClass} << 32 | value) : (std::uint64_t{1} << 40 | value), order[i]};
        }
    }
    // With no two keys alike the sorted order is the only one; equal keys
    // keep the order the diminishing-gap sort gives them, as they always have.
    std::vector<Keyed> sorted(all);
    std::sort(sorted.begin(), sorted.end(), [](const Keyed& a, const Keyed& b) { return a.key < b.key; });
    bool distinct = true;
    for (std::size_t i = 1; i < n && distinct; ++i) distinct = sorted[i - 1].key != sorted[i].key;
    if (!distinct) {
        sorted = std::move(all);
        for (std::size_t gap = n / 2; gap > 0; gap /= 2) {
            for (std::size_t i = gap; i < n; ++i) {
                for (std::size_t j = i; j >= gap && sorted[j - gap].key > sorted[j].key; j -= gap) std::swap(sorted[j - gap], sorted[j]);
            }
        }
    }
    std::vector<LinkSymbol*> result(n);
    for (std::size_t i = 0; i < n; ++i) result[i] = sorted[i].symbol;
    return result;
}

}  // namespace qlink
