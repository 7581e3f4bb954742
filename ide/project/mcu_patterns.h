// The three failure patterns of the device queries, shared by their sources.
#pragma once
#include <new>

#include "ide/project/mcu_database.h"
#include "ide/res/strings.h"

namespace nwb {

template <class F>
auto NrMcuDatabase::Pass(F&& body) -> decltype(body()) {
    try {
        return body();
    } catch (const DbError&) {
        throw;
    } catch (...) {
        throw NrErrorHandling(static_cast<unsigned>(res::IDS_DATABASE_FATAL));
    }
}

template <class R, class F>
R NrMcuDatabase::Report(R onFailure, F&& body) {
    try {
        return body();
    } catch (const DbError& e) {
        Warn(e.what());
    } catch (...) {
        WarnDatabaseFatal();
    }
    return onFailure;
}

template <class R, class F>
R NrMcuDatabase::ReportPlus(R onFailure, F&& body) {
    try {
        return body();
    } catch (const DbError& e) {
        Warn(e.what());
    } catch (const NrErrorHandling&) {
        // raised inside by a nested step: dropped without a message
    } catch (...) {
        WarnDatabaseFatal();
    }
    return onFailure;
}

// SQL for the chip row of a family's chip table.
inline std::string ChipRowSql(const std::string& familyTable) {
    return "SELECT * FROM " + QuoteIdentifier(familyTable) + " WHERE ([Chip ID] = ?1)";
}

// Column readers: each writes `out` only when the value is present (not null)
// and answers whether it did; a column the set lacks is a DbError.
inline bool ReadI16(const Recordset& rs, std::string_view column, int32_t& out) {
    FieldValue v = rs.Field(column);
    if (!v.present()) return false;
    out = v.asI16();
    return true;
}

template <class T>
inline bool ReadI32(const Recordset& rs, std::string_view column, T& out) {
    FieldValue v = rs.Field(column);
    if (!v.present()) return false;
    out = static_cast<T>(v.asI32());
    return true;
}

inline bool ReadFlag(const Recordset& rs, std::string_view column, int32_t& out) {
    FieldValue v = rs.Field(column);
    if (!v.present()) return false;
    out = v.asYesNo() ? 1 : 0;
    return true;
}

inline bool ReadText(const Recordset& rs, std::string_view column, std::string& out) {
    FieldValue v = rs.Field(column);
    if (!v.present()) return false;
    out = v.asText();
    return true;
}

inline constexpr const char* kFamilyTableSuffix = " family";
inline constexpr const char* kAll = "All";

}  // namespace nwb
