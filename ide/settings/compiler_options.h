// The C compiler option records of the five processor families: the
// project's compiler settings in the form the driver and its settings page
// edit. Only the switch list is stored; a record is rebuilt from it.
#pragma once
#include <array>
#include <cstdint>
#include <string>

namespace nwb {

// One flag per warning check box: "Warning messages" (the plain "-W") first,
// then "-Wstrict", "-Wansi", "-Wb", "-Wd", "-Wa", "-Wh", "-Wf", "-Wp", "-Wv", "-Wx".
inline constexpr int kWarningChecks = 11;
inline constexpr int kWarningMessagesCheck = 0;
using WarningChecks = std::array<int32_t, kWarningChecks>;

// Velk: one flag per check box that turns one "-Od" optimisation off.
inline constexpr int kVelkOptimisationChecks = 15;
using OptimisationChecks = std::array<int32_t, kVelkOptimisationChecks>;

// Alignment of data: "-Zp1", "-Zp2", or no switch (32-bit boundaries).
enum CompilerAlignment : int32_t { kAlign8 = 0, kAlign16 = 1, kAlign32 = 2 };

// What the three Orvo families' records share; each adds at most one member.
struct OrvoCompilerOptions {
    std::string definitions;  // "-D" values, separated by ",", ";" or blanks
    std::string includeDirs;  // "-I" values, separated by "," or ";"
    int32_t optimisationLevel = 0;
    std::string warnings;  // whole warning switches, separated by blanks
    std::string bssSection;
    std::string dataSection;
    std::string textSection;
    int32_t languageExtensions = 0;  // -Norvane
    int32_t debugInfo = 0;           // -g
    int32_t versionNumber = 0;       // -V
    WarningChecks warningChecks{};

    bool operator==(const OrvoCompilerOptions&) const = default;
};

struct OrvoDCompilerOptions : OrvoCompilerOptions {
    int32_t alignment = 0;

    bool operator==(const OrvoDCompilerOptions&) const = default;
};

struct OrvoBCompilerOptions : OrvoCompilerOptions {
    int32_t overlayUsage = 0;  // -Ov: kept in the list, never passed to the compiler

    bool operator==(const OrvoBCompilerOptions&) const = default;
};

struct OrvoNCompilerOptions : OrvoCompilerOptions {
    bool operator==(const OrvoNCompilerOptions&) const = default;
};

struct DalenACompilerOptions {
    std::string definitions;
    std::string includeDirs;
    int32_t optimisationLevel = 0;
    std::string warnings;
    int32_t debugInfo = 0;
    int32_t hardwareStack = 0;  // -HWStack
    int32_t noMac = 0;          // -nomac
    int32_t versionNumber = 0;
    WarningChecks warningChecks{};

    bool operator==(const DalenACompilerOptions&) const = default;
};

// Velk and VelkPlus.
struct VelkCompilerOptions {
    std::string definitions;
    std::string includeDirs;
    std::string memoryModel;  // "-Ml", "-ML", "-Ms", "-MS" or empty (the small model); a switch of the list
    std::string warnings;
    std::string optimisation;  // "-Od..." switches, separated by blanks
    std::string textSection;
    std::string dataSection;
    std::string bssSection;
    std::string dataExtSection;  // -Ndatae
    std::string bssExtSection;   // -Nbsse
    std::string xdataSection;    // -Nxdata
    std::string xbssSection;     // -Nxbss
    int32_t debugInfo = 0;           // -g
    int32_t stackCheck = 0;          // -c
    int32_t versionNumber = 0;       // -V
    int32_t languageExtensions = 0;  // -Norvane
    int32_t interruptRegisters = 0;  // -f
    int32_t staticFrame = 0;         // -static
    int32_t sourceInAssembly = 0;    // -src
    int32_t enableOptimisation = 0;  // -O
    OptimisationChecks optimisationChecks{};
    int32_t speed = 0;           // -speed
    int32_t preprocessOnly = 0;  // -P
    WarningChecks warningChecks{};

    bool operator==(const VelkCompilerOptions&) const = default;
};

// Plain defaults and debug defaults of each record. Velk's debug defaults name the small model.
void SetPlainDefaults(OrvoDCompilerOptions& r);
void SetPlainDefaults(OrvoBCompilerOptions& r);
void SetPlainDefaults(OrvoNCompilerOptions& r);
void SetPlainDefaults(DalenACompilerOptions& r);
void SetPlainDefaults(VelkCompilerOptions& r);
void SetDebugDefaults(OrvoDCompilerOptions& r);
void SetDebugDefaults(OrvoBCompilerOptions& r);
void SetDebugDefaults(OrvoNCompilerOptions& r);
void SetDebugDefaults(DalenACompilerOptions& r);
void SetDebugDefaults(VelkCompilerOptions& r);

}  // namespace nwb
