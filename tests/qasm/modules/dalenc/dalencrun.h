// Assembles DalenB, PavoJ and DalenC sources through the real core with the
// DalenB/DalenC module bound in as the console program binds it, and keeps
// what a run leaves: exit code, numbered messages with their lines, the
// object file, and every section's words as pass 2 left them (also when
// errors keep the object from being written).
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "common/asm_messages.h"
#include "qasm/asmfixture.h"
#include "qasm/core/module/module.h"
#include "qasm/core/object/section.h"
#include "qasm/objreader.h"

extern "C" std::int32_t miEntryDalenB(std::int32_t request, MachineInterface* mi);
extern "C" std::int32_t miEntryDalenC(std::int32_t request, MachineInterface* mi);

namespace dalenctest {

using Message = AsmMessage;

struct RunResult {
    int exitCode = -1;
    std::vector<Message> messages;
    bool haveObject = false;
    ObjFile object;
    std::map<std::string, std::vector<std::uint16_t>> words;  // pass 2, by section name
    std::string lines;  // ".text" line-number entries after pass 2: "line@address ..."

    // "E58 W4", or "" when the run printed no numbered message.
    std::string codes() const { return asmMessageCodes(messages); }
    // "7880 D60E": the section's words, upper-case hexadecimal.
    std::string text(const std::string& section = ".text") const {
        std::string out;
        auto it = words.find(section);
        if (it == words.end()) return out;
        for (std::uint16_t w : it->second) {
            char t[16];
            std::snprintf(t, sizeof t, "%04X", w);
            out += (out.empty() ? "" : " ") + std::string(t);
        }
        return out;
    }
};

// Keeps the words of every section after each pass-2 statement.
struct WordWatch {
    static std::map<std::string, std::vector<std::uint16_t>>& words() {
        static std::map<std::string, std::vector<std::uint16_t>> m;
        return m;
    }
    static std::string& lines() {
        static std::string text;
        return text;
    }
    static void poll() {
        if (g_asm.pass != 2) return;
        for (SectionRecord* s = omfSections(); s; s = s->next) {
            if (s->name && std::string(s->name) == ".text") {
                lines().clear();
                for (const LineNumberEntry* e = s->lines; e; e = e->next)
                    if (e->line) lines() += (lines().empty() ? "" : " ") + std::to_string(e->line) + "@" + std::to_string(e->address);
            }
            if (!s->image || !s->name || s->unitWidth != 2) continue;
            std::vector<std::uint16_t>& out = words()[s->name];
            out.clear();
            for (std::uint32_t i = 0; i < s->size; ++i)
                out.push_back(static_cast<std::uint16_t>(s->image[2 * i] | (s->image[2 * i + 1] << 8)));
        }
    }
};

class DalenRun : public AsmRunTest {
protected:
    void SetUp() override {
        AsmRunTest::SetUp();
        g_staticModuleEntries = kConsoleModules;
    }
    void TearDown() override {
        g_staticModuleEntries = nullptr;
        AsmRunTest::TearDown();
    }

    // Writes `source` to "t.s" and assembles it for the target, the object
    // going to "t.o".
    RunResult assemble(const std::string& target, const std::string& source, std::vector<std::string> options = {}) {
        write("t.s", source);
        std::remove("t.o");
        options.insert(options.begin(), "-p" + target);
        options.push_back("-ot.o");
        options.push_back("t.s");
        frontEnd_.poll = WordWatch::poll;
        WordWatch::words().clear();
        WordWatch::lines().clear();
        RunResult r;
        r.exitCode = run(options);
        frontEnd_.poll = nullptr;
        r.words = WordWatch::words();
        r.lines = WordWatch::lines();
        r.messages = messagesIn(output());
        r.haveObject = readObject("t.o", r.object);
        return r;
    }

    static std::vector<Message> messagesIn(const std::string& text) { return asmMessagesIn(text); }

    // In the slot order of the console program.
    static constexpr ModuleEntry kConsoleModules[kModuleSlots] = {nullptr, nullptr, nullptr, nullptr, nullptr,
                                                                 nullptr, miEntryDalenB, miEntryDalenC};
};

}  // namespace dalenctest
