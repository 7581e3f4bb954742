// What the thirteen linker settings pages show and hand back: a plain record
// per page. The list pages hold their own copies of the driver's records and
// a modified mark; the driver takes a list back only when the mark is set.
#pragma once
#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "ide/project/records.h"
#include "ide/settings/linker_nodes.h"

namespace nwb {

constexpr int kLnkMaxSpaces = 6;  // address spaces the Memory Map and Ordering pages show

enum class LnkOutputFormat { HexOnly, CoffOnly, Both };

struct LnkGeneralPage {
    int quiet = 0;
    int suppressWarnings = 0;
    int warningsAsErrors = 0;  // 2: greyed, both warnings switches on
    std::string libraries;     // the library list text
    std::string browseFolder;  // the folder the file browser used last
    bool modified = false;
};

struct LnkOutputPage {
    int mapFile = 0;
    int debugInfo = 0;
    LnkOutputFormat format = LnkOutputFormat::CoffOnly;
    bool modified = false;
};

template <class Node>
struct LnkListPage {
    LnkList<Node> list;
    bool modified = false;
    // The page's copy setter: frees the page's list, copies the given one.
    void Set(const Node* head) { list.CopyFrom(head); }
};

using LnkAssignPage = LnkListPage<LnkAssignNode>;
using LnkBanksPage = LnkListPage<LnkBankNode>;
using LnkRangesPage = LnkListPage<LnkRangeNode>;
using LnkSymbolPage = LnkListPage<LnkSymbolNode>;
using LnkCopiesPage = LnkListPage<LnkCopyNode>;
using LnkLocatePage = LnkListPage<LnkLocateNode>;
using LnkGroupPage = LnkListPage<LnkGroupNode>;
using LnkNoloadPage = LnkListPage<LnkNoloadNode>;

struct LnkBankAreasPage : LnkListPage<LnkBankAreaNode> {
    int overlaySupport = 0;
    int bankVectors = 0;
    uint32_t bankVector = 0;
};

// The Memory Map page edits the target's address spaces in place when it
// stores them; until then it holds one row per space.
struct LnkMemoryPage {
    struct Row {
        std::string name;
        uint32_t start = 0;
        uint32_t length = 0;
    };
    int radix = 0;       // 0 hexadecimal, 1 decimal
    int boundsMode = 0;  // 0 start and end, 1 start and length
    std::array<std::string, kLnkMaxSpaces> captions;
    std::vector<Row> rows;
    bool modified = false;
    // The device database's map of the chip ("Defaults"); none when it cannot answer.
    std::function<bool(std::vector<Row>&)> defaults;

    void LoadMemoryMap(const TARGETINFO& target);
    // Writes the rows' start and length into the target's spaces of the same place.
    void StoreMemoryMap(TARGETINFO& target) const;
};

struct LnkOrderingPage {
    std::array<std::string, kLnkMaxSpaces> captions;
    std::array<std::string, kLnkMaxSpaces> orders;  // names joined by ","
    bool modified = false;
};

// The category indexes of the linker pages, in the category list's order.
enum LnkCategory {
    kLnkGeneral, kLnkOutput, kLnkMemoryMap, kLnkGrouping, kLnkRanges, kLnkSymbols, kLnkOrdering,
    kLnkAssignments, kLnkNoloading, kLnkCopies, kLnkLocating, kLnkOverlayAreas, kLnkOverlays,
};

struct LinkerPages {
    LnkGeneralPage general;
    LnkOutputPage output;
    LnkMemoryPage memory;
    LnkRangesPage ranges;
    LnkSymbolPage symbols;
    LnkLocatePage locate;
    LnkGroupPage group;
    LnkNoloadPage noload;
    LnkOrderingPage ordering;
    LnkAssignPage assign;
    LnkCopiesPage copies;
    LnkBankAreasPage bankAreas;
    LnkBanksPage banks;
    int category = kLnkGeneral;  // the page the sheet shows first
};

}  // namespace nwb
