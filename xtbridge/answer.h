// The debugger's answer to the last command: up to 4094 bytes before the prompt, NUL-terminated
// where the prompt stood, and the reading of it line by line.
#pragma once
#include <cstddef>
#include <string>

namespace xtbridge {

class AnswerBuffer {
public:
    static constexpr int kSize = 4096;
    static constexpr int kPromptLength = 2;

    // The answer as the channel leaves it after `position` bytes were read (prompt included,
    // or the buffer full): the last two bytes are dropped and a NUL takes their place.
    void Finish(int position);
    // Tests and fuzzing: the answer as if `text` had come before the prompt (cut to fit).
    void Set(const char* text, std::size_t size);
    void Set(const std::string& text) { Set(text.data(), text.size()); }

    char* Data() { return buffer_; }
    const char* Data() const { return buffer_; }
    int Length() const { return length_; }

    // The next line from `position`: up to '\n' or NUL, or the buffer's last byte; carriage
    // returns stay. False at or past the answer's end.
    bool ReadLineString(std::string& line, int& position) const;
    // Every line of the answer joined without separators.
    std::string Joined() const;

private:
    char buffer_[kSize] = {};
    int length_ = 0;
};

}  // namespace xtbridge
