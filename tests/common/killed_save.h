// A save killed half way, as a crash or a pulled plug ends one: in a child
// process, the writer's test hook kills it once `atByte` bytes of `text` are
// on disk (in the temporary, or in the file itself when it is written in
// place). True when the child died so.
#pragma once
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "platform/outfile.h"

inline bool KilledSave(const std::string& path, const std::string& text, long atByte = 1000) {
    const pid_t child = ::fork();
    if (child < 0) return false;
    if (child == 0) {
        ::setenv(platform::kKillAtByteVariable, std::to_string(atByte).c_str(), 1);
        platform::OutputFile out;
        if (out.open(path, true) == platform::OutputError::None && out.write(text)) {
            platform::OutputFile* all[] = {&out};
            platform::commitOutputs(all, 1);
        }
        ::_exit(0);
    }
    int status = 0;
    return ::waitpid(child, &status, 0) == child && WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
}
