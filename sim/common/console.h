// The console command language: a scanner over the command input and the command loop.
#pragma once

#include <array>
#include <cstdint>
#include <cstdio>
#include <list>
#include <string>

#include "sim/common/breakpoints.h"
#include "sim/common/run_control.h"
#include "sim/common/target.h"

namespace sim {

enum class TokenKind {
  Command,
  All,
  EndOfLine,
  EndOfCommandFile,
  Number,
  QuotedName,
  QuotedMemoryType,
  Unrecognised,
  EndOfInput,
};

struct Token {
  TokenKind kind = TokenKind::EndOfInput;
  std::string command;  // the command's letter (lower case) or "ls" for Command
  uint32_t value = 0;   // Number
  std::string text;     // quoted name or type, without quotes
};

// Reads tokens line by line from the command input: a command file first, then standard input.
class CommandScanner {
 public:
  explicit CommandScanner(std::FILE* input) : input_(input) {}
  Token Next();
  // Later input comes from standard input.
  void SwitchToStandardInput();

 private:
  bool FillLine();
  Token Classify(const std::string& run, bool firstInLine);

  std::FILE* input_;
  std::list<Token> pending_;
};

// Console breakpoint IDs beside the run list: IDs count on from the last entry.
class BreakIdList {
 public:
  static constexpr int kAlreadyListed = -1;
  static constexpr int kFull = -2;
  int Add(uint32_t address);
  bool Remove(int id, uint32_t& address);
  bool ClearAll();
  void Print() const;
  size_t Count() const { return entries_.size(); }

 private:
  struct Entry {
    int id;
    uint32_t address;
  };
  std::list<Entry> entries_;
};

class CommandLoop {
 public:
  CommandLoop(SimTarget& target, RunControl& run, BreakpointList& breakpoints, CommandScanner& scanner)
      : target_(target), run_(run), breakpoints_(breakpoints), scanner_(scanner) {}
  // Reads and runs commands until exit or the end of the console input; the process's exit code.
  int Run();

 private:
  void PrintPrompt();
  void SkipToEndOfLine(const Token& current);
  // Reads the token that must end the command: true when it is the end of line.
  bool EndOfCommand(const char* errorMessage);
  void CommandError(const Token& current);
  bool IsNumber(const Token& t) const { return t.kind == TokenKind::Number; }
  void AfterFailure(const Token& failing);
  // The three number arguments of cmpmem, fillmem and movemem, each with its missing message,
  // and the end of the line.
  bool ReadThreeNumbers(const std::array<const char*, 3>& missing, uint32_t (&args)[3]);

  void SetMemory();
  void SetBreakpoint();
  void CompareMemory();
  void ShowMemory();
  void FillMemory();
  void Go(bool from);
  void Help();
  void Delete();
  void Load();
  void MoveMemory();
  void ShowRegister();
  void SimpleCommand(char letter);
  void List();
  void SetRegister();
  void StepOver();

  SimTarget& target_;
  RunControl& run_;
  BreakpointList& breakpoints_;
  CommandScanner& scanner_;
  BreakIdList ids_;
  bool exit_ = false;
  int exitCode_ = 0;
};

}  // namespace sim
