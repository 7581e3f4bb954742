/*
 * Evaluates C-like expressions against the target's memory and writes typed values back into it.
 * The text is cut into tokens and parsed into a tree of Node, where each name found by the symbol
 * finder carries a chain of TypeNode built from its debug record. compute() walks the tree to a
 * Place and reads memory on the way; build() then turns the bytes into a tree of ExprValue, which
 * FormatValue writes as text. The steps share fetch, loadAddress and loadClass, which hold the
 * result of the latest scalar load, so an inner load must finish before the outer one. The widths
 * and byte order come from SelectExpressionTarget and must be set before an evaluation.
 */
#include "ide/debug/watch_engine.h"

#include <algorithm>
#include <cctype>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <new>

#include "coff/coff.h"
#include "ide/debug/debug_host.h"
#include "ide/debug/family_rows.h"

namespace nwb {

namespace {

// Base type codes: the low four bits of a symbol's type. Codes 10 and 15 name no value type and
// show as void.
enum BaseCode {
    // These numbers index the width table that SelectExpressionTarget fills, and build() takes the
    // value kind from them as code minus one, so a change here must be carried to both.
    kVoid = 0, kChar = 1, kShort = 2, kInt = 3, kLong = 4, kFloat = 5, kDouble = 6, kStruct = 7, kUnion = 8,
    kEnum = 9, kNoValue10 = 10, kUChar = 11, kUShort = 12, kUInt = 13, kULong = 14, kNoValue15 = 15,
};
constexpr uint32_t kBaseCodeBits = 0x0F;
// The width table has an entry for every base code (a pointer's base takes its width from it).
constexpr std::size_t kWidthCodes = kBaseCodeBits + 1;
// The derived types above the base code: up to kDerivedLevels fields of kDerivedBits each from
// bit kDerivedShift on, the outermost first; a field holds a DerivedCode.
constexpr int kDerivedLevels = 6;
constexpr int kDerivedShift = 4;
constexpr int kDerivedBits = 2;
constexpr uint32_t kDerivedMask = (1u << kDerivedBits) - 1;
// With the base code in the low four bits, int *a[3] has type 0x73: base 3 (int), then 3 (array)
// in bits 4 and 5, then 1 (pointer) in bits 6 and 7.
enum DerivedCode { kDerivedNone = 0, kDerivedPointer = 1, kDerivedFunction = 2, kDerivedArray = 3 };
// The space word: one space class for each node of the chain, kSpaceClassBits each; the
// outermost node's class in the lowest field, the classes of the nodes inside it from bit
// kInnerClassShift on (a class of 0 takes the class of the node outside it).
constexpr int kSpaceClassBits = 2;
constexpr uint32_t kSpaceClassMask = (1u << kSpaceClassBits) - 1;
constexpr int kInnerClassShift = 4;
// Type-chain node kinds (the derived ones have their derived codes' numbers).
enum TypeKind { kTypePointer = kDerivedPointer, kTypeFunction = kDerivedFunction, kTypeArray = kDerivedArray, kTypeBase = 4 };
// Parse-tree node kinds.
enum NodeKind { kNodeConstant = 6, kNodeSymbol = 7, kNodeMember = 8, kNodeLoad = 9, kNodeSubscript = 10 };

// The largest request read() makes of the host in one call; longer objects are read in several
// pieces.
constexpr uint32_t kPieceUnits = 512;
// Limits one object to 64 KB, so that a huge array in the debug information is refused before its
// buffer is allocated.
constexpr std::size_t kMaxObjectBytes = 65536;
// Bounds the recursion of parseExpr and of build(), so that deeply nested parentheses, stars or
// types end in a message and do not exhaust the stack.
constexpr int kMaxParseDepth = 200;
constexpr int kMaxTypeDepth = 16;
// A register variable's symbol value is one of these numbers; compute() accepts no others and
// hands the number to the register reader as it is.
constexpr int kRegisterDE = 4, kRegisterHL = 8;

struct TypeNode;
using TypePtr = std::shared_ptr<TypeNode>;
// An enumerator has a null type, which is how the parser refuses it as a member and build() passes
// over it.
struct Member {
    std::string name;
    int32_t value;  // bit offset, or an enumerator's value
    TypePtr type;
};
// One link of a type, from the outermost derivation to the base type at the end: int *a[3] is an
// array node with dim 3, then a pointer node, then the base node. Widths are in bits. spaceClass
// tells where the object of this node lies, and pointerWidth is the size of a pointer to the node
// behind it.
struct TypeNode {
    int kind = kTypeBase;
    uint32_t dim = 0;
    int spaceClass = 0;
    uint32_t pointerWidth = 16;
    int baseCode = kVoid;
    uint32_t width = 0;
    std::vector<Member> members;
    TypePtr next;
};

// The types whose expressions stand for an address and are not loaded as one value. Functions and
// arrays count too, which is why wrap() leaves them alone and evaluate() must sort out functions
// first.
bool isAggregate(const TypePtr& t) {
    return t->kind == kTypeArray || t->kind == kTypeFunction ||
           (t->kind == kTypeBase && (t->baseCode == kStruct || t->baseCode == kUnion));
}
bool isStructOrUnion(const TypePtr& t) {
    return t && t->kind == kTypeBase && (t->baseCode == kStruct || t->baseCode == kUnion);
}
bool isSigned(int code) { return code >= kChar && code <= kLong; }
// An enumeration reads and takes values as a signed int does.
bool isSignedField(int code) { return isSigned(code) || code == kEnum; }
// Enumerations are left out: an enum cannot be a subscript, and assign() has to name kEnum beside
// this test.
bool isInteger(int code) { return (code >= kChar && code <= kLong) || (code >= kUChar && code <= kULong); }

// Bits taken by an object of this type. An array's product is computed in 64 bits and held at
// 0xFFFFFFFF, so an absurd dimension cannot wrap round to a small size that would pass the object
// limit.
uint32_t typeWidth(const TypePtr& t) {
    switch (t->kind) {
        case kTypePointer: return t->pointerWidth;
        case kTypeFunction: return 0;
        case kTypeArray: return t->next ? static_cast<uint32_t>(std::min<uint64_t>(uint64_t{t->dim} * typeWidth(t->next), 0xFFFFFFFFu)) : 0;
        default: return t->width;
    }
}

struct Symbol {
    std::string name;
    TypePtr type;
    uint32_t value = 0;
    uint8_t storageClass = 0;
};

// A load or member node has one kid, the place it works on; a subscript has two, the base and then
// the index. constant holds a literal index or a member's bit offset, by kind.
struct Node {
    int kind = kNodeConstant;
    TypePtr type;
    int64_t constant = 0;
    Symbol symbol;
    std::string member;
    std::vector<std::unique_ptr<Node>> kids;
};
using NodePtr = std::unique_ptr<Node>;

// The result of compute(). For a symbol, member, subscript or aggregate, address is where the
// object lies; after a scalar load it is the loaded value itself, which is how a pointer's value
// becomes the address of the next step.
struct Place {
    uint64_t address = 0;
    uint32_t bitOffset = 0;
    bool fromRegister = false;
};

// Carries just the pointer, so the text thrown must outlive the unwinding; the kMsg constants do.
struct EvalError {
    const char* message;
};

}  // namespace

struct ExpressionEngine::Impl {
    Impl(DebugHost& h, SymbolFinder f, RegisterPairReader r, AddressPlacer p)
        : host(h), finder(std::move(f)), registers(std::move(r)), placer(std::move(p)) {}
    DebugHost& host;
    SymbolFinder finder;
    RegisterPairReader registers;
    AddressPlacer placer;
    // The row of the selected target's family.
    const ExpressionTarget* target = &FamilyRowOf(0).expression;
    // In bits, indexed by base code; all zero until SelectExpressionTarget has run, which the
    // constructor sees to.
    uint32_t widths[kWidthCodes] = {};
    bool bigEndian = true;
    int64_t pc = 0, frameBase = 0;
    std::vector<uint8_t> fetch;  // the bytes last read
    // Where the latest scalar load took its bytes, already passed through placed(). assign()
    // writes back to this address and must not place it a second time.
    uint64_t loadAddress = 0;
    // The space class of the latest scalar load, or -1 when the value came from a register pair,
    // which assign() refuses to write.
    int loadClass = 0;
    // The tag list that came with the symbol looked up last; findTag() searches it, so
    // parsePrimary sets it before it builds the symbol's type.
    DebugTag* tags = nullptr;
    Symbol lastVariable;

    // ---- widths, classes and space codes ----
    static std::size_t column(int cls) { return static_cast<std::size_t>(SpaceClassIndex(cls)); }
    uint32_t pointerWidth(int cls) const { return target->pointerWidth[column(cls)]; }
    int readCode(int cls) const { return target->readCode[column(cls)]; }
    int writeCode(int cls) const { return target->writeCode[column(cls)]; }

    // ---- type chains ----
    const DebugTag* findTag(uint32_t index) const {
        for (const DebugTag* t = tags; t; t = t->nextAll)
            if (t->index == index) return t;
        return nullptr;
    }

    // The chain of a symbol. forcedClass >= 0 gives every node that class
    // (members of an aggregate); `depth` bounds nested aggregates.
    TypePtr buildChain(const DebugSymbol& s, int forcedClass, bool pointerOnWay, int depth) {
        // Works in steps: the derived nodes from the type word, the base node with its width, the
        // space class of each node, the links between them, and last the members of a struct,
        // union or enum.
        std::vector<TypePtr> nodes;
        int dimIndex = 0;
        bool hasPointer = false;
        for (int k = 0; k < kDerivedLevels; ++k) {
            const auto d = static_cast<DerivedCode>((s.type >> (kDerivedShift + kDerivedBits * k)) & kDerivedMask);
            if (d == kDerivedNone) continue;
            auto n = std::make_shared<TypeNode>();
            n->kind = d == kDerivedPointer ? kTypePointer : d == kDerivedFunction ? kTypeFunction : kTypeArray;
            if (d == kDerivedPointer) hasPointer = true;
            // Dimensions are used up in the order of the array nodes; an array beyond the record's
            // dims gets dimension 0.
            if (d == kDerivedArray) n->dim = dimIndex < static_cast<int>(std::size(s.dims)) ? s.dims[dimIndex++] : 0;
            nodes.push_back(n);
        }
        auto base = std::make_shared<TypeNode>();
        base->kind = kTypeBase;
        base->baseCode = static_cast<int>(s.type & kBaseCodeBits);
        // The symbol's size covers the whole object, so the leading array dimensions are divided
        // out: int a[3][4] of 192 bits gives 192 / 3 / 4 = 16 for the element. A dimension of 0
        // divides by 1.
        uint64_t width = s.size;
        for (const TypePtr& n : nodes) {
            if (n->kind != kTypeArray) break;
            width /= n->dim ? n->dim : 1;
        }
        base->width = static_cast<uint32_t>(width);
        const DebugTag* tag = (base->baseCode == kStruct || base->baseCode == kUnion || base->baseCode == kEnum)
                                  ? findTag(s.tagIndex) : nullptr;
        // With a pointer in the chain the symbol's size does not describe the base type, so the
        // width comes from the table, or from the tag for a struct or union, for which the table
        // has 0.
        if (hasPointer) base->width = widths[base->baseCode];
        if (hasPointer && tag && base->baseCode != kEnum) base->width = tag->size;
        nodes.push_back(base);
        // Space classes, outermost node first.
        const int n = static_cast<int>(nodes.size()) - 1;
        const uint32_t w = s.spaceWord;
        // Lines the classes up with the outermost node in the highest field and the base in the
        // lowest. For char *p with space word 0x21, n is 1 and v is (1 << 2) | 2 = 6: the pointer
        // itself lies in class 1 and the char it points to in class 2.
        const uint64_t v = (uint64_t{w & kSpaceClassMask} << (kSpaceClassBits * n)) | (w >> kInnerClassShift);
        int previous = static_cast<int>(w & kSpaceClassMask);
        for (int k = 0; k <= n; ++k) {
            int cls = static_cast<int>((v >> (kSpaceClassBits * (n - k))) & kSpaceClassMask);
            if (cls == 0) cls = previous;
            if (forcedClass >= 0) cls = forcedClass;
            nodes[static_cast<std::size_t>(k)]->spaceClass = cls;
            previous = cls;
        }
        for (std::size_t k = 0; k + 1 < nodes.size(); ++k) {
            nodes[k]->next = nodes[k + 1];
            // A pointer's width follows the class of what it points to, not the class it is stored
            // in, so the classes must be settled before this loop.
            nodes[k]->pointerWidth = pointerWidth(nodes[k + 1]->spaceClass);
        }
        base->pointerWidth = pointerWidth(base->spaceClass);
        // Members: the variable's own aggregate always, nested ones only
        // when no pointer lies on the way to them.
        if (tag && (depth == 0 || (!pointerOnWay && !hasPointer)) && depth < kMaxTypeDepth) {
            for (const DebugSymbol* m = tag->members; m; m = m->next) {
                Member mem;
                // The first character of the recorded name is dropped, so that it compares equal
                // to the name as typed; parsePrimary does the reverse and puts an underscore
                // before the name it looks up.
                mem.name = m->name[0] ? m->name + 1 : "";
                mem.value = m->value;
                // Members lie inside the aggregate, so they are forced to its space class whatever
                // their own space word says. Enumerators are given no type.
                if (base->baseCode != kEnum)
                    mem.type = buildChain(*m, base->spaceClass, pointerOnWay || hasPointer, depth + 1);
                base->members.push_back(std::move(mem));
            }
        }
        return nodes.front();
    }

    // ---- parser ----
    struct Token {
        enum Kind { End, Ident, Number, Arrow, LParen, RParen, LBracket, RBracket, Dot, Star, Illegal } kind;
        std::string text;
        uint64_t number = 0;
    };
    std::vector<Token> tokens;
    std::size_t at = 0;
    int depthNow = 0;

    // Does not fail by itself: an unknown character becomes an Illegal token, which no parser rule
    // accepts. The End token closes the list, so peek() has a token to look at even for empty
    // text.
    void lex(const std::string& text) {
        tokens.clear();
        at = 0;
        std::size_t i = 0;
        while (i < text.size()) {
            const unsigned char c = static_cast<unsigned char>(text[i]);
            if (c == ' ' || c == '\t') {
                ++i;
            } else if (std::isalpha(c) || c == '_') {
                std::size_t j = i;
                while (j < text.size() && (std::isalnum(static_cast<unsigned char>(text[j])) || text[j] == '_')) ++j;
                tokens.push_back({Token::Ident, text.substr(i, j - i)});
                i = j;
            } else if (std::isdigit(c)) {
                uint64_t v = 0;
                while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i]))) {
                    // Held at 32 bits after each digit, so a long row of digits cannot overflow
                    // the 64-bit sum.
                    v = std::min<uint64_t>(v * 10 + static_cast<uint64_t>(text[i] - '0'), 0xFFFFFFFFu);
                    ++i;
                }
                tokens.push_back({Token::Number, "", v});
            } else if (c == '-' && i + 1 < text.size() && text[i + 1] == '>') {
                tokens.push_back({Token::Arrow, "->"});
                i += 2;
            } else {
                Token::Kind k = Token::Illegal;
                switch (c) {
                    case '(': k = Token::LParen; break;
                    case ')': k = Token::RParen; break;
                    case '[': k = Token::LBracket; break;
                    case ']': k = Token::RBracket; break;
                    case '.': k = Token::Dot; break;
                    case '*': k = Token::Star; break;
                    default: break;
                }
                tokens.push_back({k, std::string(1, static_cast<char>(c))});
                ++i;
            }
        }
        tokens.push_back({Token::End, ""});
    }
    const Token& peek() const { return tokens[at]; }
    bool accept(Token::Kind k) {
        if (tokens[at].kind != k) return false;
        ++at;
        return true;
    }
    [[noreturn]] static void fail(const char* message) { throw EvalError{message}; }

    // Puts a load over a scalar place so that the node stands for the value. Arrays, structures
    // and functions stay places, since a following subscript or member needs their address.
    NodePtr wrap(NodePtr n) {
        if (isAggregate(n->type)) return n;
        auto load = std::make_unique<Node>();
        load->kind = kNodeLoad;
        load->type = n->type;
        load->kids.push_back(std::move(n));
        return load;
    }

    NodePtr parseExpr() {
        // The count is not taken back when fail() throws; parse() sets it to 0 before each
        // expression.
        if (++depthNow > kMaxParseDepth) fail(kMsgExpressionError);
        NodePtr result;
        if (accept(Token::Star)) {
            // The operand is a whole expression, so the star binds looser than the postfix
            // operators: *p[1] loads what p[1] points to. An array operand works as the address of
            // its first element.
            NodePtr operand = parseExpr();
            if (operand->type->kind != kTypePointer && operand->type->kind != kTypeArray) fail(kMsgNonPointer);
            auto load = std::make_unique<Node>();
            load->kind = kNodeLoad;
            load->type = operand->type->next;
            if (!load->type) fail(kMsgExpressionError);
            load->kids.push_back(std::move(operand));
            result = std::move(load);
        } else {
            result = parsePostfix();
        }
        --depthNow;
        return result;
    }

    NodePtr parsePrimary() {
        if (peek().kind == Token::Ident) {
            const std::string name = tokens[at++].text;
            const std::string prefixed = "_" + name;
            // The program counter and frame base of the evaluation go along, so that the finder
            // can choose the symbol visible at the stop. Without a finder each name is unknown.
            SymbolLookup found = finder ? finder(prefixed.c_str(), pc, frameBase) : SymbolLookup{};
            if (!found.found) fail(kMsgUnknownVariable);
            tags = found.tags;
            auto n = std::make_unique<Node>();
            n->kind = kNodeSymbol;
            n->symbol.name = name;
            n->symbol.type = buildChain(found.symbol, -1, false, 0);
            n->symbol.value = static_cast<uint32_t>(found.symbol.value);
            n->symbol.storageClass = found.symbol.storageClass;
            n->type = n->symbol.type;
            lastVariable = n->symbol;
            return wrap(std::move(n));
        }
        if (accept(Token::LParen)) {
            NodePtr inner = parseExpr();
            if (!accept(Token::RParen)) fail(kMsgExpressionError);
            return inner;
        }
        // A number ends up here too: constants are accepted just as a subscript, by parsePostfix.
        fail(kMsgExpressionError);
    }

    static const Member* findMember(const TypePtr& aggregate, const std::string& name) {
        for (const Member& m : aggregate->members)
            if (m.name == name) return &m;
        return nullptr;
    }

    NodePtr memberNode(NodePtr aggregate, const Member& m) {
        auto n = std::make_unique<Node>();
        n->kind = kNodeMember;
        n->type = m.type;
        n->member = m.name;
        n->constant = m.value;
        n->kids.push_back(std::move(aggregate));
        return wrap(std::move(n));
    }

    NodePtr parsePostfix() {
        NodePtr left = parsePrimary();
        for (;;) {
            if (accept(Token::Dot)) {
                if (peek().kind != Token::Ident) fail(kMsgExpressionError);
                const std::string name = tokens[at++].text;
                // The left side was not loaded by wrap() if it is a struct or union, so its node
                // still yields an address the member's offset can be added to.
                if (!isStructOrUnion(left->type)) fail(kMsgNotAggregate);
                const Member* m = findMember(left->type, name);
                if (!m || !m->type) fail(kMsgMemberNotFound);
                left = memberNode(std::move(left), *m);
            } else if (accept(Token::Arrow)) {
                if (peek().kind != Token::Ident) fail(kMsgExpressionError);
                const std::string name = tokens[at++].text;
                if (left->type->kind != kTypePointer) fail(kMsgNonPointer);
                if (!isStructOrUnion(left->type->next)) fail(kMsgNotAggregatePointer);
                const Member* m = findMember(left->type->next, name);
                if (!m || !m->type) fail(kMsgNotMember);
                // Builds the same tree as (*p).m: a load with the structure's type over the
                // pointer's value, then the member on top.
                auto load = std::make_unique<Node>();
                load->kind = kNodeLoad;
                load->type = left->type->next;
                load->kids.push_back(std::move(left));
                left = memberNode(std::move(load), *m);
            } else if (accept(Token::LBracket)) {
                if (left->type->kind != kTypeArray && left->type->kind != kTypePointer) fail(kMsgNotArray);
                NodePtr index;
                // Looking one token further is within the list, because a Number token always has
                // at least the End token behind it. Any other index must be an expression of
                // integer type.
                if (peek().kind == Token::Number && tokens[at + 1].kind == Token::RBracket) {
                    index = std::make_unique<Node>();
                    index->kind = kNodeConstant;
                    index->constant = static_cast<int64_t>(tokens[at++].number);
                    index->type = std::make_shared<TypeNode>();
                    index->type->baseCode = kInt;
                } else {
                    index = parseExpr();
                    if (index->type->kind != kTypeBase || !isInteger(index->type->baseCode)) fail(kMsgIndexNotInt);
                }
                if (!accept(Token::RBracket)) fail(kMsgExpressionError);
                if (!left->type->next) fail(kMsgExpressionError);
                auto n = std::make_unique<Node>();
                n->kind = kNodeSubscript;
                n->type = left->type->next;
                n->kids.push_back(std::move(left));
                n->kids.push_back(std::move(index));
                left = wrap(std::move(n));
            } else {
                return left;
            }
        }
    }

    NodePtr parse(const std::string& text) {
        lex(text);
        depthNow = 0;
        NodePtr root = parseExpr();
        // Rejects text left over after a complete expression, such as the b in "a b".
        if (peek().kind != Token::End) fail(kMsgExpressionError);
        return root;
    }

    // ---- memory ----
    // A pointer's value is an address as the program uses it: it is read where the program would.
    uint64_t placed(uint64_t address, int code) const {
        return placer ? placer(static_cast<uint32_t>(address), code) : address;
    }
    void read(uint64_t address, std::size_t bytes, int cls) {
        // Fills fetch with one byte per unit. An object of 1300 bytes is asked for as 512, 512 and
        // 276 units; the buffer is cleared before each piece, so units the host leaves untouched
        // read as 0.
        if (bytes > kMaxObjectBytes) fail(kMsgExpressionError);
        fetch.assign(bytes, 0);
        std::vector<uint16_t> units(std::min<std::size_t>(bytes, kPieceUnits));
        for (std::size_t done = 0; done < bytes;) {
            const auto n = static_cast<uint32_t>(std::min<std::size_t>(bytes - done, kPieceUnits));
            std::fill(units.begin(), units.end(), 0);
            host.ReadTargetMemory(units.data(), static_cast<uint32_t>(address + done), n, readCode(cls));
            for (uint32_t i = 0; i < n; ++i) fetch[done + i] = static_cast<uint8_t>(units[i]);
            done += n;
        }
    }
    uint64_t assemble(std::size_t pos, std::size_t bytes) const {
        // Joins bytes from fetch in the target's byte order: 12 34 is 0x1234 on a big-endian
        // target and 0x3412 on a little-endian one. Positions past the end count as 0.
        uint64_t v = 0;
        for (std::size_t i = 0; i < bytes; ++i) {
            const uint8_t b = pos + i < fetch.size() ? fetch[pos + i] : 0;
            if (bigEndian) v = (v << 8) | b;
            else v |= uint64_t{b} << (8 * i);
        }
        return v;
    }
    // The case of 64 bits is apart because shifting a 64-bit value by 64 is undefined in C++.
    static uint64_t mask(uint32_t bits) { return bits >= 64 ? ~uint64_t{0} : (uint64_t{1} << bits) - 1; }

    // ---- computation ----
    Place compute(const Node& n) {
        // Computes the kids first, so when it returns, fetch, loadAddress and loadClass belong to
        // the outermost scalar load. evaluate() and assign() rely on that.
        switch (n.kind) {
            case kNodeConstant: return Place{static_cast<uint64_t>(n.constant), 0, false};
            case kNodeSymbol: return Place{n.symbol.value, 0, n.symbol.storageClass == coff::kClassRegister};
            case kNodeMember: {
                Place p = compute(*n.kids[0]);
                // Offsets are counted in bits and split into whole bytes and a rest: a member at
                // bit 19 of a structure at 0x100 is at address 0x102, bit 3.
                const uint64_t bits = p.bitOffset + static_cast<uint64_t>(static_cast<uint32_t>(n.constant));
                return Place{p.address + bits / 8, static_cast<uint32_t>(bits % 8), false};
            }
            case kNodeSubscript: {
                Place base = compute(*n.kids[0]);
                Place index = compute(*n.kids[1]);
                // The index is scaled by the element size in bytes: element 3 of an array of
                // 16-bit ints at 0x200 is at 0x200 + 3 * 2 = 0x206.
                return Place{base.address + index.address * (typeWidth(n.type) / 8), 0, false};
            }
            case kNodeLoad: {
                Place p = compute(*n.kids[0]);
                // Loading an aggregate reads nothing here and passes the address on; evaluate()
                // reads the whole object if it is the result.
                if (isAggregate(n.type)) return Place{p.address, p.bitOffset, false};
                const uint32_t width = typeWidth(n.type);
                if (p.fromRegister) {
                    uint32_t value = 0;
                    // A register variable can be read just on families with register pairs, and
                    // then just from DE or HL when the reader delivers the pair.
                    if (!target->registerPairs || (p.address != kRegisterDE && p.address != kRegisterHL) ||
                        !registers || !registers(static_cast<int>(p.address), value))
                        fail(kMsgRegisterVariable);
                    fetch.assign(4, 0);
                    for (int i = 0; i < 4; ++i) fetch[static_cast<std::size_t>(i)] = static_cast<uint8_t>(value >> (8 * i));
                    if (bigEndian) std::reverse(fetch.begin(), fetch.end());
                    loadAddress = p.address;
                    loadClass = -1;
                    return Place{value & mask(width), 0, false};
                }
                const uint64_t at = placed(p.address, readCode(n.type->spaceClass));
                // Reads as many bytes as the field touches: 3 bits at bit offset 6 need (3 + 6 +
                // 7) / 8 = 2 bytes.
                read(at, (width + p.bitOffset + 7) / 8, n.type->spaceClass);
                loadAddress = at;
                loadClass = n.type->spaceClass;
                const uint64_t raw = assemble(0, std::min<std::size_t>(fetch.size(), 8));
                // The value goes into address for the outer node, while bitOffset is kept because
                // evaluate() lets build() cut the field out of fetch once more.
                return Place{(raw >> p.bitOffset) & mask(width), p.bitOffset, false};
            }
            default: fail(kMsgExpressionError);
        }
    }

    // The bits of a scalar base type's field: its own width up to the width table's (an
    // enumeration of a 16-bit int is 16 bits).
    uint32_t fieldWidth(const TypeNode& t) const {
        // A bit field keeps its own smaller width, 3 bits staying 3, while a recorded size above
        // the table's is cut to it. Without a recorded width the table decides, and 8 bits stand
        // in where that has 0.
        const uint32_t table = widths[t.baseCode] ? widths[t.baseCode] : 8;
        uint32_t field = std::min<uint32_t>(t.width ? t.width : table, table);
        if (t.baseCode == kEnum && widths[kInt] == 16) field = std::min<uint32_t>(field, 16);
        return field;
    }

    // ---- value tree ----
    std::unique_ptr<ExprValue> build(const TypePtr& t, const std::string& name, std::size_t& pos, uint32_t bitOffset,
                                     uint64_t address, int depth) {
        // Turns the bytes in fetch from pos on into a value and its children. Arrays and
        // structures move pos past themselves; a scalar leaves it, and the array loop moves on for
        // it.
        auto v = std::make_unique<ExprValue>();
        v->text = name;
        v->address = static_cast<uint32_t>(address);
        if (depth > kMaxParseDepth) {
            v->kind = kValueMessage;
            v->message = kMsgExpressionError;
            return v;
        }
        switch (t->kind) {
            case kTypePointer: {
                v->kind = kValuePointer;
                v->width = t->pointerWidth;
                v->value[0] = static_cast<uint32_t>(assemble(pos, (t->pointerWidth + 7) / 8) & mask(t->pointerWidth));
                return v;
            }
            case kTypeFunction:
                v->kind = kValuePointer;
                v->value[0] = static_cast<uint32_t>(address);
                return v;
            case kTypeArray: {
                v->kind = kValueArray;
                const uint32_t elementBytes = typeWidth(t->next) / 8;
                // Ends early when the bytes run out, so a dimension larger than what was read adds
                // no empty elements.
                for (uint32_t i = 0; i < t->dim && pos < fetch.size(); ++i) {
                    const std::size_t here = pos;
                    v->children.push_back(build(t->next, "[" + std::to_string(i) + "]", pos, 0,
                                                address + uint64_t{i} * elementBytes, depth + 1));
                    // Structures and inner arrays have already moved pos; stepping here again
                    // would skip elements.
                    if (!isStructOrUnion(t->next) && t->next->kind != kTypeArray) pos = here + elementBytes;
                }
                return v;
            }
            default: break;
        }
        const int code = t->baseCode;
        if (code == kStruct || code == kUnion) {
            v->kind = code == kStruct ? kValueStruct : kValueUnion;
            const std::size_t start = pos;
            for (const Member& m : t->members) {
                if (!m.type) continue;
                const uint64_t bits = static_cast<uint32_t>(m.value);
                // Each member gets its own position counted from the start of the aggregate, so
                // union members show the same bytes. Members that begin beyond the bytes read are
                // left out.
                std::size_t at = start + static_cast<std::size_t>(bits / 8);
                if (at >= fetch.size()) continue;
                v->children.push_back(
                    build(m.type, m.name, at, static_cast<uint32_t>(bits % 8), address + bits / 8, depth + 1));
            }
            pos = start + t->width / 8;
            return v;
        }
        if (code == kVoid || code == kNoValue10 || code == kNoValue15 || code == kStruct) {
            v->kind = kValueMessage;
            v->message = kMsgVoid;
            return v;
        }
        const uint32_t field = fieldWidth(*t);
        const std::size_t bytes = (field + bitOffset + 7) / 8;
        const uint64_t raw = assemble(pos, std::min<std::size_t>(bytes, 8));
        uint64_t value = (raw >> bitOffset) & mask(field);
        // Extends the sign bit: a signed 3-bit field holding 101 has bit 2 set and becomes -3.
        // FormatValue needs this, since it takes the low 32 bits as a signed number.
        if (isSignedField(code) && field > 0 && field < 64 && (value >> (field - 1)) & 1)
            value |= ~mask(field);
        // The value kinds are expected to follow the base codes one lower, so kInt, 3, gives kind
        // 2.
        v->kind = code - 1;
        v->width = field;
        v->value[0] = static_cast<uint32_t>(value);
        return v;
    }

    std::unique_ptr<ExprValue> message(const std::string& text, const char* msg) {
        auto v = std::make_unique<ExprValue>();
        v->text = text;
        v->kind = kValueMessage;
        v->message = msg;
        return v;
    }

    std::unique_ptr<ExprValue> evaluate(const std::string& text) {
        NodePtr root = parse(text);
        fetch.clear();
        Place p = compute(*root);
        const TypePtr& t = root->type;
        std::size_t pos = 0;
        // A function shows its address and nothing is read from memory. This must come before the
        // aggregate test, which is also true for functions.
        if (t->kind == kTypeFunction) return build(t, text, pos, 0, p.address, 0);
        if (isAggregate(t)) {
            uint64_t address = p.address;
            // For a struct or union argument named by itself, the argument's place holds the
            // object's address, so that pointer is read first and the object is then read from
            // where it points.
            if (root->kind == kNodeSymbol && root->symbol.storageClass == coff::kClassArgument && isStructOrUnion(t)) {
                const uint32_t w = pointerWidth(t->spaceClass);
                read(placed(address, readCode(t->spaceClass)), (w + 7) / 8, t->spaceClass);
                address = assemble(0, (w + 7) / 8) & mask(w);
            }
            address = placed(address, readCode(t->spaceClass));
            const uint32_t width = typeWidth(t);
            if (width / 8 > kMaxObjectBytes) fail(kMsgExpressionError);
            read(address, (width + 7) / 8, t->spaceClass);
            return build(t, text, pos, 0, address, 0);
        }
        // Scalars come from the load compute() has just done: the bytes are still in fetch, and
        // loadAddress is the address shown.
        return build(t, text, pos, p.bitOffset, loadAddress, 0);
    }

    // The bits of a typed integer for a field of `width` bits of base code `code`.
    static uint64_t integerBits(int code, uint32_t width, const char* s, bool hex) {
        // A width of 0 would make the shifts by width - 1 below undefined.
        if (width == 0 || width > 32) fail(kMsgValueNotValid);
        const bool signedField = isSignedField(code);
        if (hex) {
            // A bit pattern: the field's bits, or the field's value sign-extended to 32 or 64 bits
            // as the row shows a negative one.
            unsigned long long u = 0;
            if (std::sscanf(s, "%llx", &u) != 1) fail(kMsgValueNotValid);
            const uint64_t above = width >= 64 ? 0 : u >> width;
            const bool signBit = ((u >> (width - 1)) & 1) != 0;
            // For a signed 8-bit field FFFFFFFE is accepted: the part above is 0xFFFFFF, the 24
            // ones of a 32-bit sign extension, and bit 7 is set, so FE is stored. 1FE is refused,
            // as its part above is 1.
            if (above != 0 && !(signedField && signBit && (above == mask(32 - width) || above == mask(64 - width))))
                fail(kMsgValueOutOfRange);
            return u & mask(width);
        }
        long long v = 0;
        // For a char a number comes first and a character second: 65 and A store the same byte,
        // while 7 stores the value 7 and not the digit's code.
        if ((code == kChar || code == kUChar) && std::sscanf(s, "%lld", &v) != 1) {
            char c = 0;
            if (std::sscanf(s, "%c", &c) != 1) fail(kMsgValueNotValid);
            v = static_cast<unsigned char>(c);
        } else if (code != kChar && code != kUChar && std::sscanf(s, "%lld", &v) != 1) {
            fail(kMsgValueNotValid);
        }
        if (signedField) {
            // The limits are those of two's complement: 16 bits take -32768 to 32767, since
            // mask(15) is 32767.
            if (v < -(1LL << (width - 1)) || v > static_cast<long long>(mask(width - 1))) fail(kMsgValueOutOfRange);
            return static_cast<uint64_t>(v) & mask(width);
        }
        if (v < 0 || static_cast<unsigned long long>(v) & ~mask(width)) fail(kMsgValueOutOfRange);
        return static_cast<uint64_t>(v);
    }

    // Writes the typed value into the place the expression names; a refusal throws its reason.
    void assign(const std::string& text, const std::string& valueText, bool hex) {
        NodePtr root = parse(text);
        fetch.clear();
        // Besides finding the place, this reads its present bytes into fetch, which the merge
        // below needs to keep the neighbouring bits.
        Place p = compute(*root);
        // Arrays, structures and functions named directly have no load at the root and cannot be
        // assigned.
        if (root->kind != kNodeLoad) fail(kMsgNotWritable);
        if (loadClass < 0) fail(kMsgRegisterVariable);
        const TypePtr& t = root->type;
        uint32_t width = typeWidth(t);
        uint64_t bits = 0;
        const char* s = valueText.c_str();
        if (t->kind == kTypePointer) {
            unsigned long v = 0;
            if (std::sscanf(s, hex ? "%lx" : "%lu", &v) != 1) {
                long sv = 0;
                if (hex || std::sscanf(s, "%ld", &sv) != 1) fail(kMsgValueNotValid);
                v = static_cast<unsigned long>(sv);
            }
            // A pointer's value is cut to the pointer's width: hex 12345 for a 16-bit pointer
            // stores 2345.
            bits = v & mask(width);
        } else if (t->kind == kTypeBase) {
            const int code = t->baseCode;
            width = fieldWidth(*t);
            if (code == kFloat || code == kDouble) {
                // Every width table has 32-bit reals: the single-precision bits.
                if (width != 32) fail(kMsgValueNotValid);
                float f = 0;
                if (std::sscanf(s, "%f", &f) != 1) fail(kMsgValueNotValid);
                uint32_t u;
                // Copies the bits of the float unchanged; a cast to an integer would convert the
                // number instead.
                std::memcpy(&u, &f, sizeof u);
                bits = u;
            } else if (isInteger(code) || code == kEnum) {
                bits = integerBits(code, width, s, hex);
            } else {
                fail(kMsgNotWritable);
            }
        } else {
            fail(kMsgNotWritable);
        }
        const std::size_t units = (width + p.bitOffset + 7) / 8;
        if (units == 0 || units > 8) fail(kMsgNotWritable);
        fetch.resize(units, 0);
        uint64_t word = assemble(0, units);
        // Replaces just the field's bits. For 3 bits at offset 6 the mask is 7 << 6 = 0x1C0;
        // writing 5 over the word 0xFFFF gives 0xFE3F | 0x140 = 0xFF7F.
        const uint64_t m = mask(width) << p.bitOffset;
        word = (word & ~m) | ((bits << p.bitOffset) & m);
        std::vector<uint16_t> out(units);
        for (std::size_t i = 0; i < units; ++i) {
            // The reverse of assemble(): for two units the shifts are 8 then 0 on a big-endian
            // target, 0 then 8 on a little-endian one. Each unit carries one byte.
            const std::size_t shift = bigEndian ? 8 * (units - 1 - i) : 8 * i;
            out[i] = static_cast<uint8_t>(word >> shift);
        }
        if (!host.WriteTargetMemory(out.data(), static_cast<uint32_t>(loadAddress), static_cast<uint32_t>(units),
                                    writeCode(loadClass)))
            fail(kMsgTargetRefused);
    }
};

ExpressionEngine::ExpressionEngine(DebugHost& host, SymbolFinder finder, RegisterPairReader registers,
                                   AddressPlacer placer)
    : impl_(std::make_unique<Impl>(host, std::move(finder), std::move(registers), std::move(placer))) {
    SelectExpressionTarget();
}

ExpressionEngine::~ExpressionEngine() = default;

// Takes the family's row for the host's present emulator type and copies its byte order and widths
// into the engine. They stay as they are until the next call, so a change of emulator type takes
// effect here.
void ExpressionEngine::SelectExpressionTarget() {
    Impl& e = *impl_;
    emulatorType_ = e.host.GetEmulatorType();
    e.target = &FamilyRowOf(emulatorType_).expression;
    const uint32_t intWidth = e.target->intWidth;
    e.bigEndian = e.target->bigEndian;
    // In the order of the base codes. int, unsigned int and enum follow the family's int width;
    // void, struct, union and the codes without a value type have 0.
    const uint32_t table[kWidthCodes] = {0, 8, 16, intWidth, 32, 32, 32, 0, 0, intWidth, 0, 8, 16, intWidth, 32, 0};
    std::copy(std::begin(table), std::end(table), e.widths);
}

std::unique_ptr<ExprValue> ExpressionEngine::EvaluateExpressionText(const std::string& text, int64_t pc,
                                                                    int64_t frameBase) {
    Impl& e = *impl_;
    e.pc = pc;
    e.frameBase = frameBase;
    std::unique_ptr<ExprValue> result;
    try {
        result = e.evaluate(text);
    } catch (const EvalError& err) {
        // A failed expression is still a result: a row with the expression's text and the reason
        // as its message.
        result = e.message(text, err.message);
    } catch (const std::bad_alloc&) {
        try {
            result = e.message(text, kMsgOutOfMemory);
        } catch (const std::bad_alloc&) {
            // Not even the message could be allocated, so callers must be ready for a null result.
            result = nullptr;
        }
    }
    // Drops the bytes, tokens and type nodes of this evaluation on success and failure alike, so
    // that nothing of it is held until the next one.
    e.fetch = {};
    e.tokens = {};
    e.lastVariable = {};
    return result;
}

AssignResult ExpressionEngine::AssignExpressionValue(const std::string& text, const std::string& valueText, bool hex,
                                                     int64_t pc, int64_t frameBase) {
    Impl& e = *impl_;
    e.pc = pc;
    e.frameBase = frameBase;
    AssignResult result;
    try {
        // Throws unless the host took the write, so written is set just after a completed
        // assignment; otherwise reason tells why.
        e.assign(text, valueText, hex);
        result.written = true;
    } catch (const EvalError& err) {
        result.reason = err.message;
    } catch (const std::bad_alloc&) {
        result.reason = kMsgOutOfMemory;
    }
    e.fetch = {};
    e.tokens = {};
    e.lastVariable = {};
    return result;
}

namespace {

// Appends a printf-formatted text.
template <class T>
void appendf(std::string& out, const char* format, T value) {
    // snprintf returns the length the full text would have, so the buffer must hold the longest
    // one: the lowest float under " = %f" takes 50 characters.
    char buf[64];
    const int n = std::snprintf(buf, sizeof buf, format, value);
    out.append(buf, static_cast<std::size_t>(std::max(n, 0)));
}

// Appends the value's text behind what `out` holds: its name, then its value
// (the members of an aggregate each behind the text so far).
void appendValue(std::string& out, const ExprValue& v) {
    const uint32_t u = v.value[0];
    float f;
    // Reads the same 32 bits as a float by copying them; the result is used just for the two real
    // kinds.
    std::memcpy(&f, &u, sizeof f);
    // A message stands alone without the name, also for a member inside an aggregate.
    if (v.kind == kValueMessage) {
        out += ' ';
        out += v.message;
        out += ' ';
        return;
    }
    out += v.text;
    switch (v.kind) {
        case kValueChar: {
            const auto c = static_cast<signed char>(u);
            // Letters and digits show as a character, other values as a signed number: 65 gives
            // 'A' and 10 gives 10. The cast to unsigned char is needed because isalnum is
            // undefined for other negative arguments than EOF.
            if (std::isalnum(static_cast<unsigned char>(c))) appendf(out, " = '%c' ", static_cast<int>(c));
            else appendf(out, " = %d ", static_cast<int>(c));
            break;
        }
        case kValueShort: appendf(out, " = %hd ", static_cast<short>(u)); break;
        case kValueInt: appendf(out, " = %d ", static_cast<int32_t>(u)); break;
        case kValueLong: appendf(out, " = %" PRId32 " ", static_cast<int32_t>(u)); break;
        // A double is 32 bits wide on every target: the float in its bits.
        case kValueFloat:
        case kValueDouble: appendf(out, " = %f", static_cast<double>(f)); break;
        case kValueStruct:
        case kValueUnion:
        case kValueArray:
            out += " { ";
            for (const auto& c : v.children) appendValue(out, *c);
            break;
        case kValueEnum: appendf(out, " = %d", static_cast<int32_t>(u)); break;
        case kValueUChar: appendf(out, " = %d", static_cast<int>(u & 0xFF)); break;
        case kValueUShort: appendf(out, " = %hu", static_cast<unsigned short>(u)); break;
        case kValueUInt: appendf(out, " = %u", u); break;
        case kValueULong: appendf(out, " = %" PRIu32, u); break;
        case kValuePointer: appendf(out, " = %x", u); break;
        default: break;
    }
}

}  // namespace

std::string FormatValue(const ExprValue& v, const std::string& prefix) {
    std::string out = prefix;
    appendValue(out, v);
    return out;
}

}  // namespace nwb
