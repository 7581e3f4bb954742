// The kernel's libraries as its installation registers them in the machine
// profile: below the target's registry path, the key "Libs" holds the
// library folder ("Lib Path") and, per object kind, four library names (one
// per configuration column); "Libs\Common" holds the libraries every
// configuration of a column needs. From these the generator fills its
// library table and rebuilds the project's kernel library list.
#pragma once
#include <array>
#include <optional>
#include <string>
#include <vector>

#include "kernelgen/kinds.h"
#include "platform/machine_profile.h"

namespace kernelgen {

inline constexpr size_t kLibraryColumns = 4;
using LibraryTable = std::array<std::array<std::string, kLibraryColumns>, kKindCount>;

inline constexpr const char* kLibsKey = "Libs";
inline constexpr const char* kCommonKey = "Libs\\Common";
inline constexpr const char* kLibPathValue = "Lib Path";
inline constexpr std::array<const char*, kLibraryColumns> kCommonValues{"DefaultNDNPI", "DefaultNDPI", "DefaultDNPI",
                                                                        "DefaultDPI"};

// The messages a lookup shows (exclamation icon).
inline constexpr const char* kLibsMissing =
    "Registry for the KivoOS libraries is not found. Installation of KivoOS is not proper.";
inline constexpr const char* kLibPathMissing =
    "Registry for the KivoOS libraries path is not found. Installation of KivoOS is not proper.";
inline constexpr const char* kCommonMissing =
    "Registry for the KivoOS common libraries is not found. Installation of KivoOS is not proper.";

// The table from the registry; `message` is set when the key is missing
// (the table then stays empty). A kind's value fills the columns from its
// first three commas: three names, then the rest, each trimmed.
LibraryTable FillLibraryTable(const platform::MachineProfile& registry, const std::string& registryPath,
                              std::optional<std::string>& message);

// The library list for a configuration, as full paths: the folder "Lib
// Path" + "/" before each enabled kind's entry of the column (Tables never
// counts; an empty entry is skipped), then the column's common libraries.
// Each registry fault adds its message; without the folder `list` stays as
// it was.
void RebuildKernelLibraries(const platform::MachineProfile& registry, const std::string& registryPath,
                            const LibraryTable& table, const SysGenValues& values, std::vector<std::string>& list,
                            std::vector<std::string>& messages);

// A common-libraries value in pieces: split at commas, each trimmed, empty
// pieces dropped but the last, which is kept even when empty; a comma in the
// very first place leaves the whole value as one piece.
std::vector<std::string> SplitCommonLibraries(const std::string& value);

// The system page's list: display name + " - " + the entry of the column for
// each enabled kind but Tables.
std::vector<std::string> LibraryRows(const LibraryTable& table, const std::array<bool, kKindCount>& enabled,
                                     bool priorityInheritance, bool debug);

}  // namespace kernelgen
