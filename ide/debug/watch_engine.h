// The watch-expression engine: a C expression of a watch window (a variable,
// a member, an element, a dereference) parsed, computed against target memory
// and built into a value tree; and a new value written into the place that
// such an expression names. One evaluation at a time, on the UI thread.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ide/debug/debug_queries.h"

namespace nwb {

class DebugHost;

// Value kinds of the result tree.
enum ExprValueKind {
    kValueChar = 0, kValueShort = 1, kValueInt = 2, kValueLong = 3, kValueFloat = 4, kValueDouble = 5,
    kValueStruct = 6, kValueUnion = 7, kValueEnum = 8, kValueUChar = 10, kValueUShort = 11, kValueUInt = 12,
    kValueULong = 13, kValuePointer = 14, kValueArray = 15, kValueMessage = 17,
};

// Messages of the engine.
inline constexpr const char* kMsgUnknownVariable = "Unknown variable in the expression";
inline constexpr const char* kMsgNonPointer = "Dereferencing a non-pointer expression";
inline constexpr const char* kMsgNotAggregate = "Not a struct or union variable";
inline constexpr const char* kMsgMemberNotFound = "Member of the structure not found";
inline constexpr const char* kMsgNotAggregatePointer = "Not an aggregate pointer";
inline constexpr const char* kMsgNotMember = "Not a member of an aggregate";
inline constexpr const char* kMsgNotArray = "Not an array variable";
inline constexpr const char* kMsgIndexNotInt = "Index is not of type int";
inline constexpr const char* kMsgExpressionError = "Expression Error";
inline constexpr const char* kMsgVoid = "Type of data is void";
inline constexpr const char* kMsgRegisterVariable = "Register variable";
inline constexpr const char* kMsgOutOfMemory = "OUT OF MEMORY";
// Reasons an assignment gives when it writes nothing.
inline constexpr const char* kMsgNotWritable = "Not a value that can be written";
inline constexpr const char* kMsgValueNotValid = "Value not valid for the type";
inline constexpr const char* kMsgValueOutOfRange = "Value out of range for the type";
inline constexpr const char* kMsgTargetRefused = "The target did not take the value";
inline constexpr const char* kMsgNoTarget = "No debug target";

struct ExprValue {
    std::string text;
    int kind = kValueMessage;
    uint32_t value[2] = {0, 0};
    std::string message;  // the value of kind 17
    // Bits of a scalar as read, by the width table (a double is as wide as its table says);
    // 0 when nothing says.
    uint32_t width = 0;
    uint32_t address = 0;
    std::vector<std::unique_ptr<ExprValue>> children;  // kinds 6, 7 and 15
};

// What an assignment did: written, or the reason nothing was.
struct AssignResult {
    bool written = false;
    std::string reason;
};

// Text of a value tree, the given text put in front of the value's name.
std::string FormatValue(const ExprValue& value, const std::string& prefix = "");

class ExpressionEngine {
public:
    using SymbolFinder = std::function<SymbolLookup(const char* name, int64_t pc, int64_t frameBase)>;
    // Reads register pair DE (4) or HL (8) of the register set; false when it fails.
    using RegisterPairReader = std::function<bool(int which, uint32_t& value)>;
    // Where an address the program uses, read or written with a space code, lies in the target's
    // memory (a bank register may place it); the same address twice gives the same answer.
    using AddressPlacer = std::function<uint32_t(uint32_t address, int spaceCode)>;

    ExpressionEngine(DebugHost& host, SymbolFinder finder, RegisterPairReader registers = nullptr,
                     AddressPlacer placer = nullptr);
    ~ExpressionEngine();

    // Takes the emulator type from the host: widths and byte order.
    void SelectExpressionTarget();
    int EmulatorType() const { return emulatorType_; }

    // Never null: errors come back as one kind-17 value.
    std::unique_ptr<ExprValue> EvaluateExpressionText(const std::string& text, int64_t pc, int64_t frameBase);
    // In hexadecimal a text is the bit pattern of the field (a negative value as shown, sign-extended
    // to 32 or 64 bits, is cut to the field); in decimal it is a number the field's type can hold.
    AssignResult AssignExpressionValue(const std::string& text, const std::string& valueText, bool hex, int64_t pc,
                                       int64_t frameBase);

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
    int emulatorType_ = 0;
};

}  // namespace nwb
