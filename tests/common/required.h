// A value the rest of a test goes on with, where the helper that hands it out
// returns it and so cannot stop the test with a fatal assertion: a missing one
// throws, and the test ends there with what was missing named.
#pragma once

#include <stdexcept>
#include <string>

namespace testreq {

struct Missing : std::runtime_error {
    using std::runtime_error::runtime_error;
};

template <class T>
T& Required(T* p, const std::string& what) {
    if (p == nullptr) throw Missing(what + " is missing");
    return *p;
}

}  // namespace testreq
