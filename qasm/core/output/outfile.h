// An assembler output over the platform's output file: written under a
// temporary name and renamed into place only when complete, so a failed run
// leaves no truncated file behind; failures become the assembler's fatal errors.
#pragma once
#include <cstddef>
#include <cstdio>
#include <string>

#include "platform/outfile.h"

class OmfOutputFile {
public:
    // Opening failure is fatal 9 with the final name.
    explicit OmfOutputFile(std::string finalName, bool binary);
    ~OmfOutputFile();
    OmfOutputFile(const OmfOutputFile&) = delete;
    OmfOutputFile& operator=(const OmfOutputFile&) = delete;

    // Writes in pieces of at most 65535 bytes; a failure is fatal 10.
    void write(const void* data, std::size_t length);
    // Closes the temporary file; a failure is fatal 10.
    void finish();
    // Renames the finished file to its final name; a failure is fatal 10.
    void commit();
    const std::string& name() const { return finalName_; }

    // Commits the files of one output as a whole: every target is checked
    // before any is replaced, and when a rename still fails the old files
    // are put back, so a failed run leaves all of them as they were.
    static void commitAll(OmfOutputFile* const* files, std::size_t count);

private:
    std::string finalName_;
    platform::OutputFile file_;
    bool committed_ = false;
};
