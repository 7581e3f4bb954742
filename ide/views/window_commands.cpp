#include "ide/views/window_commands.h"

namespace nwb {
namespace {

using K = ToggleKind;
constexpr WindowCommand kCommands[] = {
    {32809, 16, K::Watch},        {32811, 0, K::Memory},          {32981, 1, K::Memory},
    {32862, 2, K::Memory},        {32812, 3, K::Memory},          {32926, 4, K::Memory},
    {32929, 5, K::Memory},        {32975, 6, K::Memory},          {32979, 7, K::Memory},
    {32983, 8, K::Memory},        {32980, 9, K::Memory},          {32990, 10, K::Memory},
    {33006, 11, K::Memory},       {32814, 12, K::Bar},            {32927, 13, K::Bar},
    {32931, 14, K::ExpandedBank}, {32937, 15, K::Bar},            {32989, 17, K::Bar},
    {32991, 18, K::Bar},          {33054, 18, K::Bar},            {32994, 19, K::Bar},
    {32995, 20, K::Bar},          {2316, 21, K::Bar},             {32998, 22, K::Bar},
    {33033, 24, K::Bar},          {33032, 25, K::CSymbolWatch},   {33031, 26, K::CallStack},
    {33034, 27, K::Bar},          {33051, 42, K::BarOnly},
    // The Xtensa groups, in the order of their slots.
    {33035, 28, K::Xtensa},       {33037, 29, K::Xtensa},         {33038, 30, K::Xtensa},
    {33039, 31, K::Xtensa},       {33040, 32, K::Xtensa},         {33043, 33, K::Xtensa},
    {33044, 34, K::Xtensa},       {33045, 35, K::Xtensa},         {33046, 36, K::Xtensa},
    {33047, 37, K::Xtensa},       {33048, 38, K::Xtensa},         {33049, 39, K::Xtensa},
    {33041, 40, K::Xtensa},       {33042, 41, K::Xtensa},
};

}  // namespace

std::optional<WindowCommand> WindowCommandOf(unsigned commandId) {
    for (const WindowCommand& c : kCommands)
        if (c.commandId == commandId) return c;
    return std::nullopt;
}

unsigned CommandOfSlot(int slot) {
    for (const WindowCommand& c : kCommands)
        if (c.slot == slot) return c.commandId;
    return 0;
}

}  // namespace nwb
