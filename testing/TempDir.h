#pragma once

// A fresh folder under the system's temporary folder, removed with everything
// in it when the object goes away. Tests build their fixture trees here.

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace korvane::testing {

class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& path() const { return m_path; }
    std::filesystem::path operator/(std::string_view relative) const { return m_path / relative; }

    // Writes a file with `contents` (parents created); returns its path.
    std::filesystem::path writeFile(std::string_view relative,
                                    std::string_view contents = {}) const;
    std::filesystem::path makeFolder(std::string_view relative) const;
    // The names in the folder at `relative` (this folder itself when empty),
    // sorted: what a test finds left there.
    std::vector<std::string> names(std::string_view relative = {}) const;

private:
    std::filesystem::path m_path;
};

} // namespace korvane::testing
