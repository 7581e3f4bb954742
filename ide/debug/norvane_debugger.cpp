/*
 * Holds the symbols and lines of one loaded COFF program, sends the program to the target, and
 * builds call stacks and expression values from both. Load reads the file into pooled data, sets
 * it in the model and hands the download chain to the link; later address and line questions go to
 * that model. An evaluation first settles a PC and frame base, then runs the engine, which calls
 * back here for local symbols and placed addresses. Return addresses are CPU addresses, so they
 * pass through ProgramAddressAt before a source lookup.
 */
#include "ide/debug/norvane_debugger.h"

#include <cstdio>
#include <cstring>

#include "coff/coff.h"
#include "ide/debug/coff_debug_reader.h"
#include "ide/debug/debug_host.h"
#include "ide/debug/debug_paths.h"
#include "ide/project/text_lines.h"

namespace nwb {

// The engine's callbacks capture this object, so it must not move while the engine lives. The link
// may be null: Load then still fills the model from a COFF file but sends nothing.
NrNorvaneDebugger::NrNorvaneDebugger(DebugHost& host, std::unique_ptr<NrPandexComm> comm)
    : NrCommonDebugger(host),
      comm_(std::move(comm)),
      engine_(
          host, [this](const char* name, int64_t pc, int64_t frameBase) { return FindLocalSymbol(name, pc, frameBase); },
          [this](int which, uint32_t& value) { return ReadRegisterPair(which, value); },
          [this](uint32_t address, int spaceCode) { return MemoryAddressOf(address, spaceCode); }) {
    // A second, non-owning pointer to the link; comm_ keeps the ownership.
    pComm_ = comm_.get();
}

NrNorvaneDebugger::~NrNorvaneDebugger() = default;

bool NrNorvaneDebugger::LineFromAddress(uint32_t address, std::string& file, int& line) {
    return model_.LineFromAddress(address, file, line);
}
bool NrNorvaneDebugger::AddressFromLine(const std::string& file, int line, uint32_t& address) {
    return model_.AddressFromLine(file, line, address);
}

// Empties the model and drops the pointers of the previous load, so that no lookup reaches data of
// a released arena. The two tables are created at the first call; later calls clear the global
// table in place.
void NrNorvaneDebugger::ClearDebugInfo() {
    pools_.Release(DebugPools::kReaderArena);
    model_.Clear();
    if (!strings_) {
        strings_ = std::make_unique<NrCoffStringTable>(pools_);
        strings_->Init();
    }
    if (globals_) globals_->Clear();
    else globals_ = std::make_unique<GlobalSymbolTable>(pools_);
    sections_ = nullptr;
    modules_ = nullptr;
    chain_ = nullptr;
}

bool NrNorvaneDebugger::Load(const std::string& path) {
    if (comm_) {
        comm_->SetTaskStatus(0);
        comm_->SetProgressSize(0);
        comm_->SetProgressStatus(0);
    }
    const std::string_view ext = PathExtension(path);
    // A hex file carries no symbols to read: it goes straight to the link, and the debug
    // information already loaded stays as it was. Without a link the answer is false.
    if (EqualNoCase(ext, ".hex") || EqualNoCase(ext, ".ihx") || EqualNoCase(ext, ".pgm"))
        return comm_ && comm_->SendCommand(targetconn::code::kDownloadHex) != 0;

    ClearDebugInfo();
    NrCoff reader(pools_, *strings_, *globals_);
    const bool opened = reader.Open(path);
    std::vector<uint16_t> ids;
    host_.GetCoffMagicNumbers(ids);
    // The host's list of magic numbers must be set before ReadHeader, which decides whether the
    // file is accepted.
    reader.SetAcceptedMagics(ids);
    const bool accepted = opened && reader.ReadHeader();
    if (accepted) {
        reader.ReadStringTable();
        sections_ = reader.ReadSections();
    }
    if (!accepted || !sections_) {
        // A program of another processor, or one whose sections cannot be
        // read, is not sent: the model stays empty.
        reader.Close();
        ClearDebugInfo();
        return false;
    }
    modules_ = reader.ReadSymbols();
    // Line tables need the modules that ReadSymbols gives; without them the ranges stay null,
    // while the sections can still be downloaded.
    CodeRange* ranges = modules_ ? reader.BuildLineTables(listIndex_) : nullptr;
    chain_ = reader.BuildDownloadChain();
    reader.Close();
    model_.Set(modules_, ranges, sections_, globals_.get(), listIndex_);
    if (comm_) {
        comm_->SetDownloadCoff(chain_);
        comm_->SendCommand(targetconn::code::kDownloadCoff);
    }
    pools_.Release(DebugPools::kDownloadArena);
    AfterLoad();
    // Comes last because the engine is set up for the program just loaded.
    engine_.SelectExpressionTarget();
    return true;
}

bool NrNorvaneDebugger::HasDebugInfo(const std::string& file) { return model_.HasLinesOf(file); }
bool NrNorvaneDebugger::HasLineInfo() { return model_.HasLineInfo(); }
int NrNorvaneDebugger::NextValidLine(const std::string& file, int line) { return model_.NextValidLine(file, line); }

void NrNorvaneDebugger::ResolveBreakpoints(int mode, BREAKPOINTFILE** entry, int* moved) {
    model_.ResolveBreakpoints(mode, entry ? *entry : nullptr, moved,
                              [this](const std::string& file, int oldLine, int newLine) {
                                  host_.MoveBreakpointMarker(file, oldLine, newLine);
                              });
}

void NrNorvaneDebugger::GetFunctionList(std::vector<std::string>* out) {
    if (!out) return;
    out->clear();
    if (!globals_) return;
    // Walks the table bucket by bucket, so the names come out in hash order, neither sorted nor by
    // address.
    for (int b = 0; b < GlobalSymbolTable::kBuckets; ++b)
        for (const GlobalSymbol* g = globals_->Bucket(b); g; g = g->nextInBucket) out->push_back(g->sym.name);
}

// Each output pointer may be null when the caller does not want that value. An unknown name
// answers false and leaves the outputs untouched; a symbol without a section gives an empty
// section name and flags of 0.
bool NrNorvaneDebugger::GetSymbolInfo(const char* name, char* typeByte, char* classByte, int* value,
                                      int* sectionNumber, std::string* sectionName, int* sectionFlags) {
    if (!globals_ || !name) return false;
    const GlobalSymbol* g = globals_->FindByName(name);
    if (!g) return false;
    if (typeByte) *typeByte = static_cast<char>(g->sym.type & 0xFF);
    if (classByte) *classByte = static_cast<char>(g->ClassByte());
    if (value) *value = g->sym.value;
    if (sectionNumber) *sectionNumber = g->sym.sectionNumber;
    if (sectionName) *sectionName = g->section ? g->section->name : "";
    if (sectionFlags) *sectionFlags = g->section ? static_cast<int>(g->section->flags) : 0;
    return true;
}

bool NrNorvaneDebugger::FindSourceLine(uint32_t address, std::string& file, int& line) {
    return model_.FindSourceLine(address, file, line);
}

std::string NrNorvaneDebugger::GetSourceFile(uint32_t address) { return model_.GetSourceFile(address); }

// Before a load the answer is an empty list, not null.
std::unique_ptr<std::vector<FileList>> NrNorvaneDebugger::GetFileList() {
    auto list = std::make_unique<std::vector<FileList>>();
    if (!model_.Modules()) return list;
    for (const DebugModule* m = model_.Modules()->modules; m; m = m->next) {
        FileList f{m->path, {}};
        for (const DebugFunction* fn = m->functions; fn; fn = fn->next) f.functions.push_back(fn->name);
        list->push_back(std::move(f));
    }
    return list;
}

// The name must equal the stored one exactly, including a leading underscore. `file` is both input
// and output: it selects the module, then is passed to the line lookup to be filled.
bool NrNorvaneDebugger::FindFunctionLine(std::string& file, const std::string& function, int* line) {
    const DebugModule* m = model_.FindModule(file);
    if (!m) return false;
    for (const DebugFunction* f = m->functions; f; f = f->next)
        if (function == f->name) {
            int found = 0;
            if (!LineFromAddress(f->start, file, found)) return false;
            if (line) *line = found;
            return true;
        }
    return false;
}

// Gives the frame that expressions are evaluated in, reusing a held one to spare target reads.
// With no PC it answers -1 and base 0 and keeps nothing, so the next call tries again. Code
// outside C source gets base 0.
void NrNorvaneDebugger::EvaluationFrame(int64_t& pc, int64_t& frameBase) {
    if (HeldFrame(pc, frameBase)) return;
    const uint32_t read = ReadProgramPc();
    pc = read == kNoPc ? -1 : read;
    frameBase = 0;
    if (pc == -1) return;
    if (IsCSourceFile(GetSourceFile(static_cast<uint32_t>(pc))))
        frameBase = IsInPrologue(static_cast<uint32_t>(pc)) ? GetPrologueFrameBase() : GetFramePointer();
    KeepFrame(pc, frameBase);
}

std::unique_ptr<ExprValue> NrNorvaneDebugger::EvaluateExpression(const std::string& text) {
    int64_t pc = 0, frameBase = 0;
    EvaluationFrame(pc, frameBase);
    return engine_.EvaluateExpressionText(text, pc, frameBase);
}

AssignResult NrNorvaneDebugger::AssignExpression(const std::string& text, const std::string& value, bool hex) {
    int64_t pc = 0, frameBase = 0;
    EvaluationFrame(pc, frameBase);
    // The value written may be the frame's own (a register, a saved frame pointer).
    ForgetTargetFrame();
    // The assignment uses the PC and base obtained before the frame was forgotten; the next
    // evaluation reads the target afresh.
    return engine_.AssignExpressionValue(text, value, hex, pc, frameBase);
}

// Walks from the innermost frame outwards. The walk ends at a failed read (-1), at kMaxFrames, or
// at a PC outside the program's code or its C sources, so startup code in assembler stops it.
StackFrames NrNorvaneDebugger::BuildStackFrames() {
    StackFrames frames;
    const uint32_t first = ReadProgramPc();
    if (first == kNoPc || !IsCSourceFile(GetSourceFile(first))) return frames;
    const bool atEntry = IsInPrologue(first);
    int64_t frame = GetFramePointer();
    if (frame == -1) return frames;
    int64_t pc = first;
    while (pc >= 0 && frames.size() < kMaxFrames && model_.InCodeRange(static_cast<uint32_t>(pc)) &&
           IsCSourceFile(GetSourceFile(static_cast<uint32_t>(pc)))) {
        StackFrameNode node{static_cast<int32_t>(frame), static_cast<uint32_t>(pc)};
        // At a function's entry the frame register still belongs to the caller. The first node
        // therefore gets the computed base, and `frame` is left unchanged because it is already
        // right for the second node.
        if (frames.empty() && atEntry) {
            node.frameBase = static_cast<int32_t>(GetPrologueFrameBase());
            pc = GetPrologueReturnAddress();
        } else {
            // The return address is read through the current frame, so this must come before
            // `frame` moves to the previous one.
            pc = GetSavedReturnAddress(frame);
            frame = GetPreviousFrame(frame);
        }
        // A return is where the CPU runs the caller: its program address finds the caller's line.
        if (pc >= 0) pc = ProgramAddressAt(static_cast<uint32_t>(pc));
        frames.push_back(node);
    }
    return frames;
}

// Frames arrive innermost first and are written outermost first. A frame without a source file
// ends the work with false, and the lines appended before it stay in `out`.
bool NrNorvaneDebugger::GetCallStack(std::vector<std::string>& out, const StackFrames& frames) {
    if (frames.empty()) return false;
    for (std::size_t k = frames.size(); k-- > 0;) {
        const StackFrameNode& node = frames[k];
        const std::string file = GetSourceFile(node.pc);
        if (file.empty()) return false;
        const DebugFunction* f = DebugModel::FunctionAt(model_.FindModule(file), node.pc);
        std::string name = f ? f->name : "";
        // One leading underscore is removed from the symbol name for display, so _main shows as
        // main.
        if (!name.empty() && name[0] == '_') name.erase(0, 1);
        std::string text = name;
        text += "  ( ";
        // The outermost frame shows no arguments.
        if (f && k + 1 != frames.size()) {
            bool firstParam = true;
            for (const DebugSymbol* p = f->params; p; p = p->next) {
                if (p->storageClass != coff::kClassArgument) continue;
                std::string param = p->name[0] == '_' ? p->name + 1 : p->name;
                if (!firstParam) text += ",";
                firstParam = false;
                // At the function's first instruction its frame is not built yet, so the argument
                // names stand in for their values.
                if (node.pc == f->start) {
                    text += param;
                } else {
                    // Evaluated with this node's own PC and base, so each level of a recursion
                    // shows its own arguments.
                    auto v = engine_.EvaluateExpressionText(param, node.pc, node.frameBase);
                    text += ' ';
                    text += FormatValue(*v);
                }
            }
        }
        text += " )";
        std::string sourceFile;
        int line = 0;
        if (FindSourceLine(node.pc, sourceFile, line)) {
            char buf[64];
            std::snprintf(buf, sizeof buf, "  line no = %d  ", line);
            text += buf;
            text += sourceFile;
        }
        out.push_back(text);
    }
    return true;
}

bool NrNorvaneDebugger::IsInPrologue(uint32_t address) { return model_.IsInPrologue(address); }

// Not a passive query: it sends a step to the target and then looks up a global by the new PC, so
// the target has moved even when no name is found. The first parameter is ignored.
bool NrNorvaneDebugger::GetCurrentFunctionName(const uint16_t*, std::string& name) {
    if (!globals_ || !comm_) return false;
    if (!comm_->SendCommand(targetconn::code::kStepInto, kCommandTimeoutMs)) return false;
    const GlobalSymbol* g = globals_->FindByValue(ProgramAddressAt(comm_->GetPCAddress()));
    if (!g) return false;
    name = g->sym.name;
    return true;
}

int64_t NrNorvaneDebugger::GetSectionStart(const char* name) { return model_.GetSectionStart(name); }

// No value means that no sections are loaded and nothing can be said, unlike false, which means
// the program has nothing beginning there.
std::optional<bool> NrNorvaneDebugger::ProgramBeginsAt(uint32_t address) {
    if (model_.Sections() == nullptr) return std::nullopt;
    // An empty section occupies no address, so it does not count as a beginning.
    for (const DebugSection* s = model_.Sections(); s; s = s->next)
        if (s->size != 0 && s->address == address) return true;
    // Symbols without a section are skipped, since their value need not be a place in the program.
    for (const GlobalSymbol* g = globals_ ? globals_->All() : nullptr; g; g = g->nextAll)
        if (g->section && static_cast<uint32_t>(g->sym.value) == address) return true;
    return false;
}
int64_t NrNorvaneDebugger::GetSectionEnd(const char* name) { return model_.GetSectionEnd(name); }

bool NrNorvaneDebugger::GetFunctionRange(uint32_t address, uint32_t* start, uint32_t* end, uint32_t* endLine) {
    return model_.GetFunctionRange(address, start, end, endLine);
}

std::vector<uint32_t> NrNorvaneDebugger::RunAddressesOf(uint32_t programAddress) {
    return {model_.RunAddressOf(programAddress)};
}

uint32_t NrNorvaneDebugger::RunAddressOf(uint32_t programAddress) { return model_.RunAddressOf(programAddress); }

// Relies on the model answering at least one address for any input. A single candidate is taken
// without asking for the placement; if several share the address and none is placed there, the
// first one stands.
uint32_t NrNorvaneDebugger::ProgramAddressAt(uint32_t runAddress) {
    const std::vector<uint32_t> at = model_.ProgramAddressesAt(runAddress);
    if (at.size() > 1) {
        // Banks sharing the address: the one whose image is placed where the CPU runs it now.
        const uint32_t placed = PlaceOfRunAddress(runAddress);
        for (uint32_t a : at)
            if (a == placed) return a;
    }
    return at.front();
}

SymbolLookup NrNorvaneDebugger::FindLocalSymbol(const char* name, int64_t pc, int64_t frameBase) {
    return model_.FindLocalSymbol(name, pc, frameBase);
}

// Reads 1 to 8 units and takes the low byte of each. Units 12h, 34h give 1234h when bigEndian is
// set and 3412h otherwise. A count out of range or a failed read gives -1.
int64_t NrNorvaneDebugger::ReadValue(uint32_t address, int units, int spaceCode, bool bigEndian) {
    uint16_t buf[8] = {};
    if (units < 1 || units > 8 || !ReadMemory(buf, address, static_cast<uint32_t>(units), spaceCode)) return -1;
    uint64_t v = 0;
    for (int i = 0; i < units; ++i) {
        const uint8_t b = static_cast<uint8_t>(buf[i]);
        if (bigEndian) v = (v << 8) | b;
        else v |= uint64_t{b} << (8 * i);
    }
    return static_cast<int64_t>(v);
}

// Answers false and leaves the value untouched: this class supplies no register pairs to
// expressions.
bool NrNorvaneDebugger::ReadRegisterPair(int, uint32_t&) { return false; }

}  // namespace nwb
