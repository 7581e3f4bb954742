// The Xtensa compiler options: switches, stored form, the sheet's moves and one compile.
#include "ide/build/xtensa_compiler.h"

#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <optional>

#include "ide/build/build_paths.h"
#include "ide/build/tool_calls.h"
#include "ide/project/text_lines.h"
#include "ide/res/strings.h"

namespace nwb {

namespace {

// These spellings serve both to write the stored list and to recognise its items on reading, so
// changing one leaves items in existing projects unrecognised.
constexpr const char* kOptimise = "-O";
constexpr const char* kDebugInfo = "-g";
constexpr const char* kVersion = "-v";
constexpr const char* kNoWarnings = "-w";
constexpr const char* kAllWarnings = "-Wall";
constexpr const char* kPedantic = "-pedantic";
constexpr const char* kListing = "-Wa,-a";
constexpr const char* kListingExtension = ".lst";
constexpr const char* kWarningsAsErrors = "-Werror";
constexpr const char* kDefine = "-D";
constexpr const char* kInclude = "-I";
constexpr const char* kExtra = "-X";  // the stored extra switches only
constexpr const char* kCompileOnly = "-c";
constexpr char kQuote = '"';
constexpr const char* kLibraryExtension = ".so";

// The compiler library's name without folder and extension.
std::string libraryBaseName(const std::string& path) {
    // Both kinds of slash are accepted: "bin\xt.so" gives "xt". RunCompiler puts its own extension
    // behind this name, and CompileArguments uses it bare.
    const std::size_t slash = path.find_last_of("/\\");
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    const std::size_t dot = name.rfind('.');
    return dot == std::string::npos ? name : name.substr(0, dot);
}

bool startsWith(const std::string& s, const char* prefix) { return s.rfind(prefix, 0) == 0; }

// Every ',' and ';' of a list text becomes `separator`, the switch before the text.
std::string listSwitch(const char* sw, const std::string& text) {
    // With "-D", the text "A;B=2" becomes "-DA -DB=2". The result is a single item that holds
    // blanks, and it carries no quotes of its own.
    const std::string separator = std::string(" ") + sw;
    std::string out = sw;
    for (const char c : text) {
        if (c == ',' || c == ';')
            out += separator;
        else
            out += c;
    }
    return out;
}

// A quote inside the text is doubled so that unquoted can tell it from the closing one: a"b behind
// "-D" is stored as -D"a""b".
std::string quoted(const char* sw, const std::string& text) {
    std::string out = std::string(sw) + kQuote;
    for (const char c : text) {
        out += c;
        if (c == kQuote) out += kQuote;
    }
    return out + kQuote;
}

// The text of a quoted item after its switch; none when it is not quoted.
std::optional<std::string> unquoted(const std::string& item, const char* sw) {
    const std::size_t start = std::string(sw).size();
    // The size check demands two separate quotes; without it the single one in -D" would pass as
    // both the opening and the closing quote.
    if (!startsWith(item, sw) || item.size() < start + 2 || item[start] != kQuote || item.back() != kQuote)
        return std::nullopt;
    std::string out;
    for (std::size_t i = start + 1; i + 1 < item.size(); ++i) {
        out += item[i];
        // Of a doubled quote the first is copied and the second skipped. The bound keeps the
        // item's closing quote from being taken as the second of a pair. In -D"a""b" the loop
        // copies a, then the quote at index 4, skips index 5 and copies b, giving a"b.
        if (item[i] == kQuote && i + 2 < item.size() && item[i + 1] == kQuote) ++i;
    }
    return out;
}

// Ties one switch to one field of the options. The stored value works in both directions: flagSet
// uses it to tell "-w" from the rest, and ReadXtensaOptions writes it into the field when the item
// is found.
struct Flag {
    const char* item;
    int XtensaCompilerOptions::*member;
    int storedWhen;  // the member's value that puts the item in the list
};
// The flags in the record's order.
constexpr Flag kFlags[] = {
    {kDebugInfo, &XtensaCompilerOptions::debugInfo, 1},
    {kVersion, &XtensaCompilerOptions::showVersion, 1},
    {kNoWarnings, &XtensaCompilerOptions::warningsOn, 0},
    {kAllWarnings, &XtensaCompilerOptions::strictWarnings, 1},
    {kPedantic, &XtensaCompilerOptions::ansiWarnings, 1},
    {kListing, &XtensaCompilerOptions::listingFile, 1},
    {kWarningsAsErrors, &XtensaCompilerOptions::warningsAsErrors, 1},
};

// Whether a flag's item goes into the list: "nonzero" for most, exactly 1
// for the listing and warnings-as-errors switches, 0 for "-w".
bool flagSet(const Flag& flag, const XtensaCompilerOptions& o) {
    // A value of 2 thus puts "-g" in the list, and reading it back gives 1, while a listing value
    // of 2 puts nothing there.
    const int value = o.*flag.member;
    if (flag.storedWhen == 0) return value == 0;
    if (flag.member == &XtensaCompilerOptions::listingFile || flag.member == &XtensaCompilerOptions::warningsAsErrors)
        return value == 1;
    return value != 0;
}

}  // namespace

std::string XtensaListingFile(const XtensaCompilerOptions& o, const std::string& baseName) {
    // Asks the same flagSet as the switch builder, so the file name reported here and the switch
    // handed to the compiler cannot disagree.
    for (const Flag& flag : kFlags)
        if (flag.member == &XtensaCompilerOptions::listingFile && flagSet(flag, o) && !baseName.empty())
            return baseName + kListingExtension;
    return {};
}

std::vector<std::string> XtensaCompileSwitches(const XtensaCompilerOptions& o, const std::string& baseName) {
    std::vector<std::string> out{kOptimise + std::to_string(o.optLevel)};
    for (const Flag& flag : kFlags) {
        if (!flagSet(flag, o)) continue;
        std::string item = flag.item;
        if (flag.member == &XtensaCompilerOptions::listingFile) {
            // With the base name "main" the item becomes "-Wa,-a=main.lst". An empty base name
            // leaves the plain switch, without a file.
            const std::string listing = XtensaListingFile(o, baseName);
            if (!listing.empty()) {
                item += '=';
                item += ShellWord(listing);
            }
        }
        out.push_back(item);
    }
    if (!o.defines.empty()) out.push_back(listSwitch(kDefine, o.defines));
    if (!o.includeDirs.empty()) out.push_back(listSwitch(kInclude, o.includeDirs));
    // The extra switches go in as one item, however many they are, and a text of blanks adds none.
    const std::string extra(text::Trim(o.extraSwitches));
    if (!extra.empty()) out.push_back(extra);
    return out;
}

// Unlike the compile switches, the listing item carries no file name, since ReadXtensaOptions
// matches flags whole, and the extra text is kept untrimmed. A flag that is not set leaves no
// item, so whoever reads the list back depends on what the record held before.
std::vector<std::string> XtensaStoredOptions(const XtensaCompilerOptions& o) {
    std::vector<std::string> out{kOptimise + std::to_string(o.optLevel)};
    for (const Flag& flag : kFlags)
        if (flagSet(flag, o)) out.push_back(flag.item);
    if (!o.defines.empty()) out.push_back(quoted(kDefine, o.defines));
    if (!o.includeDirs.empty()) out.push_back(quoted(kInclude, o.includeDirs));
    if (!o.extraSwitches.empty()) out.push_back(quoted(kExtra, o.extraSwitches));
    return out;
}

void SplitXtensaOptionText(const std::string& text, std::vector<std::string>& items) {
    const std::string listing = kListing;
    std::size_t i = 0;
    while (i < text.size()) {
        // Separators are skipped singly, so doubled or trailing commas make no empty items.
        if (text[i] == ',' || text::IsWhite(text[i])) {
            ++i;
            continue;
        }
        // The listing switch has to be tested before the general scan, which would cut it at its
        // comma into "-Wa" and "-a". The check of the character behind it keeps a longer word that
        // merely begins the same way from being taken for it.
        if (text.compare(i, listing.size(), listing) == 0 &&
            (i + listing.size() == text.size() || text[i + listing.size()] == ',' ||
             text::IsWhite(text[i + listing.size()]))) {
            items.push_back(listing);
            i += listing.size();
            continue;
        }
        // Blanks don't end an item here; a comma outside quotes does. A doubled quote flips the
        // state twice and so changes nothing. For -O2,-D"A,B",-g the items are -O2, -D"A,B" and
        // -g. A quote that is not closed takes in the rest of the text.
        bool inQuotes = false;
        const std::size_t start = i;
        for (; i < text.size(); ++i) {
            if (text[i] == kQuote) inQuotes = !inQuotes;
            if (text[i] == ',' && !inQuotes) break;
        }
        items.emplace_back(text::TrimRight(std::string_view(text).substr(start, i - start)));
    }
}

// Fields without an item keep their value, so a caller that wants exactly the stored state sets
// the defaults first, as SettingsToPages does. When an item repeats, the last one wins.
void ReadXtensaOptions(const std::vector<std::string>& items, XtensaCompilerOptions& o) {
    for (const std::string& item : items) {
        bool known = false;
        for (const Flag& flag : kFlags) {
            if (item != flag.item) continue;
            // For "-w" this writes 0 into the warnings field, for the other flags 1.
            o.*flag.member = flag.storedWhen;
            known = true;
        }
        if (known) continue;
        // The three texts count in their quoted form alone; a bare "-DA" matches no branch and is
        // ignored.
        if (auto text = unquoted(item, kDefine)) {
            o.defines = *text;
        } else if (auto dirs = unquoted(item, kInclude)) {
            o.includeDirs = *dirs;
        } else if (auto extra = unquoted(item, kExtra)) {
            o.extraSwitches = *extra;
        } else if (startsWith(item, kOptimise)) {
            int level = 0;
            const char* first = item.data() + 2;
            const char* last = item.data() + item.size();
            const auto [end, error] = std::from_chars(first, last, level);
            // The level is taken when the whole rest of the item is a number that fits: "-O2"
            // gives 2, while "-O", "-Os" or an overflowing number leaves the level as it was.
            if (error == std::errc() && end == last) o.optLevel = level;
        }
    }
}

NrXtensaCompiler::NrXtensaCompiler(const BuildContext& context) : context_(context) { SetDefaults(); }

void NrXtensaCompiler::BuildSwitchList(OptionList* list) {
    // Stored so that the project keeps its Xtensa options (and the link run compiles with them).
    if (list) *list = XtensaStoredOptions(options_);
}

int NrXtensaCompiler::SettingsToPages() {
    // The defaults must come before the parse, because parsing merges and would otherwise leave
    // old settings in fields the list doesn't mention. Without a list the page shows the defaults.
    SetDefaults();
    if (sheetSwitches_) ParseSwitchList(*sheetSwitches_);
    page_.SetOptions(&options_);
    // Filling the page is not an edit by the user, so the mark is cleared afterwards.
    page_.SetModified(false);
    return 1;
}

void NrXtensaCompiler::PagesToSettings() {
    page_.GetOptions(&options_);
    // The list is rewritten whether or not the page was edited; the edit mark decides only about
    // the change flag. It has to be read before it is cleared below.
    if (sheetSwitches_) BuildSwitchList(sheetSwitches_);
    if (page_.IsModified()) settingsChanged_ = 1;
    page_.SetModified(false);
}

std::vector<std::string> NrXtensaCompiler::CompileArguments(const TARGETINFO& target, const std::string& source,
                                                            const std::string& baseName) const {
    // The first argument stands for the tool itself: the library's base name in the program
    // folder, without an extension.
    std::vector<std::string> args{JoinPath(context_.programFolder, libraryBaseName(target.compilerLibrary)),
                                  kCompileOnly};
    for (std::string& sw : XtensaCompileSwitches(options_, baseName)) args.push_back(std::move(sw));
    std::string path = source;
    // Backslashes are turned before the quoting, so ShellWord sees the path in its final form.
    std::replace(path.begin(), path.end(), '\\', '/');
    args.push_back(ShellWord(path));  // whole, whatever blanks the path holds (the bridge parts items at blanks)
    return args;
}

// Both early failures write 1 through `errors` before any library is loaded, so that pointer must
// not be null. They also show a box and return 0, the same answer as a failed run.
int NrXtensaCompiler::RunCompiler(const TARGETINFO& target, const std::string& projectFolder, const std::string& source,
                                  const std::string& baseName, int32_t* fourth, int32_t* errors, int32_t* warnings,
                                  int32_t* third) {
    if (target.compilerLibrary.empty()) {
        *errors = 1;
        context_.ui.MessageBox(
            res::LoadString(res::IDS_CANNOT_COMPILE_FILE) + " " + source + res::LoadString(res::IDS_COMPILER_NOT_FOUND),
            MsgIcon::None, MsgButtons::Ok);
        return 0;
    }
    // This moves the current folder of the whole process, and it stays there after the return. The
    // listing's name has no folder, so it is relative to the project folder set here.
    if (::chdir(projectFolder.c_str()) != 0) {
        context_.ui.MessageBox(res::LoadString(res::IDS_PROJECT_DIR_NOT_FOUND), MsgIcon::Error, MsgButtons::Ok);
        *errors = 1;
        return 0;
    }
    // The braces zero the fields not set below. The counters are handed over as pointers, so what
    // the run counts lands directly in the caller's variables; `third` goes in as the lines and
    // `fourth` as the pass.
    DllEntryArgs record{};
    record.errors = errors;
    record.warnings = warnings;
    record.lines = third;
    record.pass = fourth;
    // The file name is rebuilt from the base name with ".so", so whatever folder or extension the
    // target record gives, the library is looked for in the program folder.
    const ToolCall call{ToolFamily::Compiler, context_.programFolder,
                        libraryBaseName(target.compilerLibrary) + kLibraryExtension, toolhost::kXtensaEntry,
                        target.compilerLibrary};
    return CallToolLibrary(call, context_, CompileArguments(target, source, baseName), record) ? 1 : 0;
}

}  // namespace nwb
