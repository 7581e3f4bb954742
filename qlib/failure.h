// The librarian's error guard: a message that ends the run travels as an
// exception to the run's single exit point, which prints it and exits with 2.
#pragma once
#include <stdexcept>
#include <string>

namespace qlib {

class LibFailure : public std::runtime_error {
public:
    explicit LibFailure(const std::string& message) : std::runtime_error(message) {}
};

// printf-style text of a message.
std::string formatMessage(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Ends the run with the formatted message.
[[noreturn]] void libFail(const char* format, ...) __attribute__((format(printf, 1, 2)));

}  // namespace qlib
