#include "kernelgen/header_file.h"

#include <array>
#include <vector>

#include "kernelgen/text_lines.h"

namespace kernelgen {
namespace {

enum Section { kObjects, kTicksSection, kConfiguration, kDrivers, kSectionCount };
constexpr std::array<const char*, kSectionCount> kOpening{"/*{{KERNEL_OBJECTS*/", "/*{{SYSTEM_TICKS*/",
                                                          "/*{{SYSTEM_CONFIGURATION*/", "/*{{DEVICE_DRIVERS*/"};
constexpr std::array<const char*, kSectionCount> kClosing{"/*}}KERNEL_OBJECTS*/", "/*}}SYSTEM_TICKS*/",
                                                          "/*}}SYSTEM_CONFIGURATION*/", "/*}}DEVICE_DRIVERS*/"};
constexpr const char* kDefine = "#define";
constexpr const char* kPriorityInheritance = "KIVO_PRIORITYINHERITANCE";
constexpr const char* kDebug = "KIVO_DEBUG";
constexpr const char* kMaxDcb = "KIVO_MAX_DCBH";
constexpr const char* kDeviceDriver = "KIVO_DEVICE_DRIVERH";

// The lines outside the sections, as the writer puts them.
constexpr std::array<const char*, 9> kBanner{"/****************************************************************",
                                             "*\tKIVO\tRTOS - SYSGEN UTILITY GENERATED FILE\t",
                                             "*",
                                             "*\t****** DO NOT EDIT WITHIN THE DELIMITERS*******",
                                             "*",
                                             "**",
                                             "*\tFILE NAME : NrSysgen.h",
                                             "* ",
                                             "******************************************************************/"};
constexpr std::array<const char*, 21> kTail{"#ifdef KIVO_DEBUG",
                                            "\t#define KIVO_KERNEL_AWARE",
                                            "\t#define KIVO_STATISTIC",
                                            "\t#undef KIVO_PERFORMANCE",
                                            "#else",
                                            "\t#define KIVO_PERFORMANCE",
                                            "\t#undef KIVO_KERNEL_AWARE",
                                            "\t#undef KIVO_STATISTIC",
                                            "#endif",
                                            "",
                                            "",
                                            "#ifdef KIVO_NT",
                                            "\t#include <stdio.h>",
                                            "\t#include <math.h>",
                                            "\t#include <Windows.h>",
                                            "\tHANDLE IntThreadNT;",
                                            "\tDWORD IntExitCode;",
                                            "\t#include \"NrThread.h\"",
                                            "\t#include \"NrInterrupt.h\"",
                                            "#endif",
                                            ""};
constexpr const char* kLastLine = "#endif// end of SysGen File ";

void Put(std::string& out, std::string_view line) {
    out += line;
    out += kLineEnd;
}

void PutObjects(std::string& out, const SysGenValues& v) {
    for (size_t k = 0; k < kKindCount; ++k)
        Put(out,
            std::string(kDefine) + "\t" + kKinds[k].define + "\t" + std::to_string(v.enabled[k] ? v.counts[k] : 0));
}

void PutTicks(std::string& out, const SysGenValues& v) {
    for (size_t t = 0; t < kTickCount; ++t)
        Put(out, std::string(kDefine) + "\t" + kTicks[t].define + "\t" + std::to_string(v.ticks[t]));
}

void PutSwitches(std::string& out, const SysGenValues& v) {
    if (v.priorityInheritance) Put(out, std::string(kDefine) + "\t" + kPriorityInheritance);
    if (v.debug) Put(out, std::string(kDefine) + "\t" + kDebug);
}

void PutDrivers(std::string& out, uint32_t n) {
    Put(out, std::string(kDefine) + "\t" + kMaxDcb + "\t" + std::to_string(n));
    Put(out, std::string(kDefine) + "\t" + kDeviceDriver + "\t" + (n > 0 ? "1" : "0"));
}

int OpeningIndex(const std::string& line, int sections) {
    const std::string t = Trim(line);
    for (int i = 0; i < sections; ++i)
        if (t == kOpening[static_cast<size_t>(i)]) return i;
    return -1;
}

// Reads lines one at a time; `Next` is false at the end.
class LineCursor {
public:
    explicit LineCursor(std::string_view text) : lines_(SplitLines(text)) {}
    bool Next(std::string& line) {
        if (at_ >= lines_.size()) return false;
        line = lines_[at_++];
        return true;
    }

private:
    std::vector<std::string> lines_;
    size_t at_ = 0;
};

bool ParseObjects(LineCursor& in, SysGenValues& v) {
    size_t position = 0;
    std::string line;
    while (in.Next(line)) {
        const DefineLine d = ScanDefine(line);
        if (d.fields == 1) return d.first == kClosing[kObjects];
        if (d.fields != 3 || d.first != kDefine) return false;
        for (size_t k = position; k < kKindCount; ++k) {
            if (d.second != kKinds[k].define) continue;
            if (d.value != 0) {
                v.counts[k] = d.value;
                v.enabled[k] = true;
                position = k;
            }
            // The last kind closes the section; its closing line is read as an ordinary one.
            if (k == kPartitions) return true;
            break;
        }
    }
    return false;
}

bool ParseTicks(LineCursor& in, SysGenValues& v) {
    std::string line;
    for (size_t t = 0; t < kTickCount; ++t) {
        if (!in.Next(line)) return false;
        const DefineLine d = ScanDefine(line);
        if (d.fields != 3 || d.first != kDefine || d.second != kTicks[t].define) return false;
        v.ticks[t] = d.value;
    }
    return in.Next(line) && line == kClosing[kTicksSection];
}

// The switches' body; the values go to the two flags.
bool ReadSwitches(LineCursor& in, bool& priorityInheritance, bool& debug) {
    std::string line;
    if (!in.Next(line)) return false;
    auto is = [&](const char* name) {
        auto w = Words(line, 2);
        return w.size() == 2 && w[0] == kDefine && w[1] == name;
    };
    if (is(kPriorityInheritance)) {
        priorityInheritance = true;
        if (!in.Next(line)) return false;
    }
    if (is(kDebug)) {
        debug = true;
        if (!in.Next(line)) return false;
    }
    return line == kClosing[kConfiguration];
}

}  // namespace

std::string HeaderText(const SysGenValues& v, uint32_t driverCount) {
    std::string out;
    for (const char* line : kBanner) Put(out, line);
    Put(out, "#ifndef _NRSYSGEN");
    Put(out, "#define _NRSYSGEN");
    Put(out, "");
    Put(out, "");
    Put(out, kOpening[kObjects]);
    PutObjects(out, v);
    Put(out, kClosing[kObjects]);
    Put(out, "");
    Put(out, "");
    Put(out, kOpening[kTicksSection]);
    PutTicks(out, v);
    Put(out, kClosing[kTicksSection]);
    Put(out, "");
    Put(out, "");
    Put(out, kOpening[kConfiguration]);
    PutSwitches(out, v);
    Put(out, kClosing[kConfiguration]);
    Put(out, "");
    Put(out, "");
    Put(out, kOpening[kDrivers]);
    PutDrivers(out, driverCount);
    Put(out, kClosing[kDrivers]);
    Put(out, "");
    Put(out, "");
    for (const char* line : kTail) Put(out, line);
    Put(out, "");
    Put(out, kLastLine);
    return out;
}

bool ParseHeaderText(std::string_view text, SysGenValues& v) {
    LineCursor in(text);
    int next = 0;
    std::string line;
    while (in.Next(line)) {
        const int section = OpeningIndex(line, kDrivers);
        if (section < 0) continue;
        bool ok = section == kObjects        ? ParseObjects(in, v)
                  : section == kTicksSection ? ParseTicks(in, v)
                                             : ReadSwitches(in, v.priorityInheritance, v.debug);
        if (!ok) return false;
        if (section != next) return next == kDrivers;
        ++next;
    }
    return next == kDrivers;
}

bool RewriteHeaderText(std::string_view text, const SysGenValues& v, uint32_t driverCount, std::string& out) {
    out.clear();
    LineCursor in(text);
    int next = 0;
    std::string line;
    while (in.Next(line)) {
        Put(out, line);
        const int section = OpeningIndex(line, kSectionCount);
        if (section < 0) continue;
        switch (section) {
            case kObjects: {
                DefineLine d;
                do {
                    if (!in.Next(line)) return false;
                    d = ScanDefine(line);
                } while (d.fields != 1);
                if (d.first != kClosing[kObjects]) return false;
                PutObjects(out, v);
                Put(out, line);
                break;
            }
            case kTicksSection:
                for (size_t t = 0; t <= kTickCount; ++t)
                    if (!in.Next(line)) return false;
                if (line != kClosing[kTicksSection]) return false;
                PutTicks(out, v);
                Put(out, line);
                break;
            case kConfiguration: {
                bool oldPi = false, oldDebug = false;
                if (!ReadSwitches(in, oldPi, oldDebug)) return false;
                PutSwitches(out, v);
                Put(out, kClosing[kConfiguration]);
                break;
            }
            default:
                PutDrivers(out, driverCount);
                for (int i = 0; i < 3; ++i)
                    if (!in.Next(line)) return false;
                if (line != kClosing[kDrivers]) return false;
                Put(out, line);
                break;
        }
        if (section != next) {
            // A section again after all four: the rest is the user's and stays as it is.
            if (next != kSectionCount) return false;
            while (in.Next(line)) Put(out, line);
            return true;
        }
        ++next;
    }
    return next == kSectionCount;
}

bool WriteHeader(const std::string& path, const SysGenValues& values, uint32_t driverCount, std::string* reason) {
    return ReplaceTextFile(path, HeaderText(values, driverCount), reason);
}

bool ParseHeader(const std::string& path, SysGenValues& values) {
    std::string text;
    return ReadTextFile(path, text) && ParseHeaderText(text, values);
}

RewriteResult RewriteHeader(const std::string& path, const SysGenValues& values, uint32_t driverCount, std::string* reason) {
    std::string text, out;
    if (!ReadTextFile(path, text)) text.clear();
    if (!RewriteHeaderText(text, values, driverCount, out)) return RewriteResult::ParseFailed;
    return ReplaceTextFile(path, out, reason) ? RewriteResult::Written : RewriteResult::WriteFailed;
}

}  // namespace kernelgen
