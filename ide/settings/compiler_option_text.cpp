// Option text to switch list, and switch list to record.
#include <algorithm>
#include <cctype>

#include "ide/settings/compiler_switches.h"
#include "ide/settings/compiler_text.h"
#include "platform/gcc12_warnings.h"

namespace nwb {

using ctext::StartsWith;
using ctext::Trim;

namespace {

// Calls `recognise` with the body of every item of the text: an item runs
// from a "-" to the next separator; with the separator "-" the next item
// starts at that separator, with any other at the next "-" after it.
template <class Recognise>
void scanItems(const std::string& text, char separator, Recognise recognise) {
    // Text before the first "-" is ignored, and text without one calls nothing. With the separator
    // "-", the text "-DA -g" gives the bodies "DA " and "g", so blanks stay and the rules trim
    // them; with ",", the text "-DA,-g" gives "DA" and "g". Each body is a view into the text, so
    // a rule must copy what it keeps.
    std::size_t start = text.find('-');
    while (start != std::string::npos) {
        const std::size_t end = text.find(separator, start + 1);
        recognise(std::string_view(text).substr(start + 1, end == std::string::npos ? std::string::npos : end - start - 1));
        if (end == std::string::npos) break;
        // With "-" the separator found is itself the start of the next item; searching from end +
        // 1 would skip every second item.
        start = separator == '-' ? end : text.find('-', end + 1);
    }
}

// The older notation: a blank and a list in double quotes after the letter.
// The rest loses its first two characters and every quote.
std::string unquoted(std::string_view rest) {
    // For -D "A,B" the rest is a blank, a quote, A,B and a quote: dropping two characters and then
    // the quotes leaves A,B. The size test is needed because substr throws when its start lies
    // beyond the end.
    std::string s(rest.size() >= 2 ? rest.substr(2) : std::string_view());
    std::erase(s, '"');
    return ctext::TrimLeft(s);
}

void definitionsRule(std::string_view rest, OptionList& out) {
    const auto quotes = std::count(rest.begin(), rest.end(), '"');
    if (quotes == 0) {
        out.push_back("-D" + Trim(rest));
    } else if (quotes >= 2) {
        const std::string list = unquoted(rest);
        if (list.size() > 2) AppendDefinitions(list, out);
    }
    // One quote: an unfinished list, dropped.
}

void includeRule(std::string_view rest, OptionList& out) {
    if (std::count(rest.begin(), rest.end(), '"') >= 2) {
        for (const std::string& piece : ctext::SplitTrimmed(unquoted(rest), ','))
            if (!piece.empty()) out.push_back("-I" + ctext::IncludeFolder(piece));
    } else {
        std::string folder = Trim(rest);
        std::replace(folder.begin(), folder.end(), '\\', '/');
        out.push_back("-I" + folder);
    }
}

// What the Orvo families share; false when the body is not one of these.
bool orvoCommon(std::string_view body, OptionList& out) {
    // The comma runs the rule and then answers true, so the item counts as taken even when the
    // rule adds nothing, and the caller tries no further test on it.
    if (StartsWith(body, "D")) return definitionsRule(body.substr(1), out), true;
    if (StartsWith(body, "I")) return includeRule(body.substr(1), out), true;
    for (const char* section : {"Nbss", "Ndata", "Ntext"}) {
        const std::string_view name(section);
        NV_GCC12_IGNORE_BEGIN("-Wrestrict")
        if (StartsWith(body, name)) return out.push_back("-" + std::string(name) + Trim(body.substr(name.size()))), true;
        NV_GCC12_IGNORE_END
    }
    if (StartsWith(body, "Norvane")) return out.push_back("-Norvane"), true;
    // Keeps one character after the O: "O2" gives "-O2", and "Ov" gives "-Ov", which the OrvoB
    // reader looks for. A bare "O" gives "-O", since substr may start exactly at the end.
    if (StartsWith(body, "O")) return out.push_back("-O" + Trim(body.substr(1, 1))), true;
    return false;
}

bool warningOrDebug(std::string_view body, OptionList& out) {
    if (StartsWith(body, "W")) return out.push_back("-W" + Trim(body.substr(1))), true;
    if (StartsWith(body, "g")) return out.push_back("-g"), true;
    return false;
}

// Unlike the other rules it also writes the record, setting versionNumber while the text is
// parsed; ReadSwitches sets it again from the "-V" in the list.
template <class Record>
void versionSets(std::string_view body, OptionList& out, Record& r) {
    if (StartsWith(body, "V")) {
        out.push_back("-V");
        r.versionNumber = 1;
    }
}

}  // namespace

// The record is unnamed because it only picks the overload: parsing fills the list alone, and "-V"
// reaches the record when ReadSwitches goes through that list.
void ParseOptionText(const std::string& text, char separator, OptionList& out, OrvoDCompilerOptions&) {
    scanItems(text, separator, [&](std::string_view body) {
        if (orvoCommon(body, out)) return;
        if (StartsWith(body, "V")) return out.push_back("-V");
        if (warningOrDebug(body, out)) return;
        if (StartsWith(body, "Zp1")) return out.push_back("-Zp1");
        if (StartsWith(body, "Zp2")) return out.push_back("-Zp2");
    });
}

namespace {

template <class Record>
void parseOrvoText(const std::string& text, char separator, OptionList& out, Record& r) {
    scanItems(text, separator, [&](std::string_view body) {
        if (orvoCommon(body, out)) return;
        if (StartsWith(body, "V")) return versionSets(body, out, r);
        warningOrDebug(body, out);
    });
}

}  // namespace

void ParseOptionText(const std::string& text, char separator, OptionList& out, OrvoBCompilerOptions& r) {
    parseOrvoText(text, separator, out, r);
}

void ParseOptionText(const std::string& text, char separator, OptionList& out, OrvoNCompilerOptions& r) {
    parseOrvoText(text, separator, out, r);
}

void ParseOptionText(const std::string& text, char separator, OptionList& out, DalenACompilerOptions& r) {
    scanItems(text, separator, [&](std::string_view body) {
        if (StartsWith(body, "D")) return definitionsRule(body.substr(1), out);
        if (StartsWith(body, "I")) return includeRule(body.substr(1), out);
        if (StartsWith(body, "Norvane")) return out.push_back("-Norvane");
        if (StartsWith(body, "O")) return out.push_back("-O" + Trim(body.substr(1, 1)));
        if (StartsWith(body, "V")) return versionSets(body, out, r);
        if (warningOrDebug(body, out)) return;
        if (StartsWith(body, "H")) return out.push_back("-HWStack");
        if (StartsWith(body, "n")) return out.push_back("-nomac");
    });
}

void ParseOptionText(const std::string& text, char separator, OptionList& out, VelkCompilerOptions& r) {
    // Five-letter names first, so that "-Ndatae" is not read as "-Ndata".
    static const char* const kSections[] = {"Ntext", "Nxbss", "Ndatae", "Nxdata", "Nxbsse", "Nbss", "Ndata"};
    scanItems(text, separator, [&](std::string_view body) {
        if (StartsWith(body, "D")) return definitionsRule(body.substr(1), out);
        if (StartsWith(body, "I")) return includeRule(body.substr(1), out);
        if (warningOrDebug(body, out)) return;
        if (StartsWith(body, "Norvane")) return out.push_back("-Norvane");
        if (StartsWith(body, "V")) return versionSets(body, out, r);
        NV_GCC12_IGNORE_BEGIN("-Wrestrict")
        if (StartsWith(body, "M")) return out.push_back("-" + std::string(body.substr(0, 2)));
        NV_GCC12_IGNORE_END
        if (StartsWith(body, "O")) return out.push_back("-O" + Trim(body.substr(1)));
        if (StartsWith(body, "P")) return out.push_back("-P");
        if (StartsWith(body, "c")) return out.push_back("-c");
        if (StartsWith(body, "f")) return out.push_back("-f");
        // Three letters tell these names apart, and the full spelling goes into the list, so "spe"
        // and "speed" both give "-speed".
        if (StartsWith(body, "src")) return out.push_back("-src");
        if (StartsWith(body, "spe")) return out.push_back("-speed");
        if (StartsWith(body, "sta")) return out.push_back("-static");
        for (const char* section : kSections) {
            const std::string_view name(section);
            if (!StartsWith(body, name)) continue;
            // "Ndata MYDATA" becomes "-NdataMYDATA". A section switch without a value is dropped
            // here, while orvoCommon passes the bare switch on.
            const std::string value = Trim(body.substr(name.size()));
            NV_GCC12_IGNORE_BEGIN("-Wrestrict")
            if (!value.empty()) out.push_back("-" + std::string(name) + value);
            NV_GCC12_IGNORE_END
            return;
        }
    });
}

namespace {

// A string no longer than n gives an empty result, where substr alone would throw for a shorter
// one, such as "-Ndat" cut at 6.
std::string after(const std::string& s, std::size_t n) { return s.size() > n ? s.substr(n) : std::string(); }

void addListed(std::string& text, const std::string& value) {
    if (!text.empty()) text += ",";
    text = Trim(text + value);
}

// Blanks join the items here, not commas, because each item is a whole switch. The Velk reader
// also collects its optimisation switches this way.
void addWarning(std::string& warnings, const std::string& item) {
    if (!warnings.empty()) warnings += " ";
    warnings += item;
}

// "-D", "-I", "-V", "-W", "-g"; false when the switch is none of these.
template <class Record>
bool readCommon(const std::string& s, Record& r) {
    // The "-D" and "-I" prefixes are cut off, but "-W" stays on: "-DA" and "-DB" give definitions
    // "A,B", while "-W1" and "-W2" give warnings "-W1 -W2".
    if (StartsWith(s, "-D")) return addListed(r.definitions, after(s, 2)), true;
    if (StartsWith(s, "-I")) return addListed(r.includeDirs, after(s, 2)), true;
    if (StartsWith(s, "-V")) return r.versionNumber = 1, true;
    if (StartsWith(s, "-W")) return addWarning(r.warnings, s), true;
    if (StartsWith(s, "-g")) return r.debugInfo = 1, true;
    return false;
}

// A level digit, else level 4.
int32_t levelOf(const std::string& s) {
    // "-O2" gives 2, while "-O" and "-Os" give 4; only the one character after the O is looked at.
    // The cast is needed because isdigit is undefined for a negative char.
    return s.size() > 2 && std::isdigit(static_cast<unsigned char>(s[2])) ? s[2] - '0' : 4;
}

// The Orvo families; `more` sees a switch first and answers whether it took it.
template <class Record, class More>
void readOrvo(const OptionList& switches, Record& r, More more) {
    // Nothing in the record is cleared first: lists grow from what they already hold, a flag stays
    // set when its switch is absent, and for single values the last switch wins. A result that
    // reflects the switches alone needs a fresh record.
    for (const std::string& s : switches) {
        if (more(s)) continue;
        // The section tests may be shorter than the cut: "-NdataMYDATA" is recognised by "-Ndat",
        // and then six characters are dropped to leave MYDATA.
        if (StartsWith(s, "-D") || StartsWith(s, "-I")) readCommon(s, r);
        else if (StartsWith(s, "-Nbss")) r.bssSection = Trim(after(s, 5));
        else if (StartsWith(s, "-Ndat")) r.dataSection = Trim(after(s, 6));
        else if (StartsWith(s, "-Ntex")) r.textSection = Trim(after(s, 6));
        else if (StartsWith(s, "-Norvane")) r.languageExtensions = 1;
        else if (StartsWith(s, "-O")) r.optimisationLevel = levelOf(s);
        else readCommon(s, r);
    }
    r.warnings = ctext::TrimRight(r.warnings);
}

}  // namespace

void ReadSwitches(const OptionList& switches, OrvoDCompilerOptions& r) {
    readOrvo(switches, r, [&](const std::string& s) {
        // "-Zp" also begins the two longer names, so it must be tested last; tested first, it
        // would turn every alignment into kAlign32.
        if (StartsWith(s, "-Zp1")) return r.alignment = kAlign8, true;
        if (StartsWith(s, "-Zp2")) return r.alignment = kAlign16, true;
        if (StartsWith(s, "-Zp")) return r.alignment = kAlign32, true;
        return false;
    });
}

void ReadSwitches(const OptionList& switches, OrvoBCompilerOptions& r) {
    readOrvo(switches, r, [&](const std::string& s) {
        // Has to be seen before the shared "-O" test, which would take "-Ov" as an optimisation
        // switch and set level 4, as v is no digit.
        if (StartsWith(s, "-Ov")) return r.overlayUsage = 1, true;
        return false;
    });
}

void ReadSwitches(const OptionList& switches, OrvoNCompilerOptions& r) {
    readOrvo(switches, r, [](const std::string&) { return false; });
}

void ReadSwitches(const OptionList& switches, DalenACompilerOptions& r) {
    for (const std::string& s : switches) {
        if (StartsWith(s, "-O")) r.optimisationLevel = levelOf(s);
        else if (StartsWith(s, "-H")) r.hardwareStack = 1;
        else if (StartsWith(s, "-n")) r.noMac = 1;
        else readCommon(s, r);
    }
    r.warnings = ctext::TrimRight(r.warnings);
}

void ReadSwitches(const OptionList& switches, VelkCompilerOptions& r) {
    // Tested in this order: the extended names before the plain ones they begin with.
    const std::pair<const char*, std::string VelkCompilerOptions::*> sections[] = {
        {"-Ntext", &VelkCompilerOptions::textSection},     {"-Nxdata", &VelkCompilerOptions::xdataSection},
        {"-Nxbss", &VelkCompilerOptions::xbssSection},     {"-Nbsse", &VelkCompilerOptions::bssExtSection},
        {"-Nbss", &VelkCompilerOptions::bssSection},       {"-Ndatae", &VelkCompilerOptions::dataExtSection},
        {"-Ndata", &VelkCompilerOptions::dataSection},
    };
    for (const std::string& s : switches) {
        if (readCommon(s, r)) continue;
        // Must stand before the "-N" test below, which would swallow the switch: no section name
        // matches it, and that branch ends in continue.
        if (StartsWith(s, "-Norvane")) {
            r.languageExtensions = 1;
            continue;
        }
        if (StartsWith(s, "-M")) {
            // Keeps the dash, the M and one character after it, the same three characters that
            // ParseOptionText writes for this switch.
            r.memoryModel = s.substr(0, 3);
            continue;
        }
        if (StartsWith(s, "-N")) {
            // The first match ends the search: "-NdataeEXT" fits "-Ndatae" and puts EXT into
            // dataExtSection. Without the break "-Ndata" would match as well and put eEXT into
            // dataSection.
            for (const auto& [name, field] : sections)
                if (StartsWith(s, name)) {
                    r.*field = Trim(after(s, std::string_view(name).size()));
                    break;
                }
            continue;
        }
        if (StartsWith(s, "-O")) {
            // A bare "-O" only sets the flag. Longer forms are kept whole and leave the flag as it
            // was, so "-O1" and "-O2" give optimisation "-O1 -O2".
            if (s.size() <= 2 || s[2] == ' ')
                r.enableOptimisation = 1;
            else
                addWarning(r.optimisation, s);
        } else if (StartsWith(s, "-P")) r.preprocessOnly = 1;
        else if (StartsWith(s, "-c")) r.stackCheck = 1;
        else if (StartsWith(s, "-f")) r.interruptRegisters = 1;
        else if (StartsWith(s, "-src")) r.sourceInAssembly = 1;
        else if (StartsWith(s, "-spe")) r.speed = 1;
        else if (StartsWith(s, "-sta")) r.staticFrame = 1;
    }
    r.warnings = ctext::TrimRight(r.warnings);
}

}  // namespace nwb
