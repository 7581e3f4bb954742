// Find in Files: the search engine the Edit menu's command runs on the
// frame's Find worker. It lists the files of a folder (and its subfolders)
// whose names match ";"-separated patterns, reads each one in blocks of a
// fixed buffer and reports every line that holds the text, then a summary
// line. Free of any window: the lines and the read-failure box go through FindOutput.
#pragma once
#include <atomic>
#include <string>
#include <string_view>
#include <vector>

namespace nwb {

// The search parameters, one record for the program's run.
struct FindParameters {
    int matchCase = 0;
    int wholeWord = 0;
    int subfolders = 0;
    std::string fileTypes;
    std::string folder;
    std::string findWhat;
    bool operator==(const FindParameters&) const = default;
};

// Where a search writes: the Find pane, and the box of a file that could not be read.
class FindOutput {
public:
    virtual ~FindOutput() = default;
    virtual void Append(const std::string& text) = 0;
    // Shown and answered before the search goes on (a worker waits for it).
    virtual void ReadFailed(const std::string& message) = 0;
};

// Whether `line` (without its line end) holds `what`: without match case
// letters compare after lower-casing in the C locale; with whole word a place
// counts only between line ends or ASCII white space. An empty text matches
// at the start of every line.
bool MatchLine(std::string_view line, std::string_view what, bool matchCase, bool wholeWord);

// A file name against one pattern, "*" and "?" as wildcards, letters as the
// file system spells them; "*.*" matches every name, also one without a dot.
bool MatchFileName(std::string_view name, std::string_view pattern);

// The files to search, in order: for each pattern, the folder's matching
// files and then, with subfolders, those of each subfolder below it (links
// to folders are not followed; folders that cannot be listed are skipped).
// `folder` ends in "/". A stop request answers an empty list.
std::vector<std::string> CollectFiles(const std::string& folder, const std::string& fileTypes, bool subfolders,
                                      const std::atomic<int>& stop);

// The whole search: the heading, a line per matching line (the file name in
// FindLinePath's form), the summary (or the cancel line after a stop request).
// Only regular files are read. A line holds at most 511 characters besides
// its line end; a longer one, or a failed read, shows the box and the file's
// rest is skipped. Any other failure is said in the pane and the search goes
// on with the next file; the summary always ends it. Answers the number of hits.
int SearchFiles(const FindParameters& params, FindOutput& out, const std::atomic<int>& stop);

}  // namespace nwb
