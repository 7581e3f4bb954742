/*
 * Records a running program into binary log files, driven by console menus. The menus choose a
 * mode and its parameters, Enable prepares the log, and AfterInstruction then either buffers a
 * trace record or tests the program counter against the dump points. Mode and enabled flag live in
 * the core's own counters, reached by reference, so core and profiler see the same state. Reset
 * drops everything back to no mode, so whatever must reach a file has to be written before it.
 */
#include "sim/velk/program/coverage_profiler.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <filesystem>

#include "sim/velk/program/qx7_log.h"

namespace velk {

namespace {
constexpr uint8_t kTraceMark = 5;
constexpr uint16_t kStateFirst = 0x80;

struct NamedRows {
    const char* mnemonic;
    uint8_t cls;
    std::initializer_list<int> rows;
};

// Rows by class: 1 arithmetic ... 9 bit test and jump.
const NamedRows kNamed[] = {
    {"DEC", 1, {0x00, 0x01}}, {"ADD", 1, {0x02, 0x03, 0x04, 0x05, 0x06, 0x07}}, {"INC", 1, {0x0E, 0x20, 0x21}},
    {"ADC", 1, {0x12, 0x13, 0x14, 0x15, 0x16, 0x17}}, {"SUB", 1, {0x22, 0x23, 0x24, 0x25, 0x26, 0x27}},
    {"SBC", 1, {0x32, 0x33, 0x34, 0x35, 0x36, 0x37}}, {"DA", 1, {0x40, 0x41}}, {"DECW", 1, {0x80, 0x81}},
    {"INCW", 1, {0xA0, 0xA1}}, {"CP", 1, {0xA2, 0xA3, 0xA4, 0xA5, 0xA6, 0xA7}},
    {"OR", 2, {0x42, 0x43, 0x44, 0x45, 0x46, 0x47}}, {"AND", 2, {0x52, 0x53, 0x54, 0x55, 0x56, 0x57}},
    {"COM", 2, {0x60, 0x61}}, {"XOR", 2, {0xB2, 0xB3, 0xB4, 0xB5, 0xB6, 0xB7}},
    {"LD", 3, {0x08, 0x09, 0x0C, 0xC7, 0xD7, 0xE3, 0xE4, 0xE5, 0xE6, 0xE7, 0xF3, 0xF5}}, {"POP", 3, {0x50, 0x51}},
    {"PUSH", 3, {0x70, 0x71}}, {"LDE", 3, {0x82, 0x92}}, {"CLR", 3, {0xB0, 0xB1}}, {"LDC", 3, {0xC2, 0xD2}},
    {"DJNZ", 4, {0x0A}}, {"JR", 4, {0x0B}}, {"JP", 4, {0x0D, 0x30}}, {"RET", 4, {0xAF}}, {"IRET", 4, {0xBF}},
    {"CALL", 4, {0xD4, 0xD6}}, {"RLC", 5, {0x10, 0x11}}, {"RL", 5, {0x90, 0x91}}, {"RRC", 5, {0xC0, 0xC1}},
    {"SRA", 5, {0xD0, 0xD1}}, {"RR", 5, {0xE0, 0xE1}}, {"SWAP", 5, {0xF0, 0xF1}}, {"SRP", 6, {0x31}},
    {"WDT", 6, {0x5F}}, {"STOP", 6, {0x6F}}, {"HALT", 6, {0x7F}}, {"DI", 6, {0x8F}}, {"EI", 6, {0x9F}},
    {"RCF", 6, {0xCF}}, {"SCF", 6, {0xDF}}, {"CCF", 6, {0xEF}}, {"NOP", 6, {0xFF}},
    {"TCM", 7, {0x62, 0x63, 0x64, 0x65, 0x66, 0x67}}, {"TM", 7, {0x72, 0x73, 0x74, 0x75, 0x76, 0x77}},
    {"LDEI", 8, {0x83, 0x93}}, {"LDCI", 8, {0xC3, 0xD3}}, {"BTJ", 9, {0xF6, 0xF7}},
};

// Low byte first, whatever the host's byte order: 0x1234 is appended as 34 12. Put32 below keeps
// the same order but fills four bytes the caller has already set aside.
void Put16(std::vector<uint8_t>& out, uint16_t v) {
    out.push_back(static_cast<uint8_t>(v));
    out.push_back(static_cast<uint8_t>(v >> 8));
}

void Put32(uint8_t* out, uint32_t v) {
    for (int i = 0; i < 4; ++i) out[i] = static_cast<uint8_t>(v >> (8 * i));
}

char Upper(char c) { return static_cast<char>(std::toupper(static_cast<unsigned char>(c))); }

// A word typed at a prompt, or "" when there is none.
std::string Word(const std::string& line) {
    const size_t first = line.find_first_not_of(" \t");
    if (first == std::string::npos) return "";
    // For "  abc def" first is 2 and the next blank is at 5, giving three characters. With no
    // blank after the word the count becomes huge, and substr cuts it at the end of the line.
    return line.substr(first, line.find_first_of(" \t", first) - first);
}
}  // namespace

// Only closes the files; records still waiting in trace_ are not written here. The class cannot be
// copied, so each handle has one owner.
CoverageProfiler::~CoverageProfiler() {
    if (dvFile_) std::fclose(dvFile_);
    if (index_) std::fclose(index_);
}

// Clears all entries before naming the listed rows, so a row missing from kNamed keeps a zeroed
// mnemonic and class 0. Names are padded to four characters, "OR" becoming "OR" and two blanks,
// which with the terminator fills the five bytes that a trace record copies.
void CoverageProfiler::BuildMnemonicTable() {
    for (auto& m : mnemonics_) m = MnemonicEntry{};
    for (const auto& named : kNamed)
        for (int row : named.rows) {
            std::snprintf(mnemonics_[row].mnemonic, sizeof mnemonics_[row].mnemonic, "%-4s", named.mnemonic);
            mnemonics_[row].cls = named.cls;
        }
}

// Turns dumping on for the mode already chosen. Without a mode it only leads into the selection
// menu and returns, so the user has to choose Enable again afterwards; DV also needs its output
// file opened beforehand.
void CoverageProfiler::Enable(ConsoleIo& io) {
    if (counters_.enabled) {
        io.Print("\nDumping is already enabled");
        return;
    }
    if (counters_.mode == kProfilerNone) {
        io.Print("\n\tNo Mode is Selected. Select it from the menu");
        SelectMode(io);
        return;
    }
    if (counters_.mode == kProfilerDv && !dvFile_) {
        io.Print("\nYou have not entered the file name for output");
        return;
    }
    counters_.enabled = 1;
    BuildMnemonicTable();
    // Kept in a member because UA dump files are created later, one per dump, and DumpCoverage
    // puts this same identifier into each header until the next Enable.
    identifier_ = MakeLogIdentifier();
    if (counters_.mode == kProfilerUa) {
        if (std::filesystem::exists(kIndexFile)) {
            io.Print("\n Readme file already exists. do you want to overwrite it ( y to yes, any other key to no ) ");
            if (Upper(io.Letter()) != 'Y') return;
        }
        if (index_) std::fclose(index_);
        index_ = std::fopen(kIndexFile, "w");
        if (!index_) {
            io.Print("\n Cannot open the readme file for writing");
            return;
        }
        std::fprintf(index_, "\n\t\tVelk/VelkPlus Simulator.\nFollowing are the files generated for the User "
                             "Application dumping. \n\n");
    } else if (WriteLogHeader(dvFile_, identifier_, kLogDvTrace) != 0) {
        io.Print("\nError writing to file");
    }
}

bool CoverageProfiler::OpenDvFile(const std::string& name, ConsoleIo& io) {
    // The extension adds four characters and the field needs a terminator: a name of 252 gives 256
    // and passes, 253 gives 257 and is refused. The test comes before the close below, so a
    // refused name leaves the current file open.
    if (name.empty() || name.size() + 4 >= kDvNameField) {
        io.Print("\nERROR: Invalid Data");
        return false;
    }
    if (dvFile_) std::fclose(dvFile_);
    dvName_ = name + ".QX7";
    dvFile_ = std::fopen(dvName_.c_str(), "wb");
    if (!dvFile_) {
        io.Print("\n\tERROR: Cannot Open the specified file for writing");
        return false;
    }
    return true;
}

// Does the per-instruction work and returns at once while dumping is off. UA compares Pc() with
// the dump points, whereas a DV record is stamped with InstructionPc(), the address of the
// instruction it describes.
void CoverageProfiler::AfterInstruction(ConsoleIo& io) {
    if (!counters_.enabled) return;
    if (counters_.mode == kProfilerUa) {
        if (CheckDumpPoint(core_.Pc())) {
            char name[32];
            // Address and dump number form the name, so repeated dumps at one point get separate
            // files: the second at 0x1234 is 12340002.QX7.
            std::snprintf(name, sizeof name, "%04X%04X.QX7", core_.Pc(), currentHit_);
            char line[128];
            std::snprintf(line, sizeof line, "\nFor the dump point : %04X  --->     File Name is : %s", core_.Pc(), name);
            DumpCoverage(name, line, io);
        }
        if (core_.Halted() || core_.Stopped()) {
            io.Print("\nProfiler was reset. choose again profiler settings");
            // Must precede Reset, which clears the mode that DumpAtEnd tests and closes the index
            // that it writes to.
            DumpAtEnd(io);
            Reset();
        }
        return;
    }
    if (counters_.mode != kProfilerDv) return;
    const CurrentInstruction& k = core_.Current();
    std::vector<uint8_t>& t = trace_;
    // The "IT" part has 20 fixed bytes followed by two for each operand address. The order and
    // width of these pushes are the file format, so a field added or moved here changes what a
    // reader of the log finds.
    t.push_back('I');
    t.push_back('T');
    Put16(t, core_.InstructionPc());
    t.push_back(k.opcode);
    t.insert(t.end(), mnemonics_[k.row].mnemonic, mnemonics_[k.row].mnemonic + 5);
    t.push_back(k.operand1);
    t.push_back(k.kind1);
    t.push_back(k.operand2);
    t.push_back(k.kind2);
    t.push_back(mnemonics_[k.row].cls);
    t.push_back(0);  // reserved
    Put16(t, counters_.operandLength);
    t.push_back(counters_.interruptMark);
    t.push_back(kTraceMark);
    for (uint16_t a : counters_.operandAddresses) Put16(t, a);
    t.push_back('P');
    t.push_back('T');
    Put16(t, core_.InstructionPc());
    Put16(t, core_.ReadStackPointer(kSpStackPointer));
    // Appends the 128 registers 80h to FFh. The counter is 16 bits wide because an 8-bit one would
    // wrap from FFh to 0 and never end the loop.
    for (uint16_t r = kStateFirst; r <= 0xFF; ++r) t.push_back(core_.ReadRegister(r));
    // buffered_ counts instructions, not bytes, so a full buffer is 512 pairs of "IT" and "PT"
    // records.
    if (++buffered_ == kTraceBuffer) FlushTrace(io);
    if (core_.Halted() || core_.Stopped()) {
        // Flushed before Reset, which discards the buffer and closes the file. The stepping flush
        // further down then finds nothing left to write.
        FlushTrace(io);
        io.Print("\nProfiler was reset. choose again profiler settings");
        Reset();
    }
    if (core_.Stepping()) FlushTrace(io);
}

int CoverageProfiler::CheckBreakpoint(ConsoleIo& io) {
    const int hit = core_.IsBreakpointHit();
    if (hit == 0) AtBreakpoint(io);
    return hit;
}

void CoverageProfiler::AtBreakpoint(ConsoleIo& io) {
    if (counters_.enabled && counters_.mode == kProfilerDv) FlushTrace(io);
}

// Empties the buffer even when there is no file or the write fails, so records are never written
// twice and the buffer cannot grow without end. The fflush lets the file be read while the
// simulator is stopped.
void CoverageProfiler::FlushTrace(ConsoleIo& io) {
    if (dvFile_ && !trace_.empty()) {
        if (std::fwrite(trace_.data(), 1, trace_.size(), dvFile_) != trace_.size())
            io.Print("\nError writing to file is occured");
        std::fflush(dvFile_);
    }
    trace_.clear();
    buffered_ = 0;
}

// Counts a pass over the address as well as testing it, so it must be called once per instruction.
// With skipCount 2 the counter goes 0, 1, 2 and the third pass dumps, then the cycle starts over;
// with 0 each pass dumps. hits counts dumps rather than passes and reaches the file name through
// currentHit_.
bool CoverageProfiler::CheckDumpPoint(uint16_t address) {
    auto it = std::find_if(points_.begin(), points_.end(), [&](const DumpPoint& p) { return p.address == address; });
    if (it == points_.end()) return false;
    if (it->skipCounter != it->skipCount) {
        ++it->skipCounter;
        return false;
    }
    ++it->hits;
    it->skipCounter = 0;
    currentHit_ = it->hits;
    return true;
}

void CoverageProfiler::DumpCoverage(const std::string& name, const std::string& indexLine, ConsoleIo& io) {
    // The index is opened by Enable in UA mode, and without it no coverage file is created. Its
    // line is written once the coverage file has opened, so a failed open leaves no entry.
    if (!index_) {
        io.Print("\nReadme file is not open");
        return;
    }
    std::FILE* f = std::fopen(name.c_str(), "wb");
    if (!f) {
        io.Print("\n Can't open the file ");
        return;
    }
    std::fprintf(index_, "%s", indexLine.c_str());
    std::fflush(index_);
    if (WriteLogHeader(f, identifier_, kLogUaCoverage) != 0) {
        io.Print("\nError writing to file");
        std::fclose(f);
        return;
    }
    std::vector<uint8_t> out;
    out.reserve(counters_.coverage.size() * 14);
    for (const CoverageEntry& e : counters_.coverage) {
        // Each record is "AT", four bytes of reads, four of writes and four left at zero by the
        // initializer. No address is stored, so a record is identified by its position. The
        // counters are not cleared here, and later dumps include the earlier counts.
        uint8_t entry[14] = {'A', 'T'};
        Put32(entry + 2, e.reads);
        Put32(entry + 6, e.writes);
        out.insert(out.end(), entry, entry + 14);
    }
    if (std::fwrite(out.data(), 1, out.size(), f) != out.size()) io.Print("\nError writing to file");
    std::fclose(f);
}

// Does nothing outside enabled UA mode, so callers need not check. The file name is fixed, and a
// later end dump replaces the earlier one.
void CoverageProfiler::DumpAtEnd(ConsoleIo& io) {
    if (!counters_.enabled || counters_.mode != kProfilerUa) return;
    DumpCoverage(kEndFile, std::string("\nAt STOP/HALT/ctrl+C  --->     File Name is : ") + kEndFile, io);
}

void CoverageProfiler::Reset() {
    counters_.mode = kProfilerNone;
    buffered_ = 0;
    trace_.clear();
    if (dvFile_) std::fclose(dvFile_);
    if (index_) std::fclose(index_);
    // Cleared so that the destructor, Enable and OpenDvFile do not close the same handles a second
    // time.
    dvFile_ = index_ = nullptr;
    counters_.enabled = 0;
    counters_.ZeroCounts();
    points_.clear();
    time_.Reset();
}

// Keeps points_ sorted by address and free of duplicates, which lower_bound relies on: 0x200 goes
// between 0x100 and 0x300. Adding a known address sets a new skip count and restarts the skipping
// but keeps hits, so its file numbers carry on.
int CoverageProfiler::AddDumpPoint(uint16_t address, uint32_t skip) {
    auto it = std::lower_bound(points_.begin(), points_.end(), address,
                               [](const DumpPoint& p, uint16_t a) { return p.address < a; });
    if (it != points_.end() && it->address == address) {
        it->skipCount = skip;
        it->skipCounter = 0;
        return 0;
    }
    points_.insert(it, DumpPoint{address, 0, skip, 0});
    return 0;
}

int CoverageProfiler::RemoveDumpPoint(uint16_t address) {
    auto it = std::find_if(points_.begin(), points_.end(), [&](const DumpPoint& p) { return p.address == address; });
    if (it == points_.end()) return -1;
    points_.erase(it);
    return 0;
}

int CoverageProfiler::ClearDumpPoints() {
    if (points_.empty()) return -1;
    points_.clear();
    return 0;
}

void CoverageProfiler::ListDumpPoints(ConsoleIo& io) const {
    if (points_.empty()) {
        io.Print("\n\n\t No Dump Points are set\n\n");
        return;
    }
    io.Print("\n");
    for (const DumpPoint& p : points_) io.Print("\n\tDumpPoint Address = 0x%X", p.address);
}

void CoverageProfiler::ShowStatus(ConsoleIo& io) const {
    switch (counters_.mode) {
    case kProfilerDv:
        io.Print("\n\n\tOperating Mode             :   DV ");
        if (dvFile_) io.Print("\n\tFileName Opened to write : %s", dvName_.c_str());
        else io.Print("\n\tNo Files are opened for write");
        break;
    case kProfilerUa:
        io.Print("\n\n\tOperating Mode             :   UA ");
        io.Print("\n\tDump points are : ");
        ListDumpPoints(io);
        break;
    default: io.Print("\n\n\tOperating Mode             :   NONE "); break;
    }
    io.Print(counters_.enabled ? "\n\tDumping is ENABLED\n" : "\n\tDumping is DISABLED\n");
}

void CoverageProfiler::Menu(ConsoleIo& io) {
    for (;;) {
        io.Print("\n\n\t\tCoverage Profiler : \n\n");
        io.Print("\n\tD.\tDisable Dumping");
        io.Print("\n\tE.\tEnable Dumping");
        io.Print("\n\tM.\tMode Selection (UA/DV)");
        io.Print("\n\tP.\tSet Parameters");
        io.Print("\n\tQ.\tGo Back to Instrumentation menu");
        io.Print("\n\n\tEnter Your Selection : ");
        switch (Upper(io.Letter())) {
        case 'D':
            io.Print("\n\n\t\tDumping is Disabled\n\n");
            // Stops recording only; the mode, the open files and the dump points stay as they are.
            counters_.enabled = 0;
            break;
        case 'E': Enable(io); break;
        case 'M': SelectMode(io); break;
        case 'P':
            if (counters_.mode == kProfilerUa) UaMenu(io);
            else if (counters_.mode == kProfilerDv) DvMenu(io);
            else SelectMode(io);
            break;
        case 'Q': return;
        default:
            counters_.mode = kProfilerNone;
            io.Print("\n\tInvalid option selected");
            break;
        }
    }
}

void CoverageProfiler::SelectMode(ConsoleIo& io) {
    for (;;) {
        io.Print("\n\t\tMode Selection menu\n");
        io.Print("\n\tD. Design Verification mode (DV)");
        io.Print("\n\tU. User Application mode (UA)");
        io.Print("\n\tQ. Go back to profiler menu");
        io.Print("\n\n\tEnter your choice : ");
        switch (Upper(io.Letter())) {
        case 'D':
            // Choosing a mode turns dumping off, because Enable does the preparation that differs
            // between modes and has to run again for the new one.
            counters_.enabled = 0;
            counters_.mode = kProfilerDv;
            DvMenu(io);
            break;
        case 'U':
            counters_.enabled = 0;
            counters_.mode = kProfilerUa;
            UaMenu(io);
            break;
        case 'Q': return;
        default: io.Print("\nInvalid option"); break;
        }
    }
}

void CoverageProfiler::DvMenu(ConsoleIo& io) {
    for (;;) {
        io.Print("\n\n\t\tCoverage Profiler : Design Verification Mode (DV)\n");
        io.Print("\n\tF\tDump filename where the details is to be dumped ");
        io.Print("\n\tQ\tGo Back to Previous menu");
        io.Print("\n\n\tEnter Your Selection : ");
        switch (Upper(io.Letter())) {
        case 'F':
            if (dvFile_) {
                io.Print("\nFile is already open for writing. Do you want to continue it ( Y/N) : ");
                // Leaves the switch, not the loop, so the menu is shown again and the open file is
                // kept.
                if (Upper(io.Letter()) != 'Y') break;
            }
            io.Print("\n\tEnter the Output File name without extension: ");
            // Only the first word counts, so "my log" opens my.QX7, and a blank line arrives as an
            // empty name that OpenDvFile refuses.
            OpenDvFile(Word(io.Line()), io);
            break;
        case 'Q': return;
        default: io.Print("\n Invalid Option\n"); break;
        }
    }
}

void CoverageProfiler::UaMenu(ConsoleIo& io) {
    for (;;) {
        io.Print("\n\n\t\tCoverage Profiler : User Application Mode ( UA )\n");
        io.Print("\n\tB\tInserts a Dump point ");
        io.Print("\n\tC\tClears a Dump point ");
        io.Print("\n\tD\tDisplays the current dump points set ");
        io.Print("\n\tK\tDeletes all dump points set in the list.");
        io.Print("\n\tQ\tGo Back to previous menu");
        io.Print("\n\n\tEnter Your Selection : ");
        unsigned address = 0, skip = 0;
        switch (Upper(io.Letter())) {
        case 'B':
            io.Print("\n\n\tSet Dump Points \n");
            if (!AskHex(io, "\n\n\tDump Point Address (hex 0x0000 - 0xffff): ", 0xFFFF, "\nERROR : Invalid Address ",
                        "\nERROR : Dump point address out of range", address))
                break;
            if (!AskHex(io,
                        "\n\n\tEnter Number of times to skip the above address before dumping "
                        "(hex  0x0000 - 0xffff)\t:",
                        0xFFFF, "\nERROR : Invalid count value ", "\nERROR : Count value is out of range", skip))
                break;
            // Reached only when both answers were valid, since a failed one leaves the switch with
            // no point added. AskHex has held the address to 0xFFFF, so the cast loses nothing.
            AddDumpPoint(static_cast<uint16_t>(address), skip);
            break;
        case 'C':
            io.Print("\n\n\tClear Dump Points \n");
            if (!AskHex(io, "\n\n\tDump Point Address (Hex 0x0000 - 0xffff) :", 0xFFFF, "\nERROR : Invalid Address ",
                        "\nERROR : Address is out of range", address))
                break;
            if (RemoveDumpPoint(static_cast<uint16_t>(address)) != 0)
                io.Print("\n\nERROR : Sorry. Could not find the dump point");
            break;
        case 'D': ListDumpPoints(io); break;
        case 'K':
            if (ClearDumpPoints() == 0) io.Print("\nAll Dump Points are deleted");
            else io.Print("\nNo Dump points are set");
            break;
        case 'Q': return;
        default: io.Print("\n\tInvalid Option\n"); break;
        }
    }
}

}  // namespace velk
