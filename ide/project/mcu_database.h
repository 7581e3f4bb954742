// NrMcuDatabase: the IDE's only access to the device database file. It opens
// the file read-only at the first query, and each query reads rows into a
// record or a list its caller owns. Failures follow one of three patterns:
//   pass     - a DbError goes to the caller; any other failure becomes NrErrorHandling(45);
//   report   - shown in a warning box (the store's message, or string 45), then false/0;
//   report+  - as report, and an NrErrorHandling raised inside is dropped silently.
// Every value is bound, never pasted into SQL text, and every table name taken
// from an argument or a row is quoted as an identifier.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "ide/project/error.h"
#include "ide/project/machine_profile.h"
#include "ide/project/records.h"
#include "ide/project/sqlite_store.h"
#include "ide/project/ui_services.h"

namespace nwb {

// The database file's name beside the program.
inline constexpr const char* kDeviceDatabaseFile = "norvanemcu.nvd";
// The database path for a program folder (with or without its trailing '/').
std::string DeviceDatabasePath(const std::string& programFolder);

class NrMcuDatabase;

// The frame's start-up steps for the database: the path beside the program,
// the engine check (string 61321 in a warning box and false when it is not
// usable), Init, and the first query, the project-format versions, whose
// failure is shown but does not stop the start; `versionsRead`, when given,
// tells whether that query answered.
bool StartDeviceDatabase(NrMcuDatabase& db, UiServices& ui, const std::string& programFolder,
                         int32_t (&versions)[2], bool* versionsRead = nullptr);

class NrMcuDatabase {
public:
    explicit NrMcuDatabase(UiServices& ui);
    ~NrMcuDatabase();
    NrMcuDatabase(const NrMcuDatabase&) = delete;
    NrMcuDatabase& operator=(const NrMcuDatabase&) = delete;

    void SetPath(const std::string& path) { m_szPath = path; }
    const std::string& GetPath() const { return m_szPath; }
    // The machine part of the settings that application packages are looked up in (may be null).
    void SetMachineProfile(const MachineProfile* profile) { profile_ = profile; }
    // Whether the database engine is usable.
    static bool IsJetInstalled();
    bool Init();
    bool Open();
    void Close();
    bool IsOpen() const { return m_database.IsOpen(); }
    // A store failure as one text that names the database file.
    std::string DescribeError(const DbError& error) const;
    // True when the current row of `rs` has the column.
    static bool GetOptionalField(const Recordset& rs, std::string_view column);

    // The family chip table and table format of the last GetFamilyInfo, and the
    // address-space flags of the last GetAddressSpaces.
    const std::string& FamilyTable() const { return m_szFamilyTable; }
    int32_t TableFormat() const { return m_nTableFormat; }
    bool HasXData() const { return m_bXData; }
    bool HasProg() const { return m_bProg; }
    bool HasExpandedBankMask() const { return m_bExpandedBankMask; }

    // ---- families and chips ----
    bool GetFamilyInfo(TARGETINFO& target, std::string& family);
    bool GetAddressSpaces(TARGETINFO& target, std::unique_ptr<ADDRSPACENAME>& names, std::string& family);
    static std::unique_ptr<ADDRSPACENAME> NewAddressSpaceName(std::unique_ptr<ADDRSPACENAME> next,
                                                              std::string_view name);
    static std::unique_ptr<ADDRRANGE> NewAddressRange(std::unique_ptr<ADDRRANGE> next, std::string_view name,
                                                      uint32_t start, uint32_t length);
    bool GetChipInfo(CHIPINFO& chip, const std::string& chipId, const std::string& family);
    bool GetFamilyOfTarget(const std::string& chipId, std::string& family);
    int32_t GetDebuggerKind(const std::string& family, const std::string& emulatorName);
    int32_t GetAddressMode(const std::string& family);
    bool GetSimulatorSettings(const std::string& family, std::string& exe, std::string& machine, int32_t& port);
    bool GetResetAndStack(const std::string& chipId, uint32_t& reset, uint32_t& stack, int32_t* stackSpl);
    int32_t GetInitialSettings(const std::string& chipId, std::string& family);
    bool GetLibHelperImmediateBytes(const std::string& family, const std::string& function, int32_t& bytes);

    // ---- emulators ----
    bool GetPandexType(CHIPINFO& chip, const std::string& family);
    bool GetPandexInfo(CHIPINFO& chip);
    bool IsTargetInTable(const std::string& table, const std::string& chipId);
    bool GetPandexRomSize(const std::string& table, const std::string& chipId, CHIPINFO& chip);
    int32_t GetPandexId(const std::string& emulatorName);
    bool HasVexiSupport(const std::string& emulatorName);
    int32_t GetMaxBreakpoints(const std::string& emulatorName);
    int32_t GetPandexMenuId(const std::string& emulatorName);
    bool IsIcspOnly(const std::string& emulatorName);
    bool Supports32BitPC(const std::string& emulatorName);
    bool HasKivoSupport(const std::string& emulatorName);
    int32_t CheckUnsupportedPandex(const std::string& emulatorName, std::string& newName, int32_t& hideWarning);
    int32_t CheckUnsupportedTarget(const std::string& chipName, std::string& newName, int32_t& hideWarning);
    bool FillPandexCombo(ComboBox& combo, const std::string& chipId);
    bool GetChipDisplayInfo(CHIPDISPLAYINFO& info);

    // ---- register, peripheral and debug-menu tables ----
    bool GetRegisterTable(const std::string& table, RegisterTable& rows);
    bool GetPeripherals(const CHIPINFO& chip, PeripheralTable& peripherals);
    bool GetDebugMenuItems(DEBUGMENUINFO& menu, const CHIPINFO& chip);

    // ---- OTP devices ----
    bool FillOtpTargets(const std::string& emulatorName, const std::string& family, ComboBox& combo);
    bool FillTopmarks(ComboBox& combo, const std::string& chipId, const std::string& family);
    bool IsDalenAChip(const std::string& chipId);
    bool GetOtpDeviceId(int32_t& deviceId, const std::string& chipId, const std::string& topmark);
    bool GetOtpOptions(CHIPINFO& chip, std::vector<std::string>& names, const std::string& chipId,
                       const std::string& family);
    bool GetOtpDeviceOptions(CHIPINFO& chip, std::vector<std::string>& names, int32_t deviceId,
                             const std::string& chipId);
    bool GetOtpDeviceOptionPositions(CHIPINFO& chip, std::vector<std::string>& names, int32_t deviceId,
                                     const std::string& chipId, int32_t& mask, std::string& positions);
    bool GetOtpOptionPositions(CHIPINFO& chip, std::vector<std::string>& names, int32_t& mask,
                               std::string& positions, const std::string& chipId, const std::string& family);
    bool GetOtpDefault(const std::string& chipId, const std::string& family, std::string& value);
    uint32_t GetProgramLength(const std::string& chipId, const std::string& family);

    // ---- target selection lists ----
    bool OpenFamilyList(std::string& column);
    bool OpenApplicationList(std::string& column);
    bool OpenFamilyChips(const std::string& family, std::string& column);
    bool OpenApplicationChips(const std::string& application, std::string& column);
    bool OpenAllChips(std::string& column);
    bool FillComboFromRecordset(ComboBox& combo, const std::string& column, bool addAll);
    int SelectComboText(ComboBox& combo, std::string& text);
    bool GetApplicationOfTarget(ComboBox& combo, const std::string& chipId, const std::string& family,
                                std::string& application);
    bool FillTargetCombo(ComboBox& combo, std::string& selection, std::string& chip, bool byApplication,
                         bool chipList);

    // ---- application packages and other tables ----
    bool GetApplications(const std::string& table, std::vector<APPSINFO>* applications);
    bool GetKivoGenData(KivoGenData& data, const std::string& chipId);
    bool GetProjectFormatVersions(int32_t (&versions)[2]);
    bool GetCoffMagicNumbers(std::vector<uint16_t>& numbers);

private:
    enum class OtpRow { Chip, Device };
    struct OtpRequest {
        OtpRow row;
        bool positions;
        const std::string* chipId;
        const std::string* family;  // chip row
        int32_t deviceId;           // device row
    };

    template <class F>
    auto Pass(F&& body) -> decltype(body());
    template <class R, class F>
    R Report(R onFailure, F&& body);
    template <class R, class F>
    R ReportPlus(R onFailure, F&& body);
    void Warn(const std::string& text);
    void WarnDatabaseFatal();

    void OpenChipRow(Recordset& rs, const std::string& family, const std::string& chipId);
    void OpenPandexRow(const std::string& emulatorName);
    bool PandexFlag(const std::string& emulatorName, const char* column);
    bool ReadOtpOptions(CHIPINFO& chip, std::vector<std::string>& names, const OtpRequest& request,
                        int32_t* maskOut, std::string* positions);
    bool ResolvePackage(APPSINFO& app) const;

    UiServices& ui_;
    const MachineProfile* profile_ = nullptr;
    std::string m_szFamilyTable;
    int32_t m_nTableFormat = 0;
    bool m_bXData = false;
    bool m_bExpandedBankMask = false;
    std::string m_szPath;
    bool m_bProg = false;
    SqliteDb m_database;
    Recordset m_recordset;
};

}  // namespace nwb
