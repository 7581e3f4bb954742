// What a started simulator said beyond a plain start: the words it printed before its name line,
// which stands just before the text it prints once it listens (a plug-in it could not load, one
// that failed to start).
#pragma once

#include <string>

namespace targetconn {

// Those lines of the simulator's output, each ended by a line feed, blanks around them dropped;
// "" for a plain start, or when the output holds no listening text (the start not done).
std::string StartWords(const std::string& output);

}  // namespace targetconn
