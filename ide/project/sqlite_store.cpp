/*
 * Runs SQL over one read-only SQLite connection and hands the rows back one at a time. A record
 * set borrows a prepared statement from SqliteDb, binds its parameters, steps to the first row and
 * then reads fields straight from that statement, so a value can be fetched only while its row is
 * current. Closing the record set gives the statement back, and the connection keeps it by SQL
 * text for the next use. Open has to come first, and the SqliteDb must outlive its record sets,
 * which hold a reference to it.
 */
#include "ide/project/sqlite_store.h"
#include "ide/project/text_lines.h"

#include <sqlite3.h>

#include <cctype>
#include <cstdlib>

namespace nwb {
namespace {

constexpr const char* kNoCurrentRow = "No current record.";
constexpr const char* kStoredQueriesSql = "SELECT Parameters, Query FROM \"Stored Queries\" WHERE Name = ?1";

// Only a pair at both ends is dropped: "[Chips]" gives "Chips", "[Chips" stays whole.
std::string StripBrackets(std::string_view name) {
    if (name.size() >= 2 && name.front() == '[' && name.back() == ']') name = name.substr(1, name.size() - 2);
    return std::string(name);
}

std::string Trim(std::string_view s) {
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front()))) s.remove_prefix(1);
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.remove_suffix(1);
    return std::string(s);
}

}  // namespace

int64_t FieldValue::asInt64() const {
    switch (kind) {
    case Kind::Integer: return integer;
    case Kind::Real:
        // Written as a negated range test because NaN fails both comparisons. The bounds lie just
        // inside the 64-bit range, beyond which the cast is undefined.
        if (!(real > -9.2e18 && real < 9.2e18)) return 0;  // NaN or out of range: no number
        return static_cast<int64_t>(real);
    // Base 0 lets the prefix choose: "0x10" gives 16, "010" gives 8, "10" gives 10, and text
    // without a leading number gives 0.
    case Kind::Text: return std::strtoll(text.c_str(), nullptr, 0);
    case Kind::Null: break;
    }
    return 0;
}

// A stored 65535 comes back as -1 and 40000 as -25536.
int32_t FieldValue::asI16() const { return static_cast<int16_t>(static_cast<uint16_t>(asInt64() & 0xFFFF)); }

uint32_t FieldValue::asI32() const { return static_cast<uint32_t>(asInt64() & 0xFFFFFFFF); }

// A real gets six decimals (1.5 gives "1.500000"). Null and empty text both give an empty string;
// present() tells them apart.
std::string FieldValue::asText() const {
    switch (kind) {
    case Kind::Integer: return std::to_string(integer);
    case Kind::Real: return std::to_string(real);
    case Kind::Text: return text;
    case Kind::Null: break;
    }
    return {};
}

std::string QuoteIdentifier(std::string_view name) {
    std::string out = "\"";
    for (char c : name) {
        // Doubling an inner quote keeps it from ending the identifier: a"b becomes "a""b".
        if (c == '"') out += '"';
        out += c;
    }
    out += '"';
    return out;
}

// ---- connection ----

SqliteDb::~SqliteDb() { Close(); }

void SqliteDb::Open(const std::string& path) {
    // An open connection stays as it is, even for another path; Close comes first to switch files.
    if (db_) return;
    sqlite3* db = nullptr;
    int rc = sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, nullptr);
    if (rc != SQLITE_OK) {
        // SQLite usually returns a handle even when opening fails. It holds the message and still
        // has to be closed; without one, the text comes from the code alone.
        std::string message = db ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
        sqlite3_close(db);
        throw DbError(message + ": " + path);
    }
    // The file must really be a database: read its schema once now.
    rc = sqlite3_exec(db, "SELECT count(*) FROM sqlite_schema", nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) {
        std::string message = sqlite3_errmsg(db);
        sqlite3_close(db);
        throw DbError(message + ": " + path);
    }
    // Set only after both checks, so a failed Open leaves the object closed.
    db_ = db;
}

void SqliteDb::Close() {
    // Statements go before the connection, since sqlite3_close refuses while one of them is
    // unfinalised.
    for (auto& [sql, cached] : cache_) sqlite3_finalize(cached.stmt);
    cache_.clear();
    if (db_) sqlite3_close(db_);
    db_ = nullptr;
}

std::string SqliteDb::LastError() const { return db_ ? sqlite3_errmsg(db_) : "database not open"; }

sqlite3_stmt* SqliteDb::Acquire(const std::string& sql) {
    if (!db_) throw DbError("database not open");
    auto it = cache_.find(sql);
    if (it != cache_.end() && !it->second.busy) {
        sqlite3_reset(it->second.stmt);
        // A reset keeps the old bindings, so they are cleared separately; otherwise a parameter
        // left unbound would take the previous user's value.
        sqlite3_clear_bindings(it->second.stmt);
        it->second.busy = true;
        return it->second.stmt;
    }
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v3(db_, sql.data(), static_cast<int>(sql.size()), SQLITE_PREPARE_PERSISTENT, &stmt,
                           nullptr) != SQLITE_OK) {
        sqlite3_finalize(stmt);
        throw DbError(LastError());
    }
    if (!stmt) throw DbError("empty query");
    // When the text is cached but busy, the entry stays with its first holder and the new
    // statement is not listed.
    if (it == cache_.end()) cache_.emplace(sql, Cached{stmt, true});
    // A statement already in use elsewhere gets a private copy, finalised on release.
    return stmt;
}

// Found by pointer, not by text, because a private copy shares its SQL with the cached statement.
void SqliteDb::Release(sqlite3_stmt* stmt) {
    for (auto& [sql, cached] : cache_) {
        if (cached.stmt == stmt) {
            sqlite3_reset(stmt);
            cached.busy = false;
            return;
        }
    }
    sqlite3_finalize(stmt);
}

// ---- record set ----

void Recordset::Close() {
    if (stmt_) db_.Release(stmt_);
    stmt_ = nullptr;
    eof_ = true;
    atFirst_ = false;
    columns_.clear();
}

void Recordset::Prepare(const std::string& sql) {
    Close();
    stmt_ = db_.Acquire(sql);
    const int n = sqlite3_column_count(stmt_);
    columns_.reserve(n);
    for (int i = 0; i < n; ++i) {
        const char* name = sqlite3_column_name(stmt_, i);
        // Copied, because SQLite owns the name's memory.
        columns_.emplace_back(name ? name : "");
    }
}

void Recordset::Step() {
    const int rc = sqlite3_step(stmt_);
    if (rc == SQLITE_ROW) {
        eof_ = false;
    } else if (rc == SQLITE_DONE) {
        eof_ = true;
    } else {
        // Set before the throw, so no field can be read after a failed step.
        eof_ = true;
        throw DbError(db_.LastError());
    }
}

void Recordset::OpenSql(const std::string& sql, const SqlParams& params) {
    Prepare(sql);
    for (size_t i = 0; i < params.size(); ++i) {
        // SQLite numbers parameters from 1. The text is bound as transient, which makes SQLite
        // copy it, so `params` need not outlive this call.
        const int n = static_cast<int>(i + 1);
        int rc;
        if (const auto* text = std::get_if<std::string>(&params[i]))
            rc = sqlite3_bind_text(stmt_, n, text->data(), static_cast<int>(text->size()), SQLITE_TRANSIENT);
        else
            rc = sqlite3_bind_int64(stmt_, n, std::get<int64_t>(params[i]));
        if (rc != SQLITE_OK) throw DbError(db_.LastError());
    }
    Step();
    atFirst_ = true;
}

void Recordset::OpenTable(std::string_view name) {
    OpenSql("SELECT * FROM " + QuoteIdentifier(StripBrackets(name)) + " ORDER BY rowid");
}

// Looks the query up in the database first, then turns named parameters into positions: the k-th
// name of the list, counted from 0, is bound to ?k+1. A name not in the list and a listed one not
// given both throw.
void Recordset::OpenStored(const std::string& name, const std::vector<QueryParam>& params) {
    std::string paramList, query;
    {
        // The inner scope returns the lookup's statement to the cache before the query itself
        // runs.
        Recordset def(db_);
        def.OpenSql(kStoredQueriesSql, SqlParams{name});
        if (def.IsEOF()) throw DbError("no such stored query: " + name);
        paramList = def.Field("Parameters").asText();
        query = def.Field("Query").asText();
    }
    std::vector<std::string> names;
    // "Chip; Family;" gives "Chip" and "Family": the empty piece after the last semicolon is
    // skipped, as is the single one of an empty list.
    for (size_t start = 0; start <= paramList.size();) {
        size_t end = paramList.find(';', start);
        if (end == std::string::npos) end = paramList.size();
        std::string one = Trim(std::string_view(paramList).substr(start, end - start));
        if (!one.empty()) names.push_back(one);
        start = end + 1;
    }
    SqlParams values(names.size());
    std::vector<bool> set(names.size(), false);
    // Names match without regard to case; a parameter given twice keeps its later value.
    for (const auto& [pname, value] : params) {
        size_t k = 0;
        while (k < names.size() && !EqualNoCase(names[k], pname)) ++k;
        if (k == names.size()) throw DbError("no parameter " + pname + " in stored query " + name);
        values[k] = value;
        set[k] = true;
    }
    for (size_t k = 0; k < names.size(); ++k)
        if (!set[k]) throw DbError("parameter " + names[k] + " of stored query " + name + " not given");
    OpenSql(query, values);
}

void Recordset::MoveNext() {
    if (IsEOF()) throw DbError(kNoCurrentRow);
    Step();
    atFirst_ = false;
}

void Recordset::MoveFirst() {
    if (!IsOpen()) throw DbError(kNoCurrentRow);
    // Still on the first row, nothing is run again. Otherwise the reset keeps the bindings, so the
    // same query starts over.
    if (!atFirst_) {
        sqlite3_reset(stmt_);
        Step();
        atFirst_ = true;
    }
    // An empty set passes the test above, as opening it set atFirst_, and fails here.
    if (eof_) throw DbError(kNoCurrentRow);
}

int Recordset::ColumnIndex(std::string_view column) const {
    const std::string want = StripBrackets(column);
    // Of columns with the same name, as a join can give, the first is taken.
    for (size_t i = 0; i < columns_.size(); ++i)
        if (EqualNoCase(columns_[i], want)) return static_cast<int>(i);
    return -1;
}

FieldValue Recordset::Field(std::string_view column) const {
    const int i = ColumnIndex(column);
    // Checked before the row, so a wrong name is reported as such even on an empty set.
    if (i < 0) throw DbError("no such column: " + StripBrackets(column));
    if (IsEOF()) throw DbError(kNoCurrentRow);
    FieldValue v;
    switch (sqlite3_column_type(stmt_, i)) {
    case SQLITE_INTEGER:
        v.kind = FieldValue::Kind::Integer;
        v.integer = sqlite3_column_int64(stmt_, i);
        break;
    case SQLITE_FLOAT:
        v.kind = FieldValue::Kind::Real;
        v.real = sqlite3_column_double(stmt_, i);
        break;
    case SQLITE_TEXT:
    case SQLITE_BLOB: {
        v.kind = FieldValue::Kind::Text;
        const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, i));
        // The length is asked after sqlite3_column_text, which may convert the value and so change
        // its size. Using it also keeps text behind an embedded NUL.
        v.text.assign(p ? p : "", static_cast<size_t>(sqlite3_column_bytes(stmt_, i)));
        break;
    }
    default: break;
    }
    return v;
}

}  // namespace nwb
