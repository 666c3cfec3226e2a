/*
 * Wraps SQLite's C API so that its result codes become Result values carrying an I/O error.
 * Database opens a connection and prepares statements; a Statement is then bound, stepped and
 * read. Columns may be read only while step has just answered true, and a statement must be reset
 * before it is bound again. Error texts come from the connection, which keeps just the latest one,
 * so they are fetched right after the failing call.
 */
#include "library/sqlite_db.hpp"

namespace tess {

namespace {

std::string_view type_name(int type)
{
    switch (type) {
    case SQLITE_INTEGER: return "Integer";
    case SQLITE_FLOAT: return "Real";
    case SQLITE_TEXT: return "Text";
    case SQLITE_BLOB: return "Blob";
    default: return "Null";
    }
}

}

DesktopToolError Statement::error() const
{
    return DesktopToolError::io_error(sqlite3_errmsg(m_database));
}

Result<void> Statement::check_bind(int code) const
{
    if (code != SQLITE_OK)
        return std::unexpected(error());
    return {};
}

// SQLITE_TRANSIENT makes SQLite copy the text at once, so a caller may pass a temporary. Parameter
// indexes start at 1, unlike column indexes, which start at 0.
Result<void> Statement::bind_text(int index, std::string_view text)
{
    return check_bind(sqlite3_bind_text64(m_statement.get(), index, text.data(), text.size(), SQLITE_TRANSIENT,
        SQLITE_UTF8));
}

Result<void> Statement::bind_optional_text(int index, std::optional<std::string_view> text)
{
    if (!text)
        return check_bind(sqlite3_bind_null(m_statement.get(), index));
    return bind_text(index, *text);
}

Result<void> Statement::bind_integer(int index, std::int64_t value)
{
    return check_bind(sqlite3_bind_int64(m_statement.get(), index, value));
}

// True means a row is ready to read and false that the statement has finished. Any other code,
// such as a busy database, is an error.
Result<bool> Statement::step()
{
    int code = sqlite3_step(m_statement.get());
    if (code == SQLITE_ROW)
        return true;
    if (code == SQLITE_DONE)
        return false;
    return std::unexpected(error());
}

// Steps to the end and discards any rows, so it also suits statements that return some.
Result<void> Statement::run()
{
    while (true) {
        auto row = step();
        if (!row)
            return std::unexpected(row.error());
        if (!*row)
            return {};
    }
}

Result<std::vector<std::string>> Statement::first_column_texts()
{
    std::vector<std::string> texts;
    while (true) {
        auto has_row = TRY(step());
        if (!has_row)
            return texts;
        // text copies the value, which the next step would otherwise invalidate. A NULL or
        // non-text value fails the whole call.
        auto value = TRY(text(0));
        texts.push_back(std::move(value));
    }
}

Result<void> Statement::reset()
{
    // sqlite3_reset repeats the error of a failed last step, so a failure here may be an earlier
    // one. Bound values survive a reset.
    if (sqlite3_reset(m_statement.get()) != SQLITE_OK)
        return std::unexpected(error());
    return {};
}

Result<int> Statement::column(std::string_view name) const
{
    int count = sqlite3_column_count(m_statement.get());
    for (int index = 0; index < count; ++index) {
        // The match is exact, including case, and the first column with the name wins.
        if (name == sqlite3_column_name(m_statement.get(), index))
            return index;
    }
    return std::unexpected(DesktopToolError::io_error("Invalid column name: " + std::string(name)));
}

// For a NULL in the first column, named value, this reads "Invalid column type Null at index: 0,
// name: value".
DesktopToolError Statement::column_type_error(int column) const
{
    return DesktopToolError::io_error("Invalid column type "
        + std::string(type_name(sqlite3_column_type(m_statement.get(), column))) + " at index: "
        + std::to_string(column) + ", name: " + sqlite3_column_name(m_statement.get(), column));
}

Result<std::string_view> Statement::text_view(int column) const
{
    // Checked before the text is fetched, because sqlite3_column_text would silently convert a
    // number.
    if (sqlite3_column_type(m_statement.get(), column) != SQLITE_TEXT)
        return std::unexpected(column_type_error(column));
    auto const* bytes = reinterpret_cast<char const*>(sqlite3_column_text(m_statement.get(), column));
    // The view points into memory SQLite owns and ends with the next step, reset or destruction of
    // the statement. Its length comes from SQLite, so a NUL inside the text does not cut it short.
    return std::string_view(bytes, static_cast<std::size_t>(sqlite3_column_bytes(m_statement.get(), column)));
}

// NULL gives an empty optional; a number or blob is still an error.
Result<std::optional<std::string_view>> Statement::optional_text_view(int column) const
{
    if (sqlite3_column_type(m_statement.get(), column) == SQLITE_NULL)
        return std::optional<std::string_view> {};
    auto value = text_view(column);
    if (!value)
        return std::unexpected(value.error());
    return std::optional<std::string_view>(*value);
}

// Returns a copy that may outlive the statement, which active_id relies on when it returns the
// value directly.
Result<std::string> Statement::text(int column) const
{
    auto value = text_view(column);
    if (!value)
        return std::unexpected(value.error());
    return std::string(*value);
}

Result<std::optional<std::string>> Statement::optional_text(int column) const
{
    auto value = optional_text_view(column);
    if (!value)
        return std::unexpected(value.error());
    if (!*value)
        return std::optional<std::string> {};
    return std::optional<std::string>(std::string(**value));
}

Result<std::int64_t> Statement::integer(int column) const
{
    // Nothing is converted: a Real is refused even when it is a whole number.
    if (sqlite3_column_type(m_statement.get(), column) != SQLITE_INTEGER)
        return std::unexpected(column_type_error(column));
    return sqlite3_column_int64(m_statement.get(), column);
}

Result<Database> Database::open(std::filesystem::path const& path)
{
    sqlite3* raw = nullptr;
    // SQLITE_OPEN_NOMUTEX turns off SQLite's own locking of the connection, so two threads must
    // not use it at the same time.
    int code = sqlite3_open_v2(path.c_str(), &raw,
        SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_URI | SQLITE_OPEN_NOMUTEX, nullptr);
    // Wrapped before the code is checked, since SQLite usually hands out a handle even when
    // opening fails, and that handle must be closed too.
    Database database(raw);
    if (code != SQLITE_OK) {
        // The handle is null when SQLite could not allocate one; the text then comes from the code
        // alone.
        std::string message = raw ? sqlite3_errmsg(raw) : sqlite3_errstr(code);
        return std::unexpected(DesktopToolError::io_error(message));
    }
    return database;
}

// Compiles just the first statement in the text and ignores the rest; execute is the one that
// takes several.
Result<Statement> Database::prepare(std::string_view sql) const
{
    sqlite3_stmt* raw = nullptr;
    int code = sqlite3_prepare_v2(m_database.get(), sql.data(), static_cast<int>(sql.size()), &raw, nullptr);
    Statement statement(m_database.get(), raw);
    if (code != SQLITE_OK)
        return std::unexpected(DesktopToolError::io_error(sqlite3_errmsg(m_database.get())));
    return statement;
}

// Stops at the first failure. Earlier statements keep their effect unless the caller has a
// transaction open.
Result<void> Database::execute(std::string_view sql) const
{
    // Prepared one statement at a time: nothing here is ever built from input.
    while (!sql.empty()) {
        sqlite3_stmt* raw = nullptr;
        char const* tail = nullptr;
        // Each statement is compiled after the one before has run, so it can use a table that one
        // created.
        int code = sqlite3_prepare_v2(m_database.get(), sql.data(), static_cast<int>(sql.size()), &raw, &tail);
        Statement statement(m_database.get(), raw);
        if (code != SQLITE_OK)
            return std::unexpected(DesktopToolError::io_error(sqlite3_errmsg(m_database.get())));
        // tail points just past the compiled statement: "BEGIN;COMMIT" leaves "COMMIT" for the
        // next round.
        sql.remove_prefix(static_cast<std::size_t>(tail - sql.data()));
        if (!raw)
            continue; // white space or a comment
        auto done = statement.run();
        if (!done)
            return done;
    }
    return {};
}

}
