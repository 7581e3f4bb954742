// Data and storage directives: values of every width, strings, fractions,
// floating point, and reserved space.
#include <cmath>
#include <cstring>

#include "qasm/core/state/asmstate.h"
#include "qasm/core/diag/diag.h"
#include "qasm/core/directives/directives.h"
#include "qasm/core/statement/diroperands.h"
#include "qasm/core/expr/expr.h"
#include "qasm/core/source/lexer.h"
#include "qasm/core/matchers/matchers.h"
#include "qasm/core/object/section.h"
#include "qasm/core/directives/symdirs.h"
#include "qasm/core/interface/module_interface.h"

namespace {

// The first error of a statement whose operands go on after it. A value
// error (out of range, undefined) still emits the operand's units, so that
// the statement has the same size in both passes even when the value is
// known in pass 2 only.
struct Errors {
    int first = 0;
    void note(int e) {
        if (!first) first = e;
    }
};

bool pass2() { return g_asm.pass >= 2; }

// The current location; 0 when no section is current, as in pass 2 of a
// source whose pass 1 used none of the predefined sections (they are dropped).
std::uint32_t currentLocation() { return g_currentSection ? g_currentSection->location : 0; }

// Reserves units at the current location; 73 when the location would wrap.
int reserve(std::uint64_t units) {
    if (units > 0xFFFFFFFFull - currentLocation()) return kErrOperandOutRange;
    if (units) omfReserve(static_cast<std::uint32_t>(units));
    return 0;
}

// The comma-separated operands of a data statement, each with its optional
// repeat count; `one` takes the count and reads one operand.
template <typename F>
int eachOperand(F one) {
    yyadvance();
    for (;;) {
        std::int32_t repeat = 1;
        if (const int e = dirRepeatCount(&repeat)) return e;
        if (const int e = one(repeat)) return e;
        if (yytoken != tokComma) return 0;
        yyadvance();
    }
}

// Emits `repeat` repetitions of one operand through `one`. From a point
// where no partial unit is pending (`settled`) to the next such point, a
// group of repetitions emits whole units, and every further group emits the
// same ones: those groups are copies of the first, made in one step, so a
// repeat count of millions costs one copy, not millions of values' worth of
// work. A group that emitted nothing is not repeated at all.
template <typename One, typename Settled>
void emitRepeated(std::int32_t repeat, One one, Settled settled) {
    constexpr std::int32_t kGroupMax = 4;  // repetitions until a 32-bit unit is whole
    std::int32_t done = 0;
    while (done < repeat && !settled() && done < kGroupMax) {
        one();
        ++done;
    }
    if (settled()) {
        const std::uint32_t start = currentLocation();
        const SectionRecord* section = g_currentSection;
        std::int32_t group = 0;
        while (done < repeat) {
            one();
            ++done;
            if (++group == kGroupMax || settled()) break;
        }
        if (done < repeat && section && section == g_currentSection && settled()) {
            const std::uint32_t units = currentLocation() - start;
            if (units == 0) return;
            const std::int32_t copies = (repeat - done) / group;
            dirRepeatUnits(units, static_cast<std::uint32_t>(copies));
            done += copies * group;
        }
    }
    for (; done < repeat; ++done) one();
}
constexpr auto kAlwaysSettled = [] { return true; };

// Bytes of a value in the target's order, most significant first unless the
// target is little-endian.
void emitOrdered(std::uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) {
        const int shift = dirLittleEndian() ? 8 * i : 8 * (bytes - 1 - i);
        dirEmitUnit((value >> shift) & 0xFF);
    }
}

// Two 16-bit halves, the high one first unless the target is little-endian.
void emitHalves(std::uint32_t high, std::uint32_t low) {
    if (dirLittleEndian()) {
        dirEmitUnit(low & 0xFFFF);
        dirEmitUnit(high & 0xFFFF);
    } else {
        dirEmitUnit(high & 0xFFFF);
        dirEmitUnit(low & 0xFFFF);
    }
}

// ---- Integer data: .byte, .int, .trio, .long, .blong.

struct IntForm {
    int bits;
    std::int64_t min, max;  // the accepted range of an absolute value
    std::uint16_t debugType, elementKind;
};
constexpr IntForm kByte{8, -128, 255, 1, 1};
constexpr IntForm kInt{16, -32768, 65535, 2, 1};
constexpr IntForm kTrio{24, -8388608, 16777215, 1, 3};
constexpr IntForm kLong{32, INT64_MIN, INT64_MAX, 4, 1};

void emitInt(const IntForm& f, std::uint32_t v) {
    const std::uint32_t unit = dirUnitWidth();
    switch (f.bits) {
    case 8: dirEmitUnit(v & 0xFF); return;
    case 16:
        if (unit == 1)
            emitOrdered(v & 0xFFFF, 2);
        else
            dirEmitUnit(v & 0xFFFF);
        return;
    case 24:
        v &= 0xFFFFFF;
        if (unit == 1)
            emitOrdered(v, 3);
        else if (unit == 2)
            emitHalves(v >> 16, v);
        else
            dirEmitUnit(v);
        return;
    default:
        if (unit == 1)
            emitOrdered(v, 4);
        else if (unit == 2)
            emitHalves(v >> 16, v);
        else
            dirEmitUnit(v);
        return;
    }
}

// A character of a string operand is a value of its own; in a 16-bit-unit
// section the wide forms give a zero unit and the character's unit.
void emitIntChar(const IntForm& f, unsigned char c) {
    if (f.bits >= 24 && dirUnitWidth() == 2) {
        dirEmitUnit(0);
        dirEmitUnit(c);
        return;
    }
    emitInt(f, c);
}

// .blong: a value never crosses a 128-unit block; the location moves to the
// next block when it would, and the section is marked blocked.
void blockCheck(std::uint32_t units) {
    if (!g_currentSection) return;
    const std::uint32_t at = g_currentSection->location;
    if ((at % 128) + units <= 128) return;
    dirEndCode();
    omfSetLocation((at / 128 + 1) * 128, 0);
    g_currentSection->flags |= kSectAligned;
    dirBeginCode();
}

struct IntStatement {
    const IntForm& form;
    bool blocked;  // .blong
    DirStatement& st;
    Errors errors;

    std::uint32_t valueUnits() const {
        const std::uint32_t unit = dirUnitWidth();
        return unit == 1 ? static_cast<std::uint32_t>(form.bits / 8) : unit == 2 && form.bits >= 24 ? 2 : 1;
    }
    // Before each value: the block check of .blong, and the label at the
    // first unit.
    void beforeValue() {
        if (blocked) blockCheck(valueUnits());
        if (!st.labelUsed) dirDefineLabelTyped(st, form.debugType, form.elementKind);
    }
    // `repeat` repetitions of what `one` emits; .blong checks its blocks
    // before every value, so its repetitions are each made anew.
    template <typename One>
    void repeated(std::int32_t repeat, One one) {
        if (blocked)
            for (std::int32_t r = 0; r < repeat; ++r) one();
        else
            emitRepeated(repeat, one, kAlwaysSettled);
    }
    void repeated(std::int32_t repeat, std::uint32_t bits) {
        repeated(repeat, [&] {
            beforeValue();
            emitInt(form, bits);
        });
    }
    void zeros(std::int32_t repeat) { repeated(repeat, 0u); }

    int operand(std::int32_t repeat) {
        if (form.bits == 8 && asmOpt(kOptAltSyntax) && yytoken == tokPound) yyadvance();
        ExprValue v{};
        if (expressioneval(&v) != 0) return -1;
        switch (v.kind) {
        case kRelUndefined:
            // A forward reference in pass 1: zero now, its value in pass 2.
            if (pass2()) errors.note(58);
            zeros(repeat);
            return 0;
        case kRelAbsolute: break;
        case kRelRelocatable:
        case kRelExternal:
        case kRelDifference:
        case kRelNegated:
            for (std::int32_t r = 0; r < repeat; ++r) {
                beforeValue();
                ExprValue field = v;
                if (pass2() && MatchDataValue(&field, form.bits) != 0) errors.note(-1);
                emitInt(form, pass2() ? static_cast<std::uint32_t>(field.value) : 0);
            }
            return 0;
        default:
            errors.note(58);
            zeros(repeat);
            return 0;
        }
        if (v.type == kTypeText) {
            const char* text = v.text() ? v.text() : "";
            repeated(repeat, [&] {
                for (const char* c = text; *c; ++c) {
                    beforeValue();
                    emitIntChar(form, static_cast<unsigned char>(*c));
                }
            });
            return 0;
        }
        if (v.type == kTypeFloat || v.type == kTypeRegister || v.type == kTypeCondition) {
            errors.note(v.type == kTypeFloat ? 110 : 58);
            zeros(repeat);
            return 0;
        }
        const std::int64_t value = v.value;
        std::uint32_t bits = static_cast<std::uint32_t>(v.value);
        if (value < form.min || value > form.max) {
            errors.note(73);
            bits = 0;
        }
        repeated(repeat, bits);
        return 0;
    }
};

int intDirective(DirStatement& st, const IntForm& form, bool blocked) {
    dirBeginCode();
    IntStatement s{form, blocked, st, {}};
    if (!blocked) dirDefineLabelTyped(st, form.debugType, form.elementKind);
    const int e = eachOperand([&s](std::int32_t repeat) { return s.operand(repeat); });
    if (!st.labelUsed) dirDefineLabelTyped(st, form.debugType, form.elementKind);
    return e ? e : s.errors.first;
}

// ---- Floating point and fractions.

// The operand as a double: integers are converted, fixed-point raw values
// scaled. False (and the error noted) for anything else.
bool realOperand(const ExprValue& v, double* out, int wrongType, Errors& errors) {
    if (v.kind == kRelUndefined) {
        if (pass2()) errors.note(58);
        *out = 0;
        return false;
    }
    if (v.kind == kRelAbsolute) {
        if (v.type == kTypeFloat) {
            *out = v.real;
            return true;
        }
        if (v.type == kTypeFixed) {
            *out = static_cast<std::int16_t>(v.value) / 32768.0;
            return true;
        }
        if (exprIsIntegerType(v.type)) {
            *out = v.value;
            return true;
        }
    }
    errors.note(wrongType);
    *out = 0;
    return false;
}

enum class Fraction { Fixed, Byte, Long };

struct RealStatement {
    Errors errors;
    bool pendingHigh = false;  // .bfixed in 16-bit units: a high byte waits
    std::uint32_t pending = 0;

    void emitFloat(double d) {
        const float f = static_cast<float>(d);
        std::uint32_t bits;
        std::memcpy(&bits, &f, sizeof bits);
        const std::uint32_t unit = dirUnitWidth();
        if (unit == 1) {
            emitOrdered(bits, 4);
        } else if (unit == 2) {
            dirEmitUnit(bits & 0xFFFF);  // low half first
            dirEmitUnit(bits >> 16);
        } else {
            dirEmitUnit(bits);
        }
    }

    void emitFraction(Fraction form, double d) {
        const std::uint32_t unit = dirUnitWidth();
        if (form == Fraction::Long) {
            const auto raw = static_cast<std::uint32_t>(static_cast<std::int64_t>(std::trunc(d * 2147483648.0)));
            if (unit == 1)
                emitOrdered(raw, 4);
            else if (unit == 2) {
                dirEmitUnit(raw >> 16);
                dirEmitUnit(raw & 0xFFFF);
            } else
                dirEmitUnit(raw);
            return;
        }
        const auto raw = static_cast<std::int32_t>(std::floor(d * 32768.0));
        const std::uint32_t raw16 = static_cast<std::uint32_t>(raw) & 0xFFFF;
        if (unit == 4) {
            dirEmitUnit(static_cast<std::uint32_t>(raw));
        } else if (form == Fraction::Fixed) {
            if (unit == 1)
                emitOrdered(raw16, 2);
            else
                dirEmitUnit(raw16);
        } else if (unit == 1) {
            dirEmitUnit(raw16 >> 8);
        } else if (pendingHigh) {
            dirEmitUnit(pending << 8 | raw16 >> 8);
            pendingHigh = false;
        } else {
            pending = raw16 >> 8;
            pendingHigh = true;
        }
    }

    void flush() {
        if (pendingHigh) dirEmitUnit(pending << 8);
        pendingHigh = false;
    }
};

int floatDirective(DirStatement& st) {
    dirBeginCode();
    dirDefineLabelTyped(st, 5, 1);
    RealStatement s;
    const int e = eachOperand([&s](std::int32_t repeat) {
        ExprValue v{};
        if (expressioneval(&v) != 0) return -1;
        double d = 0;
        realOperand(v, &d, 109, s.errors);
        emitRepeated(repeat, [&] { s.emitFloat(d); }, kAlwaysSettled);
        return 0;
    });
    return e ? e : s.errors.first;
}

int fractionDirective(DirStatement& st, Fraction form) {
    dirBeginCode();
    dirDefineLabel(st);
    RealStatement s;
    const int e = eachOperand([&s, form](std::int32_t repeat) {
        ExprValue v{};
        if (expressioneval(&v) != 0) return -1;
        double d = 0;
        if (realOperand(v, &d, 108, s.errors) && !(d >= -1.0 && d < 1.0)) {
            asmError(kErrFixedPointNumberOutRange1, d);
            s.errors.note(-1);
            d = 0;
        }
        emitRepeated(repeat, [&] { s.emitFraction(form, d); }, [&] { return !s.pendingHigh; });
        return 0;
    });
    s.flush();
    return e ? e : s.errors.first;
}

// ---- Strings: .ascii, .ascic, .ascil, .asciz.

// Packs characters into units: one per byte, two per 16-bit unit and four
// per 32-bit unit, the first in the highest byte.
struct Packer {
    std::uint32_t unit = dirUnitWidth();
    std::uint32_t acc = 0;
    std::uint32_t count = 0;

    void put(std::uint32_t c) {
        c &= 0xFF;
        if (unit == 1) {
            dirEmitUnit(c);
            return;
        }
        acc = acc << 8 | c;
        if (++count == unit) {
            dirEmitUnit(acc);
            acc = count = 0;
        }
    }
    // Leftovers: a 16-bit unit has its one character in the high byte; a
    // 32-bit unit has them in the low bytes, the last in the lowest.
    void flush() {
        if (count) dirEmitUnit(unit == 2 ? acc << 8 : acc);
        acc = count = 0;
    }
};

int stringDirective(DirStatement& st) {
    dirBeginCode();
    dirDefineLabel(st);
    const std::int32_t number = st.row->number;
    Errors errors;
    Packer packer;
    const int e = eachOperand([&](std::int32_t repeat) {
        ExprValue v{};
        if (expressioneval(&v) != 0) return -1;
        const bool text = v.kind == kRelAbsolute && v.type == kTypeText;
        std::uint32_t number8 = 0;
        if (!text) {
            if (v.kind == kRelUndefined) {
                if (pass2()) errors.note(58);
            } else if (v.kind != kRelAbsolute || !(exprIsIntegerType(v.type) || v.type == kTypeLogical ||
                                                   (v.type >= kTypeHighByte && v.type <= kTypeLow16))) {
                errors.note(58);
            } else {
                const std::int32_t max = v.type == kTypeHigh16 || v.type == kTypeLow16 ? 65535 : 255;
                if (v.value < -128 || v.value > max) asmWarning(kWarnOperandOutRange);
                number8 = static_cast<std::uint32_t>(v.value);
            }
        }
        const char* chars = text && v.text() ? v.text() : "";
        const std::size_t length = text ? std::strlen(chars) : 1;
        if (text && length == 0) asmWarning(kWarnZeroLengthStringDataDeclaration);
        const auto one = [&] {
            if (number == kDirAscil) {
                // The length is a whole unit of its own, outside the packing.
                packer.flush();
                dirEmitUnit(static_cast<std::uint32_t>(length));
            }
            for (std::size_t i = 0; i < length; ++i) {
                std::uint32_t c = text ? static_cast<unsigned char>(chars[i]) : number8 & 0xFF;
                if (number == kDirAscic) c = i + 1 == length ? (c | 0x80) : (c & 0x7F);
                packer.put(c);
            }
            if (number == kDirAsciz) packer.put(0);
        };
        emitRepeated(repeat, one, [&] { return packer.count == 0; });
        return 0;
    });
    packer.flush();
    return e ? e : errors.first;
}

// ---- Storage.

// count [, value]: reserve count values of `valueUnits` units each, or emit
// the value count times as by the matching data directive.
int blockDirective(DirStatement& st, const IntForm& form, std::uint32_t valueUnits) {
    yyadvance();
    std::int32_t count = 0;
    if (const int e = dirReadAbsolute(&count)) return e;
    if (count < 0) return kErrOperandOutRange;
    if (yytoken != tokComma) {
        dirDefineLabelTyped(st, form.debugType, form.elementKind);
        return reserve(static_cast<std::uint64_t>(count) * valueUnits);
    }
    yyadvance();
    dirBeginCode();
    dirDefineLabelTyped(st, form.debugType, form.elementKind);
    IntStatement s{form, false, st, {}};
    const int e = s.operand(count);
    return e ? e : s.errors.first;
}

// Units that hold `bits` bits, rounded up.
int bitsToUnits(std::int32_t bits, std::uint64_t* units) {
    if (bits < 0) return kErrOperandOutRange;
    const std::uint64_t per = 8ull * dirUnitWidth();
    *units = (static_cast<std::uint64_t>(bits) + per - 1) / per;
    return 0;
}

bool powerOfTwo(std::uint32_t n) { return n && (n & (n - 1)) == 0; }

}  // namespace

int dirRepeatCount(std::int32_t* count) {
    *count = 1;
    if (yytoken != tokLBracket) return 0;
    yyadvance();
    std::int32_t n = 0;
    if (const int e = dirReadAbsolute(&n)) return e;
    if (yytoken != tokRBracket) return kErrExpectedRightBracket;
    yyadvance();
    if (n < 0) return kErrOperandOutRange;
    *count = n;
    return 0;
}

int dirByte(DirStatement& st) { return intDirective(st, kByte, false); }
int dirInt(DirStatement& st) { return intDirective(st, kInt, false); }
int dirTrio(DirStatement& st) { return intDirective(st, kTrio, false); }
int dirLong(DirStatement& st) { return intDirective(st, kLong, false); }
int dirBlong(DirStatement& st) { return intDirective(st, kLong, true); }
int dirFloat(DirStatement& st) { return floatDirective(st); }
int dirFixed(DirStatement& st) { return fractionDirective(st, Fraction::Fixed); }
int dirBfixed(DirStatement& st) { return fractionDirective(st, Fraction::Byte); }
int dirLfixed(DirStatement& st) { return fractionDirective(st, Fraction::Long); }
int dirAscii(DirStatement& st) { return stringDirective(st); }

int dirBlkb(DirStatement& st) { return blockDirective(st, kByte, 1); }
int dirBlkw(DirStatement& st) { return blockDirective(st, kInt, dirUnitWidth() == 1 ? 2 : 1); }
int dirBlkl(DirStatement& st) {
    const std::uint32_t unit = dirUnitWidth();
    return blockDirective(st, kLong, unit == 1 ? 4 : unit == 2 ? 2 : 1);
}

int dirDs(DirStatement& st) {
    yyadvance();
    std::int32_t count = 0;
    if (const int e = dirReadAbsolute(&count)) return e;
    if (count < 0) return kErrOperandOutRange;
    dirDefineLabelTyped(st, static_cast<std::uint16_t>(dirUnitWidth()), static_cast<std::uint16_t>(count));
    return reserve(static_cast<std::uint64_t>(count));
}

int dirBlock(DirStatement& st) {
    // Without the alternative syntax this is the debug block.
    if (!asmOpt(kOptAltSyntax)) return dirDebugBlock(st);
    yyadvance();
    std::int32_t count = 0;
    if (const int e = dirReadAbsolute(&count)) return e;
    if (count < 0) return kErrOperandOutRange;
    std::int32_t alignment = 1;
    if (yytoken == tokComma) {
        yyadvance();
        if (const int e = dirReadAbsolute(&alignment)) return e;
        // A refused alignment is not applied.
        if (!powerOfTwo(static_cast<std::uint32_t>(alignment))) return kErrAlignmentOperandPowerTwo;
    }
    if (static_cast<std::uint32_t>(alignment) > 1) omfAlign(static_cast<std::uint32_t>(alignment));
    dirDefineLabelTyped(st, static_cast<std::uint16_t>(dirUnitWidth()), static_cast<std::uint16_t>(count));
    return reserve(static_cast<std::uint64_t>(count));
}

int dirSpace(DirStatement& st) {
    yyadvance();
    std::int32_t bits = 0;
    if (const int e = dirReadAbsolute(&bits)) return e;
    std::uint64_t units = 0;
    if (const int e = bitsToUnits(bits, &units)) return e;
    if (units > 0xFFFFFFFFull - currentLocation()) return kErrOperandOutRange;
    if (st.row->number == kDirBes && units > 0) {
        // The label marks the last reserved unit.
        reserve(units - 1);
        dirDefineLabel(st);
        return reserve(1);
    }
    dirDefineLabel(st);
    return reserve(units);
}
