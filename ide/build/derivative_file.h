// The derivative file beside the console assembler, made from a device
// database: one section for each chip the maker's tool chain assembles for,
// as the IDE describes that chip to qasm32.so.
#pragma once
#include <optional>
#include <string>

namespace nwb {

class NrMcuDatabase;

// The file's text; none when the database could not be read (it has said why)
// or a chip's name cannot head a section (`error` names it).
std::optional<std::string> DerivativeFileText(NrMcuDatabase& db, std::string& error);

}  // namespace nwb
