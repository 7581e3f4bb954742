// Assembles Orvo sources through the real core with the Orvo-family module
// bound in, the way the console program binds it, and collects what a run
// leaves: exit code, message codes per line, the object file, and the image
// of every section as pass 2 left it (also when errors keep the object from
// being written).
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "common/orvo_bound_run.h"
#include "qasm/modules/orvob/bytetext.h"
#include "common/asm_messages.h"
#include "qasm/asmfixture.h"
#include "qasm/core/module/module.h"
#include "qasm/core/object/section.h"
#include "qasm/objreader.h"

namespace orvoe2e {

using Message = AsmMessage;

struct RunResult {
    int exitCode = -1;
    std::vector<Message> messages;
    bool haveObject = false;
    ObjFile object;
    std::map<std::string, std::vector<std::uint8_t>> images;  // pass 2, by section name

    // The codes of all messages, space separated ("E58 W4").
    std::string codes() const { return asmMessageCodes(messages); }
    const std::vector<std::uint8_t>& image(const std::string& section) const {
        static const std::vector<std::uint8_t> none;
        auto it = images.find(section);
        return it == images.end() ? none : it->second;
    }
};

// The name of the object's symbol at a symbol-table index, "" when none.
inline std::string symbolName(const ObjFile& obj, std::uint32_t index) {
    const std::size_t at = obj.header.symbolTableOffset + static_cast<std::size_t>(index) * coff::CoffSymbol::kSize;
    const coff::ByteSpan all(obj.bytes.data(), obj.bytes.size());
    coff::CoffSymbol sym;
    if (index >= obj.header.symbolCount || at + coff::CoffSymbol::kSize > obj.bytes.size() || !coff::decode(all.subspan(at), sym))
        return "";
    if (!coff::coffNameIsLong(sym.name)) {
        const auto* n = reinterpret_cast<const char*>(sym.name.data());
        return std::string(n, strnlen(n, sym.name.size()));
    }
    coff::CoffStringTable strings;
    const std::size_t table = obj.header.symbolTableOffset + static_cast<std::size_t>(obj.header.symbolCount) * coff::CoffSymbol::kSize;
    if (table > obj.bytes.size() || !strings.parse(all.subspan(table))) return "";
    const auto name = strings.nameAt(coff::coffNameOffset(sym.name));
    return name ? std::string(*name) : "";
}

// Keeps a copy of every section image after each pass-2 statement, so that
// the bytes of a failing statement can be seen although no object is written.
struct ImageWatch {
    static std::map<std::string, std::vector<std::uint8_t>>& images() {
        static std::map<std::string, std::vector<std::uint8_t>> m;
        return m;
    }
    static void poll() {
        if (g_asm.pass != 2) return;
        for (SectionRecord* s = omfSections(); s; s = s->next) {
            if (!s->image || !s->name) continue;
            const std::uint8_t* p = s->image;
            images()[s->name].assign(p, p + static_cast<std::size_t>(s->size) * s->unitWidth);
        }
    }
};

class OrvoRun : public OrvoBoundRunTest {
protected:
    // Writes `source` to "t.s" and assembles it with the options given, the
    // object going to "t.o".
    RunResult assemble(const std::string& source, std::vector<std::string> options, bool watchImages = true) {
        write("t.s", source);
        std::remove("t.o");
        options.push_back("-ot.o");
        options.push_back("t.s");
        frontEnd_.poll = watchImages ? ImageWatch::poll : nullptr;
        ImageWatch::images().clear();
        RunResult r;
        r.exitCode = run(options);
        frontEnd_.poll = nullptr;
        r.images = ImageWatch::images();
        r.messages = messagesIn(output());
        r.haveObject = readObject("t.o", r.object);
        return r;
    }

    // The numbered messages of a run's printed text, line by line:
    static std::vector<Message> messagesIn(const std::string& text) { return asmMessagesIn(text); }
};

}  // namespace orvoe2e
