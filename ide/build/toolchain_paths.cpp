/*
 * Looks up a compiler's install folder in the machine profile and decides which copy of a device's
 * settings file applies. The file choice builds on two steps: the name is formed from the target
 * and memory model, then the version texts of the two copies are compared. Nothing is kept between
 * calls, and a lookup that finds nothing gives an empty string rather than an error.
 */
#include "ide/build/toolchain_paths.h"

#include <strings.h>
#include <sys/stat.h>

#include <fstream>

#include "ide/build/build_paths.h"
#include "ide/res/strings.h"
#include "ide/settings/velk_memory_models.h"
#include "platform/regular_file.h"

namespace nwb {

namespace {

// Far above any settings file; the rest of a longer one is not read.
constexpr std::uint64_t kMaxIniBytes = 16u << 20;

// The file-name part: after the last '/' or '\' (names in the database may carry either).
std::string fileNamePart(const std::string& name) {
    const std::size_t slash = name.find_last_of("/\\");
    return slash == std::string::npos ? name : name.substr(slash + 1);
}

std::string withoutExtension(const std::string& file) {
    // Only the last dot counts: "cc.v2.so" becomes "cc.v2".
    const std::size_t dot = file.rfind('.');
    return dot == std::string::npos ? file : file.substr(0, dot);
}

bool startsWithDigit(const std::string& s) { return !s.empty() && s[0] >= '0' && s[0] <= '9'; }
bool startsWithLetter(const std::string& s) {
    return !s.empty() && ((s[0] >= 'a' && s[0] <= 'z') || (s[0] >= 'A' && s[0] <= 'Z'));
}

// Whether `candidate` replaces `best` among the subkeys: a leading letter
// (a "V" before a version) does not count against a name of digits.
bool replacesBest(const std::string& best, const std::string& candidate) {
    // Names are compared as text, character by character. With best "V1.20" and candidate "1.30"
    // the "V" is dropped and "1.20" < "1.30" lets the candidate win. A name that starts with
    // neither a letter nor a digit replaces nothing, and is not replaced once it is the best.
    const bool bestDigit = startsWithDigit(best), bestLetter = startsWithLetter(best);
    const bool newDigit = startsWithDigit(candidate), newLetter = startsWithLetter(candidate);
    if ((bestDigit && newDigit) || (bestLetter && newLetter)) return best < candidate;
    if (bestLetter && newDigit) return best.substr(1) < candidate;
    if (bestDigit && newLetter) return best < candidate.substr(1);
    return false;
}

bool fileExists(const std::string& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0;
}

std::string trim(const std::string& s) {
    // The carriage return is among the blanks, so files with CR LF line ends read the same as
    // others. A text of blanks alone gives an empty string.
    std::size_t b = s.find_first_not_of(" \t\r");
    if (b == std::string::npos) return {};
    std::size_t e = s.find_last_not_of(" \t\r");
    return s.substr(b, e - b + 1);
}

}  // namespace

std::string GetToolchainPath(const MachineProfile& machine, const std::string& compilerLibrary) {
    const std::string base = withoutExtension(fileNamePart(compilerLibrary));
    // Without a name the key would be the C compiler key itself, whose
    // subkeys are other families' tool chains.
    if (base.empty()) return {};
    const std::string key = res::LoadString(res::IDS_C_COMPILER_KEY) + base;
    // The value name is looked up exactly as spelled here; a changed spelling would ask for a
    // different value.
    const std::string version = machine.Value(key, "Curent Version").value_or("");
    const std::string path = machine.Value(key, "Path").value_or("");
    // Either value on the key itself settles the matter. With a version but no path the answer is
    // empty, and the subkeys are not searched.
    if (!version.empty() || !path.empty()) return path;
    std::optional<std::string> best;
    std::string bestPath;
    for (const std::string& subkey : machine.Subkeys(key)) {
        const std::string subPath = machine.Value(key + "\\" + subkey, "Path").value_or("");
        // A subkey without a path is passed over before the comparison, so a higher version that
        // names no folder cannot hide a lower one that does.
        if (subPath.empty()) continue;
        if (!best || replacesBest(*best, subkey)) {
            best = subkey;
            bestPath = subPath;
        }
    }
    return best ? bestPath : std::string();
}

std::string ReadIniVersion(const std::string& path) {
    platform::RegularFileStream in(path, kMaxIniBytes);
    std::string line;
    bool inSection = false;
    while (std::getline(in, line)) {
        const std::string t = trim(line);
        if (!t.empty() && t.front() == '[') {
            // The test for ']' comes first and guards the length: for a lone "[" it fails, so size
            // minus 2 is not computed below zero. Any other heading ends the section.
            inSection = t.back() == ']' && strcasecmp(trim(t.substr(1, t.size() - 2)).c_str(), "INI VERSION") == 0;
            continue;
        }
        if (!inSection) continue;
        const std::size_t eq = t.find('=');
        // The first match is the answer: "INI = 1.05" gives "1.05". The split is at the first '=',
        // so later ones stay in the value.
        if (eq != std::string::npos && strcasecmp(trim(t.substr(0, eq)).c_str(), "INI") == 0) return trim(t.substr(eq + 1));
    }
    return {};
}

std::string DeviceIniName(const TARGETINFO& target, const std::optional<std::string>& memoryModel) {
    std::string name = target.iniFile;
    // Names of other families are returned untouched, folder included. For Velk the folder is
    // dropped and the model letter added: "cfg/dev.ini" becomes "devl.ini" for the large model and
    // "devs.ini" for any other or none.
    if (name.empty() || strcasecmp(target.familyName.c_str(), "Velk") != 0) return name;
    const std::string file = fileNamePart(name);
    const std::size_t dot = file.rfind('.');
    const std::string stem = dot == std::string::npos ? file : file.substr(0, dot);
    const std::string extension = dot == std::string::npos ? "" : file.substr(dot);
    const bool large = memoryModel && VelkModelOf(*memoryModel) == VelkModel::Large;
    return stem + (large ? "l" : "s") + extension;
}

std::string GetDeviceIniPath(const TARGETINFO& target, const std::optional<std::string>& memoryModel,
                             const std::string& installFolder, const std::string& programFolder) {
    const std::string name = DeviceIniName(target, memoryModel);
    if (name.empty()) return {};
    const std::string a = installFolder + "/config/" + name;
    const std::string b = JoinPath(programFolder, fileNamePart(name));
    // Without an install folder the first path starts at the root, as "/config/...", and it counts
    // only if a file is really there.
    if (installFolder.empty() && !fileExists(a)) return fileExists(b) ? b : std::string();
    // With an install folder given, its path is returned here without a check, so the caller may
    // get the name of a file that does not exist.
    if (!fileExists(b)) return a;
    // The versions are compared as text, and on a tie, two empty versions included, the program
    // folder's copy is taken.
    return ReadIniVersion(a) > ReadIniVersion(b) ? a : b;
}

}  // namespace nwb
