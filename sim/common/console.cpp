/*
 * Runs a line-based command console for a simulated processor, taking its commands from a command
 * file or standard input. The scanner reads a whole line, queues its tokens and closes them with
 * an end-of-line token; the loop picks a handler by the first token, and the handler pulls its own
 * arguments from the same queue. A handler therefore has to account for the rest of its line,
 * since whatever it leaves is met next by the loop. Breakpoints live in two lists, IDs for the
 * user and addresses for the run, which setting and deleting keep in step. The shared exit flag
 * ends the loop once the current handler returns.
 */
#include "sim/common/console.h"

#include <unistd.h>

#include <array>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/gcc12_warnings.h"
#include "sim/common/intel_hex.h"

namespace sim {

namespace {

constexpr const char* kPrompt = "\nCommand:>";
constexpr const char* kLoopError = "\nError in the Command......\n";
constexpr uint32_t kMaxBreakIds = 65537;
constexpr uint32_t kDefaultShowRows = 10;
constexpr uint32_t kDefaultListCount = 22;

struct CommandWord {
  const char* word;
  char letter;
};

// Command words and letters. Words the scanner knows without a command behind them map to '?'.
const CommandWord kWords[] = {
    {"setmem", 'a'}, {"break", 'b'}, {"cmpmem", 'c'}, {"showmem", 'd'}, {"fillmem", 'f'}, {"run", 'g'},
    {"help", 'h'}, {"gofrom", 'j'}, {"delete", 'k'}, {"load", 'l'}, {"movemem", 'm'}, {"showreg", 'p'},
    {"reset", 'r'}, {"step", 's'}, {"trace", 't'}, {"list", 'u'}, {"version", 'v'}, {"setreg", 'w'},
    {"exit", 'x'}, {"zeroregs", 'z'}, {"editiodata", '?'}, {"inputio", '?'}, {"outputio", '?'}, {"querymem", '?'},
};
// Letters accepted alone as a command, in either case. The last four, e, i, o and q, are
// recognised but become '?', which the loop answers with its command error.
constexpr const char* kLetters = "abcdfghjklmprstuvwxzeioq";

// Limits quoted names to letters, digits, dots and underscores, so a file name with a path
// separator or a hyphen is not accepted as a name.
bool IsQuotedBody(const std::string& s) {
  if (s.empty()) return false;
  for (char c : s) {
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '.' && c != '_') return false;
  }
  return true;
}

}  // namespace

// ---------------------------------------------------------------- scanner

void CommandScanner::SwitchToStandardInput() {
  // The command file is closed once, here; when standard input is already current the call does
  // nothing, so callers need not check. Tokens already queued stay queued.
  if (input_ != stdin) {
    std::fclose(input_);
    input_ = stdin;
  }
}

// Tries the forms in a fixed order: command words at the start of a line only, then "all", numbers
// and quoted names. Single letters and "ls" match in either case, the longer words only as spelled
// in the table. A run that fits no form is reported and still returned as a token, so the handler
// sees that something stood there.
Token CommandScanner::Classify(const std::string& run, bool firstInLine) {
  Token t;
  if (firstInLine) {
    if (run == "EOF") {
      t.kind = TokenKind::EndOfCommandFile;
      return t;
    }
    std::string lower = run;
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (lower == "ls" || run == "lsbreak") {
      t.kind = TokenKind::Command;
      t.command = "ls";
      return t;
    }
    if (run.size() == 1 && std::strchr(kLetters, lower[0]) != nullptr) {
      t.kind = TokenKind::Command;
      t.command = std::string(1, lower[0]);
      NV_GCC12_IGNORE_BEGIN("-Wrestrict")
      if (std::strchr("eioq", lower[0]) != nullptr) t.command = "?";
      NV_GCC12_IGNORE_END
      return t;
    }
    for (const CommandWord& w : kWords) {
      if (run == w.word) {
        t.kind = TokenKind::Command;
        t.command = std::string(1, w.letter);
        return t;
      }
    }
  }
  if (run == "all") {
    t.kind = TokenKind::All;
    return t;
  }
  // Prefix plus one to eight digits: a bare 0x is refused, and the converted value cannot exceed
  // 32 bits.
  if (run.size() >= 3 && run.size() <= 10 && run[0] == '0' && (run[1] == 'x' || run[1] == 'X') &&
      run.find_first_not_of("0123456789abcdefABCDEF", 2) == std::string::npos) {
    t.kind = TokenKind::Number;
    t.value = static_cast<uint32_t>(std::strtoul(run.c_str() + 2, nullptr, 16));
    return t;
  }
  if (run.find_first_not_of("0123456789") == std::string::npos) {
    // A value beyond 32 bits is no number, as a hexadecimal run of more than 8 digits is not:
    // wrapped, it would name another address or a count of billions.
    uint64_t value = 0;
    bool fits = true;
    for (char c : run) {
      // The limit is tested after each digit, so the 64-bit accumulator cannot overflow however
      // long the run is; 4294967295 passes and 4294967296 does not.
      value = value * 10 + static_cast<uint64_t>(c - '0');
      if (value > UINT32_MAX) {
        fits = false;
        break;
      }
    }
    if (fits) {
      t.kind = TokenKind::Number;
      t.value = static_cast<uint32_t>(value);
      return t;
    }
  }
  // At least one character must stand between the quotes. A colon before the closing quote makes
  // it a memory type: "data:" gives the text data, without the colon.
  if (run.size() >= 3 && run.front() == '"' && run.back() == '"') {
    const std::string body = run.substr(1, run.size() - 2);
    if (IsQuotedBody(body)) {
      t.kind = TokenKind::QuotedName;
      t.text = body;
      return t;
    }
    if (body.size() >= 2 && body.back() == ':' && IsQuotedBody(body.substr(0, body.size() - 1))) {
      t.kind = TokenKind::QuotedMemoryType;
      t.text = body.substr(0, body.size() - 1);
      return t;
    }
  }
  // The whole line is classified before its first token is handed out, so this message appears
  // ahead of the output of the command on that line.
  std::printf("\n%s: Unrecognized character sequence", run.c_str());
  t.kind = TokenKind::Unrecognised;
  t.text = run;
  return t;
}

// Reads one line and queues its tokens. False means that no character at all was left; a last line
// without a newline still counts, and an empty line queues just its end-of-line token.
bool CommandScanner::FillLine() {
  std::string line;
  int c;
  bool any = false;
  while ((c = std::fgetc(input_)) != EOF) {
    any = true;
    if (c == '\n') break;
    line.push_back(static_cast<char>(c));
  }
  if (!any) return false;
  if (!line.empty() && line.back() == '\r') line.pop_back();  // CR LF files
  size_t i = 0;
  bool first = true;
  while (i < line.size()) {
    const unsigned char ch = static_cast<unsigned char>(line[i]);
    if (ch == ' ' || ch == '\t') {
      ++i;
      // A blank before the first word ends the start-of-line state, so a command is recognised
      // only in the first column.
      first = false;
      continue;
    }
    if (std::iscntrl(ch)) {
      // Control characters are echoed to the output and separate words, but yield no token of
      // their own.
      std::putchar(ch);
      ++i;
      first = false;
      continue;
    }
    size_t j = i;
    while (j < line.size() && line[j] != ' ' && line[j] != '\t' && !std::iscntrl(static_cast<unsigned char>(line[j]))) ++j;
    pending_.push_back(Classify(line.substr(i, j - i), first && i == 0));
    first = false;
    i = j;
  }
  Token eol;
  eol.kind = TokenKind::EndOfLine;
  pending_.push_back(eol);
  return true;
}

// Refills the queue one line at a time, and only when it is empty. End of input is returned
// without being queued, so a further call tries the input again.
Token CommandScanner::Next() {
  while (pending_.empty()) {
    if (FillLine()) continue;
    if (input_ != stdin) {
      // A command file that ends without exit hands over to the console.
      SwitchToStandardInput();
      continue;
    }
    Token end;
    end.kind = TokenKind::EndOfInput;
    return end;
  }
  Token t = pending_.front();
  pending_.pop_front();
  // The switch waits until the token is taken, not when its line is scanned, so tokens ahead of it
  // are still served first.
  if (t.kind == TokenKind::EndOfCommandFile) SwitchToStandardInput();
  return t;
}

// ---------------------------------------------------------------- breakpoint IDs

int BreakIdList::Add(uint32_t address) {
  // An address may have one ID only; the caller relies on this to keep one ID per entry in the run
  // list.
  for (const Entry& e : entries_) {
    if (e.address == address) return kAlreadyListed;
  }
  if (entries_.size() >= kMaxBreakIds) return kFull;
  // Entries are only appended, so the last one holds the highest ID. With 1, 2 and 3 listed,
  // removing 2 makes the next ID 4, while removing 3 makes it 3 again; an empty list starts at 1.
  const int id = entries_.empty() ? 1 : entries_.back().id + 1;
  entries_.push_back(Entry{id, address});
  return id;
}

// Hands back the address that belonged to the ID, which the caller needs to drop the matching
// entry from the run list. The output is untouched when the ID is unknown.
bool BreakIdList::Remove(int id, uint32_t& address) {
  for (auto it = entries_.begin(); it != entries_.end(); ++it) {
    if (it->id == id) {
      address = it->address;
      entries_.erase(it);
      return true;
    }
  }
  return false;
}

bool BreakIdList::ClearAll() {
  const bool any = !entries_.empty();
  entries_.clear();
  return any;
}

void BreakIdList::Print() const {
  if (entries_.empty()) {
    std::printf("\nNo BreakPoints found\n");
    return;
  }
  for (const Entry& e : entries_) std::printf("ID: %d BrkPtAddr: %x\n", e.id, e.address);
}

// ---------------------------------------------------------------- command loop

void CommandLoop::PrintPrompt() {
  std::printf("%s", kPrompt);
  // The prompt does not end in a newline, so without the flush it could stay in the buffer while
  // the console waits for input.
  std::fflush(stdout);
}

// Takes the token the caller has just read, because that may already be the end of the line;
// reading on from there would swallow the next command.
void CommandLoop::SkipToEndOfLine(const Token& current) {
  Token t = current;
  while (t.kind != TokenKind::EndOfLine && t.kind != TokenKind::EndOfInput) t = scanner_.Next();
  if (t.kind == TokenKind::EndOfInput) exit_ = true;
}

// Used after a missing or wrong argument, when the handler has printed its own message. At the end
// of the line only the prompt is due. Any other token leaves the rest of the line queued, and the
// main loop then either meets its end and prompts, or reports the leftovers as a command error.
void CommandLoop::AfterFailure(const Token& failing) {
  if (failing.kind == TokenKind::EndOfLine) PrintPrompt();
  if (failing.kind == TokenKind::EndOfInput) exit_ = true;
}

void CommandLoop::CommandError(const Token& current) {
  SkipToEndOfLine(current);
  std::printf("%s", kLoopError);
  PrintPrompt();
}

// Checks that nothing follows the arguments. On false the line has been skipped and both message
// and prompt are printed, so the caller just returns. End of input counts as a complete command:
// it still runs, and the loop ends after it.
bool CommandLoop::EndOfCommand(const char* errorMessage) {
  const Token t = scanner_.Next();
  if (t.kind == TokenKind::EndOfLine) return true;
  if (t.kind == TokenKind::EndOfInput) {
    exit_ = true;
    return true;
  }
  SkipToEndOfLine(t);
  std::printf("%s", errorMessage);
  PrintPrompt();
  return false;
}

int CommandLoop::Run() {
  PrintPrompt();
  while (!exit_) {
    const Token t = scanner_.Next();
    switch (t.kind) {
      case TokenKind::EndOfInput:
        exit_ = true;
        break;
      case TokenKind::EndOfLine:
      // An empty line, or the line end a handler left behind, only brings the prompt back.
      case TokenKind::EndOfCommandFile:
        PrintPrompt();
        break;
      case TokenKind::Command: {
        const std::string& c = t.command;
        if (c == "a") SetMemory();
        else if (c == "b") SetBreakpoint();
        else if (c == "c") CompareMemory();
        else if (c == "d") ShowMemory();
        else if (c == "f") FillMemory();
        else if (c == "g") Go(false);
        else if (c == "h") Help();
        else if (c == "j") Go(true);
        else if (c == "k") Delete();
        else if (c == "l") Load();
        else if (c == "ls") {
          if (EndOfCommand("\nError in the command\n")) {
            ids_.Print();
            PrintPrompt();
          }
        } else if (c == "m") MoveMemory();
        else if (c == "p") ShowRegister();
        else if (c == "s") StepOver();
        else if (c == "u") List();
        else if (c == "w") SetRegister();
        else if (c == "r" || c == "t" || c == "v" || c == "z" || c == "x") SimpleCommand(c[0]);
        else CommandError(t);
        break;
      }
      default:
        // Lines that do not start with a command end here, as do the arguments left over after a
        // handler gave up early.
        CommandError(t);
        break;
    }
  }
  std::fflush(stdout);
  return exitCode_;
}

// Reads the arguments shared by compare, fill and move, with one message per position for a
// missing number. On false everything has been reported and the array may be only partly filled,
// so callers must not use it.
bool CommandLoop::ReadThreeNumbers(const std::array<const char*, 3>& missing, uint32_t (&args)[3]) {
  for (int i = 0; i < 3; ++i) {
    const Token t = scanner_.Next();
    if (!IsNumber(t)) {
      std::printf("%s", missing[i]);
      AfterFailure(t);
      return false;
    }
    args[i] = t.value;
  }
  return EndOfCommand("\nError in the Command\n");
}

void CommandLoop::SetMemory() {
  Token t = scanner_.Next();
  // A memory type is accepted and passed over; the write goes to kMemorySpace whichever type was
  // named.
  if (t.kind == TokenKind::QuotedMemoryType) t = scanner_.Next();
  if (!IsNumber(t)) {
    std::printf("\nAddress is not specified\n");
    SkipToEndOfLine(t);
    PrintPrompt();
    return;
  }
  const uint32_t address = t.value;
  const Token v = scanner_.Next();
  if (!IsNumber(v)) {
    std::printf("\nValue to be set is not specified\n");
    AfterFailure(v);
    return;
  }
  // Only the low byte is stored: 0x1FF writes 0xFF.
  if (!target_.WriteMemoryByte(kMemorySpace, address, static_cast<uint8_t>(v.value))) {
    std::printf("\nCould not Set the memory...\n");
  }
  if (EndOfCommand("\nError in the command\n")) PrintPrompt();
}

void CommandLoop::SetBreakpoint() {
  const Token a = scanner_.Next();
  if (!IsNumber(a)) {
    std::printf("\nError in the command\n");
    AfterFailure(a);
    return;
  }
  uint32_t skip = 0;
  // The skip count is optional: a number must then end the command, while the end of the line
  // leaves the count at 0 and anything else is an error.
  const Token s = scanner_.Next();
  if (IsNumber(s)) {
    skip = s.value;
    if (!EndOfCommand("\nError in the command\n")) return;
  } else if (s.kind != TokenKind::EndOfLine) {
    SkipToEndOfLine(s);
    std::printf("\nError in the command\n");
    PrintPrompt();
    return;
  }
  // The ID list decides first. The run list is touched only when a new ID was given, so a repeated
  // address keeps its old skip count and the two lists hold the same addresses.
  const int id = ids_.Add(a.value);
  if (id == BreakIdList::kAlreadyListed) {
    std::printf("\nBreak Point Already Set\n");
  } else if (id == BreakIdList::kFull) {
    std::printf("\nMax Break Points Reached\n");
  } else {
    breakpoints_.Add(a.value, skip);
    std::printf("\n Break Point Set at Address %x: ID %d\n", a.value, id);
  }
  PrintPrompt();
}

void CommandLoop::CompareMemory() {
  uint32_t args[3];
  if (!ReadThreeNumbers({"\nBlock1 Address not Entered\n", "\nBlock2 address not entered\n",
                         "\nNum of Bytes to be compared Missing\n"},
                        args)) {
    return;
  }
  std::printf("\nBlock1\t\t\tBlock2");
  bool identical = true;
  for (uint32_t i = 0; i < args[2]; ++i) {
    // Both bytes start from 0 in each round, so a read that leaves its output alone cannot compare
    // a value from the round before.
    uint8_t x = 0, y = 0;
    target_.ReadMemoryByte(kMemorySpace, args[0] + i, x);
    target_.ReadMemoryByte(kMemorySpace, args[1] + i, y);
    if (x != y) {
      identical = false;
      // The format comes from the target's profile and has to take these four arguments in this
      // order: address and byte of the first block, then of the second.
      std::printf(target_.Profile().compareLine, args[0] + i, x, args[1] + i, y);
    }
  }
  // A count of 0 compares nothing and so also reports identical blocks.
  if (identical) std::printf("\nIdentical Blocks");
  PrintPrompt();
}

void CommandLoop::ShowMemory() {
  Token t = scanner_.Next();
  if (t.kind == TokenKind::QuotedMemoryType) t = scanner_.Next();
  if (!IsNumber(t)) {
    if (t.kind == TokenKind::EndOfLine) std::printf("\nAddress Not Specified\n");
    AfterFailure(t);
    return;
  }
  const uint32_t address = t.value;
  uint32_t rows = kDefaultShowRows;
  const Token r = scanner_.Next();
  if (IsNumber(r)) {
    rows = r.value;
    if (!EndOfCommand("\nError in the command\n")) return;
  } else if (r.kind != TokenKind::EndOfLine) {
    SkipToEndOfLine(r);
    std::printf("\nError in the command\n");
    PrintPrompt();
    return;
  }
  for (uint32_t row = 0; row < rows; ++row) {
    // Each row covers 16 bytes: from address 0x100, row 2 starts at 0x120.
    const uint32_t base = address + row * 16;
    std::printf("\n%06X : ", base);
    char chars[16];
    for (uint32_t i = 0; i < 16; ++i) {
      uint8_t b = 0;
      if (target_.ReadMemoryByte(kMemorySpace, base + i, b)) {
        std::printf("%02X ", b);
        // A space is neither alphanumeric nor punctuation, so it shows as a dot like the
        // unprintable bytes.
        chars[i] = (std::isalnum(b) || std::ispunct(b)) ? static_cast<char>(b) : '.';
      } else {
        // An unreadable byte is reported and the row goes on; its text column still gets a
        // character, so all 16 places are set before they are printed.
        std::printf("\n Could not read memory for Address %x:", base + i);
        chars[i] = '.';
      }
    }
    for (int i = 0; i < 16; ++i) {
      if (i % 4 == 0) std::printf(" ");
      std::printf("%c", chars[i]);
    }
  }
  PrintPrompt();
}

void CommandLoop::FillMemory() {
  uint32_t args[3];
  if (!ReadThreeNumbers({"\nAddress is not Entered\n", "\nNum of Bytes To be Filled Missing\n",
                         "\nData To be Filled Missing\n"},
                        args)) {
    return;
  }
  // Fills with the low byte of the third argument. A refused write is reported for its address and
  // the loop carries on with the next one.
  for (uint32_t i = 0; i < args[1]; ++i) {
    if (!target_.WriteMemoryByte(kMemorySpace, args[0] + i, static_cast<uint8_t>(args[2]))) {
      std::printf("\nInternal Error: Could not read memory for Address %x:", args[0] + i);
    }
  }
  PrintPrompt();
}

void CommandLoop::MoveMemory() {
  uint32_t args[3];
  if (!ReadThreeNumbers({"\nBlock 1 Address not Entered\n", "\nBlock2 address not entered\n",
                         "\nNum of Bytes to be Moved Missing\n"},
                        args)) {
    return;
  }
  if (args[0] != args[1] && args[2] != 0) {
    // The whole source is read before anything is written, so overlapping blocks move correctly:
    // moving 4 bytes from 0x100 to 0x102 would otherwise overwrite 0x102 and 0x103 before they
    // were read.
    std::vector<uint8_t> buffer(args[2]);
    for (uint32_t i = 0; i < args[2]; ++i) target_.ReadMemoryByte(kMemorySpace, args[0] + i, buffer[i]);
    for (uint32_t i = 0; i < args[2]; ++i) target_.WriteMemoryByte(kMemorySpace, args[1] + i, buffer[i]);
  }
  PrintPrompt();
}

void CommandLoop::Go(bool from) {
  if (from) {
    const Token a = scanner_.Next();
    if (!IsNumber(a)) {
      std::printf("\nAddress not specified\n");
      AfterFailure(a);
      return;
    }
    if (!EndOfCommand("\nError in the command\n")) return;
    // The program counter changes only after the whole line has been accepted, so a malformed
    // command leaves it alone.
    target_.SetProgramCounter(a.value);
  } else if (!EndOfCommand("\nError in the command\n")) {
    return;
  }
  run_.GoUntilStop();
  PrintPrompt();
}

void CommandLoop::Help() {
  const Token t = scanner_.Next();
  if (t.kind != TokenKind::EndOfLine) {
    SkipToEndOfLine(t);
  } else {
    static const char* const kHelp[] = {
        "\n", "(a,A) setmem [\"MemType\"] <Address> <Value>  \n", "(b,B) break <Address> [Skip Cnt]  \n",
        "(c,C) cmpmem <Blk1_Addr> <Blk2_Addr> <Num of Bytes>\n", "(d,D) showmem [\"MemType\"] <Address> [Num of Words]\n",
        "(f,F) fillmem <Address> <No of Bytes> <Data> \n", "(g,G) run\n", "(j,J) gofrom <Address>\n", "(H,h) help\n",
        "(k,K) del <BrkPtID>\n", "(k,K) del <all>\n", "(l,L) load <\"filename\">\n",
        "(m,M) movemem <Blk1Addr>  <Blk2Addr> <Num of Bytes>\n", "(LS)  lsbreak\n", "(r,R) reset\n",
        "(p,P) showreg <\"RegName\">\n", "(p,P) showreg <all>\n", "(s,S) step (Step over the subroutine calls)\n",
        "(t,T) trace (Step into the subroutine calls)\n", "(u,U) list [Start Addr] [No. of Instructions] \n",
        "(v,V) Display Version of the Simulator \n", "(w,W) setreg <\"RegName\"> <Value>  \n", "(x,X) exit\n",
        "(z,Z) zero all registers\n", "\n\nNote:\n", "1. Arguments within <> are compulsory\n",
        "2. Arguments within [] are optional\n", "3. String Names should be within quotes\n"};
    for (const char* line : kHelp) std::printf("%s", line);
  }
  // Help also ends a command file: its unread lines are dropped and the console takes over, even
  // when extra words kept the text from being printed.
  scanner_.SwitchToStandardInput();
  PrintPrompt();
}

void CommandLoop::Delete() {
  const Token t = scanner_.Next();
  if (t.kind == TokenKind::All) {
    if (!EndOfCommand("\nError in the Command\n")) return;
    if (!ids_.ClearAll()) {
      std::printf("\nNo Break Points Set\n");
    } else if (!breakpoints_.ClearAll()) {
      // The ID list held entries, so the run list must hold some too. Finding it empty means the
      // lists have drifted apart, which ends the session without another prompt.
      std::printf("\nFatal Internal Error:No breaks found\n");
      exit_ = true;
      return;
    }
    PrintPrompt();
    return;
  }
  if (!IsNumber(t)) {
    std::printf("\nError in the Command\n");
    AfterFailure(t);
    return;
  }
  if (!EndOfCommand("\nError in the Command\n")) return;
  uint32_t address = 0;
  // The ID is looked up first because only it leads to the address in the run list. IDs start at
  // 1, so a number that turns negative in the cast finds nothing.
  if (!ids_.Remove(static_cast<int>(t.value), address)) {
    std::printf("\nBreak Point ID Not Found\n");
  } else if (!breakpoints_.Remove(address)) {
    std::printf("\nFatal Internal Error: Break Pt not found\n");
    exit_ = true;
    return;
  }
  PrintPrompt();
}

void CommandLoop::Load() {
  const Token t = scanner_.Next();
  if (t.kind == TokenKind::EndOfLine) {
    std::printf("\nLoad File Name not specified\n");
    PrintPrompt();
    return;
  }
  if (t.kind != TokenKind::QuotedName) {
    std::printf("\nError in the file name\n");
    AfterFailure(t);
    return;
  }
  if (!EndOfCommand("\nError in the command\n")) return;
  auto loader = IntelHexLoader::Create(t.text);
  if (!loader) {
    std::printf("Failed Loading The File: %s\n", t.text.c_str());
  } else if (loader->Load([this](uint32_t a, uint8_t b) { return target_.WriteMemoryByte(kMemorySpace, a, b); }) ==
             HexLoadResult::Fatal) {
    exit_ = true;
    return;
  }
  PrintPrompt();
}

void CommandLoop::ShowRegister() {
  const Token t = scanner_.Next();
  if (t.kind == TokenKind::All) {
    const Token after = scanner_.Next();
    if (after.kind != TokenKind::EndOfLine) {
      SkipToEndOfLine(after);
      std::printf("\nError in the Command\n");
    } else {
      std::printf("%s", target_.RegisterDump().c_str());
    }
    PrintPrompt();
    return;
  }
  if (t.kind != TokenKind::QuotedName) {
    std::printf("\nRegister name not found\n");
    AfterFailure(t);
    return;
  }
  if (!EndOfCommand("\nError in the Show Reg Command\n")) return;
  const uint32_t handle = target_.LookupRegister(t.text);
  uint32_t value = 0, width = 0;
  // The handle is tested before it is used for reading, and an unknown name and a failed read
  // share one message.
  if (handle == kNoRegisterHandle || !target_.ReadRegister(handle, value)) {
    std::printf("\nRegister Not Known To the Simulator\n");
  } else if (!target_.RegisterWidth(handle, width)) {
    std::printf("\nInternal Error: Could not Read Reg Width\n");
  } else {
    // The width counts bytes, so the value is padded to two digits per byte: 0x5 shows as 05, 0005
    // or 000005.
    const char* format = width == 1 ? "\n%s: %02x\n" : width == 2 ? "\n%s: %04x\n" : "\n%s: %06x\n";
    std::printf(format, t.text.c_str(), value);
  }
  PrintPrompt();
}

void CommandLoop::SetRegister() {
  const Token name = scanner_.Next();
  if (name.kind != TokenKind::QuotedName) {
    if (name.kind == TokenKind::EndOfLine) std::printf("\nError in the Command\n");
    AfterFailure(name);
    return;
  }
  const Token v = scanner_.Next();
  if (!IsNumber(v)) {
    std::printf("\n Value to be set not entered\n");
    AfterFailure(v);
    return;
  }
  const uint32_t handle = target_.LookupRegister(name.text);
  uint32_t width = 0;
  if (handle == kNoRegisterHandle) {
    std::printf("\nRegister Not Known To the Simulator\n");
    // The value token is already consumed, so the skip has to begin with a fresh one; this may be
    // the line end itself, which stops it at once.
    SkipToEndOfLine(scanner_.Next());
    PrintPrompt();
    return;
  }
  if (!target_.RegisterWidth(handle, width)) {
    std::printf("\nInternal Error: Could not Read Reg Width\n");
    SkipToEndOfLine(scanner_.Next());
    PrintPrompt();
    return;
  }
  // The largest value for the width: 0x10000 is refused for a two-byte register. Any width other
  // than 1 or 2 is treated as 24 bits.
  const uint32_t limit = width == 1 ? 0xFF : width == 2 ? 0xFFFF : 0xFFFFFF;
  if (v.value > limit) {
    std::printf("\nValue too large to fit into Target Register");
    SkipToEndOfLine(scanner_.Next());
    PrintPrompt();
    return;
  }
  if (!EndOfCommand("\nError in the command\n")) return;
  if (!target_.WriteRegister(handle, v.value)) std::printf("\nInternal Error: Could Not Set Register");
  PrintPrompt();
}

void CommandLoop::List() {
  // Without arguments the listing starts at the current instruction. The first number is the start
  // address, so a count can be given only after one.
  uint32_t address = target_.PhysicalProgramCounter();
  uint32_t count = kDefaultListCount;
  Token t = scanner_.Next();
  if (IsNumber(t)) {
    address = t.value;
    t = scanner_.Next();
    if (IsNumber(t)) {
      count = t.value;
      // Reads on past the count, so that the check below sees the token after the last argument
      // however many were given.
      t = scanner_.Next();
    }
  }
  if (t.kind != TokenKind::EndOfLine) {
    SkipToEndOfLine(t);
    std::printf("\nError in the command\n");
    PrintPrompt();
    return;
  }
  std::printf("\n");
  for (uint32_t n = 0; n < count; ++n) {
    InstructionText text;
    // The address advances by the length of each decoded instruction, so after a failure the next
    // start is unknown and the listing has to stop.
    if (!target_.ListInstruction(address, text)) {
      std::printf("\nError In Stream!\n");
      break;
    }
    std::printf(target_.Profile().listAddress, address);
    for (uint32_t i = 0; i < text.length; ++i) {
      uint8_t b = 0;
      if (target_.ReadMemoryByte(kMemorySpace, address + i, b)) {
        std::printf("%02X", b);
      } else {
        std::printf("\n Internal Error: Could not read memory for Address %x:", address + i);
      }
    }
    // Fewer than three bytes print fewer than six hex digits, and the extra tab makes up for the
    // shorter column.
    if (text.length < 3) std::printf("\t");
    if (!text.suffix.empty()) std::printf("  %s\t", text.suffix.c_str()); else std::printf("\t\t\t");
    std::printf("%s ", text.mnemonic.c_str());
    std::printf("%s", text.operand1.c_str());
    if (!text.operand2.empty()) std::printf(",%s", text.operand2.c_str());
    std::printf("\n");
    address += text.length;
  }
  PrintPrompt();
}

// Runs a called subroutine to its end by placing a temporary breakpoint behind the current
// instruction and letting the target go. The breakpoint enters the run list only, never the ID
// list, so it has to be gone before the prompt returns or the two lists would disagree.
void CommandLoop::StepOver() {
  if (!EndOfCommand("\nError in the Command\n")) return;
  InstructionText text;
  const uint32_t pc = target_.ProgramCounter();
  if (!target_.ListInstruction(target_.PhysicalProgramCounter(), text)) {
    std::printf("\nerror in stream!\n");
    PrintPrompt();
    return;
  }
  const bool isReturn = text.mnemonic.rfind("RET", 0) == 0 && text.mnemonic != "RETURN";
  // Returns and jumps may never arrive at the following address, so a breakpoint there could let
  // the run go on without stopping; they are executed as a single step instead.
  if (isReturn || text.mnemonic[0] == 'J') {
    run_.StepInstructions(1);
    PrintPrompt();
    return;
  }
  // The mask wraps the address as the program counter does: with a mask of 0xFFFF, 0xFFFE plus a
  // length of 3 gives 0x0001.
  const uint32_t after = (pc + text.length) & target_.Profile().pcMask;
  // A breakpoint of the user's at that address comes back afterwards with its skip count.
  const bool users = breakpoints_.Contains(after);
  const uint32_t usersSkip = breakpoints_.SkipCount(after);
  breakpoints_.Add(after, 0);
  run_.GoUntilStop();
  // Removed whichever way the run ended. A user's breakpoint is then listed as a new entry, so its
  // arrival counter begins again at 0.
  breakpoints_.Remove(after);
  if (users) breakpoints_.Add(after, usersSkip);
  run_.ShowProcessorState();
  PrintPrompt();
}

// Serves the commands that take no arguments; nothing is done until the line is known to hold
// nothing more.
void CommandLoop::SimpleCommand(char letter) {
  const char* error = (letter == 'x') ? "\nError in the command\n" : "\nError in the Command\n";
  if (!EndOfCommand(error)) return;
  switch (letter) {
    case 'r':
      target_.ResetRegisters();
      break;
    case 't':
      run_.StepInstructions(1);
      break;
    case 'v':
      std::printf("%s", target_.VersionText());
      break;
    case 'z':
      target_.ClearRegisters();
      break;
    case 'x':
      target_.ResetRegisters();
      run_.SignalStop();
      std::printf("\nExiting the simulator......\n\n");
      exit_ = true;
      exitCode_ = 0;
      // Leaves without the prompt, as the loop stops once the exit flag is set.
      return;
    default:
      break;
  }
  PrintPrompt();
}

}  // namespace sim
