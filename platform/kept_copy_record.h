// What ties a kept copy (leftover_names.h) to its file once the path it was
// made under no longer names that file: a folder renamed, a stick mounted at
// another place or through another device, the file opened by another of its
// hard-link names. Every copy has a record in the user's kept-copy folder
// ("<16 hex digits>.nvrec", one per copy, written whole before the file is
// touched) that carries the file's full path, its device and number, and what
// the file holds once the write is done: the new text's size and key, and the
// keys of its first parts, so that a file cut part way (the new text's head,
// the old text's tail) is told from any other. A copy is tied to a file by any
// of them; one tied to none and whose file is gone is an orphan, named to the
// user at the next start.
#pragma once
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/file_identity.h"

namespace platform {

inline constexpr const char* kKeptCopyRecordSuffix = ".nvrec";

struct KeptCopyRecord {
    std::string record;  // where the record lies
    std::string copy;    // the copy, by its full path when it was made
    std::string file;    // its file's full path, every link resolved
    unsigned long long device = 0, inode = 0;
    unsigned long long newSize = 0;
    std::string newKey;               // the key of the whole new text
    unsigned long long markStep = 0;  // the new text's head keyed at each multiple of it
    std::vector<std::string> marks;
};

// How a copy is tied to a file: by the path it was made under, by the file's
// device and number together (another name, a renamed folder, the same
// device), or, once no file is at the path it was made under, for a file of
// the same name anywhere, by what the file holds (the new text whole, or its
// head over the old text's tail, as the record's keys say; never its size
// alone), unless another file standing where its own stood below a folder the
// two share holds the write too (two alike files on one stick: that one is its own).
enum class KeptCopyTie { None, Path, Identity, Content };

// Writes the record of the copy at `copy` of the file at `file`, whose new
// text is `newText`; the record's path, empty (errno set) when it could not
// be written whole.
std::string writeKeptCopyRecord(const std::string& copy, const std::string& file, std::string_view newText);

// Every record in the user's kept-copy folder that reads whole.
std::vector<KeptCopyRecord> readKeptCopyRecords();

// The record of the copy at `copy` among `records`: its full path, else its
// name (the copy moved with its folder); null when none.
const KeptCopyRecord* recordOfCopy(const std::vector<KeptCopyRecord>& records, const std::string& copy);

// Where the record's copy lies now: where it was made, else, its folder renamed,
// in a folder beside that one (a copy's name is its own); nothing when neither.
std::optional<std::string> locateKeptCopy(const KeptCopyRecord& record);

// Whether the record could tie its copy to the file so identified, by what
// costs no read: its path, its device and number, or a name that a content tie
// needs. A record that cannot is passed over before its copy is looked for.
bool keptCopyMayTie(const KeptCopyRecord& record, const FileIdentity& file);

// How the record ties its copy, lying at `copy`, to the file at `file` (the
// copy is read only where what the file holds must decide).
KeptCopyTie keptCopyTie(const KeptCopyRecord& record, const std::string& file, const std::string& copy);

// Which of `files` the record ties its copy, lying at `copy`, to: one by its
// path or its device and number before any by what it holds; nothing when none.
std::optional<std::size_t> keptCopyOwnerAmong(const KeptCopyRecord& record, const std::vector<std::string>& files,
                                              const std::string& copy);

// The record says so from now on: its copy lies at `copy`, and is of the file
// at `file` (empty: still of the file it names).
void retargetKeptCopyRecord(const KeptCopyRecord& record, const std::string& copy, const std::string& file);

// A path with every link of its folder resolved (the file itself need not be there).
std::string fullPathOf(const std::string& path);

// The whole text of a file; nothing when it cannot be read.
std::optional<std::string> readWholeFile(const std::string& path);

}  // namespace platform
