// Records of the relocatable object module ".o" and of the absolute file: the
// one binary format every tool of the chain reads or writes. All fields are
// little-endian; each record is encoded and decoded field by field.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "coff/bytes.h"

namespace coff {

// Processor ids, stored in the file header's magic field.
constexpr std::uint16_t kProcVelk = 0xA3B1;      // Velk, VelkRa
constexpr std::uint16_t kProcVelkRe = 0xA3B2;    // VelkRe
constexpr std::uint16_t kProcDalenD = 0xA3B3;    // DalenD
constexpr std::uint16_t kProcVelkPlus = 0xA3B4;  // Velk+, VelkMini
constexpr std::uint16_t kProcOrvoB = 0xA3D1;     // OrvoB, OrvoBL, OrvoN, OrvoI
constexpr std::uint16_t kProcOrvoBS = 0xA3D2;    // OrvoBS, OrvoBSL
constexpr std::uint16_t kProcOrvoD = 0xA3D3;     // OrvoD, OrvoDL, OrvoDS, OrvoDSL
constexpr std::uint16_t kProcDalenF = 0xA3E1;    // DalenF
constexpr std::uint16_t kProcDalenA = 0xA3E2;    // DalenA, Mirrix
constexpr std::uint16_t kProcDalenB = 0xA3E3;    // DalenB, PavoJ
constexpr std::uint16_t kProcDalenC = 0xA3E4;    // DalenC
constexpr std::uint16_t kProcTolq = 0xA3E5;      // Tolq

constexpr std::array<std::uint16_t, 12> kProcessorIds = {
    kProcVelk,   kProcVelkRe, kProcDalenD, kProcVelkPlus, kProcOrvoB,  kProcOrvoBS,
    kProcOrvoD,  kProcDalenF, kProcDalenA, kProcDalenB,   kProcDalenC, kProcTolq};

bool isProcessorId(std::uint16_t magic);

// File header flag: multi-byte data in byte-addressed sections is low byte first.
constexpr std::uint16_t kFileLittleEndian = 0x80;
// File header flag of an object: OrvoN code (OrvoN, OrvoI), which carries
// OrvoB's processor id but has none of OrvoB's bank calls.
constexpr std::uint16_t kFileOrvoNCode = 0x100;

// Section flags beyond the address-space class in bits 8-15.
constexpr std::uint32_t kSectionFrame = 0x4;
constexpr std::uint32_t kSectionAbsolute = 0x10000;
constexpr std::uint32_t kSectionAligned = 0x20000;

// Section numbers of symbols that belong to no section header.
constexpr std::int16_t kSectionUndefined = 0;
constexpr std::int16_t kSectionAbsoluteSymbol = -1;
constexpr std::int16_t kSectionDebug = -2;

// Storage classes.
constexpr std::uint8_t kClassAutomatic = 1;
constexpr std::uint8_t kClassExternal = 2;
constexpr std::uint8_t kClassStatic = 3;
constexpr std::uint8_t kClassRegister = 4;
constexpr std::uint8_t kClassMember = 8;
constexpr std::uint8_t kClassArgument = 9;
constexpr std::uint8_t kClassStructTag = 10;
constexpr std::uint8_t kClassUnionMember = 11;
constexpr std::uint8_t kClassUnionTag = 12;
constexpr std::uint8_t kClassTypedef = 13;
constexpr std::uint8_t kClassEnumTag = 15;
constexpr std::uint8_t kClassEnumMember = 16;
constexpr std::uint8_t kClassBitField = 18;
constexpr std::uint8_t kClassBlock = 100;
constexpr std::uint8_t kClassFunction = 101;
constexpr std::uint8_t kClassEndOfStruct = 102;
constexpr std::uint8_t kClassFile = 103;

// The 8-byte name field of section headers and symbols: a name of up to 8
// characters inline, or 4 zero bytes and a string-table offset.
using CoffName = std::array<std::uint8_t, 8>;

// Inline name; longer texts are cut to 8 bytes (callers route them to the
// string table first).
CoffName coffShortName(std::string_view text);
CoffName coffLongName(std::uint32_t stringOffset);
bool coffNameIsLong(const CoffName& name);
std::uint32_t coffNameOffset(const CoffName& name);

struct CoffFileHeader {
    static constexpr std::size_t kSize = 20;
    std::uint16_t magic = 0;  // processor id
    std::uint16_t sectionCount = 0;
    std::uint32_t timeStamp = 0;
    std::uint32_t symbolTableOffset = 0;
    std::uint32_t symbolCount = 0;  // auxiliary entries included
    std::uint16_t optionalHeaderSize = 0;
    std::uint16_t flags = 0;
};

struct CoffSectionHeader {
    static constexpr std::size_t kSize = 40;
    CoffName name{};
    std::uint32_t physicalAddress = 0;
    std::uint32_t virtualAddress = 0;
    std::uint32_t size = 0;  // bytes
    std::uint32_t dataOffset = 0;
    std::uint32_t relocationOffset = 0;
    std::uint32_t lineNumberOffset = 0;
    std::uint16_t relocationCount = 0;
    std::uint16_t lineNumberCount = 0;
    std::uint32_t flags = 0;  // class in bits 8-15, kSection* bits, alignment in 24-31
};

struct CoffRelocation {
    static constexpr std::size_t kSize = 10;
    std::uint32_t address = 0;
    std::uint32_t symbolIndex = 0;  // the carried value for operation 5
    std::uint8_t operation = 0;
    std::uint8_t widthField = 0;  // bits 0-4: field width minus 1

    unsigned fieldWidth() const { return (widthField & 0x1Fu) + 1; }
    void setFieldWidth(unsigned bits) { widthField = static_cast<std::uint8_t>((bits - 1) & 0x1Fu); }
};

struct CoffLineNumber {
    static constexpr std::size_t kSize = 6;
    std::uint32_t addressOrIndex = 0;  // a symbol index when line is 0
    std::uint16_t line = 0;
};

struct CoffSymbol {
    static constexpr std::size_t kSize = 18;
    CoffName name{};
    std::uint32_t value = 0;
    std::int16_t sectionNumber = 0;
    std::uint16_t type = 0;
    std::uint8_t storageClass = 0;
    std::uint8_t auxCount = 0;
};

// The auxiliary entries have several layouts (file, section, function, block,
// tag, variable); they are kept as their 18 bytes with typed field access.
struct CoffAuxEntry {
    static constexpr std::size_t kSize = 18;
    std::array<std::uint8_t, kSize> bytes{};

    std::uint16_t u16At(std::size_t offset) const;
    std::uint32_t u32At(std::size_t offset) const;
    void setU16(std::size_t offset, std::uint16_t value);
    void setU32(std::size_t offset, std::uint32_t value);
};

// Auxiliary entry of a section symbol.
CoffAuxEntry coffSectionAux(std::uint32_t sizeInUnits, std::uint16_t relocationCount,
                            std::uint16_t lineNumberCount, std::uint16_t fragmentCount,
                            std::uint32_t firstFragmentPair);

// The string table: a u32 total size (the word included), then zero-terminated
// names. Offsets count from the start of the size word.

// The total a table starting at the span's first byte declares (the span may
// run on past it); nothing when the size word is missing, below 4 or runs
// past the span. Readers that keep the file's bytes use it in place.
std::optional<std::uint32_t> coffStringTableSize(ByteSpan data);

// The name at an offset of a table the span holds exactly, ending at its zero
// byte or the table's end; nothing when the offset lies outside the names.
std::optional<std::string_view> coffStringAt(ByteSpan table, std::uint32_t offset);

class CoffStringTable {
public:
    CoffStringTable();

    // Appends a name and returns its offset.
    std::uint32_t add(std::string_view name);
    std::uint32_t size() const { return static_cast<std::uint32_t>(bytes_.size()); }
    const Bytes& bytes() const { return bytes_; }

    // Takes the table from its first byte; the span may run on past its end.
    // False when the size word is missing, below 4 or runs past the span.
    bool parse(ByteSpan data);

    // The name at an offset, ending at its zero byte or the table's end;
    // nothing when the offset lies outside the names.
    std::optional<std::string_view> nameAt(std::uint32_t offset) const;

private:
    Bytes bytes_;
};

void encode(const CoffFileHeader& record, Bytes& out);
void encode(const CoffSectionHeader& record, Bytes& out);
void encode(const CoffRelocation& record, Bytes& out);
void encode(const CoffLineNumber& record, Bytes& out);
void encode(const CoffSymbol& record, Bytes& out);
void encode(const CoffAuxEntry& record, Bytes& out);
void encode(const CoffStringTable& table, Bytes& out);

// Each decode reads the record from the start of the span and fails (leaving
// the record as it was) when the span is shorter than the record.
bool decode(ByteSpan in, CoffFileHeader& record);
bool decode(ByteSpan in, CoffSectionHeader& record);
bool decode(ByteSpan in, CoffRelocation& record);
bool decode(ByteSpan in, CoffLineNumber& record);
bool decode(ByteSpan in, CoffSymbol& record);
bool decode(ByteSpan in, CoffAuxEntry& record);

}  // namespace coff
