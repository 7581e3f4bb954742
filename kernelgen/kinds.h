// The kernel's object kinds, their defines in the configuration header, the
// controls that show them and the ranges their counts keep: one row a kind,
// always in this index order (the header, the pages and the library table
// share it).
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>

namespace kernelgen {

inline constexpr size_t kKindCount = 10;
inline constexpr size_t kThreads = 0;
inline constexpr size_t kSemaphores = 5;
inline constexpr size_t kRegions = 7;
// The regions' allocation table: its flag follows Regions, it has no check
// box and no library of its own.
inline constexpr size_t kTables = 8;
inline constexpr size_t kPartitions = 9;

struct KindRow {
    const char* name;    // display name, also the registry value naming its libraries
    const char* define;  // the header's define
    const char* label;   // the check box's text (the static's for Tables)
    int checkId;         // 0: no check box
    int editId;
    int spinId;
    uint32_t minCount;  // the saved count's lower bound
};

inline constexpr std::array<KindRow, kKindCount> kKinds{{
    {"Threads", "MAX_THREADSH", "&Threads", 8011, 8021, 8031, 2},
    {"Mailboxes", "MAX_MAILBOXESH", "&Mailboxes", 8012, 8022, 8032, 1},
    {"Message Queues", "MAX_MESSAGEQSH", "Message &Queues", 8013, 8023, 8033, 1},
    {"Timers", "MAX_TIMERSH", "Ti&mers", 8014, 8024, 8034, 1},
    {"Event Groups", "MAX_EVENTGROUPSH", "&Event Groups", 8015, 8025, 8035, 1},
    {"Semaphores", "MAX_SEMAPHORESH", "&Semaphores", 8016, 8026, 8036, 1},
    {"Interrupt Threads", "MAX_INTERRUPT_THREADSH", "&Interrupt Threads", 8017, 8027, 8037, 1},
    {"Regions", "MAX_REGIONSH", "&Regions", 8018, 8028, 8038, 1},
    {"Tables", "MAX_REGIONS_TABH", "&Allocations", 0, 8029, 8039, 1},
    {"Partitions", "MAX_PARTITIONSH", "&Partitions", 8020, 8030, 8040, 1},
}};

inline constexpr uint32_t kMaxCount = 999;
inline constexpr uint32_t kDefaultCount = 5;

// The three ticks, in the order the header and the system page keep them.
inline constexpr size_t kTickCount = 3;
struct TickRow {
    const char* define;
    const char* label;
    int editId;
    int spinId;
};
inline constexpr std::array<TickRow, kTickCount> kTicks{{
    {"KIVO_SYSTICKS_INSECH", "Ticks Per &Second", 5000, 5002},
    {"KIVO_DEVTICKS_PERSYSTICKH", "Ticks per &Interrupt", 5001, 5003},
    {"KIVO_TIME_SLICEH", "System &Round Robin ticks per second", 5004, 5009},
}};
inline constexpr uint32_t kMinTick = 1;
inline constexpr uint32_t kMaxTick = 999;

// What the header carries, in the wizard's order.
struct SysGenValues {
    std::array<uint32_t, kKindCount> counts{};
    std::array<bool, kKindCount> enabled{};
    std::array<uint32_t, kTickCount> ticks{};
    bool priorityInheritance = false;
    bool debug = false;
};

// The library table's column for a configuration.
inline constexpr size_t LibraryColumn(bool debug, bool priorityInheritance) {
    return 2 * (debug ? 1 : 0) + (priorityInheritance ? 1 : 0);
}

}  // namespace kernelgen
