/*
 * Holds one debugger answer as NUL-terminated text and hands it out line by line. Finish fixes the
 * length once the bytes are in the buffer, and ReadLineString then walks the text through a
 * position that the caller keeps and starts at 0.
 */
#include "xtbridge/answer.h"

#include <algorithm>
#include <cstring>

namespace xtbridge {

void AnswerBuffer::Finish(int position) {
    // A position below the prompt's length cannot come from a prompt; keep the index in range.
    length_ = std::max(position - kPromptLength, 0);
    buffer_[length_] = '\0';
}

void AnswerBuffer::Set(const char* text, std::size_t size) {
    const std::size_t take = std::min<std::size_t>(size, kSize - kPromptLength);
    std::memcpy(buffer_, text, take);
    buffer_[take] = '@';
    buffer_[take + 1] = '>';
    Finish(static_cast<int>(take) + kPromptLength);
}

bool AnswerBuffer::ReadLineString(std::string& line, int& position) const {
    if (position < 0 || position >= kSize || position >= length_) return false;
    int end = position;
    while (end < kSize - 1 && buffer_[end] != '\n' && buffer_[end] != '\0') ++end;
    line.assign(buffer_ + position, static_cast<std::size_t>(end - position));
    // Stepping past the terminator puts the position at or beyond length_ after the last line, so
    // a final newline yields no extra empty line.
    position = end + 1;
    return true;
}

std::string AnswerBuffer::Joined() const {
    std::string all, line;
    for (int position = 0; ReadLineString(line, position);) all += line;
    return all;
}

}  // namespace xtbridge
