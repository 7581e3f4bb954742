// The conversions of the C compiler options: record to switch list, option
// text to switch list, switch list to record, and the switches of one
// compile. Plain functions, one set per processor family, shared by the
// drivers and the pages.
#pragma once
#include <string>
#include <vector>

#include "ide/settings/compiler_options.h"

namespace nwb {

using OptionList = std::vector<std::string>;

// The expansions every family shares.
// Definitions: ";" and blanks separate too; every piece becomes "-D" piece.
void AppendDefinitions(const std::string& text, OptionList& out);
// Include folders: ";" separates too, "\" is read as "/", a piece loses one
// final "/" unless it is the root; every piece becomes "-I" piece.
void AppendIncludeDirs(const std::string& text, OptionList& out);
// Blank-separated whole switches (warnings, Velk optimisations), unchanged.
void AppendBlankSeparated(const std::string& text, OptionList& out);

// Record to switch list: `out` is emptied first. A switch is emitted only
// when `supported` holds it, except those the families pass untested.
void BuildSwitches(const OrvoDCompilerOptions& r, const OptionList& supported, OptionList& out);
void BuildSwitches(const OrvoBCompilerOptions& r, const OptionList& supported, OptionList& out);
void BuildSwitches(const OrvoNCompilerOptions& r, const OptionList& supported, OptionList& out);
void BuildSwitches(const DalenACompilerOptions& r, const OptionList& supported, OptionList& out);
void BuildSwitches(const VelkCompilerOptions& r, const OptionList& supported, OptionList& out);

// Option text to switch list: appends the recognised switches to `out`.
// Some families also turn the record's version-number flag on.
void ParseOptionText(const std::string& text, char separator, OptionList& out, OrvoDCompilerOptions& r);
void ParseOptionText(const std::string& text, char separator, OptionList& out, OrvoBCompilerOptions& r);
void ParseOptionText(const std::string& text, char separator, OptionList& out, OrvoNCompilerOptions& r);
void ParseOptionText(const std::string& text, char separator, OptionList& out, DalenACompilerOptions& r);
void ParseOptionText(const std::string& text, char separator, OptionList& out, VelkCompilerOptions& r);

// Switch list into the record, without resetting it first.
void ReadSwitches(const OptionList& switches, OrvoDCompilerOptions& r);
void ReadSwitches(const OptionList& switches, OrvoBCompilerOptions& r);
void ReadSwitches(const OptionList& switches, OrvoNCompilerOptions& r);
void ReadSwitches(const OptionList& switches, DalenACompilerOptions& r);
void ReadSwitches(const OptionList& switches, VelkCompilerOptions& r);

// The DalenA compile's switches, built from a record.
void AppendDalenACompileSwitches(const DalenACompilerOptions& r, const OptionList& supported, OptionList& out);
// The Velk preprocessor's output: the source with its extension made ".i".
std::string PreprocessedPath(const std::string& source);

}  // namespace nwb
