/*
 * Turns start-up values into the texts the initial-settings dialogs edit, and checked texts back
 * into values. A NumberForm holds the texts in one number base with a limit for each field;
 * ReadNumber and FormatNumber do the conversions. OrvoNForm adds values of its own behind the
 * texts: Load fills them and shows them, Check reads the texts into them, and Store hands them
 * out. Edits therefore reach Store only after a Check.
 */
#include "ide/project/initial_settings.h"

#include <strings.h>

#include <cstdio>
#include <stdexcept>

#include "ide/project/mcu_database.h"

namespace nwb {
namespace {

// Anything that is no digit gives kHexBase, which ReadNumber's digit >= base test refuses just as
// it refuses 'A' (10) in base 10.
int DigitValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return kHexBase;  // not a digit of any base here
}

constexpr uint32_t kByteLimit = 0xFF;
constexpr uint32_t kWordLimit = 0xFFFF;
constexpr uint32_t kOrvoNAddressLimit = 0xFFFFFF;
constexpr int kBytesPerChipSelect = 3;

// Field order of the OrvoN form.
enum OrvoNField { kPcField, kSplField, kSpsField, kLowerField, kUpperField, kControlField, kPageField };

}  // namespace

// Any base but kHexBase prints as decimal; the longest result, 4294967295, fits the buffer with
// room to spare.
std::string FormatNumber(uint32_t value, int base) {
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, base == kHexBase ? "%X" : "%u", value);
    return buffer;
}

// Empty text reads as 0 and succeeds, which the OrvoN form relies on for its blank page field. On
// failure value is left untouched.
bool ReadNumber(std::string_view text, int base, uint32_t limit, uint32_t& value) {
    uint64_t result = 0;
    for (char c : text) {
        const int digit = DigitValue(c);
        if (digit >= base) return false;
        result = result * static_cast<uint64_t>(base) + static_cast<uint64_t>(digit);
        // Testing after each digit keeps result within 32 bits before the next multiplication, so
        // a text of any length cannot overflow. With limit FFh, "1FF" in hex goes 1, 1Fh, 1FFh and
        // fails at the last digit.
        if (result > limit) return false;
    }
    value = static_cast<uint32_t>(result);
    return true;
}

// "FF" from hex to decimal gives "255". Text that is empty or cannot be read in the old base comes
// back as typed, so a blank field does not turn into "0".
std::string RebaseText(const std::string& text, int from, int to) {
    uint32_t value = 0;
    if (text.empty() || !ReadNumber(text, from, kNoLimit, value)) return text;
    return FormatNumber(value, to);
}

void NumberForm::SetBase(int newBase) {
    // Returning early also keeps texts as typed; converting "00FF" would drop its zeros.
    if (newBase == base) return;
    for (auto& f : fields) f.text = RebaseText(f.text, base, newBase);
    base = newBase;
}

// Gives the index of the first field that fails, or kAllValid. The numbers are gathered aside
// first, so values changes only when the whole form is valid.
int NumberForm::Check(std::vector<uint32_t>& values) const {
    std::vector<uint32_t> read(fields.size());
    for (size_t i = 0; i < fields.size(); ++i)
        if (!ReadNumber(fields[i].text, base, fields[i].limit, read[i])) return static_cast<int>(i);
    values = std::move(read);
    return kAllValid;
}

// The reference points into fields and lasts only until that vector is rebuilt. An id the form
// lacks throws.
NumberField& NumberForm::Field(const char* id) {
    for (auto& f : fields)
        if (std::string_view(f.id) == id) return f;
    throw std::out_of_range(id);
}

NumberForm PcStackForm(uint32_t pc, uint32_t stack, int base) {
    NumberForm form;
    form.base = base;
    form.fields = {{initid::kProgramCounter, kInvalidProgramCounter, kNoLimit, FormatNumber(pc, base)},
                   {initid::kStack, kInvalidStack, kNoLimit, FormatNumber(stack, base)}};
    return form;
}

// The order of these fields is the order OrvoBTValues reads by index, with ramlbr ahead of ramubr,
// unlike in OrvoBTRegisters. Change both together.
NumberForm OrvoBTForm(uint32_t pc, uint32_t stack, const OrvoBTRegisters& r, int base) {
    NumberForm form;
    form.base = base;
    form.fields = {{initid::kProgramCounter, kInvalidProgramCounter, kWordLimit, FormatNumber(pc, base)},
                   {initid::kStack, kInvalidStack, kWordLimit, FormatNumber(stack, base)},
                   {initid::kRombr, kInvalidRombr, kByteLimit, FormatNumber(r.rombr, base)},
                   {initid::kRamlbr, kInvalidRamlbr, kByteLimit, FormatNumber(r.ramlbr, base)},
                   {initid::kRamubr, kInvalidRamubr, kByteLimit, FormatNumber(r.ramubr, base)},
                   {initid::kScr, kInvalidScr, kByteLimit, FormatNumber(r.scr, base)},
                   {initid::kPcr, kInvalidPcr, kByteLimit, FormatNumber(r.pcr, base)}};
    return form;
}

// Expects the seven numbers a successful Check of OrvoBTForm gives; their byte limits make the
// narrowing casts lossless. A shorter list throws from at().
void OrvoBTValues(const std::vector<uint32_t>& v, uint32_t& pc, uint32_t& stack, OrvoBTRegisters& r) {
    pc = v.at(0);
    stack = v.at(1);
    r.rombr = static_cast<uint8_t>(v.at(2));
    r.ramlbr = static_cast<uint8_t>(v.at(3));
    r.ramubr = static_cast<uint8_t>(v.at(4));
    r.scr = static_cast<uint8_t>(v.at(5));
    r.pcr = static_cast<uint8_t>(v.at(6));
}

void ChipResetValues(NrMcuDatabase& db, const std::string& chip, uint32_t& pc, uint32_t& stack, uint32_t* spl) {
    // A row without a column gives 0 rather than the previous value.
    pc = stack = 0;
    // The database hands SPL over as a signed number, so it passes through a local; a caller
    // without an SPL passes null on.
    int32_t stackSpl = 0;
    db.GetResetAndStack(chip, pc, stack, spl ? &stackSpl : nullptr);
    if (spl) *spl = static_cast<uint32_t>(stackSpl);
}

// The rows must stand in the order of OrvoNField, since Show and Check find fields by those
// indexes. The texts stay empty until Show fills them.
OrvoNForm::OrvoNForm() {
    form.fields = {{initid::kProgramCounter, kInvalidProgramCounter, kOrvoNAddressLimit, {}},
                   {initid::kSpl, kInvalidStackSpl, kOrvoNAddressLimit, {}},
                   {initid::kSps, kInvalidStackSps, kWordLimit, {}},
                   {initid::kLowerBound, kInvalidLowerBound, kByteLimit, {}},
                   {initid::kUpperBound, kInvalidUpperBound, kByteLimit, {}},
                   {initid::kControl, kInvalidControl, kByteLimit, {}},
                   {initid::kPage, kInvalidPage, kByteLimit, {}}};
}

void OrvoNForm::Load(const StartupValues& values) {
    pc = values.pc;
    stack = values.stack;
    spl = values.spl;
    chipSelects = values.chipSelects;
    pageMap = values.pageMap;
    // Only these two bits of ramCtrl1 are kept; RamCtrl1 rebuilds the byte from the two flags.
    maccRam = (values.ramCtrl1 & kMaccRam) != 0;
    internalRam = (values.ramCtrl1 & kInternalRam) != 0;
    adl = values.adlMode != 0;
    Show();
}

void OrvoNForm::Show() {
    const int b = form.base;
    // Chip selects lie in threes, so number 2 has its lower bound at byte 6, upper bound at 7 and
    // control at 8.
    const size_t cs = static_cast<size_t>(chipSelect) * kBytesPerChipSelect;
    form.fields[kPcField].text = FormatNumber(pc, b);
    form.fields[kSpsField].text = FormatNumber(stack, b);
    form.fields[kSplField].text = FormatNumber(spl, b);
    form.fields[kLowerField].text = FormatNumber(chipSelects[cs], b);
    form.fields[kUpperField].text = FormatNumber(chipSelects[cs + 1], b);
    form.fields[kControlField].text = FormatNumber(chipSelects[cs + 2], b);
    form.fields[kPageField].text = PageEnabled() ? FormatNumber(pageMap, b) : std::string();
}

void OrvoNForm::SetBase(int newBase) { form.SetBase(newBase); }

// Clears only the text; pageMap follows at the next Check, which reads the blank field as 0.
void OrvoNForm::RamChecksChanged() {
    if (!PageEnabled()) form.fields[kPageField].text.clear();
}

// Stores as it goes, unlike NumberForm::Check: when field i fails, the fields before it have
// already been taken over and the later ones keep their old values.
int OrvoNForm::Check() {
    const size_t cs = static_cast<size_t>(chipSelect) * kBytesPerChipSelect;
    for (size_t i = 0; i < form.fields.size(); ++i) {
        uint32_t value = 0;
        if (!ReadNumber(form.fields[i].text, form.base, form.fields[i].limit, value)) return static_cast<int>(i);
        switch (i) {
            case kPcField: pc = value; break;
            case kSplField: spl = value; break;
            case kSpsField: stack = value; break;
            case kLowerField: chipSelects[cs] = static_cast<uint8_t>(value); break;
            case kUpperField: chipSelects[cs + 1] = static_cast<uint8_t>(value); break;
            case kControlField: chipSelects[cs + 2] = static_cast<uint8_t>(value); break;
            // Only kPageField is left for this case.
            default: pageMap = static_cast<uint8_t>(value); break;
        }
    }
    return NumberForm::kAllValid;
}

// Check runs first because the bound and control texts still belong to the old chip select and
// must be stored there before chipSelect moves. An invalid field keeps the selection where it is;
// an index out of range does too, though the result is still that of Check.
int OrvoNForm::SelectChipSelect(int index) {
    const int result = Check();
    if (result == NumberForm::kAllValid && index >= 0 && index < kChipSelects) {
        chipSelect = index;
        Show();
    }
    return result;
}

// The ADL choice and the selected chip select stay as they are.
void OrvoNForm::Default(NrMcuDatabase& db, const std::string& chip) {
    ChipResetValues(db, chip, pc, stack, &spl);
    chipSelects = kDefaultChipSelects;
    internalRam = maccRam = false;
    pageMap = 0;
    Show();
}

uint8_t OrvoNForm::RamCtrl1() const {
    return static_cast<uint8_t>((maccRam ? kMaccRam : 0) | (internalRam ? kInternalRam : 0));
}

// Copies the stored values, not the texts, and leaves orvoBT alone.
void OrvoNForm::Store(StartupValues& values) const {
    values.pc = pc;
    values.stack = stack;
    values.spl = spl;
    values.chipSelects = chipSelects;
    values.ramCtrl1 = RamCtrl1();
    values.pageMap = pageMap;
    values.adlMode = adl ? 1 : 0;
}

}  // namespace nwb

namespace nwb {

InitialSettingsKind InitialSettingsKindOf(const std::string& chip) {
    if (chip == "OrvoBTL") return InitialSettingsKind::OrvoBT;
    if (chip == "OrvoNB" || strcasecmp(chip.c_str(), "OrvoNA") == 0) return InitialSettingsKind::OrvoN;
    // Any chip not named above gets the plain form of program counter and stack.
    return InitialSettingsKind::PcStack;
}

}  // namespace nwb

namespace nwb {

// The precision pads with zeros but does not cut: 1Fh with 4 digits gives "001F", 12345h gives
// "12345".
std::string FormatHexDigits(uint32_t value, int digits) {
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "%.*X", digits, value);
    return buffer;
}

}  // namespace nwb
