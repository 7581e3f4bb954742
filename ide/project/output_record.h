// What a tool driver's record says of the output that a build step of one
// source would make; the out-of-date test asks it of the compiler and the assembler.
#pragma once

namespace nwb {

enum class OutputRecord {
    NotKept,  // the driver keeps no record of it: the files' times decide
    Current,  // made by the command the step would run now, from the very inputs it would read
    Changed,  // missing, damaged, another command, an input or the output not the recorded one
};

}  // namespace nwb
