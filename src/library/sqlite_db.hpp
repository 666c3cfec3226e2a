#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <sqlite3.h>

#include "base/desktop_tool_error.hpp"
#include "base/try.hpp"

namespace tess {

// A thin owner of SQLite handles. Every failure is an io_error carrying
// SQLite's message. Columns are read strictly: a NULL, REAL or BLOB where
// text or an integer is expected fails instead of being converted.
class Statement {
public:
    Result<void> bind_text(int index, std::string_view);
    Result<void> bind_optional_text(int index, std::optional<std::string_view>);
    Result<void> bind_integer(int index, std::int64_t);

    // True while a row is ready; false once the statement is done.
    Result<bool> step();
    // Steps to the end, ignoring any rows.
    Result<void> run();
    // Steps to the end, keeping each row's first column as text.
    Result<std::vector<std::string>> first_column_texts();
    // Makes the statement ready to run again; bindings stay.
    Result<void> reset();

    // The index of the result column with this name.
    Result<int> column(std::string_view name) const;
    Result<std::string> text(int column) const;
    Result<std::optional<std::string>> optional_text(int column) const;
    // The text as SQLite holds it: valid until the statement steps again.
    Result<std::string_view> text_view(int column) const;
    Result<std::optional<std::string_view>> optional_text_view(int column) const;
    Result<std::int64_t> integer(int column) const;

private:
    friend class Database;
    struct Finalizer {
        void operator()(sqlite3_stmt* statement) const { sqlite3_finalize(statement); }
    };
    Statement(sqlite3* database, sqlite3_stmt* statement)
        : m_database(database)
        , m_statement(statement)
    {
    }
    DesktopToolError error() const;
    Result<void> check_bind(int code) const;
    DesktopToolError column_type_error(int column) const;

    sqlite3* m_database;
    std::unique_ptr<sqlite3_stmt, Finalizer> m_statement;
};

class Database {
public:
    // Opens read-write, creating the file, with URI names allowed and
    // without SQLite's per-connection mutex (one thread uses it).
    static Result<Database> open(std::filesystem::path const&);

    Result<Statement> prepare(std::string_view sql) const;
    // Runs statements that take no parameters, one after the other.
    Result<void> execute(std::string_view sql) const;
    sqlite3* handle() const { return m_database.get(); }

private:
    struct Closer {
        void operator()(sqlite3* database) const { sqlite3_close_v2(database); }
    };
    explicit Database(sqlite3* database)
        : m_database(database)
    {
    }
    std::unique_ptr<sqlite3, Closer> m_database;
};

// Runs `work` (which answers a Result) inside BEGIN IMMEDIATE … COMMIT; a
// failure rolls back.
template<typename Work>
auto in_write_transaction(Database const& database, Work&& work) -> decltype(work())
{
    TRY(database.execute("BEGIN IMMEDIATE"));
    auto result = work();
    if (!result) {
        (void)database.execute("ROLLBACK");
        return result;
    }
    TRY(database.execute("COMMIT"));
    return result;
}

}
