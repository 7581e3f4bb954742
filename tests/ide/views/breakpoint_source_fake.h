// A breakpoint source over a chain of its own, a project of two files, and scripted line moves
// and address lines; it records what the dialog changes and shows.
#pragma once
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "ide/views/breakpoints_dialog.h"

namespace nwb {

// Tests script the answers through the public fields and afterwards read calls, messages and
// count. Adding and removing also change the chain, so Chain() shows the result of earlier edits.
class FakeSource : public BreakpointSource {
public:
    BREAKPOINTFILE* chain = nullptr;
    std::vector<std::string> sources{"/p/a.asm", "/p/sub/b.c"};
    std::map<int, int> moves;  // line -> next valid line
    std::map<uint32_t, std::pair<std::string, int>> lines;
    int max = 4;
    bool hex = false;
    std::vector<std::string> calls, messages;
    // Stays -1 until SetBreakpointCount is called, which tells "never set" from a count of zero.
    int count = -1;

    // The fake owns the chain, so entries linked in by hand must come from new. The next pointer
    // is read before its node is deleted.
    ~FakeSource() override {
        while (chain) {
            BREAKPOINTFILE* next = chain->next;
            delete chain;
            chain = next;
        }
    }
    // Finds the file's entry or appends an empty one at the end. Walking the links rather than the
    // nodes lets the first entry be added like any other.
    BREAKPOINTFILE& Entry(const std::string& file) {
        BREAKPOINTFILE** tail = &chain;
        while (*tail) {
            if ((*tail)->file == file) return **tail;
            tail = &(*tail)->next;
        }
        *tail = new BREAKPOINTFILE;
        (*tail)->file = file;
        return **tail;
    }
    const BREAKPOINTFILE* Chain() override { return chain; }
    std::vector<std::string> ProjectSourceFiles() override { return sources; }
    std::string ProjectFolder() override { return "/p/"; }
    // Looks before indexing, since operator[] would insert a 0 for an unscripted line; such a line
    // is valid as it stands.
    int NextValidLine(const std::string&, int line) override { return moves.count(line) ? moves[line] : line; }
    void LineFromAddress(uint32_t address, std::string& file, int& line) override {
        file.clear();
        line = 0;
        if (lines.count(address)) std::tie(file, line) = lines[address];
    }
    int MaxBreakpoints() override { return max; }
    bool IsHexOutput() override { return hex; }
    void AddBreakpoint(const std::string& file, int line, uint32_t address) override {
        calls.push_back("add " + file + ":" + std::to_string(line) + "@" + std::to_string(address));
        Entry(file).breakpoints.push_back({line, kBreakpointNew, 0, address});
    }
    void RemoveBreakpoint(const std::string& file, int line, uint32_t address) override {
        calls.push_back("remove " + file + ":" + std::to_string(line) + "@" + std::to_string(address));
        for (SBREAKPOINTLIST& r : Entry(file).breakpoints)
            if (r.line == line && (line != 0 || r.address == address)) {
                r.line = 0;
                r.state = kBreakpointDeleted;
                break;
            }
    }
    void MarkBreakpointLine(const std::string& file, int line, bool on) override {
        calls.push_back(std::string(on ? "mark " : "unmark ") + file + ":" + std::to_string(line));
    }
    void SetBreakpointCount(int n) override { count = n; }
    void ShowMessage(const std::string& text) override { messages.push_back(text); }
};

}  // namespace nwb
