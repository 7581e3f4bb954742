// Every file written on the user's behalf, the tools' outputs and the IDE's
// files alike. A regular target is written whole under a temporary name in its
// real folder, synced, and renamed over it only when the run succeeds. A file
// with other hard links, of another owner, or in a folder where no temporary
// can be made is written in place instead, after a copy of its old content is
// kept, so its links, owner and place survive; a failure puts the old content
// back. A device, FIFO or socket is written straight into, never replaced; a
// symbolic link is followed so the link stays and its target gets the new
// content; a replaced file keeps its owner, group and mode. Several outputs of
// one run are committed together: either all are new or all are as before.
// A write killed at any point leaves the file whole, old or new, and only
// files named as in leftover_names.h, which the next open of that file clears
// or names (leftover_sweep.h).
#pragma once
#include <cstddef>
#include <cstdio>
#include "platform/leftover_names.h"
#include <sys/stat.h>
#include <sys/types.h>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

enum class OutputError {
    None,
    Open,   // a folder, a file the user may not write, or no temporary file
    Write,  // writing, closing or renaming failed
};

// What a symbolic link at an output's path gets: by default it is followed and its target takes
// the content; a caller that must never write outside a folder has the link itself replaced.
enum class OutputLinks { Follow, Replace };

// What a device, FIFO or socket at an output's path gets: by default it is written into; a caller
// that must not wait on one (a window's own thread: a FIFO's open waits for a reader) has it refused.
enum class OutputSpecial { WriteInto, Refuse };

// Why a device, FIFO or socket refused as an output was not written.
inline constexpr const char* kNotRegularFileReason = "not a regular file";

// Short: the temporary's name is this, numbered, then the file's own name (left
// out when the whole would be too long for a name); leftover_names.h has the rest.
inline constexpr const char* kOutputTempPattern = "nvoXXXXXX";

// Fixed points of a write for a test: with the first variable set to n in the
// environment, the writing process kills itself (SIGKILL) once n bytes of a
// file's new content are on disk, in the temporary or, in place, in the file;
// with the second set to k, once the k-th step of its commit is done (a file
// finished, its copy made or whole, a rename or in-place write done, a folder
// synced, what the commit no longer needs removed).
inline constexpr const char* kKillAtByteVariable = "NV_OUTPUT_KILL_AT_BYTE";
inline constexpr const char* kKillAtStepVariable = "NV_OUTPUT_KILL_AT_STEP";
// With this set to k, the writing process stops itself (SIGSTOP) once the k-th
// step of a file's commit is done, its signals not held: a test sends it a
// signal there, with its work files in the folder, then lets it go on.
inline constexpr const char* kStopAtStepVariable = "NV_OUTPUT_STOP_AT_STEP";

class OutputFile {
public:
    OutputFile() = default;
    ~OutputFile();  // removes the temporary file unless committed
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    // `tempPattern` names the temporary file in the target's folder (the
    // trailing X's are numbered as for work files).
    OutputError open(const std::string& path, bool binary, const char* tempPattern = kOutputTempPattern,
                     OutputLinks links = OutputLinks::Follow, OutputSpecial special = OutputSpecial::WriteInto);
    std::FILE* stream() const { return stream_; }
    // Writes `text` to the stream; false when that fails, and reason() then
    // tells why (a write that is only buffered may fail at flush or finish).
    bool write(std::string_view text);
    // Pushes what is buffered to the file; false, with its reason kept, when that fails.
    bool flush();
    // Flushes and closes the stream; false when a buffered write failed
    // (reason() keeps the code of the write or flush that failed).
    bool finish();
    const std::string& path() const { return path_; }
    // The file the content lands in (a link's target).
    const std::string& realPath() const { return real_; }
    bool direct() const { return direct_; }
    // Why the last open, finish or commit of this file failed, in the system's words
    // ("not a regular file" for a refused device or FIFO).
    std::string reason() const;
    // The same, naming the folder when no file could be made in it ("cannot
    // create a file in <folder>: Permission denied"): the folder, not the
    // file, is then the cause a message must name (for a file written in
    // place, the last folder tried for the copy of its old content).
    std::string failureText() const;
    // This file's last open, write, finish or commit failed: among several outputs, the one a
    // message must name.
    bool failed() const { return error_ != 0 || refusedSpecial_; }

private:
    friend OutputError commitOutputs(OutputFile* const* files, std::size_t count);
    std::FILE* makeTemp(bool binary, const struct stat* old);
    bool makeBackup();
    bool copyBackup();
    void dropBackup();
    // The step hooks: count a step of the commit, and die or stop at the one asked for.
    void step();
    bool keepCopy();
    bool writeInPlace();
    bool putBack();
    // The old content written back through `fd` (-1: could not be opened); the kept copy is
    // dropped once it is back, else left as all that remains of it.
    bool putBackThrough(int fd);
    void dropCopy();
    void findEarlierCopies();
    void findEarlierContent();
    void dropEarlier() noexcept;
    std::string path_;
    std::string real_;
    std::string temp_;
    std::string tempWhole_;  // the name the temporary takes once whole, where its name is the mark
    std::string backup_;
    std::string pattern_;
    std::FILE* stream_ = nullptr;
    bool direct_ = false;
    bool replaced_ = false;  // renamed into place by a commit
    bool existed_ = false;   // ... over a file, which a roll-back puts back
    bool replaceLink_ = false;  // a link at the path is the file to replace
    int error_ = 0;             // the system's code of the last failure
    bool refusedSpecial_ = false;
    bool inFolder_ = false;  // the temporary could not be made in the target's folder
    bool inPlace_ = false;     // written in place at the commit, the stream gathering the content in memory
    char* content_ = nullptr;  // the new content of a file written in place
    std::size_t contentSize_ = 0;
    std::string old_;          // a file written in place: its content before, till the commit is over
    std::string keptCopy_;     // ... and the file that keeps it meanwhile
    std::vector<std::string> earlier_;  // what killed writes of it left, removed once the commit is over
    std::vector<std::string> earlierFolders_;  // the kept-copy folders they were looked for in, removed once empty
    std::string copyKey_;      // ... named with the file's identity
    std::string copyRecord_;   // ... and its record (kept_copy_record.h)
    bool copyAway_ = false;    // ... in the user's kept-copy folder
    std::string copyFolder_;   // a name in the folder where no such copy could be made
    mode_t newMode_ = 0;       // the mode the temporary takes once whole
    long long killAt_ = 0;     // the test hook's byte count, 0 = none
    long long written_ = 0;
    long long killStep_ = 0;   // the step hook's count, 0 = none
    long long stopStep_ = 0;   // ... the one that stops the process instead, 0 = none
    long long steps_ = 0;
    // What marks this write's files as under way: a descriptor of each, holding its lock.
    int tempHold_ = -1;
    int copyHold_ = -1;
    std::FILE* backupHold_ = nullptr;
};

// Finishes every file, checks every target again, then renames each into
// place; when a rename fails, every file already replaced is put back.
// Null entries are skipped.
OutputError commitOutputs(OutputFile* const* files, std::size_t count);

// Why no file could be made at `path`, naming its folder, the cause a message
// must name: "cannot create a file in <folder>: <reason>".
std::string cannotCreateText(const std::string& path, const std::string& reason);

// A file with other hard links or of another owner: a new file in its place
// would lose them, so it is written in place.
bool writtenInPlace(const struct stat& st);

// An earlier output at `path` that a writer writes as it stands rather than
// anew: a symbolic link (its target takes the content), or a regular file that
// is refused (read-only) or written in place. Whoever clears outputs before a
// run leaves it, so the run treats it as the tools treat every output.
bool keptByTheWriter(const std::string& path);

// The file a path writes to, following symbolic links (even dangling ones).
std::string outputTarget(const std::string& path);

// Two output paths that would write the same file.
bool sameOutput(const std::string& a, const std::string& b);

}  // namespace platform
