// Command line, input classification and the first pass over command files.
#include <algorithm>
#include <cctype>
#include <cstring>
#include <strings.h>
#include <sys/stat.h>

#include "coff/archive.h"
#include "names/arena.h"
#include "names/nametable.h"
#include "qlink/driver.h"
#include "qlink/library.h"
#include "qlink/messages.h"
#include "qlink/model.h"
#include "qlink/scanner.h"
#include "qlink/symtab.h"

namespace qlink {
namespace {

using namespace coff;

// Reads the options and inputs of a run into g_lnk. lnkParseOptions walks the arguments and
// classifies each file by its first bytes; lnkReadInputs then goes through the list, opens
// libraries and runs the first pass over command files, which may name more inputs and set more
// options. Options from both sources end in applyOption and share one set of flags, so a repeat is
// noticed across them. Mistakes in arguments unwind through lnkUsage, and those in a command file
// mostly through lnkCommandFileError, which takes the file and line from g_lnk->current.
enum class OptionResult { Ok, Repeated, Invalid, NeedsParameter };

// Has to list the letters for which applyOption reads its parameter, since lnkOptionLine passes
// null for the others.
bool takesParameter(char letter) { return letter == 'e' || letter == 'm' || letter == 'o'; }

// Applies one option letter; `parameter` only for e, m and o.
OptionResult applyOption(char letter, const std::string* parameter) {
    unsigned& f = g_lnk->flags;
    auto single = [&](unsigned bit) {
        if (f & bit) return OptionResult::Repeated;
        f |= bit;
        return OptionResult::Ok;
    };
    switch (letter) {
    case 'A':
        // Both A and a set kFlagHex, and kFlagLd tells them apart. Only the form already in force
        // counts as repeated: -a followed by -A is accepted and the last one holds.
        if ((f & kFlagHex) && (f & kFlagLd)) return OptionResult::Repeated;
        f |= kFlagHex | kFlagLd;
        return OptionResult::Ok;
    case 'a':
        if ((f & kFlagHex) && !(f & kFlagLd)) return OptionResult::Repeated;
        f |= kFlagHex;
        f &= ~kFlagLd;
        return OptionResult::Ok;
    case 'e':
        if (f & kFlagEntry) return OptionResult::Repeated;
        f |= kFlagEntry;
        g_lnk->entryText = *parameter;
        // Also set for an -e line in a command file, as both sources come through here.
        g_lnk->entryFromCommand = true;
        return OptionResult::Ok;
    case 'g': return single(kFlagSym);
    case 'm':
        if (f & kFlagMap) return OptionResult::Repeated;
        f |= kFlagMap;
        g_lnk->mapName = *parameter;
        return OptionResult::Ok;
    case 'o':
        if (f & kFlagOutputName) return OptionResult::Repeated;
        f |= kFlagOutputName;
        g_lnk->outputBase = *parameter;
        return OptionResult::Ok;
    case 'q': return single(kFlagQuiet);
    case 'r': return single(kFlagRelaxed);
    case 'v': return single(kFlagBankCalls);
    case 'w': return single(kFlagNoWarnings);
    case 'W': return single(kFlagWarnError);
    default: return OptionResult::Invalid;
    }
}

}  // namespace

// Checks a header against the run without setting the processor, which applyProcessor does
// afterwards. While the run's id is still 0 each processor is accepted. One object with the OrvoN
// flag is enough to set orvoNCode, and later objects do not clear it.
void lnkRefuseUnlinkable(const coff::CoffFileHeader& header, const char* name) {
    // Only a linked program carries the optional header: its sections are
    // placed and its fields final, so linking it again would move them.
    if (header.optionalHeaderSize != 0) lnkFatal(kFatalLinkedProgram, name);
    if (g_lnk->outHeader.magic != 0 && g_lnk->outHeader.magic != header.magic) lnkFatal(kFatalIncompatible, name);
    if (header.flags & kFileOrvoNCode) g_lnk->orvoNCode = true;
}

namespace {

// The cast is needed because isprint is undefined for negative char values. Characters that cannot
// be printed appear as a space.
char shown(char letter) { return std::isprint(static_cast<unsigned char>(letter)) ? letter : ' '; }

void applyProcessor(LinkInput* in, const char* name) {
    const std::uint16_t id = in->header.magic;
    // Checked before the id is stored below; afterwards the comparison would find the two equal
    // and accept a mismatch.
    lnkRefuseUnlinkable(in->header, name);
    // Only the first object sets the bank defaults, so later ones leave the bank values alone.
    if (g_lnk->outHeader.magic == 0) lnkBankDefaults(id);
    g_lnk->outHeader.magic = id;
    if (id == kProcOrvoB || id == kProcOrvoBS || id == kProcOrvoD || id == kProcDalenB || id == kProcDalenC)
        g_lnk->outHeader.flags |= kFileLittleEndian;
}

// Reads the start of the file and decides its kind; null when it cannot be opened.
LinkInput* classify(const char* name) {
    std::FILE* f = std::fopen(name, "rb");
    if (!f) return nullptr;
    // The entry is made after the open succeeds, so a name that cannot be opened leaves nothing in
    // the store.
    LinkInput& in = g_lnk->inputStore.emplace_back();
    in.fileName = name;
    in.displayName = lnkDisplayName(name);
    struct stat st;
    // Device and inode identify the file itself, so two paths or links to it compare equal in
    // commandFiles.
    if (::fstat(::fileno(f), &st) == 0) in.identity = {static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino)};
    std::uint8_t head[CoffFileHeader::kSize];
    const std::size_t got = std::fread(head, 1, sizeof(head), f);
    if (std::ferror(f)) {
        // Closed by hand before each fatal report, because lnkFatal throws and a plain stream is
        // not closed by the unwind.
        std::fclose(f);
        lnkFatal(kFatalRead, name);
    }
    // A file shorter than the header cannot be an object and goes on to the tests below.
    if (got == sizeof(head) && isProcessorId(getLe16(head))) {
        decode(ByteSpan(head, sizeof(head)), in.header);
        in.kind = kInputObject;
        std::fclose(f);
        applyProcessor(&in, name);
        return &in;
    }
    // Goes back to the start for the archive test; a successful seek also clears the end-of-file
    // state that a short file left.
    if (std::fseek(f, 0, SEEK_SET) != 0) {
        std::fclose(f);
        lnkFatal(kFatalSeek, name);
    }
    char magic[8];
    const std::size_t m = std::fread(magic, 1, sizeof(magic), f);
    if (std::ferror(f)) {
        std::fclose(f);
        lnkFatal(kFatalRead, name);
    }
    if (m == sizeof(magic) && std::memcmp(magic, kArchiveMagic.data(), sizeof(magic)) == 0) {
        in.kind = kInputLibrary;
    } else {
        if (std::fseek(f, 0, SEEK_SET) != 0) {
            std::fclose(f);
            lnkFatal(kFatalSeek, name);
        }
        char text[256];
        std::fread(text, 1, sizeof(text), f);
        if (std::ferror(f)) {
            std::fclose(f);
            lnkFatal(kFatalRead, name);
        }
        // What is neither object nor archive counts as a command file, an empty file included. Its
        // text is first judged in lnkCommandFilePass1.
        in.kind = kInputCommand;
    }
    std::fclose(f);
    return &in;
}

// A command file named on the command line is read as often as it is named;
// one named by a command file must be new to the run.
void noteCommandFile(const LinkInput* in) {
    // The result of the insert is ignored, which lets the command line name a file twice;
    // lnkAddCommandInput does look at it.
    if (in->kind == kInputCommand) g_lnk->commandFiles.insert(in->identity);
}

// Starts with the keyword as the current token and takes a name, an equals sign and a
// comma-separated list up to the line end. After the keyword, "G = A, B" gives group G with
// members A and B. At least one member is required, and a comma at the end is an error.
void recordGroup() {
    lnkScan();
    if (g_scan.tok != kTokName) lnkCommandFileError("Syntax error.");
    GroupDef& g = g_lnk->groups.emplace_back();
    g.name = g_scan.name;
    lnkScan();
    if (g_scan.tok != '=') lnkCommandFileError("Syntax error.");
    do {
        lnkScan();
        if (g_scan.tok != kTokName) lnkCommandFileError("Syntax error.");
        g.members.push_back(g_scan.name);
        lnkScan();
    } while (g_scan.tok == ',');
    if (g_scan.tok != kTokEol) lnkCommandFileError("Syntax error.");
}

}  // namespace

void lnkParseOptions(int argc, char** argv) {
    std::string line;
    bool anyInput = false;
    for (int i = 1; i < argc; ++i) {
        const char* arg = argv[i];
        line += arg;
        line += ' ';
        if (arg[0] != '-') {
            if (!classify(arg)) lnkUsage("Cannot open filename '%s'", arg);
            // classify has just appended this entry, so it is the last one in the store.
            g_lnk->inputs.push_back(&g_lnk->inputStore.back());
            noteCommandFile(g_lnk->inputs.back());
            anyInput = true;
            continue;
        }
        // For a lone "-" this is the closing zero byte, which applyOption rejects and shown prints
        // as a space.
        const char letter = arg[1];
        if (letter == '?') lnkUsage(nullptr);
        std::string parameter;
        if (takesParameter(letter)) {
            const char* rest = arg + 2;
            while (*rest == ' ' || *rest == '\t') ++rest;
            parameter = rest;
            // The value may be attached, as in -oprog, or be the next argument, which is taken
            // whatever it starts with: "-m -q" names the map -q.
            if (parameter.empty() && i + 1 < argc) {
                parameter = argv[++i];
                line += parameter;
                line += ' ';
            }
            if (parameter.empty()) lnkUsage("Option '%c' requires a parameter.", letter);
        }
        switch (applyOption(letter, &parameter)) {
        // No break is needed, as lnkUsage does not return.
        case OptionResult::Repeated: lnkUsage("Option '%c' repeated.", letter);
        case OptionResult::Invalid: lnkUsage("Invalid option '%c'", shown(letter));
        default: break;
        }
    }
    const std::size_t chars = line.size();
    // Rounds up, so kLineMax characters make one chunk and one more makes two; an empty line still
    // counts as one. The line end is added after the count.
    g_lnk->commandLineChunks = chars == 0 ? 1 : static_cast<unsigned>((chars + kLineMax - 1) / kLineMax);
    line += '\n';
    lnkWriteCommandLine(line);
    if (!anyInput) lnkUsage("No input filenames specified.");
}

LinkInput* lnkClassifyInput(const char* name) {
    LinkInput* in = classify(name);
    if (!in) lnkUsage("Cannot open filename '%s'", name);
    g_lnk->inputs.push_back(in);
    noteCommandFile(in);
    return in;
}

// Queues the input on g_lnk->named, from which lnkReadInputs takes it. The insert fails for a
// command file already known to the run, so a file that names itself, directly or through others,
// ends the run instead of being read without end.
LinkInput* lnkAddCommandInput(LinkInput* after, const char* name) {
    LinkInput* in = classify(name);
    if (!in) lnkCommandFileError("Cannot open filename '%s'", name);
    // The same file under any name (a path, a link) is the same command file.
    if (in->kind == kInputCommand && !g_lnk->commandFiles.insert(in->identity).second) lnkFatal(kFatalAlreadySpecified, name);
    // It joins the list right after `after` once that file has been read.
    (void)after;
    g_lnk->named.push_back(in);
    return in;
}

// The inputs a command file names follow it in the list, in the order named,
// and are read before the inputs after it: the list is the walk of the
// naming tree in pre-order, built once, whatever the number of files.
void lnkReadInputs() {
    std::vector<LinkInput*> order;
    order.reserve(g_lnk->inputs.size());
    // A stack in reverse order, so that the back is the next input to read.
    std::vector<LinkInput*> pending(g_lnk->inputs.rbegin(), g_lnk->inputs.rend());
    while (!pending.empty()) {
        LinkInput* in = pending.back();
        pending.pop_back();
        order.push_back(in);
        if (in->kind == kInputCommand) {
            g_lnk->named.clear();
            lnkCommandFilePass1(in);
            // Pushed in reverse to come off in the order named. With inputs A and B, where A names
            // C and D, the stack becomes B D C once A is taken, and the final order is A C D B.
            pending.insert(pending.end(), g_lnk->named.rbegin(), g_lnk->named.rend());
            g_lnk->named.clear();
        } else if (in->kind == kInputLibrary) {
            lnkOpenLibrary(in);
        }
    }
    g_lnk->inputs.swap(order);
}

void lnkCommandFilePass1(LinkInput* input) {
    std::FILE* f = std::fopen(input->fileName.c_str(), "r");
    if (!f) lnkFatal(kFatalOpen, input->fileName.c_str());
    // The current input and the scanner's stream are saved here and put back at the end. While the
    // file is read, error reports take its name and line from the current input.
    LinkInput* previous = g_lnk->current;
    g_lnk->current = input;
    std::FILE* previousStream = g_scan.stream;
    g_scan.stream = f;
    // Closes the stream on a normal return and also when a report in the loop throws.
    struct Closer {
        std::FILE* f;
        ~Closer() { std::fclose(f); }
    } closer{f};
    while (lnkReadLine(nullptr, kModeCommand)) {
        lnkWriteCommandLine(g_scan.line);
        switch (g_scan.tok) {
        case kTokKeyword: lnkPrePassKeyword(); break;
        case kTokName: {
            // Taken before lnkScan moves on to the next token, which has to be the line end.
            const char* name = g_scan.name;
            lnkScan();
            if (g_scan.tok != kTokEol) lnkCommandFileError("Extra characters on line");
            lnkAddCommandInput(input, name);
            break;
        }
        case '-': lnkOptionLine(); break;
        case kTokEol: break;
        default: lnkCommandFileError("Extra characters on line");
        }
    }
    releasePool(1);
    g_scan.stream = previousStream;
    g_lnk->current = previous;
}

// The first pass acts on define and group alone and passes over other keywords. A define without a
// name is not reported here.
void lnkPrePassKeyword() {
    if (g_scan.keyword == kKwDefine) {
        lnkScan();
        if (g_scan.tok == kTokName) lnkRegisterReference(g_scan.name, true);
    } else if (g_scan.keyword == kKwGroup) {
        recordGroup();
    }
}

void lnkOptionLine() {
    // Read straight from the line, so that the letter is not scanned as a token with the text
    // behind it. A dash at the end of the line yields a line end, which is rejected as an invalid
    // option.
    const char letter = g_scan.pos < g_scan.line.size() ? g_scan.line[g_scan.pos] : '\n';
    ++g_scan.pos;
    if (letter == 'e') {
        // The entry text takes the rest of the line, so this case returns without the check for
        // extra characters.
        std::string text = lnkRestOfLine();
        if (applyOption('e', &text) == OptionResult::Repeated) lnkCommandFileError("Option '%c' repeated.", letter);
        return;
    }
    if (letter == 'm' || letter == 'o') {
        const char* what = letter == 'm' ? "map" : "object";
        const char* name = lnkScanFileName();
        if (!name) {
            // With no file name found, one more scan tells a missing name from an invalid one.
            lnkScan();
            if (g_scan.tok == kTokEol) lnkCommandFileError("Missing %s file name.", what);
            lnkCommandFileError("Invalid %s file name.", what);
        }
        std::string parameter = name;
        // The flag may come from the command line too: -o there and again in a command file is a
        // repeat.
        if (applyOption(letter, &parameter) == OptionResult::Repeated) lnkCommandFileError("Option '%c' repeated.", letter);
    } else if (letter == '?' || takesParameter(letter)) {
        lnkCommandFileError("Invalid option '%c'", shown(letter));
    } else {
        switch (applyOption(letter, nullptr)) {
        case OptionResult::Repeated: lnkCommandFileError("Option '%c' repeated.", letter);
        case OptionResult::Invalid: lnkCommandFileError("Invalid option '%c'", shown(letter == '\n' ? ' ' : letter));
        default: break;
        }
    }
    lnkScan();
    if (g_scan.tok != kTokEol) lnkCommandFileError("Extra characters on line");
}

}  // namespace qlink
