#pragma once

#include <filesystem>
#include <string_view>

#include "base/desktop_tool_error.hpp"
#include "base/unique_fd.hpp"

namespace tess {

// A file this process creates never replaces another one (see
// decisions.md: no-overwrite).
//
// A NewFile is an open file the process created itself. Unless it is kept,
// it is removed when the object goes away, so a failed write leaves nothing
// behind.
class NewFile {
public:
    // Creates "<stem>.<extension>" in `directory` exclusively; when that name
    // is taken, "<stem>-1.<extension>", "<stem>-2.<extension>", … An empty
    // extension gives names without a dot.
    static Result<NewFile> create_exclusive(std::filesystem::path const& directory, std::string_view stem,
        std::string_view extension);
    // Creates a hidden temporary file in `directory`, to be placed later.
    static Result<NewFile> create_temporary(std::filesystem::path const& directory);

    NewFile(NewFile&&) noexcept;
    NewFile& operator=(NewFile&&) = delete;
    NewFile(NewFile const&) = delete;
    NewFile& operator=(NewFile const&) = delete;
    ~NewFile();

    std::filesystem::path const& path() const { return m_path; }
    Result<void> write(std::string_view bytes);

    // Closes the file and keeps it under its own name.
    Result<std::filesystem::path> keep() &&;
    // Closes the file and renames it over `target`: a reader sees the old
    // file or the whole new one, never a part of it.
    Result<void> replace(std::filesystem::path const& target) &&;
    // Closes the file and links it into `directory` under a name chosen like
    // create_exclusive's; the temporary name goes away. An existing file is
    // never replaced.
    Result<std::filesystem::path> place_exclusive(std::filesystem::path const& directory, std::string_view stem,
        std::string_view extension) &&;

private:
    NewFile(UniqueFd file, std::filesystem::path path)
        : m_file(std::move(file))
        , m_path(std::move(path))
    {
    }
    Result<void> close();

    UniqueFd m_file;
    std::filesystem::path m_path;
    bool m_kept { false };
};

// Writes `bytes` to a new file named as NewFile::create_exclusive names it.
Result<std::filesystem::path> write_new_file(std::filesystem::path const& directory, std::string_view stem,
    std::string_view extension, std::string_view bytes);

}
