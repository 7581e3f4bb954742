// Fixture of the directive tests: both passes over one source with the real
// directive table and handlers, and the units that pass 2 stored in the
// section the source starts in.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "lexfixture.h"
#include "qasm/core/directives/directives.h"
#include "qasm/core/module/module.h"
#include "qasm/core/object/section.h"
#include "qasm/core/target/target.h"

namespace dirfix {

using namespace lexfix;

struct RunSetup {
    std::uint32_t options = 0;
    std::uint16_t unitWidth = 1;             // of ".text"
    const char* target = nullptr;            // remembered as selected (byte order)
    std::vector<std::int32_t> disabled;      // directive numbers
    bool select = false;  // select `target` fully and create its predefined sections
};

struct Outcome {
    Scan scan;
    std::vector<std::string> codes;  // report codes of the run, in order
    std::vector<std::uint32_t> units;  // the image of the starting section, unit by unit
    std::uint32_t location = 0;        // of the starting section at the end of pass 2
};

class DirectiveFixture : public LexFixture {
protected:
    static const void* findDirective(const char* word) { return asmFindDirective(word); }

    // The units of a section's image, unit by unit.
    static std::vector<std::uint32_t> unitsOf(const char* name) {
        std::vector<std::uint32_t> units;
        const SectionRecord* s = omfFindSection(name, 0);
        if (!s || !s->image) return units;
        for (std::uint32_t i = 0; i < s->size; ++i) {
            std::uint32_t v = 0;
            for (std::uint32_t b = 0; b < s->unitWidth; ++b)
                v |= static_cast<std::uint32_t>(s->image[i * s->unitWidth + b]) << (8 * b);
            units.push_back(v);
        }
        return units;
    }

    Outcome run(const std::string& source, const RunSetup& setup = {}) {
        Outcome out;
        const char* start = nullptr;  // the section pass 1 starts in
        out.scan = assemble(source, setup.options, [&setup, &start] {
            if (g_asm.pass != 1) {
                // Pass 2 starts where pass 1 started.
                if (SectionRecord* s = start ? omfFindSection(start, 0) : nullptr) g_currentSection = s;
                return;
            }
            dirInit();
            if (setup.target) {
                asmRememberTarget(asmFindTarget(setup.target));
                if (g_staticModuleEntries) asmLoadProcessorModules();
            }
            if (setup.select) {
                asmSelectTarget(asmFindTarget(setup.target));
                omfCreateTargetSections();
            } else if (g_currentSection) {
                g_currentSection->unitWidth = setup.unitWidth;
            }
            if (g_currentSection) start = g_currentSection->name;
            if (!setup.disabled.empty()) {
                std::vector<std::int32_t> list = setup.disabled;
                list.push_back(0);
                asmDisableDirectives(list.data());
            }
        });
        out.codes = reportCodes(out.scan.messages);
        if (!start) return out;
        if (const SectionRecord* s = omfFindSection(start, 0)) out.location = s->location;
        out.units = unitsOf(start);
        return out;
    }

    void TearDown() override {
        asmDisableDirectives(nullptr);
        LexFixture::TearDown();
    }
};

}  // namespace dirfix
