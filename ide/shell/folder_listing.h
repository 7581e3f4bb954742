// A folder's entries as the system names them, byte for byte. The toolkit's
// file dialogs cannot show a name that is not valid UTF-8; what the program
// takes from a folder as a whole ("&Add All") is listed here, so no such file
// is left out.
#pragma once
#include <string>
#include <vector>

namespace nwb {

struct FolderListing {
    std::vector<std::string> folders;  // sub-folders; hidden entries (".name") are left out
    std::vector<std::string> files;    // every other entry matching the patterns
};

// `patterns`: ";"-separated wildcards ("*.asm;*.s"), matched without regard to
// case as the dialogs match them; each list sorted by name without regard to
// case. A folder that cannot be listed gives empty lists.
FolderListing ListFolder(const std::string& folder, const std::string& patterns);

// A name (or path) the toolkit can keep: valid UTF-8.
bool IsUtf8Name(const std::string& name);

// The names of `names` that are not valid UTF-8.
std::vector<std::string> NamesNotUtf8(const std::vector<std::string>& names);

}  // namespace nwb
