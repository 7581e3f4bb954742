// Runs qlink (and qasm, qlib) in a fresh folder and reads back what a link
// leaves: texts, exit codes and files.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "common/vector_table.h"
#include "load_agreement.h"
#include "qlibrunner.h"
#include "qlink/driver.h"
#include "qlink/messages.h"

namespace qlinktest {

using qlibtest::RunResult;

inline std::string banner() {
    return "Norvane Linkage Editor Version C2.12.\n"
           "Links object modules and libraries into an absolute program.\n"
           "Part of the Norvane Workbench tool chain.\n";
}

inline std::string usageLine() {
    return "Usage: QLINK [-?] [-A] [-a] [-e <entrypoint>] [-g] [-m <mapfile>] [-o <objectfile>] [-q] [-r] [-v] [-w] "
           "[-W] "
           "<filename1> ... <filenamen>\n";
}

inline std::string& capturedText() {
    static std::string text;
    return text;
}
inline void captureText(const std::string& text) { capturedText() += text; }

class Folder : public qlibtest::Workspace {
public:
    // The qlink program, run as a user runs it.
    RunResult link(const std::vector<std::string>& args) const { return checked(runProgram(QLINK_PATH, args), args); }
    // The same link through the library the program is built on, in this
    // process (the program only passes its arguments and prints the texts):
    // quick enough for tables of many links.
    RunResult linkHere(std::vector<std::string> args) const {
        const std::filesystem::path previous = std::filesystem::current_path();
        std::filesystem::current_path(dir());
        capturedText().clear();
        qlink::lnkSetOutput(captureText);
        args.insert(args.begin(), "qlink");
        std::vector<char*> argv;
        for (std::string& a : args) argv.push_back(a.data());
        RunResult r;
        r.exitCode = qlink::lnkRun(static_cast<int>(argv.size()), argv.data());
        r.out = capturedText();
        qlink::lnkSetOutput(nullptr);
        std::filesystem::current_path(previous);
        args.erase(args.begin());
        return checked(r, args);
    }
    // Every link that succeeds writes the same units to its load files and
    // its absolute file.
    RunResult checked(const RunResult& r, const std::vector<std::string>& args) const {
        if (r.exitCode != 0) return r;
        std::string line = "qlink";
        for (const std::string& a : args) line += " " + a;
        EXPECT_TRUE(loadagree::linkAgrees(dir(), args)) << line;
        return r;
    }
    // Assembles a source written into the folder for OrvoB; the object is name.o.
    void assemble(const std::string& name, const std::string& source, const char* processor = "-pOrvoB") const {
        writeText(name + ".s", source);
        const RunResult r = runProgram(QASM_PATH, {processor, "-o", name + ".s"});
        if (r.exitCode != 0) throw std::runtime_error("qasm failed on " + name + ": " + r.out);
    }
    std::string text(const std::string& name) const {
        const auto bytes = read(name);
        return std::string(bytes.begin(), bytes.end());
    }
    // The linker's work files ("qlink...") and output temporaries ("nvo...").
    std::vector<std::string> workFiles() const {
        std::vector<std::string> out;
        for (const auto& e : std::filesystem::directory_iterator(dir())) {
            const std::string n = e.path().filename().string();
            if (n.rfind("qlink", 0) == 0 || n.rfind("nvo", 0) == 0) out.push_back(n);
        }
        return out;
    }
};

// A data record worked out by hand: count, address, type 00, data, checksum.
inline std::string hexRecord(unsigned address, const std::vector<unsigned>& data) {
    unsigned sum = static_cast<unsigned>(data.size()) + (address >> 8) + (address & 0xFF);
    char buf[16];
    std::snprintf(buf, sizeof buf, ":%02X%04X00", static_cast<unsigned>(data.size()), address);
    std::string out = buf;
    for (unsigned d : data) {
        std::snprintf(buf, sizeof buf, "%02X", d);
        out += buf;
        sum += d;
    }
    std::snprintf(buf, sizeof buf, "%02X\r\n", (0x100 - (sum & 0xFF)) & 0xFF);
    return out + buf;
}

// The message codes of a run's text, in order ("E0003 W0001 F0006").
inline std::string codes(const std::string& out) {
    std::string r;
    for (std::size_t at = out.find("QLINK-"); at != std::string::npos; at = out.find("QLINK-", at + 1))
        r += (r.empty() ? "" : " ") + out.substr(at + 6, 5);
    return r;
}

// The lines of a text that contain a needle.
inline std::vector<std::string> linesWith(const std::string& text, const std::string& needle) {
    std::vector<std::string> out;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        const std::string line = text.substr(start, end - start);
        if (line.find(needle) != std::string::npos) out.push_back(line);
        start = end + 1;
    }
    return out;
}

// The units of an Intel hex file by unit address (words read high byte first).
inline std::map<std::uint32_t, std::uint32_t> loadUnits(const std::string& text, unsigned unit) {
    return vectortable::loadImage(text, unit).units;
}

// A symbol's value from a symbol file ("name X value"), the linker's or the
// assembler's.
inline std::uint32_t symbolValue(const std::string& symFile, const std::string& name) {
    const std::int64_t value = vectortable::symbolValue(symFile, name);
    if (value < 0) ADD_FAILURE() << name << " not in\n" << symFile;
    return value < 0 ? 0 : static_cast<std::uint32_t>(value);
}

// The fields of the map's line of a section in SEGMENTS WITHIN SPACE: base,
// top and span.
inline bool mapLine(const std::string& map, const std::string& section, std::uint32_t* base, std::uint32_t* top,
                    std::uint32_t* span) {
    for (const std::string& line : linesWith(map, section + " ")) {
        if (line.rfind(section + " ", 0) != 0) continue;
        std::istringstream in(line);
        std::vector<std::string> words;
        for (std::string w; in >> w;) words.push_back(w);
        if (words.size() < 4 || words.back().back() != 'h') continue;
        *base = static_cast<std::uint32_t>(std::stoul(words[words.size() - 3], nullptr, 16));
        *top = static_cast<std::uint32_t>(std::stoul(words[words.size() - 2], nullptr, 16));
        *span = static_cast<std::uint32_t>(std::stoul(words.back(), nullptr, 16));
        return true;
    }
    return false;
}

}  // namespace qlinktest
