// Output files of the tools. A regular target is written under a temporary
// name in its real folder and renamed over it only when the run succeeds; a
// device, FIFO or socket is written straight into, never replaced; a symbolic
// link is followed so the link stays and its target gets the new content; a
// replaced file keeps its mode (and owner where permitted). Several outputs of
// one run are committed together: either all are new or all are as before.
#pragma once
#include <cstddef>
#include <cstdio>
#include <string>
#include <string_view>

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

// Short, so the temporary name fits wherever the final name fits.
inline constexpr const char* kOutputTempPattern = "nvoXXXXXX";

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
    // file, is then the cause a message must name.
    std::string failureText() const;
    // This file's last open, write, finish or commit failed: among several outputs, the one a
    // message must name.
    bool failed() const { return error_ != 0 || refusedSpecial_; }

private:
    friend OutputError commitOutputs(OutputFile* const* files, std::size_t count);
    std::string path_;
    std::string real_;
    std::string temp_;
    std::string backup_;
    std::string pattern_;
    std::FILE* stream_ = nullptr;
    bool direct_ = false;
    bool replaced_ = false;  // renamed into place by a commit
    bool replaceLink_ = false;  // a link at the path is the file to replace
    int error_ = 0;             // the system's code of the last failure
    bool refusedSpecial_ = false;
    bool inFolder_ = false;  // the temporary could not be made in the target's folder
};

// Finishes every file, checks every target again, then renames each into
// place; when a rename fails, every file already replaced is put back.
// Null entries are skipped.
OutputError commitOutputs(OutputFile* const* files, std::size_t count);

// Why no file could be made at `path`, naming its folder, the cause a message
// must name: "cannot create a file in <folder>: <reason>".
std::string cannotCreateText(const std::string& path, const std::string& reason);

// The file a path writes to, following symbolic links (even dangling ones).
std::string outputTarget(const std::string& path);

// Two output paths that would write the same file.
bool sameOutput(const std::string& a, const std::string& b);

}  // namespace platform
