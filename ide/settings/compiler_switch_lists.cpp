// Record to switch list, and the switches of one DalenA compile.
#include <algorithm>

#include "ide/settings/compiler_switches.h"
#include "ide/settings/compiler_text.h"

namespace nwb {

// Blanks and ";" become commas first, so one split serves all three separators: "A=1; B" turns
// into "A=1,,B", whose pieces "A=1", "" and "B" give "-DA=1" and "-DB". The empty piece has to be
// skipped, or a bare "-D" would reach the list. A value with a blank inside is split as well.
void AppendDefinitions(const std::string& text, OptionList& out) {
    std::string copy = text;
    std::replace(copy.begin(), copy.end(), ';', ',');
    std::replace(copy.begin(), copy.end(), ' ', ',');
    for (const std::string& piece : ctext::SplitTrimmed(copy, ','))
        if (!piece.empty()) out.push_back("-D" + piece);
}

// Blanks are not separators here, so a folder name may hold one: "my inc;lib\" gives "-Imy inc"
// and "-Ilib".
void AppendIncludeDirs(const std::string& text, OptionList& out) {
    std::string copy = text;
    std::replace(copy.begin(), copy.end(), ';', ',');
    for (const std::string& piece : ctext::SplitTrimmed(copy, ','))
        if (!piece.empty()) out.push_back("-I" + ctext::IncludeFolder(piece));
}

// Nothing is tested against the supported switches here; a caller that wants that must test each
// piece itself. The split is at blanks only, so a tab between two switches leaves them in one
// piece.
void AppendBlankSeparated(const std::string& text, OptionList& out) {
    for (const std::string& piece : ctext::SplitTrimmed(text, ' '))
        if (!piece.empty()) out.push_back(piece);
}

namespace {

// Holds references to the caller's two lists, so it must not outlive them. The order of the calls
// is the order of the switches in `out`.
struct Emitter {
    const OptionList& supported;
    OptionList& out;

    // Compares whole strings, so a switch with a value is looked up by its stem: `supported` must
    // hold "-D" itself before a definition is emitted.
    bool Supported(const std::string& item) const {
        return std::find(supported.begin(), supported.end(), item) != supported.end();
    }
    void Flag(int32_t on, const char* item) {
        if (on && Supported(item)) out.push_back(item);
    }
    // The level is tested together with its number: 2 needs "-O2" in the list, and a level the
    // list lacks is dropped silently.
    void Level(int32_t level) {
        const std::string item = "-O" + std::to_string(level);
        if (Supported(item)) out.push_back(item);
    }
    void Definitions(const std::string& text) {
        if (!text.empty() && Supported("-D")) AppendDefinitions(text, out);
    }
    void Includes(const std::string& text) {
        if (!text.empty() && Supported("-I")) AppendIncludeDirs(text, out);
    }
    void Section(const char* item, const std::string& name) {
        if (!name.empty() && Supported(item)) out.push_back(item + name);
    }
};

// The families that share the OrvoD order; the step after the language
// extensions differs (alignment, overlay, or none).
template <class Record, class Step4>
void buildOrvo(const Record& r, const OptionList& supported, OptionList& out, Step4 step4) {
    // `out` must be another list than `supported`: clearing it would otherwise empty the supported
    // switches before the first test.
    out.clear();
    Emitter e{supported, out};
    e.Flag(r.debugInfo, "-g");
    e.Flag(r.versionNumber, "-V");
    e.Flag(r.languageExtensions, "-Norvane");
    step4(e);
    e.Level(r.optimisationLevel);
    AppendBlankSeparated(r.warnings, out);
    e.Definitions(r.definitions);
    e.Includes(r.includeDirs);
    e.Section("-Nbss", r.bssSection);
    e.Section("-Ndata", r.dataSection);
    e.Section("-Ntext", r.textSection);
}

}  // namespace

void BuildSwitches(const OrvoDCompilerOptions& r, const OptionList& supported, OptionList& out) {
    buildOrvo(r, supported, out, [&](Emitter& e) {
        // The condition has already decided, so the constant 1 leaves just the support test; any
        // other alignment adds no switch.
        if (r.alignment == kAlign16) e.Flag(1, "-Zp2");
        if (r.alignment == kAlign8) e.Flag(1, "-Zp1");
    });
}

void BuildSwitches(const OrvoBCompilerOptions& r, const OptionList& supported, OptionList& out) {
    // The overlay switch tells the linker defaults apart; no compiler takes it.
    buildOrvo(r, supported, out, [&](Emitter& e) {
        if (r.overlayUsage) e.out.push_back("-Ov");
    });
}

void BuildSwitches(const OrvoNCompilerOptions& r, const OptionList& supported, OptionList& out) {
    buildOrvo(r, supported, out, [](Emitter&) {});
}

void BuildSwitches(const DalenACompilerOptions& r, const OptionList& supported, OptionList& out) {
    out.clear();
    Emitter e{supported, out};
    e.Flag(r.debugInfo, "-g");
    e.Flag(r.versionNumber, "-V");
    e.Flag(r.hardwareStack, "-HWStack");
    e.Flag(r.noMac, "-nomac");
    e.Level(r.optimisationLevel);
    AppendBlankSeparated(r.warnings, out);
    e.Definitions(r.definitions);
    e.Includes(r.includeDirs);
}

void BuildSwitches(const VelkCompilerOptions& r, const OptionList& supported, OptionList& out) {
    out.clear();
    Emitter e{supported, out};
    e.Flag(r.debugInfo, "-g");
    e.Flag(r.versionNumber, "-V");
    e.Flag(r.languageExtensions, "-Norvane");
    e.Flag(r.speed, "-speed");
    e.Flag(r.stackCheck, "-c");
    e.Flag(r.interruptRegisters, "-f");
    e.Flag(r.staticFrame, "-static");
    e.Flag(r.sourceInAssembly, "-src");
    e.Flag(r.enableOptimisation, "-O");
    e.Flag(r.preprocessOnly, "-P");
    // The model is kept, and reaches the compiler and the debugger, as a switch of the list; it is
    // not tested against the supported switches, since every compile is of some model.
    if (!r.memoryModel.empty()) out.push_back(r.memoryModel);
    // These typed switches pass untested and do not depend on the "-O" flag, so they appear even
    // when enableOptimisation is 0.
    AppendBlankSeparated(r.optimisation, out);
    AppendBlankSeparated(r.warnings, out);
    e.Definitions(r.definitions);
    e.Includes(r.includeDirs);
    e.Section("-Nbss", r.bssSection);
    e.Section("-Ndata", r.dataSection);
    e.Section("-Ntext", r.textSection);
    // Each section stem is tested by itself: a list with "-Ndata" but no "-Ndatae" drops this one.
    e.Section("-Ndatae", r.dataExtSection);
    e.Section("-Nbsse", r.bssExtSection);
    e.Section("-Nxbss", r.xbssSection);
    e.Section("-Nxdata", r.xdataSection);
}

// Unlike the BuildSwitches for this record, it keeps what `out` already holds, emits in another
// order and tests each warning.
void AppendDalenACompileSwitches(const DalenACompilerOptions& r, const OptionList& supported, OptionList& out) {
    Emitter e{supported, out};
    e.Definitions(r.definitions);
    e.Flag(r.debugInfo, "-g");
    e.Flag(r.hardwareStack, "-HWStack");
    e.Includes(r.includeDirs);
    e.Flag(r.noMac, "-nomac");
    e.Level(r.optimisationLevel);
    e.Flag(r.versionNumber, "-V");
    for (const std::string& piece : ctext::SplitTrimmed(r.warnings, ' '))
        if (!piece.empty() && e.Supported(piece)) out.push_back(piece);
}

std::string PreprocessedPath(const std::string& source) {
    // Only the file name's own extension changes: a folder may hold ".c" too.
    const std::size_t slash = source.find_last_of("/\\");
    const std::size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
    const std::size_t dot = source.rfind('.');
    // In "src.c/main" the last dot is at 3, before the name at 6, so the result is "src.c/main.i";
    // "src/a.b.c" loses just its last extension and becomes "src/a.b.i".
    if (dot == std::string::npos || dot < nameStart) return source + ".i";
    return source.substr(0, dot) + ".i";
}

}  // namespace nwb
