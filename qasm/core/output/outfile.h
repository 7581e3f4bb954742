// An output file written under a temporary name beside its final name and
// renamed into place only when it is complete, so a failed run leaves no
// truncated file behind.
#pragma once
#include <cstddef>
#include <cstdio>
#include <string>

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

    // Commits the files of one output as a whole: when a rename fails, the
    // files already renamed are removed again before the fatal report, so a
    // failed run leaves none of them.
    static void commitAll(OmfOutputFile* const* files, std::size_t count);

private:
    std::string finalName_;
    std::string tempName_;
    std::FILE* file_ = nullptr;
    bool committed_ = false;
};
