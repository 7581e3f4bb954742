// Temporary work files of the tools, made from a template such as "qasmIXXXX"
// in the current folder. Files are created exclusively and registered so that
// a signal handler can remove them without touching the C library's streams.
#pragma once
#include <cstdio>
#include <string>
#include <string_view>
#include <sys/types.h>

namespace platform {

// Creates the file for the template: the trailing X's are replaced by the last
// digits of the process id in their normal order; when that name exists the
// number is stepped until a free name is found. Opens it with the stdio mode
// given ("wb", "w+", ...) and registers it. Returns null (errno set) on failure;
// `name` receives the name tried last. A `suffix` follows the number unchanged.
std::FILE* tempCreate(const char* pattern, const char* mode, std::string& name, std::string_view suffix = {});

// The same for a file another process must be able to tell is being written:
// it has mode 0 and a shared advisory lock (flock) from the moment its name
// appears. The lock lasts while the stream, or a descriptor duplicated from
// it, is open; a killed process's kernel drops it. `made` receives the mode an
// ordinary new file would have had (the process's umask applied). Where the
// file system makes no nameless file or keeps no mode 0, the name carries the
// mark instead (kUnfinishedMark after the number, leftover_names.h) and
// `whole` receives the name the file takes once whole (tempRename); else
// `whole` comes back empty.
std::FILE* tempCreateHeld(const char* pattern, const char* mode, std::string& name, std::string& whole,
                          std::string_view suffix = {}, mode_t* made = nullptr);

// Renames a registered file: the registration follows it. False (errno set) when the rename failed.
bool tempRename(const std::string& from, const std::string& to);

// Gives the file open on `fd` one more name from the template, registered as
// above; answers a stream on `fd` (closing it closes `fd`), null when no name
// could be given (the caller still owns `fd`).
std::FILE* tempLink(int fd, const char* pattern, std::string& name, std::string_view suffix = {});

// Closes the stream (when not null) and removes the file, if this run created it.
void tempRemove(std::FILE* stream, const std::string& name);

// Forgets a registered file without removing it: it is to stay.
void tempForget(const std::string& name);

// Removes every registered file this process created; async-signal-safe.
void tempRemoveAllFromSignal();

}  // namespace platform
