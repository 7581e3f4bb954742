/*
 * Turns debugging operations into command texts for xt-gdb and its answers into values. A method
 * checks its input, formats the text and hands it to Send, which makes one exchange on the
 * session's channel; false from there ends the operation. Operations that return data then let a
 * parser read the channel's single answer buffer, which the next exchange reuses, so they hold the
 * command lock from before the send until the parser is done. LoadApp must succeed first for the
 * full register dump and the line lookups, which test the loaded flag it sets.
 */
#include "xtbridge/sim_app.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <mutex>

#include "xtbridge/answer_parsers.h"

namespace xtbridge {

namespace {

std::string format(const char* pattern, ...) __attribute__((format(printf, 1, 2)));
std::string format(const char* pattern, ...) {
    va_list args, again;
    va_start(args, pattern);
    va_copy(again, args);
    // This pass only measures and uses up args, so the writing pass needs its own copy. A negative
    // size, meaning a formatting error, gives an empty string.
    const int size = std::vsnprintf(nullptr, 0, pattern, args);
    va_end(args);
    std::string text(static_cast<std::size_t>(size > 0 ? size : 0), '\0');
    std::vsnprintf(text.data(), text.size() + 1, pattern, again);
    va_end(again);
    return text;
}

// Numbers in command texts are signed 32-bit decimals.
int signedWord(std::uint32_t value) { return static_cast<int>(value); }

// A text that goes into a command must stay on its line.
bool oneLine(const std::string& text) { return text.find_first_of(std::string("\r\n\0", 3)) == std::string::npos; }

std::string forwardSlashes(std::string text) {
    for (char& c : text)
        if (c == '\\') c = '/';
    return text;
}

// Line and address lookups run one at a time in the process, under this name.
std::mutex& lineAddressMutex() {
    static std::mutex mutex;
    return mutex;
}

}  // namespace

// The stepping mode is read at each call, so a change takes effect with the next step: next and
// step move by source line, nexti and stepi by machine instruction.
bool XtensaSimApp::SingleStep() { return Send(sourceStepping_ ? "next\n" : "nexti\n", kStepMs); }
bool XtensaSimApp::StepInto() { return Send(sourceStepping_ ? "step\n" : "stepi\n", kStepMs); }
bool XtensaSimApp::StepOut() { return Send("finish\n", kStepMs); }
// Both commands go in one exchange, the breakpoint first, so that the restarted program halts at
// main and the prompt can come back within the long time-out.
bool XtensaSimApp::Reset() { return Send("break main\nrun\n", kLongMs); }

bool XtensaSimApp::Jump(const std::string& file, int line) {
    // An embedded null is refused too, since %s would cut the name short there.
    if (!oneLine(file)) return false;
    return Send(format("jump %s:%d\n", file.c_str(), line), kStepMs);
}

bool XtensaSimApp::LineSet(const char* verb, const std::string& file, int line) {
    if (!oneLine(file)) return false;
    if (line < 1) return Send(format("%s %s\n", verb, file.c_str()), kStepMs);
    return Send(format("%s %s:%d\n", verb, file.c_str(), line), kStepMs);
}

bool XtensaSimApp::SetBreak(const std::string& file, int line) { return LineSet("break", file, line); }
bool XtensaSimApp::ClearBreak(const std::string& file, int line) { return LineSet("clear", file, line); }
// The address goes out as a signed decimal: 0x80000000 becomes "break *-2147483648".
bool XtensaSimApp::SetBreak(std::uint32_t address) { return Send(format("break *%d\n", signedWord(address)), kStepMs); }
bool XtensaSimApp::ClearBreak(std::uint32_t address) {
    return Send(format("clear *%d\n", signedWord(address)), kStepMs);
}
// The debugger accepts shortened command names; delete without arguments removes all breakpoints,
// and the channel's "set confirm off" keeps it from asking first.
bool XtensaSimApp::ClearAllBreaks() { return Send("delet\n", kStepMs); }

bool XtensaSimApp::GetBreakList(std::uint32_t* addresses, int max, int& count) {
    // The lock is recursive because ExecuteCommand locks again inside this scope.
    std::lock_guard<std::recursive_mutex> lock(channel_.CommandLock());
    if (!Send("info breakpoints\n", kStepMs)) return false;
    return ReadBreakListFile(channel_.Answer(), addresses, max, count);
}

bool XtensaSimApp::LoadApp(const std::string& path) {
    if (!oneLine(path)) return false;
    if (!Send(forwardSlashes(format("file %s\n", path.c_str())), kStepMs)) return false;
    // Set only after the debugger accepted the file; a failed load leaves the flag as it was.
    channel_.SetProgramLoaded();
    return true;
}

bool XtensaSimApp::SetRegister(const toolhost::XT_SINGLE_REGISTER& reg) {
    // The length is bounded by the array, so a name that fills it without a terminator is not read
    // past its end.
    const std::string name(reg.name, strnlen(reg.name, sizeof reg.name));
    if (!oneLine(name)) return false;
    return Send(format("set $%s = %d\n", name.c_str(), signedWord(reg.value)), kStepMs);
}

bool XtensaSimApp::GetRegister(toolhost::XT_SINGLE_REGISTER& reg) {
    const std::string name(reg.name, strnlen(reg.name, sizeof reg.name));
    if (!oneLine(name)) return false;
    std::lock_guard<std::recursive_mutex> lock(channel_.CommandLock());
    if (!Send(format("output $%s\n", name.c_str()), kStepMs)) return false;
    ReadRegisterValue(channel_.Answer(), reg.value);
    return true;
}

bool XtensaSimApp::GetAllRegisters(toolhost::XT_REGISTERS& regs) {
    if (!channel_.IsProgramLoaded()) return false;
    std::lock_guard<std::recursive_mutex> lock(channel_.CommandLock());
    if (!Send("info all-registers\n", kLongMs)) return false;
    return ReadRegisterFile(channel_.Answer(), regs);
}

bool XtensaSimApp::GetMemory(toolhost::XT_MEMORY& mem) {
    std::lock_guard<std::recursive_mutex> lock(channel_.CommandLock());
    if (!Send(format("x/%dxw %d\n", signedWord(mem.count), signedWord(mem.address)), kLongMs)) return false;
    return ReadMemoryFile(channel_.Answer(), mem);
}

bool XtensaSimApp::UpdateMemory(const toolhost::XT_MEMORY& mem) {
    std::string command;
    // One line per 32-bit word, all in one exchange under one time-out: address 0x1000 with i = 2
    // writes to 4104. Sourcing stops at the first failing line, so after false the earlier words
    // may already be written.
    for (std::uint32_t i = 0; i < mem.count; ++i)
        command += format("set *%d = %d\n", signedWord(mem.address + 4 * i), signedWord(mem.data[i]));
    return Send(command, kLongMs);
}

bool XtensaSimApp::UpdateMemory(const toolhost::XT_BYTE_MEMORY& mem) {
    std::string command;
    // The {char} cast makes each store one byte wide; the plain *address form of the word version
    // would overwrite the neighbouring bytes.
    for (std::uint32_t i = 0; i < mem.length; ++i)
        command += format("set {char}%d = %d\n", signedWord(mem.address + i), static_cast<int>(mem.data[i]));
    return Send(command, kLongMs);
}

bool XtensaSimApp::GetDisAssembleInstructions(toolhost::XT_DISASM* out, std::uint32_t address, std::uint16_t& count) {
    std::lock_guard<std::recursive_mutex> lock(channel_.CommandLock());
    // On entry count is a span in bytes: address 0x1000 with count 32 asks for 0x1000 up to
    // 0x1020, the end excluded.
    if (!Send(format("disassemble 0x%x 0x%x", address, address + count), kLongMs)) return false;
    return ReadDissAssembleFile(channel_.Answer(), out, count);
}

bool XtensaSimApp::AddressFromLineNo(const std::string& file, int line, std::uint32_t& address) {
    if (!channel_.IsProgramLoaded() || channel_.IsRunning() || !oneLine(file)) return false;
    // Taken before the command lock here and in LineNoFromAddress; opposite orders could deadlock
    // two lookups.
    std::lock_guard<std::mutex> named(lineAddressMutex());
    const std::string path = forwardSlashes(file);
    const std::size_t slash = path.rfind('/');
    // Only the base name is sent: "C:\src\main.c" becomes "main.c".
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    std::lock_guard<std::recursive_mutex> lock(channel_.CommandLock());
    if (!Send(format("info line %s:%d", name.c_str(), line), kStepMs)) return false;
    return ReadAddressInfo(channel_.Answer(), address);
}

bool XtensaSimApp::LineNoFromAddress(std::uint32_t address, std::string& file, int& line) {
    if (!channel_.IsProgramLoaded() || channel_.IsRunning()) return false;
    std::lock_guard<std::mutex> named(lineAddressMutex());
    std::lock_guard<std::recursive_mutex> lock(channel_.CommandLock());
    if (!Send(format("info line *%d", signedWord(address)), kStepMs)) return false;
    return ReadLineInfo(channel_.Answer(), file, line);
}

bool XtensaSimApp::GetStackInfo(std::vector<std::string>& lines) {
    std::lock_guard<std::recursive_mutex> lock(channel_.CommandLock());
    if (!Send("info stack", kStepMs)) return false;
    ReadStackFile(channel_.Answer(), lines);
    return true;
}

bool XtensaSimApp::GetVariableValue(const std::string& expression, std::string& value) {
    if (!oneLine(expression)) return false;
    std::lock_guard<std::recursive_mutex> lock(channel_.CommandLock());
    // The debugger evaluates the expression, so "x = 5" changes the target as well as printing.
    if (!Send("print " + expression, kStepMs)) return false;
    ReadVarValueFile(channel_.Answer(), value);
    return true;
}

}  // namespace xtbridge
