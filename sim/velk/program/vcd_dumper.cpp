/*
 * Writes the core's signal values as a value change dump, the text format that waveform viewers
 * read. The menu or the setters choose the signals, queue start and stop times and set a period
 * for full dumps; WriteValues, called with a running cycle count, then does the output. Its first
 * call with a dump requested writes the header and initial values, and later calls write periodic
 * dumps and, inside a window, the signals that differ between the shared current and previous
 * values. Stamp keeps time in order for all of these paths. Signals should be selected before the
 * first output, because the header declares them once.
 */
#include "sim/velk/program/vcd_dumper.h"

#include <cctype>
#include <ctime>

namespace velk {

// The position in this table is also the index into the current and previous values and into
// selected_, so reordering it would print values under the wrong names. Identifiers are printed as
// single characters (0x21 is an exclamation mark) and must stay unique.
const VcdSignal kVcdSignals[kSignalCount] = {
    {12, 0x21, "raddr_regvi [11:0]"}, {1, 0x22, "rrd_regvi "},        {1, 0x23, "rwr_regvi "},
    {8, 0x24, "rin_regvi [7:0]"},     {8, 0x25, "zrout [7:0]"},        {16, 0x26, "maddr_regvi [15:0]"},
    {1, 0x27, "mrd_regvi "},          {1, 0x28, "mwr_regvi "},         {8, 0x29, "min_regvi [7:0]"},
    {8, 0x2A, "mout_regvi [7:0]"},    {1, 0x2B, "stop_inst_regvi "},   {1, 0x2C, "halt_inst_regvi "},
    {1, 0x2E, "wdt_inst_regvi  "},    {1, 0x2F, "cpuresetn_regvi  "},  {16, 0x30, "zpc [15:0]"},
    {8, 0x31, "opc1_reg [7:0]"},      {8, 0x32, "opc2_reg [7:0]"},     {8, 0x33, "opc3_reg [7:0]"},
    {16, 0x34, "stack_reg [15:0]"},   {8, 0x35, "int1_mask_reg [7:0]"}, {8, 0x36, "int1_req_reg  [7:0]"},
    {8, 0x37, "int2_mask_reg [7:0]"}, {8, 0x38, "int2_req_reg  [7:0]"}, {8, 0x39, "reg_ptr [7:0]"},
    {8, 0x3A, "flags [7:0]"},
};

VcdDumper::~VcdDumper() { Close(); }

// Clearing the pointer makes a second call harmless, which the destructor relies on after an
// explicit Close.
void VcdDumper::Close() {
    if (file_) {
        std::fclose(file_);
        file_ = nullptr;
    }
}

// Closes the old file first. The queued windows and the selected signals survive, and clearing
// started_ makes the next output begin with a new header. If the open fails, file_ stays null and
// WriteValues falls back to its default file.
bool VcdDumper::OpenFile(const std::string& name, ConsoleIo& io) {
    Close();
    fileName_ = name;
    file_ = std::fopen(name.c_str(), "w");
    if (!file_) io.Print("VCD File opening error\n");
    started_ = false;
    dumpAll_ = false;
    return file_ != nullptr;
}

void VcdDumper::FlushFile() {
    if (!file_) return;
    std::fclose(file_);
    // Reopening in append mode keeps what was written, and started_ is left alone so that no
    // second header follows. If the reopening fails during a dump, WriteValues finds no file and
    // writes nothing more.
    file_ = std::fopen(fileName_.c_str(), "a");
}

void VcdDumper::SelectAllSignals() {
    // Once the header is out its signal list is fixed; selecting more signals now would print
    // changes for identifiers it never declared.
    if (started_) return;
    for (bool& s : selected_) s = true;
}

void VcdDumper::SetDumpAll(uint32_t period) {
    period_ = period;
    for (bool& s : selected_) s = true;
    dumpAll_ = true;
    callCounter_ = 0;  // the period counts from now
}

// The k-th start and the k-th stop pair up in the k-th window.
void VcdDumper::AddStartTime(uint32_t t) {
    // A start time is what switches window dumping on, and it does so again after the last window
    // has closed or the size limit has ended the dump.
    windowsActive_ = true;
    // Fills the first open window that has no start waiting, else appends one: starts 10 and 20
    // with stops 5 and 7 give the windows (10, 5) and (20, 7), in whichever order the four were
    // entered.
    for (size_t i = first_; i < windows_.size(); ++i)
        if (!windows_[i].startPending) {
            windows_[i].start = t;
            windows_[i].startPending = true;
            return;
        }
    Window w;
    w.start = t;
    w.startPending = true;
    windows_.push_back(w);
}

// The value is a length counted from the window's start, not a point in time. Entering one does
// not switch window dumping on; that takes a start time.
void VcdDumper::AddStopTime(uint32_t t) {
    for (size_t i = first_; i < windows_.size(); ++i)
        if (!windows_[i].stopPending) {
            windows_[i].length = t;
            windows_[i].stopPending = true;
            return;
        }
    Window w;  // a window opened by its stop time starts at 0
    w.length = t;
    w.stopPending = true;
    windows_.push_back(w);
}

// Windows before first_ are closed and stay in the vector, so every walk over the queue begins at
// first_.
std::vector<uint32_t> VcdDumper::PendingStarts() const {
    std::vector<uint32_t> out;
    for (size_t i = first_; i < windows_.size(); ++i)
        if (windows_[i].startPending) out.push_back(windows_[i].start);
    return out;
}

std::vector<uint32_t> VcdDumper::PendingStops() const {
    std::vector<uint32_t> out;
    for (size_t i = first_; i < windows_.size(); ++i)
        if (windows_[i].stopPending) out.push_back(windows_[i].length);
    return out;
}

// One-bit signals are written as the digit and the identifier with no space, wider ones as b, the
// bits from the highest down, a space and the identifier: 0x5A on zrout gives "b01011010 %". The
// file must be open.
void VcdDumper::ValueLine(int sig, uint16_t value) {
    const VcdSignal& s = kVcdSignals[sig];
    if (s.width == 1) {
        std::fprintf(file_, "\n%X%c", value & 1u, s.identifier);
        return;
    }
    // Room for the widest signal in the table, 16 bits, and the terminator.
    char bits[17];
    for (uint32_t i = 0; i < s.width; ++i) bits[i] = ((value >> (s.width - 1 - i)) & 1) ? '1' : '0';
    bits[s.width] = '\0';
    std::fprintf(file_, "\nb%s %c", bits, s.identifier);
}

// Stamps never go back nor repeat.
void VcdDumper::Stamp(long t) {
    // lastStamp_ begins at -1 so that time 0 can still be written. Values printed after a dropped
    // stamp belong to the last one that went out.
    if (t <= lastStamp_) return;
    std::fprintf(file_, "\n#%ld", t);
    lastStamp_ = t;
}

void VcdDumper::WriteHeader(const std::string& version) {
    const std::time_t now = std::time(nullptr);
    std::fprintf(file_, "\n\n$date\n");
    // ctime supplies the newline that puts the $end after it on its own line.
    std::fprintf(file_, "     %s", std::ctime(&now));
    std::fprintf(file_, "$end\n");
    std::fprintf(file_, "\n\n$version\n     %s \n$end", version.c_str());
    std::fprintf(file_, "\n\n$timescale \n     1us\n$end");
    std::fprintf(file_, "\n\n$scope\tmodule\tVelkPCore $end ");
    for (int i = 0; i < kSignalCount; ++i)
        if (selected_[i] || dumpAll_)
            std::fprintf(file_, "\n$var %s     %2d %c    %s $end", "reg", kVcdSignals[i].width,
                         kVcdSignals[i].identifier, kVcdSignals[i].reference);
    std::fprintf(file_, "\n$upscope $end");
    std::fprintf(file_, "\n\n$enddefinitions $end");
}

void VcdDumper::WriteValues(uint32_t cycles, const std::string& version) {
    // Five cycles make one time unit, rounded down: cycle 23 is time 4. Several calls can
    // therefore share one time.
    const long t = static_cast<long>(cycles / 5);
    if (!started_) {
        // Until a start time or a dump period is set nothing is opened, so a run without a dump
        // request leaves no file behind.
        if (!windowsActive_ && !dumpAll_) return;
        started_ = true;
        // A new file begins its own time line; the last stamp of an earlier one would suppress its
        // first stamps.
        lastStamp_ = -1;
        if (!file_) {
            fileName_ = "simulator.dump";
            file_ = std::fopen(fileName_.c_str(), "w");
            if (!file_) return;
        }
        WriteHeader(version);
        std::fprintf(file_, "\n$dumpvars ");
        for (int i = 0; i < kSignalCount; ++i)
            if (selected_[i]) ValueLine(i, values_.current[i]);
        std::fprintf(file_, "\n$end ");
        // The first call writes only the header and the initial values. It does not count towards
        // the dump period, and windows are looked at from the next call on.
        return;
    }
    if (!file_) return;
    ++callCounter_;
    // The period counts calls, not time: with a period of 100 each hundredth call after the first
    // one dumps every signal, inside or outside a window.
    if (dumpAll_ && callCounter_ == period_) {
        callCounter_ = 0;
        Stamp(t);
        for (int i = 0; i < kSignalCount; ++i) ValueLine(i, values_.current[i]);
    }
    if (!windowsActive_ || first_ >= windows_.size()) return;
    Window& w = windows_[first_];
    // Before the start time nothing is written, and at exactly that time the stamp goes out even
    // if no signal has changed. A time that jumps past the start skips this block, and the window
    // dumps from there on.
    if (w.startPending && t <= static_cast<long>(w.start)) {
        if (t < static_cast<long>(w.start)) return;
        w.startPending = false;
        Stamp(w.start);
    }
    // The stop is tested with at-or-after because time can jump over the exact end. The stamp
    // still shows the computed end: start 100 and length 50 close at 150 even if this call comes
    // at 152.
    if (w.stopPending && t >= static_cast<long>(w.start) + static_cast<long>(w.length)) {
        w.stopPending = false;
        const uint32_t end = w.start + w.length;
        Stamp(end);
        // The next start was typed relative to this end: after a window that ends at 150, a start
        // of 20 becomes 170. The sum must be made when the window closes, since the absolute end
        // is known only then.
        if (first_ + 1 < windows_.size()) {
            windows_[first_ + 1].start += end;  // later windows count from the end of this one
            ++first_;
        } else {
            windowsActive_ = false;
            first_ = windows_.size();
        }
        // Sets the selected signals to unknown, so that a viewer shows a gap between windows
        // instead of stretching the last values across it.
        for (int i = 0; i < kSignalCount; ++i) {
            if (!selected_[i]) continue;
            const VcdSignal& s = kVcdSignals[i];
            if (s.width == 1) {
                std::fprintf(file_, "\nx%c", s.identifier);
            } else {
                std::fprintf(file_, "\nb%s %c", std::string(s.width, 'x').c_str(), s.identifier);
            }
        }
        return;
    }
    // The size is checked once per call before the changes are printed, so the file may pass the
    // limit by one call's output and the closing comment. The header counts too, and a negative
    // limit ends the window dump at the first check.
    if (std::ftell(file_) >= limit_) {
        std::fprintf(file_, "\n\n$comment  dump limit was reached $end ");
        windowsActive_ = false;
        return;
    }
    for (int i = 0; i < kSignalCount; ++i) {
        if (!selected_[i]) continue;
        const uint16_t cur = values_.current[i], prev = values_.previous[i];
        // Only bit 0 of a one-bit signal is printed, so only that bit is compared; a difference in
        // higher bits would repeat the same digit.
        const bool changed = kVcdSignals[i].width == 1 ? ((cur ^ prev) & 1) != 0 : cur != prev;
        if (!changed) continue;
        // Stamping inside the loop keeps times without a change out of the file; for the second
        // and later changes of this call Stamp drops the repeat.
        Stamp(t);
        ValueLine(i, cur);
    }
}

void VcdDumper::ShowStatus(ConsoleIo& io) const {
    if (dumpAll_) io.Print("\n\tDump All is enabled and time:%d", static_cast<int>(period_));
    else io.Print("\n\tDump All is disabled");
    io.Print("\n\tDumping on time is : ");
    if (first_ >= windows_.size() || !windows_[first_].startPending) io.Print("  NONE");
    for (size_t i = first_; i < windows_.size(); ++i)
        if (windows_[i].startPending) io.Print(" %d", static_cast<int>(windows_[i].start));
    io.Print("\n\tDumping off time is : ");
    if (first_ >= windows_.size() || !windows_[first_].stopPending) io.Print("  NONE");
    for (size_t i = first_; i < windows_.size(); ++i)
        if (windows_[i].stopPending) io.Print(" %d", static_cast<int>(windows_[i].length));
    if (file_) io.Print("\n\tFileName Opened to write : %s", fileName_.c_str());
    else io.Print("\n\tFile is not opened for write");
    // The flags are only ever set all together, so the first one answers for the whole selection.
    io.Print(selected_[0] ? "\n\tDump Variables is selected" : "\n\tDump Variables is not selected");
    io.Print("\n\tDump File Limit was %ld \n\n", static_cast<long>(limit_));
}

namespace {
// A decimal number that the field holds as typed: times and the period are
// unsigned, the size limit signed; anything else would be stored as another
// value than the one typed.
bool ScanCount(const std::string& text, int64_t low, int64_t high, int64_t& value) {
    return ScanInt(text, value) && value >= low && value <= high;
}
}  // namespace

void VcdDumper::Menu(ConsoleIo& io) {
    for (;;) {
        io.Print("\n\t The Following are the VCD Commands \n");
        io.Print("\t A Dump All \n");
        io.Print("\t D Dump Off \n");
        io.Print("\t E Dump On \n");
        io.Print("\t F Dump File \n");
        io.Print("\t L Dump Flush \n");
        io.Print("\t V Dump Variables \n");
        io.Print("\t R Dump File Limit \n");
        io.Print("\t Q Go Back to Instrumentation\n");
        io.Print("\n\t\t Enter VCD Command : ");
        // toupper is defined only for unsigned char values and EOF, so a negative char has to be
        // converted first.
        const char key = static_cast<char>(std::toupper(static_cast<unsigned char>(io.Letter())));
        int64_t n = 0;
        switch (key) {
        case 'A':
            io.Print("\n\tEnter number of instructions  after which DumpAll should take place : ");
            if (!ScanCount(io.Line(), 0, UINT32_MAX, n)) {
                io.Print("\nInvalid Value");
                break;
            }
            SetDumpAll(static_cast<uint32_t>(n));
            values_.enabled = 1;
            break;
        case 'D':
            io.Print("\n\tEnter number of instructions  after which to stop dumping : ");
            if (!ScanCount(io.Line(), 0, UINT32_MAX, n)) {
                io.Print("\nInvalid Value");
                break;
            }
            AddStopTime(static_cast<uint32_t>(n));
            break;
        case 'E':
            io.Print("\n\tEnter number of instructions  after which Dumping will start : ");
            if (!ScanCount(io.Line(), 0, UINT32_MAX, n)) {
                io.Print("\nInvalid Value");
            } else {
                AddStartTime(static_cast<uint32_t>(n));
            }
            values_.enabled = 1;
            break;
        case 'F': {
            io.Print("\n Enter VCD File Name (With out extention) : ");
            const std::string line = io.Line();
            char word[kVcdNameField + 1];
            const size_t first = line.find_first_not_of(" \t");
            // Only the first word of the line is taken: "  run1 old" opens run1.dump. When no
            // blank follows the word, end is npos and substr runs to the end of the line.
            const size_t end = first == std::string::npos ? first : line.find_first_of(" \t", first);
            const std::string name = first == std::string::npos ? "" : line.substr(first, end - first);
            // The array serves only as the measure: its 251 bytes must hold the name, the five
            // characters of ".dump" and a terminator, so 245 characters are the most accepted.
            if (name.empty() || name.size() + 5 >= sizeof word) {
                io.Print("\nInvalid Value");
                break;
            }
            OpenFile(name + ".dump", io);
            break;
        }
        case 'L': FlushFile(); break;
        case 'R':
            io.Print("\n Specified VCD File size (BYTEs) : ");
            if (!ScanCount(io.Line(), INT32_MIN, INT32_MAX, n)) io.Print("\nInvalid Value");
            else limit_ = static_cast<int32_t>(n);
            break;
        case 'V': SelectAllSignals(); break;
        case 'Q': return;
        default: io.Print(" \n Bad Command ...\n"); break;
        }
    }
}

}  // namespace velk
