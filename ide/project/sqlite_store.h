// Read-only access to an SQLite file in the shape the device queries need:
// one connection with its statements prepared once per SQL text, and record
// sets that stand on their first row after opening, find columns by name and
// tell a null value from an absent column.
#pragma once
#include <cstdint>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace nwb {

// A failure of the store itself, carrying the store's own message.
class DbError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// One column value of the current row. A null value is not present.
struct FieldValue {
    enum class Kind { Null, Integer, Real, Text };
    Kind kind = Kind::Null;
    int64_t integer = 0;
    double real = 0;
    std::string text;

    bool present() const { return kind != Kind::Null; }
    int64_t asInt64() const;
    // 16-bit column: cut to 16 bits and sign-extended. Null gives 0.
    int32_t asI16() const;
    // 32-bit column. Null gives 0.
    uint32_t asI32() const;
    bool asYesNo() const { return asInt64() != 0; }
    std::string asText() const;
};

// A name as a quoted SQL identifier, so any text names a table and nothing else.
std::string QuoteIdentifier(std::string_view name);

class SqliteDb {
public:
    SqliteDb() = default;
    ~SqliteDb();
    SqliteDb(const SqliteDb&) = delete;
    SqliteDb& operator=(const SqliteDb&) = delete;

    // Opens an existing file read-only; never creates one. Throws DbError.
    void Open(const std::string& path);
    bool IsOpen() const { return db_ != nullptr; }
    void Close();

    // A prepared statement for `sql`, reset; the cached one when it is free.
    sqlite3_stmt* Acquire(const std::string& sql);
    void Release(sqlite3_stmt* stmt);
    std::string LastError() const;

private:
    struct Cached {
        sqlite3_stmt* stmt = nullptr;
        bool busy = false;
    };
    sqlite3* db_ = nullptr;
    std::map<std::string, Cached, std::less<>> cache_;
};

// A value bound to ?n of SQL text.
using SqlParam = std::variant<std::string, int64_t>;
using SqlParams = std::vector<SqlParam>;

// A parameter of a stored query: its name as the query lists it and its value.
using QueryParam = std::pair<std::string, std::string>;

class Recordset {
public:
    explicit Recordset(SqliteDb& db) : db_(db) {}
    ~Recordset() { Close(); }
    Recordset(const Recordset&) = delete;
    Recordset& operator=(const Recordset&) = delete;

    // SQL text whose ?1..?n take `params` in order.
    void OpenSql(const std::string& sql, const SqlParams& params = {});
    // A whole table by name (square brackets around it are dropped), rows in rowid order.
    void OpenTable(std::string_view name);
    // A query of table [Stored Queries] by name, its parameters given by name.
    void OpenStored(const std::string& name, const std::vector<QueryParam>& params = {});

    bool IsOpen() const { return stmt_ != nullptr; }
    void Close();
    bool IsEOF() const { return !IsOpen() || eof_; }
    void MoveNext();
    // Back to the first row; a DbError when there is none.
    void MoveFirst();

    bool HasColumn(std::string_view column) const { return ColumnIndex(column) >= 0; }
    // The column of the current row; a DbError when the column is not in the
    // set or there is no current row. "[Name]" names the column Name.
    FieldValue Field(std::string_view column) const;

private:
    void Prepare(const std::string& sql);
    void Step();
    int ColumnIndex(std::string_view column) const;

    SqliteDb& db_;
    sqlite3_stmt* stmt_ = nullptr;
    bool eof_ = true;
    bool atFirst_ = false;
    std::vector<std::string> columns_;
};

}  // namespace nwb
