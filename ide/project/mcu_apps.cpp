// Application packages of a chip (found through its application table and the
// machine part of the settings), the kernel generator's chip data, the
// project-format versions and the object-file processor ids.
#include <filesystem>

#include "ide/project/mcu_database.h"
#include "ide/project/mcu_patterns.h"

namespace nwb {
namespace {

constexpr const char* kPathValue = "Path";
constexpr const char* kKeySeparator = "\\";
constexpr const char* kFileSeparator = "/";
// Keeps the low 16 bits of a stored number, so one saved as negative still yields its bit pattern:
// -1 becomes 0xFFFF.
constexpr int64_t kWordMask = 0xFFFF;

bool IsFile(const std::string& path) {
    std::error_code ec;
    return std::filesystem::is_regular_file(path, ec);
}

}  // namespace

// Finds the package's install path: the "Path" of its version subkey (the first
// subkey when no subkey is named like the version), else of its own key.
bool NrMcuDatabase::ResolvePackage(APPSINFO& app) const {
    // Without a profile or the package's key there is nothing to resolve. `installPath` is written
    // only once a path has been found, so a false result leaves it as it was.
    if (!profile_ || !profile_->HasKey(app.registryKey)) return false;
    const std::vector<std::string> subkeys = profile_->Subkeys(app.registryKey);
    if (subkeys.empty()) return false;
    // The first subkey is the fallback; the loop replaces it only on an exact, case-sensitive
    // match. With subkeys 1.0 and 2.0, version 2.0 picks the second and version 3.0 falls back to
    // 1.0.
    std::string subkey = subkeys.front();
    for (const std::string& s : subkeys)
        if (s == app.version) {
            subkey = s;
            break;
        }
    const std::string versionKey = app.registryKey + kKeySeparator + subkey;
    if (!profile_->HasKey(versionKey)) return false;
    std::optional<std::string> path = profile_->Value(versionKey, kPathValue);
    if (!path) path = profile_->Value(app.registryKey, kPathValue);
    if (!path) return false;
    app.installPath = *path;
    return true;
}

// Walks the application table and appends a package only when its install path is known and it
// names a library table and folder. Entries already in `applications` stay; a null pointer still
// runs the walk but collects nothing. An empty table name counts as success with no packages.
bool NrMcuDatabase::GetApplications(const std::string& table, std::vector<APPSINFO>* applications) {
    return ReportPlus(false, [&] {
        Open();
        m_recordset.Close();
        if (table.empty()) return true;
        Recordset& rs = m_recordset;
        rs.OpenTable(table);
        rs.MoveFirst();
        // A second recordset, since `rs` is `m_recordset` and has to keep its place in the
        // application table while the libraries are listed.
        Recordset libraries(m_database);
        for (; !rs.IsEOF(); rs.MoveNext()) {
            APPSINFO app;
            std::string libraryTable;
            // Name, registry key and version are required: a missing column or a failed read
            // clears `complete`, and the row is skipped further down.
            bool complete = GetOptionalField(rs, "[Apps Name]") && ReadText(rs, "Apps Name", app.name);
            if (complete) {
                complete = GetOptionalField(rs, "[Registry Key]") && ReadText(rs, "Registry Key", app.registryKey) &&
                           GetOptionalField(rs, "[Apps Version]") && ReadText(rs, "Apps Version", app.version);
            }
            if (complete) {
                if (GetOptionalField(rs, "[Include Folder]")) ReadText(rs, "Include Folder", app.includeFolder);
                if (GetOptionalField(rs, "[Lib Folder]")) ReadText(rs, "Lib Folder", app.libraryFolder);
                if (GetOptionalField(rs, "[Lib Table]")) ReadText(rs, "Lib Table", libraryTable);
            }
            if (complete && !app.registryKey.empty()) complete = ResolvePackage(app);
            // `libraries` has not been opened for this row yet, so moving on needs no close.
            if (!complete || libraryTable.empty() || app.libraryFolder.empty() || app.installPath.empty()) continue;

            libraries.OpenTable(libraryTable);
            libraries.MoveFirst();
            std::vector<std::string> files;
            for (; !libraries.IsEOF(); libraries.MoveNext()) {
                std::string file;
                if (!ReadText(libraries, "Lib Files", file) || file.empty()) continue;
                // Path /opt/kit, folder lib and file a.lib give /opt/kit/lib/a.lib; only names
                // that are regular files on disk are kept.
                std::string full = app.installPath + kFileSeparator + app.libraryFolder + kFileSeparator + file;
                if (IsFile(full)) files.push_back(std::move(full));
            }
            // A package whose library files are all missing is still reported, just without this
            // list.
            if (!files.empty()) app.libraries = std::move(files);
            if (applications) applications->push_back(std::move(app));
            libraries.Close();
        }
        rs.Close();
        return true;
    });
}

bool NrMcuDatabase::GetKivoGenData(KivoGenData& data, const std::string& chipId) {
    return Pass([&] {
        Open();
        m_recordset.Close();
        m_recordset.OpenSql("SELECT * FROM [KIVOGenData] WHERE ([ChipID] = ?1)", SqlParams{chipId});
        m_recordset.MoveFirst();
        ReadI32(m_recordset, "[DefaultTick]", data.DefaultTick);
        ReadText(m_recordset, "[RegistryPath]", data.RegistryPath);
        m_recordset.Close();
        return true;
    });
}

// Puts the current version in `versions[0]` and the last compatible one in `versions[1]`. Both are
// read into locals first, so a failure on the second leaves the array untouched.
bool NrMcuDatabase::GetProjectFormatVersions(int32_t (&versions)[2]) {
    return Report(false, [&] {
        // The first query of a start: its failure is what tells the user the
        // database is unusable, so its text names the file.
        try {
            Open();
            m_recordset.Close();
            m_recordset.OpenTable("NWB Project Info");
            m_recordset.MoveFirst();
            const int32_t current = m_recordset.Field("[Current Version]").asI16();
            const int32_t compatible = m_recordset.Field("[Last Compatible Version]").asI16();
            versions[0] = current;
            versions[1] = compatible;
            m_recordset.Close();
        } catch (const DbError& e) {
            throw DbError(DescribeError(e));
        }
        return true;
    });
}

bool NrMcuDatabase::GetCoffMagicNumbers(std::vector<uint16_t>& numbers) {
    return Report(false, [&] {
        Open();
        m_recordset.Close();
        m_recordset.OpenTable("Magic Numbers");
        m_recordset.MoveFirst();
        for (; !m_recordset.IsEOF(); m_recordset.MoveNext()) {
            FieldValue value = m_recordset.Field("[Magic N]");
            // Rows without a number are skipped; the others are appended to what the caller's
            // vector already holds.
            if (value.present()) numbers.push_back(static_cast<uint16_t>(value.asInt64() & kWordMask));
        }
        m_recordset.Close();
        return true;
    });
}

}  // namespace nwb
