#include "kernelgen/device_file.h"

#include <array>

#include "kernelgen/header_file.h"
#include "kernelgen/text_lines.h"

namespace kernelgen {
namespace {

constexpr const char* kHandlersOpen = "/*{{DEVICE_HANDLERS*/";
constexpr const char* kHandlersClose = "/*}}DEVICE_HANDLERS*/";
constexpr const char* kDriversOpen = "/*{{DEVICE_DRIVERS*/";
constexpr const char* kDriversClose = "/*}}DEVICE_DRIVERS*/";
constexpr const char* kTableMark = "pDCB";
constexpr const char* kTableStart = "pDCB[";
constexpr const char* kTableEnd = "};";
constexpr const char* kNoTable = "KIVO_DCB_t *pDCB = NULL;";

constexpr std::array<const char*, 14> kBanner{"/****************************************************************",
                                              "*\tKIVO\tRTOS - SYSGEN UTILITY GENERATED FILE\t",
                                              "*",
                                              "*\t ****** DO NOT EDIT WITHIN THE DELIMITERS *******",
                                              "*",
                                              "**",
                                              "*\tFILE NAME : NrDevice.c",
                                              "* ",
                                              "*\tInclude files : NrSysgen.h",
                                              "*                    NrTypes.h",
                                              "*                    NrDevice.h",
                                              "******************************************************************/",
                                              "",
                                              ""};
constexpr std::array<const char*, 3> kKernelIncludes{"#include\t\"NrTypes.h\"\t", "#include\t\"NrDevice.h\"\t", ""};

// The header is included by the name it is written under: a file system that
// tells case apart finds it only so. Earlier files spelt it with a small g;
// a rewrite mends that line where the generator put it, above the sections.
std::string HeaderInclude() { return std::string("#include\t\"") + kHeaderName + "\"\t"; }
constexpr const char* kMisspeltHeaderInclude = "#include\t\"NrSysgen.h\"\t";

void Put(std::string& out, std::string_view line) {
    out += line;
    out += kLineEnd;
}

// A driver name as a C string's contents: quotes and backslashes escaped.
std::string Escape(const std::string& name) {
    std::string out;
    for (char c : name) {
        if (c == '"' || c == '\\') out += '\\';
        out += c;
    }
    return out;
}

void PutHandlers(std::string& out, const DriverList& d) {
    std::vector<unsigned> number, occurrence;
    NumberHandlers(d.handlers, number, occurrence);
    for (size_t i = 0; i < d.handlers.size(); ++i)
        if (occurrence[i] == 0) Put(out, "extern\tvoid\t" + d.handlers[i] + "(KIVO_REQPACKET_t *);");
}

void PutTable(std::string& out, const DriverList& d) {
    const size_t n = d.names.size();
    if (n == 0) {
        Put(out, kNoTable);
        return;
    }
    std::vector<unsigned> number, occurrence;
    NumberHandlers(d.handlers, number, occurrence);
    Put(out, "KIVO_DCB_t pDCB[" + std::to_string(n) + "] = {");
    for (size_t i = 0; i < n; ++i)
        Put(out, "\t\t\t\t\t\t{ \"" + Escape(d.names[i]) + "\", \t0, " + d.handlers[i] + ", \t" +
                     std::to_string(number[i]) + ", " + std::to_string(occurrence[i]) + ", NULL,0xFFFF },");
    Put(out, "                    };");
}

// One table entry: the quoted name (escapes undone) and the handler, the
// third field after the name. False when a quote or comma is missing.
bool ReadEntry(const std::string& line, std::string& name, std::string& handler) {
    size_t quote = line.find('"');
    if (quote == std::string::npos) return false;
    name.clear();
    size_t i = quote + 1;
    for (;; ++i) {
        if (i >= line.size()) return false;
        if (line[i] == '"') break;
        if (line[i] == '\\' && i + 1 < line.size()) ++i;
        name += line[i];
    }
    // Past the comma after the name and the one after the second field.
    size_t at = i + 1;
    for (int skip = 0; skip < 2; ++skip) {
        at = line.find(',', at);
        if (at == std::string::npos) return false;
        ++at;
    }
    const size_t end = line.find(',', at);
    if (end == std::string::npos) return false;
    handler = Trim(std::string_view(line).substr(at, end - at));
    return true;
}

}  // namespace

void NumberHandlers(const std::vector<std::string>& handlers, std::vector<unsigned>& handlerNumber,
                    std::vector<unsigned>& occurrence) {
    constexpr unsigned kUnset = ~0u;
    const size_t n = handlers.size();
    handlerNumber.assign(n, kUnset);
    occurrence.assign(n, kUnset);
    unsigned k = kUnset;
    for (size_t i = 0; i < n; ++i) {
        if (handlerNumber[i] != kUnset) continue;
        ++k;
        handlerNumber[i] = k;
        occurrence[i] = 0;
        unsigned next = 1;
        for (size_t j = i + 1; j < n; ++j) {
            if (handlers[j] != handlers[i]) continue;
            handlerNumber[j] = k;
            occurrence[j] = next++;
        }
    }
}

std::string DeviceText(const DriverList& d) {
    std::string out;
    for (const char* line : kBanner) Put(out, line);
    Put(out, HeaderInclude());
    for (const char* line : kKernelIncludes) Put(out, line);
    Put(out, kHandlersOpen);
    PutHandlers(out, d);
    Put(out, kHandlersClose);
    Put(out, "");
    Put(out, kDriversOpen);
    PutTable(out, d);
    Put(out, kDriversClose);
    return out;
}

bool ParseDeviceText(std::string_view text, DriverList& d) {
    const std::vector<std::string> lines = SplitLines(text);
    size_t at = 0;
    while (at < lines.size() && lines[at] != kDriversOpen) ++at;
    if (at++ >= lines.size()) return false;
    while (at < lines.size() && lines[at].find(kTableMark) == std::string::npos) ++at;
    if (at >= lines.size()) return false;
    if (lines[at++].find(kTableStart) == std::string::npos) return true;
    for (; at < lines.size(); ++at) {
        const std::string entry = Trim(lines[at]);
        if (entry == kTableEnd) return at + 1 < lines.size() && lines[at + 1] == kDriversClose;
        std::string name, handler;
        if (!ReadEntry(entry, name, handler)) return false;
        d.names.push_back(name);
        d.handlers.push_back(handler);
    }
    return false;
}

bool RewriteDeviceText(std::string_view text, const DriverList& d, std::string& out) {
    out.clear();
    const std::vector<std::string> lines = SplitLines(text);
    size_t at = 0;
    // Copies up to and including `mark`; false when the text ends first.
    auto copyThrough = [&](const char* mark, bool mendInclude) {
        for (; at < lines.size(); ++at) {
            Put(out, mendInclude && lines[at] == kMisspeltHeaderInclude ? HeaderInclude() : lines[at]);
            if (lines[at] == mark) {
                ++at;
                return true;
            }
        }
        return false;
    };
    auto dropThrough = [&](const char* mark) {
        for (; at < lines.size(); ++at) {
            if (lines[at] == mark) {
                Put(out, lines[at++]);
                return true;
            }
        }
        return false;
    };
    if (!copyThrough(kHandlersOpen, true)) return false;
    PutHandlers(out, d);
    if (!dropThrough(kHandlersClose)) return false;
    if (!copyThrough(kDriversOpen, false)) return false;
    PutTable(out, d);
    if (!dropThrough(kDriversClose)) return false;
    // Everything after the table is the user's and stays as it is.
    for (; at < lines.size(); ++at) Put(out, lines[at]);
    return true;
}

bool WriteDevice(const std::string& path, const DriverList& drivers, std::string* reason) {
    return ReplaceTextFile(path, DeviceText(drivers), reason);
}

DeviceParse ParseDevice(const std::string& path, DriverList& drivers) {
    std::string text;
    if (!ReadTextFile(path, text)) return DeviceParse::CannotOpen;
    return ParseDeviceText(text, drivers) ? DeviceParse::Ok : DeviceParse::Failed;
}

RewriteResult RewriteDevice(const std::string& path, const DriverList& drivers, std::string* reason) {
    std::string text, out;
    if (!ReadTextFile(path, text)) text.clear();
    if (!RewriteDeviceText(text, drivers, out)) return RewriteResult::ParseFailed;
    return ReplaceTextFile(path, out, reason) ? RewriteResult::Written : RewriteResult::WriteFailed;
}

}  // namespace kernelgen
