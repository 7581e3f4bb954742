/*
 * Locates the device database beside the program, opens it on first use and turns failures into
 * messages for the user. At start-up the path is set, the engine checked, the state reset and the
 * format versions read, in that order. Queries share one connection and `m_recordset`, so each
 * closes that recordset before opening its own rows. The helpers at the end open a chip's or an
 * emulator's row and probe for columns.
 */
#include "ide/project/mcu_database.h"

#include <sqlite3.h>

#include "ide/project/mcu_patterns.h"

namespace nwb {

// The folders /opt/nwb and /opt/nwb/ give the same path; an empty folder gives the bare file name.
std::string DeviceDatabasePath(const std::string& programFolder) {
    std::string path = programFolder;
    if (!path.empty() && path.back() != '/') path += '/';
    return path + kDeviceDatabaseFile;
}

// False only when the engine is missing. Unreadable versions still return true and are reported
// through `versionsRead`, which may be null.
bool StartDeviceDatabase(NrMcuDatabase& db, UiServices& ui, const std::string& programFolder,
                         int32_t (&versions)[2], bool* versionsRead) {
    db.SetPath(DeviceDatabasePath(programFolder));
    if (!NrMcuDatabase::IsJetInstalled()) {
        ui.MessageBox(res::LoadString(res::IDS_DATABASE_ENGINE_MISSING), MsgIcon::Warning, MsgButtons::Ok);
        return false;
    }
    db.Init();
    const bool read = db.GetProjectFormatVersions(versions);
    if (versionsRead) *versionsRead = read;
    return true;
}

NrMcuDatabase::NrMcuDatabase(UiServices& ui) : ui_(ui), m_recordset(m_database) {}

NrMcuDatabase::~NrMcuDatabase() { Close(); }

bool NrMcuDatabase::IsJetInstalled() {
    return sqlite3_libversion_number() >= 3000000 && sqlite3_initialize() == SQLITE_OK;
}

bool NrMcuDatabase::Init() {
    m_szFamilyTable.clear();
    m_nTableFormat = 0;
    m_bXData = false;
    m_bExpandedBankMask = false;
    return true;
}

bool NrMcuDatabase::Open() {
    if (m_database.IsOpen()) return true;
    try {
        m_database.Open(m_szPath);
    } catch (const DbError&) {
        // Passed on unchanged to keep its text; other exceptions become the general database
        // error.
        throw;
    } catch (...) {
        throw NrErrorHandling(static_cast<unsigned>(res::IDS_DATABASE_FATAL));
    }
    return true;
}

void NrMcuDatabase::Close() {
    try {
        // The recordset is closed before its connection. Errors end in a message because the
        // destructor calls this, and an exception leaving it would terminate the program.
        m_recordset.Close();
        m_database.Close();
    } catch (const DbError& e) {
        Warn(e.what());
    } catch (...) {
        WarnDatabaseFatal();
    }
}

std::string NrMcuDatabase::DescribeError(const DbError& error) const {
    const std::string text = error.what();
    // The open errors name the file already; a failed query names only what it missed.
    return text.find(m_szPath) != std::string::npos ? text : text + ": " + m_szPath;
}

void NrMcuDatabase::Warn(const std::string& text) { ui_.MessageBox(text, MsgIcon::Warning, MsgButtons::Ok); }

void NrMcuDatabase::WarnDatabaseFatal() { Warn(res::LoadString(res::IDS_DATABASE_FATAL)); }

bool NrMcuDatabase::GetOptionalField(const Recordset& rs, std::string_view column) {
    try {
        rs.Field(column);
        return true;
    } catch (const DbError&) {
        return false;
    }
}

void NrMcuDatabase::OpenChipRow(Recordset& rs, const std::string& family, const std::string& chipId) {
    rs.OpenSql(ChipRowSql(family + kFamilyTableSuffix), SqlParams{chipId});
}

void NrMcuDatabase::OpenPandexRow(const std::string& emulatorName) {
    m_recordset.OpenSql("SELECT * FROM Pandex WHERE [PandexName]=?1", SqlParams{emulatorName});
}

}  // namespace nwb
