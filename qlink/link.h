// The linker's run state: inputs, modules, fragments, control sections,
// address spaces and symbols of one link. One instance lives at a time; each
// run starts from lnkInit, so the console program and the tool library share
// the code and consecutive runs in one process are independent.
#pragma once
#include <cstdint>
#include <cstdio>
#include <deque>
#include <memory>
#include <new>
#include <string>
#include <utility>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "coff/coff.h"
#include "coff/free_ranges.h"
#include "toolhost/dllentryargs.h"

namespace qlink {

// LinkFlags bits.
constexpr unsigned kFlagOutputName = 0x01;
constexpr unsigned kFlagMap = 0x02;
constexpr unsigned kFlagHex = 0x04;
constexpr unsigned kFlagLd = 0x08;
constexpr unsigned kFlagSym = 0x10;
constexpr unsigned kFlagNoWarnings = 0x20;
constexpr unsigned kFlagQuiet = 0x40;
constexpr unsigned kFlagWarnError = 0x80;
constexpr unsigned kFlagEntry = 0x100;
constexpr unsigned kFlagAbsConflict = 0x200;
constexpr unsigned kFlagRelaxed = 0x400;
constexpr unsigned kFlagBankCalls = 0x800;

// Exit codes of a run: those of every tool.
using toolhost::kExitOk;
using toolhost::kExitErrors;
using toolhost::kExitUsage;
using toolhost::kExitFatal;

// Kinds of inputs.
enum InputKind : std::uint8_t { kInputUnknown = 0, kInputCommand = 1, kInputLibrary = 2, kInputObject = 3, kInputMember = 4 };

// Space classes.
constexpr std::uint8_t kClassSpecial = 128;
constexpr std::uint8_t kClassAssigned = 64;

// Fragment kinds.
constexpr std::uint8_t kFragmentOrdinary = 1;
constexpr std::uint8_t kFragmentSpecial = 7;

// LinkSection flags.
constexpr unsigned kSectAllAbsolute = 0x01;
constexpr unsigned kSectMixed = 0x02;
constexpr unsigned kSectOrdered = 0x04;
constexpr unsigned kSectHasCopies = 0x08;
constexpr unsigned kSectIsCopy = 0x10;
constexpr unsigned kSectBanked = 0x20;
constexpr unsigned kSectAligned = 0x40;
constexpr unsigned kSectNoLoad = 0x100;

// LinkSymbol flags.
constexpr unsigned kSymDefined = 1;
constexpr unsigned kSymReported = 2;
constexpr unsigned kSymCommandPending = 4;

// Expression value classes and kinds.
constexpr std::uint8_t kValNone = 0;
constexpr std::uint8_t kValAbsolute = 1;
constexpr std::uint8_t kValRelocatable = 2;
constexpr std::uint8_t kValSection = 3;
constexpr std::uint8_t kKindUndefined = 0;
constexpr std::uint8_t kKindInteger = 1;
constexpr std::uint8_t kKindFloat = 4;
constexpr std::uint8_t kKindBoolean = 6;

struct LinkInput;
struct LinkSection;
struct AddressSpace;
struct SectionFragment;

struct PadEntry {
    std::uint32_t start = 0;
    std::uint32_t length = 0;
    bool linkerMade = false;
};

struct SectionFragment {
    const char* name = nullptr;  // interned section name
    LinkInput* module = nullptr;
    std::uint8_t spaceClass = 0;
    std::uint8_t kind = kFragmentOrdinary;
    std::uint32_t address = 0;  // virtual address, then the placed address
    std::uint32_t flags = 0;
    std::uint32_t dataOffset = 0, relocOffset = 0, lineOffset = 0;
    std::uint16_t relocCount = 0, lineCount = 0;
    std::uint32_t size = 0;  // addressing units
    std::uint8_t unit = 1;
    std::uint32_t alignment = 0;
    bool defaultAlignment = false;
    bool alignedMark = false;  // placed on its alignment by the packing
    std::uint32_t gap = 0;
    std::vector<std::uint8_t> data;
    std::vector<PadEntry> pads;
    bool modulePads = false;  // pads came from the module
    LinkSection* section = nullptr;
    std::uint32_t sectionSymbolIndex = 0xFFFFFFFFu;
    std::uint32_t sectionNumber = 0;  // 1-based in its module
    long linePosition = -1;           // in the line-number file
    std::uint32_t lineBytes = 0;

    bool absolute() const { return (flags & coff::kSectionAbsolute) != 0; }
};

using coff::RangeEntry;

struct LinkSection {
    const char* name = nullptr;
    AddressSpace* space = nullptr;
    std::vector<SectionFragment*> fragments;  // chain order; placement order after packing
    std::vector<RangeEntry> ranges;           // own range list
    std::uint32_t low = 0, high = 0;
    LinkSection* overlayMaster = nullptr;
    // For an overlay master: the block its overlaid frames share with it.
    std::uint32_t overlayLength = 0, overlayAlignment = 0;
    std::uint32_t base = 0, length = 0;
    unsigned copyCount = 0;
    LinkSection* firstCopy = nullptr;  // for a copy: the section it copies
    std::uint32_t alignment = 0;
    unsigned flags = 0;
    std::uint32_t bankAlignment = 0;  // bank copy without address
    // A copied section's stretches that its copy covers where it runs but
    // that are not its own (between its ranges or absolute pieces).
    std::vector<RangeEntry> copyHoles;
    // Output bookkeeping.
    std::uint32_t number = 0;
    std::uint32_t outDataOffset = 0, outDataSize = 0, outLineOffset = 0, outLineCount = 0;
    std::uint32_t padFirst = 0, padCount = 0;
};

struct CopyRequest {
    LinkSection* section = nullptr;
    bool fixed = false;
    std::uint32_t address = 0;
    std::uint32_t bankAlignment = 0;
};

struct AddressSpace {
    const char* name = nullptr;
    std::uint8_t spaceClass = 0;
    bool group = false;
    std::vector<RangeEntry> freeRanges;
    std::uint32_t low = 0, high = 0;
    std::vector<LinkSection*> byName;
    std::vector<LinkSection*> order;  // placement order
    std::vector<CopyRequest> copies;
    std::vector<SectionFragment*> conflicts;
    std::uint32_t base = 0, top = 0, length = 0;
};

// A list of modules in one run-wide pool of nodes: a symbol's referrers cost
// no heap block of their own, and the first one (most symbols have one) no
// node either.
struct ModuleNode {
    LinkInput* module = nullptr;
    ModuleNode* next = nullptr;
};

class ModuleList {
public:
    class iterator {
    public:
        iterator(LinkInput* first, const ModuleNode* node) : first_(first), node_(node) {}
        LinkInput* operator*() const { return first_ ? first_ : node_->module; }
        iterator& operator++() {
            if (first_) first_ = nullptr;
            else node_ = node_->next;
            return *this;
        }
        bool operator!=(const iterator& o) const { return first_ != o.first_ || node_ != o.node_; }

    private:
        LinkInput* first_;  // not yet visited
        const ModuleNode* node_;
    };
    iterator begin() const { return iterator(first_, rest_); }
    iterator end() const { return iterator(nullptr, nullptr); }
    bool empty() const { return first_ == nullptr; }
    // Appends a module (never null) the list does not hold yet, taking a
    // node from the pool when it is not the first.
    template <class Pool>
    void addOnce(LinkInput* module, Pool& nodes) {
        if (!first_) {
            first_ = module;
            return;
        }
        if (first_ == module) return;
        ModuleNode** link = &rest_;
        for (; *link; link = &(*link)->next)
            if ((*link)->module == module) return;
        *link = &nodes.emplace_back(ModuleNode{module, nullptr});
    }

private:
    LinkInput* first_ = nullptr;
    ModuleNode* rest_ = nullptr;
};

struct LinkSymbol {
    const char* name = nullptr;
    LinkInput* module = nullptr;  // the definer once symKind is 2 (null: a define command)
    SectionFragment* fragment = nullptr;
    const char* defineText = nullptr;  // expression of a define command
    ModuleList referrers;              // in order met
    std::int32_t value = 0;
    unsigned flags = 0;
    std::uint8_t symKind = 5;
    std::uint8_t valueClass = kValNone;
};

struct LibraryMember {
    const char* name = nullptr;
    std::uint32_t size = 0;
    std::uint64_t offset = 0;
    bool loaded = false;
    std::vector<const char*> names;
    std::uint32_t nameBytes = 0;
};

struct CallPair {
    const char* caller = nullptr;
    const char* callee = nullptr;
    // Whether the pair stands in a frame section of its module: an external
    // declaration in code (an assembly routine's `.extern`) records a pair
    // too, and that pair names no frame.
    bool fromFrame = true;
};

// A symbol kept for the absolute file. Its entry and auxiliary entries are
// read back from the module's bytes when the file is written, so the record
// stays small and owns no heap block.
struct KeptSymbol {
    std::uint32_t index = 0;  // in its module
    std::int32_t value = 0;   // static symbols: made an address after placement
    SectionFragment* fragment = nullptr;
    LinkSymbol* global = nullptr;
    KeptSymbol* firstAttached = nullptr;  // a function's debug symbols, in order
    KeptSymbol* nextAttached = nullptr;   // the next one of the same function
    std::uint16_t firstLine = 0, lastLine = 0;
    std::uint8_t auxCount = 0;  // of its entry, so writing need not decode it again
    bool function = false;
};

// Which file an input is: no output of the run may be written over it, and
// a command file is read once.
struct FileIdentity {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    bool operator==(const FileIdentity& o) const { return device == o.device && inode == o.inode; }
};

struct FileIdentityHash {
    std::size_t operator()(const FileIdentity& id) const { return std::hash<std::uint64_t>()(id.inode * 31 + id.device); }
};

// An allocator whose resize leaves new bytes as they are: a module's bytes
// are read over at once, so zeroing them first was wasted work.
template <class T>
struct UnfilledAllocator : std::allocator<T> {
    template <class U>
    struct rebind {
        using other = UnfilledAllocator<U>;
    };
    UnfilledAllocator() = default;
    template <class U>
    UnfilledAllocator(const UnfilledAllocator<U>&) noexcept {}
    template <class U>
    void construct(U* p) noexcept {
        ::new (static_cast<void*>(p)) U;
    }
    template <class U, class... Args>
    void construct(U* p, Args&&... args) {
        ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
    }
};
using ModuleBytes = std::vector<std::uint8_t, UnfilledAllocator<std::uint8_t>>;

struct LinkInput {
    std::string fileName;
    std::string displayName;
    InputKind kind = kInputUnknown;
    FileIdentity identity;  // of the file as opened (a member: none)
    coff::CoffFileHeader header;
    unsigned lineCounter = 0;
    // Objects and members.
    std::string moduleName;
    // Index of the module's ".file" entry, which its line-number entries may name.
    std::uint32_t fileEntryIndex = 0;
    // The ".file" entries after the first: the include files whose lines the
    // module's line-number entries name, each written after the module's own
    // symbols (index in the module, name).
    std::vector<std::pair<std::uint32_t, std::string>> includeFiles;
    ModuleBytes bytes;
    std::uint32_t firstSymbol = 0;
    std::uint32_t symbolCount = 0;
    std::vector<SectionFragment*> fragments;  // by section number - 1; null when dropped
    std::vector<KeptSymbol*> kept;            // in order made (by symbol index)
    std::vector<KeptSymbol*> debug;           // module-level type symbols
    std::vector<CallPair> callPairs;
    // The string table within `bytes` (size 0: the module has none).
    std::uint32_t stringsAt = 0, stringsSize = 0;
    // Libraries.
    std::vector<LibraryMember> members;
    LinkInput* library = nullptr;  // of a member
    LibraryMember* member = nullptr;
};

struct BankArea {
    const char* name = nullptr;
    const char* spaceName = nullptr;
    std::uint8_t spaceClass = 0;
    std::uint32_t start = 0, end = 0;
};

struct GroupDef {
    const char* name = nullptr;
    std::vector<const char*> members;
    AddressSpace* space = nullptr;
    AddressSpace* target = nullptr;
};

struct AssignRecord {
    const char* section = nullptr;
    const char* spaceName = nullptr;
    std::uint8_t spaceClass = 0;
    bool used = false;
    bool refused = false;  // into a space of another unit width: reported once
};

struct ExprValue {
    LinkSymbol* base = nullptr;
    std::int32_t value = 0;
    // An integer's value without wrapping: constants, symbols and function
    // values read as unsigned 32-bit numbers, sums, differences, products and
    // left shifts kept exact. `value` is its low 32 bits. Addresses are taken
    // from it, so one written as a sum past FFFFFFFFh is refused, not wrapped.
    std::int64_t exact = 0;
    bool beyond = false;  // some step left 64 bits, or worked on a value no 32 bits hold
    double real = 0.0;
    std::uint8_t valueClass = kValNone;
    std::uint8_t kind = kKindUndefined;
};

// Storage for the run's large tables: a region with large pages when
// `bytes` is a power of two of at least kLargeStorage, the heap otherwise.
// Large pages matter: a long link touches hundreds of megabytes once, and
// faulting them in a small page at a time cost more than the work in them.
// The memory comes zeroed when `zeroed` asks for it.
inline constexpr std::size_t kLargeStorage = std::size_t{2} << 20;
void* lnkStorageTake(std::size_t bytes, bool zeroed, bool* mapped);
void lnkStorageGive(void* storage, std::size_t bytes, bool mapped);

// Records that keep their addresses for the whole run, made in chunks: the
// first few of 64 KiB from the heap, then regions of large pages, so a small
// link stays small and a large one needs few heap blocks and few faults.
template <class T>
class RecordPool {
public:
    RecordPool() = default;
    RecordPool(const RecordPool&) = delete;
    RecordPool& operator=(const RecordPool&) = delete;
    ~RecordPool() {
        for (std::size_t c = 0; c < chunks_.size(); ++c) {
            const Chunk& chunk = chunks_[c];
            const std::size_t n = c + 1 == chunks_.size() ? used_ : chunk.capacity;
            for (std::size_t i = 0; i < n; ++i) chunk.records[i].~T();
            lnkStorageGive(chunk.records, chunk.bytes, chunk.mapped);
        }
    }
    template <class... Args>
    T& emplace_back(Args&&... args) {
        if (chunks_.empty() || used_ == chunks_.back().capacity) grow();
        T* record = new (chunks_.back().records + used_) T(std::forward<Args>(args)...);
        ++used_;
        return *record;
    }

private:
    static constexpr std::size_t kSmallChunks = 4;
    static constexpr std::size_t kSmallBytes = 65536;
    struct Chunk {
        T* records;
        std::size_t capacity;
        std::size_t bytes;
        bool mapped;
    };
    void grow() {
        chunks_.reserve(chunks_.size() + 1);
        std::size_t bytes = chunks_.size() < kSmallChunks ? kSmallBytes : kLargeStorage;
        if (bytes < sizeof(T)) bytes = sizeof(T);
        bool mapped = false;
        void* storage = lnkStorageTake(bytes, false, &mapped);
        chunks_.push_back({static_cast<T*>(storage), bytes / sizeof(T), bytes, mapped});
        used_ = 0;
    }
    std::vector<Chunk> chunks_;
    std::size_t used_ = 0;
};

// Entries keyed by interned name: open addressing on the name's address,
// one pointer per slot (the entry carries its own name), so an entry costs a
// slot and no heap block. `KeyOf` gives an entry's name.
template <class Entry, class KeyOf>
class NameTable {
public:
    NameTable() = default;
    NameTable(const NameTable&) = delete;
    NameTable& operator=(const NameTable&) = delete;
    ~NameTable() { lnkStorageGive(slots_, capacity_ * sizeof(Entry), mapped_); }
    std::size_t size() const { return count_; }
    // The entry of a name; null when missing.
    Entry find(const char* name) const {
        if (capacity_ == 0) return nullptr;
        for (std::size_t i = home(name);; i = (i + 1) & mask_) {
            if (!slots_[i]) return nullptr;
            if (KeyOf()(slots_[i]) == name) return slots_[i];
        }
    }
    // The entry of a name, made by `make` when missing; `added` tells which.
    template <class Make>
    Entry findOrAdd(const char* name, Make make, bool* added = nullptr) {
        if (2 * (count_ + 1) > capacity_) reserve(count_ + 1);
        std::size_t i = home(name);
        for (; slots_[i]; i = (i + 1) & mask_) {
            if (KeyOf()(slots_[i]) == name) {
                if (added) *added = false;
                return slots_[i];
            }
        }
        slots_[i] = make();
        ++count_;
        if (added) *added = true;
        return slots_[i];
    }
    // Empties the table and gives its storage back.
    void release() {
        lnkStorageGive(slots_, capacity_ * sizeof(Entry), mapped_);
        slots_ = nullptr;
        capacity_ = mask_ = count_ = 0;
        mapped_ = false;
    }
    // Room for `count` names without growing (the table stays at most half full).
    void reserve(std::size_t count) {
        std::size_t size = 64;
        while (size < 2 * count) size *= 2;
        if (size <= capacity_) return;
        bool mapped = false;
        auto* slots = static_cast<Entry*>(lnkStorageTake(size * sizeof(Entry), true, &mapped));
        Entry* const old = slots_;
        const std::size_t oldCapacity = capacity_;
        const bool oldMapped = mapped_;
        slots_ = slots;
        capacity_ = size;
        mapped_ = mapped;
        mask_ = size - 1;
        for (std::size_t o = 0; o < oldCapacity; ++o) {
            if (!old[o]) continue;
            std::size_t i = home(KeyOf()(old[o]));
            while (slots_[i]) i = (i + 1) & mask_;
            slots_[i] = old[o];
        }
        lnkStorageGive(old, oldCapacity * sizeof(Entry), oldMapped);
    }

private:
    std::size_t home(const char* name) const {
        auto bits = static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(name));
        bits *= 0x9E3779B97F4A7C15ull;
        return static_cast<std::size_t>(bits >> 32) & mask_;
    }
    Entry* slots_ = nullptr;  // zeroed: every slot empty
    std::size_t capacity_ = 0;
    std::size_t mask_ = 0;
    std::size_t count_ = 0;
    bool mapped_ = false;
};

struct SymbolName {
    const char* operator()(const LinkSymbol* s) const { return s->name; }
};
using SymbolTable = NameTable<LinkSymbol*, SymbolName>;

// The referenced-name table holds the interned names themselves.
struct SameName {
    const char* operator()(const char* name) const { return name; }
};
using NameSet = NameTable<const char*, SameName>;

// Everything one run owns. Records are owned by the deques and pools and
// live until the next lnkInit.
struct LinkState {
    unsigned flags = 0;
    unsigned errors = 0;
    unsigned warnings = 0;
    std::string outputBase = "a";
    std::string mapName;
    std::string entryText;
    coff::CoffFileHeader outHeader;
    std::int32_t bankVector = 0;
    std::int32_t bankSize = 0;
    bool orvoNCode = false;  // an input holds OrvoN code under OrvoB's processor id

    std::string tempCommandName, tempLineName, tempMemberName;
    std::FILE* tempCommand = nullptr;
    std::FILE* tempLines = nullptr;

    std::deque<LinkInput> inputStore;
    std::vector<LinkInput*> inputs;  // in list order
    std::unordered_set<FileIdentity, FileIdentityHash> commandFiles;
    std::vector<LinkInput*> named;  // by the command file in its first pass
    LinkInput* current = nullptr;    // file of scanner messages

    RecordPool<SectionFragment> fragmentStore;
    std::deque<LinkSection> sectionStore;
    std::deque<AddressSpace> spaceStore;
    std::vector<AddressSpace*> spaces;
    RecordPool<LinkSymbol> symbolStore;
    SymbolTable globals;
    std::vector<LinkSymbol*> globalOrder;  // creation order (oldest first)
    NameSet referenced;
    NameSet commandReferenced;  // names a define command registered
    std::vector<const char*> referencedOrder;
    RecordPool<KeptSymbol> keptStore;
    RecordPool<ModuleNode> moduleNodes;  // of the symbols' module lists
    // Kept debug records whose value is an address in their section (statics, a function's
    // blocks): made addresses after placement.
    std::vector<KeptSymbol*> statics;
    std::unordered_map<const char*, std::pair<LinkInput*, LibraryMember*>> libraryIndex;

    std::vector<BankArea> bankAreas;
    std::deque<GroupDef> groups;
    std::vector<AssignRecord> assigns;
    std::vector<LinkSymbol*> defines;

    LinkInput* entryModule = nullptr;
    bool entryFromCommand = false;
    std::uint32_t entryPoint = 0;
    std::uint32_t symbolCounter = 0;
    std::uint32_t timeStamp = 0;
    unsigned commandLineChunks = 1;  // lines the command line takes in the intermediate file
    std::vector<const char*> pendingReferences;  // names registered by the module being read
    // One module's interned names by symbol index while its relocations are
    // read or applied (null: not interned yet); most names recur there.
    std::vector<const char*> moduleNames;
};

extern LinkState* g_lnk;

// Creates a fresh LinkState (names and symbol tables initialised).
void lnkInit();
// The space of a class, created with its default range when missing.
AddressSpace* lnkSpaceForClass(std::uint8_t spaceClass);

}  // namespace qlink
