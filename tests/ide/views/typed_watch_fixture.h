// A program's typed debug records as a compiler writes them (base types, a structure, an
// enumeration, an array and pointers) over target memory of chosen bit patterns, laid out for a
// chip's int and pointer widths and byte order; the expression engine over that memory as the
// watch window's evaluator; and the texts worked out from the bytes alone.
#pragma once
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <deque>
#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "coff/coff.h"
#include "ide/debug/debug_host.h"
#include "ide/debug/family_rows.h"
#include "ide/debug/watch_engine.h"
#include "ide/views/watch_tree.h"

namespace typedwatch {

// A chip as the watch sees it: the emulator type, the int and pointer widths and the byte order.
struct Chip {
    const char* name;
    int emulatorType;
    uint32_t intBits;
    uint32_t pointerBits;
    bool bigEndian;
};
inline void PrintTo(const Chip& chip, std::ostream* out) { *out << chip.name; }
inline constexpr Chip kChips[] = {
    {"OrvoB", 6, 16, 16, false},
    {"OrvoNADL", 9, 24, 24, false},
    {"Velk", 1, 16, 16, true},
    {"VelkPlus", 5, 16, 16, true},
};

// How a value reads: as a signed or unsigned whole number, a character, a real number or a pointer.
enum class Form { Signed, Unsigned, Char, UChar, Real, Pointer };

// One scalar place of the program: where it is, how many bits, and how it reads.
struct Place {
    uint32_t address;
    uint32_t bits;
    Form form;
};

using Memory = std::map<uint32_t, uint8_t>;

// Target memory by space code, as the host's accessors read and write it.
class TargetMemoryBase : public nwb::DebugHost {
public:
    std::map<int, Memory> memory;
    int emulatorType = 0;
    void put(int space, uint32_t address, const std::vector<uint8_t>& bytes) {
        for (uint8_t b : bytes) memory[space][address++] = b;
    }
    bool GetCoffMagicNumbers(std::vector<uint16_t>&) override { return false; }
    bool GetLibHelperImmediateBytes(const std::string&, const std::string&, int32_t&) override { return false; }
    int GetEmulatorType() override { return emulatorType; }
    bool ReadTargetMemory(uint16_t* out, uint32_t address, uint32_t count, int space) override {
        const Memory& m = memory[space];
        for (uint32_t k = 0; k < count; ++k) {
            const auto it = m.find(address + k);
            out[k] = it == m.end() ? 0 : it->second;
        }
        return true;
    }
    bool HasCompilerSwitch(const std::string&) override { return false; }
    bool LinkerOverlaySupport() override { return false; }
    std::vector<std::pair<std::string, std::string>> LinkerSymbolDefinitions() override { return {}; }
    void MoveBreakpointMarker(const std::string&, int, int) override {}
    bool IsConnected() override { return true; }
};

// Type words: base code in bits 0-3, a pointer or an array above it.
inline constexpr uint16_t kChar = 1, kShort = 2, kInt = 3, kLong = 4, kFloat = 5, kDouble = 6, kStruct = 7, kEnum = 9,
                          kUChar = 11, kUShort = 12, kUInt = 13, kULong = 14;
inline constexpr uint16_t Pointer(uint16_t base) { return static_cast<uint16_t>(0x10 | base); }
inline constexpr uint16_t Array(uint16_t base) { return static_cast<uint16_t>(0x30 | base); }
inline constexpr uint32_t kStructTag = 10, kEnumTag = 30;
inline constexpr uint32_t kStructAt = 0x40, kArrayAt = 0x50, kPointerAt = 0x60;

// The program: every base type, `st` of struct {short a; int i; char c; double d;}, an enum
// `e`, `arr` of three shorts, `ps` pointing at `st` and `pi` at `arr`.
class Program {
public:
    explicit Program(const Chip& chip) : chip_(chip) {
        const uint32_t I = chip.intBits, P = chip.pointerBits;
        addTag(kStructTag, 56 + I,
               {Member("_a", kShort, 0, 16), Member("_i", kInt, 16, I), Member("_c", kChar, 16 + I, 8),
                Member("_d", kDouble, 24 + I, 32)});
        addTag(kEnumTag, I, {Member("_red", kInt, 0, I), Member("_blue", kInt, 2, I)});
        Scalar("c", kChar, 0x10, 8, Form::Char);
        Scalar("uc", kUChar, 0x11, 8, Form::UChar);
        Scalar("s", kShort, 0x12, 16, Form::Signed);
        Scalar("us", kUShort, 0x14, 16, Form::Unsigned);
        Scalar("i", kInt, 0x16, I, Form::Signed);
        Scalar("ui", kUInt, 0x1A, I, Form::Unsigned);
        Scalar("l", kLong, 0x20, 32, Form::Signed);
        Scalar("ul", kULong, 0x24, 32, Form::Unsigned);
        Scalar("f", kFloat, 0x28, 32, Form::Real);
        Scalar("d", kDouble, 0x2C, 32, Form::Real);
        Scalar("e", kEnum, 0x30, I, Form::Signed).tagIndex = kEnumTag;
        Add("_st", kStruct, kStructAt, 56 + I).tagIndex = kStructTag;
        Add("_arr", Array(kShort), kArrayAt, 48).dims[0] = 3;
        Add("_ps", Pointer(kStruct), kPointerAt, P).tagIndex = kStructTag;
        Add("_pi", Pointer(kShort), kPointerAt + 4, P);
        // The members and elements, by the paths the watch window names them with.
        const uint32_t member = kStructAt;
        for (const char* parent : {"st.", "(*ps).", "ps->"}) {
            places[std::string(parent) + "a"] = {member, 16, Form::Signed};
            places[std::string(parent) + "i"] = {member + 2, I, Form::Signed};
            places[std::string(parent) + "c"] = {member + 2 + I / 8, 8, Form::Char};
            places[std::string(parent) + "d"] = {member + 3 + I / 8, 32, Form::Real};
        }
        for (uint32_t k = 0; k < 3; ++k) {
            places["arr[" + std::to_string(k) + "]"] = {kArrayAt + 2 * k, 16, Form::Signed};
            places["pi[" + std::to_string(k) + "]"] = {kArrayAt + 2 * k, 16, Form::Signed};
        }
        places["*pi"] = {kArrayAt, 16, Form::Signed};
        places["ps"] = {kPointerAt, P, Form::Pointer};
        places["pi"] = {kPointerAt + 4, P, Form::Pointer};
    }

    // The chosen bit patterns: a negative and a positive of each signed type, the top bit of each
    // unsigned one, reals of 2.5 and -0.75, the pointers at `st` and `arr`.
    void Fill(TargetMemoryBase& host, int space) const {
        put(host, space, "c", 0x41);
        put(host, space, "uc", 0xC8);
        put(host, space, "s", 0x1234);
        put(host, space, "us", 0xFFFE);
        put(host, space, "i", 0xFFFFFFF6);  // -10
        put(host, space, "ui", uint64_t{1} << (chip_.intBits - 1));
        put(host, space, "l", 0xFFFE7960);  // -100000
        put(host, space, "ul", 0x80000001);
        put(host, space, "f", Bits(2.5f));
        put(host, space, "d", Bits(-0.75f));
        put(host, space, "e", 2);
        put(host, space, "st.a", 0x7FFF);
        put(host, space, "st.i", 0xFFFFFFFF);
        put(host, space, "st.c", 0x7A);
        put(host, space, "st.d", Bits(1.5f));
        put(host, space, "arr[0]", 1);
        put(host, space, "arr[1]", 0xFFFE);
        put(host, space, "arr[2]", 3);
        put(host, space, "ps", kStructAt);
        put(host, space, "pi", kArrayAt);
    }

    // The bytes a place's value takes in target memory, in the chip's order.
    std::vector<uint8_t> Bytes(const Place& p, uint64_t value) const {
        std::vector<uint8_t> out(p.bits / 8);
        for (size_t k = 0; k < out.size(); ++k) {
            const size_t shift = chip_.bigEndian ? 8 * (out.size() - 1 - k) : 8 * k;
            out[k] = static_cast<uint8_t>(value >> shift);
        }
        return out;
    }

    // The value text a place's bytes give, worked out from the memory alone.
    std::string Text(const Memory& memory, const Place& p, bool hex) const {
        uint64_t raw = 0;
        for (uint32_t k = 0; k < p.bits / 8; ++k) {
            const auto it = memory.find(p.address + k);
            const uint64_t b = it == memory.end() ? 0 : it->second;
            raw |= chip_.bigEndian ? b << (p.bits - 8 * (k + 1)) : b << (8 * k);
        }
        const uint64_t top = uint64_t{1} << (p.bits - 1);
        const int64_t value = (p.form == Form::Signed || p.form == Form::Char) && (raw & top)
                                  ? static_cast<int64_t>(raw) - static_cast<int64_t>(top << 1)
                                  : static_cast<int64_t>(raw);
        char buffer[64];
        switch (p.form) {
            case Form::Real: {
                float f;
                const auto bits = static_cast<uint32_t>(raw);
                std::memcpy(&f, &bits, sizeof f);
                std::snprintf(buffer, sizeof buffer, "%f", static_cast<double>(f));
                return buffer;
            }
            case Form::Pointer: std::snprintf(buffer, sizeof buffer, "0x%x", static_cast<unsigned>(raw)); return buffer;
            case Form::Char:
            case Form::UChar: {
                // The byte as a Latin-1 character in UTF-8; a control character as a blank.
                const auto byte = static_cast<unsigned>(raw & 0xFF);
                std::string shown(1, ' ');
                if (byte >= 0x20 && byte < 0x7F) shown[0] = static_cast<char>(byte);
                if (byte >= 0xA0) shown = {static_cast<char>(0xC0 | byte >> 6), static_cast<char>(0x80 | (byte & 0x3F))};
                if (hex) std::snprintf(buffer, sizeof buffer, "0x%x", static_cast<uint32_t>(value));
                else std::snprintf(buffer, sizeof buffer, "%lld", static_cast<long long>(value));
                return std::string(buffer) + "  '" + shown + "'";
            }
            default: break;
        }
        if (hex) std::snprintf(buffer, sizeof buffer, "0x%x", static_cast<uint32_t>(value));
        else std::snprintf(buffer, sizeof buffer, "%lld", static_cast<long long>(value));
        return buffer;
    }

    nwb::SymbolLookup Find(const char* name) const {
        nwb::SymbolLookup r;
        r.tags = tags_.empty() ? nullptr : &tags_.front();
        const auto it = symbols_.find(name);
        if (it == symbols_.end()) return r;
        r.symbol = it->second;
        r.found = true;
        return r;
    }

    static uint32_t Bits(float f) {
        uint32_t bits;
        std::memcpy(&bits, &f, sizeof bits);
        return bits;
    }

    // Every scalar place by the path of its watch row.
    std::map<std::string, Place> places;

private:
    static nwb::DebugSymbol Member(const char* name, uint16_t type, int32_t offset, uint32_t size) {
        nwb::DebugSymbol s{};
        s.name = name;
        s.type = type;
        s.value = offset;
        s.size = size;
        s.storageClass = coff::kClassMember;
        return s;
    }
    nwb::DebugSymbol& Add(const char* name, uint16_t type, uint32_t address, uint32_t size) {
        nwb::DebugSymbol s{};
        s.name = name;
        s.type = type;
        s.value = static_cast<int32_t>(address);
        s.size = size;
        s.storageClass = coff::kClassStatic;
        return symbols_[name] = s;
    }
    nwb::DebugSymbol& Scalar(const std::string& name, uint16_t type, uint32_t address, uint32_t size, Form form) {
        places[name] = {address, size, form};
        names_.push_back("_" + name);
        return Add(names_.back().c_str(), type, address, size);
    }
    void addTag(uint32_t index, uint32_t size, std::vector<nwb::DebugSymbol> members) {
        members_.push_back(std::move(members));
        auto& list = members_.back();
        for (size_t k = 0; k + 1 < list.size(); ++k) list[k].next = &list[k + 1];
        nwb::DebugTag t{};
        t.index = index;
        t.size = size;
        t.members = list.data();
        tags_.push_back(t);
        for (size_t k = 0; k + 1 < tags_.size(); ++k) tags_[k].nextAll = &tags_[k + 1];
    }
    void put(TargetMemoryBase& host, int space, const std::string& path, uint64_t value) const {
        const Place& p = places.at(path);
        host.put(space, p.address, Bytes(p, value));
    }

    Chip chip_;
    std::deque<std::string> names_;
    std::map<std::string, nwb::DebugSymbol> symbols_;
    std::deque<std::vector<nwb::DebugSymbol>> members_;
    mutable std::deque<nwb::DebugTag> tags_;
};

// Target memory that takes writes: a write lands in the memory its space class reads.
class TargetMemory : public TargetMemoryBase {
public:
    explicit TargetMemory(int type) {
        emulatorType = type;
        const nwb::ExpressionTarget& row = nwb::FamilyRowOf(type).expression;
        readSpace = row.readCode[0];
        writeSpace = row.writeCode[0];
    }
    bool WriteTargetMemory(const uint16_t* in, uint32_t address, uint32_t count, int space) override {
        if (space != writeSpace || refuseWrites) return false;
        for (uint32_t k = 0; k < count; ++k) memory[readSpace][address + k] = static_cast<uint8_t>(in[k]);
        return true;
    }
    const Memory& Bytes() { return memory[readSpace]; }
    int readSpace = 0, writeSpace = 0;
    bool refuseWrites = false;
};

// The engine over the chip's program as the watch window's evaluator; refused edits recorded as
// the Debug pane would show them.
class Evaluator : public nwb::WatchEvaluator {
public:
    explicit Evaluator(const Chip& chip) : program(chip), memory(chip.emulatorType) {
        program.Fill(memory, memory.readSpace);
        engine.SelectExpressionTarget();
    }
    std::unique_ptr<nwb::ExprValue> EvaluateExpression(const std::string& text) override {
        return engine.EvaluateExpressionText(text, 0, 0);
    }
    nwb::AssignResult AssignExpression(const std::string& path, const std::string& value, bool hex) override {
        return engine.AssignExpressionValue(path, value, hex, 0, 0);
    }
    void RefreshAfterValueEdit() override { ++refreshes; }
    void ReportRefusedEdit(const std::string& text) override { debugPane.push_back(text); }

    Program program;
    TargetMemory memory;
    nwb::ExpressionEngine engine{memory, [this](const char* name, int64_t, int64_t) { return program.Find(name); }};
    std::vector<std::string> debugPane;
    int refreshes = 0;
};

}  // namespace typedwatch
