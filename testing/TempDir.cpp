/*
 * Creates a uniquely named folder, fills it on request and deletes it with the object. The making
 * and listing methods throw on failure, whereas the destructor collects errors in an error_code
 * and ignores them.
 */
#include "testing/TempDir.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <stdexcept>
#include <string>
#include <system_error>

namespace korvane::testing {

TempDir::TempDir()
{
    std::string pattern = (std::filesystem::temp_directory_path() / "korvane-test-XXXXXX").string();
    // mkdtemp replaces the X characters in place, so pattern holds the real name afterwards.
    if (::mkdtemp(pattern.data()) == nullptr) {
        throw std::runtime_error("cannot create a temporary folder");
    }
    m_path = pattern;
}

TempDir::~TempDir()
{
    // Tests may leave folders without permissions; give them back so that
    // removal can descend.
    std::error_code error;
    // The iterator yields a folder before descending into it, so permissions granted in the body
    // take effect in time for the next increment.
    for (auto it = std::filesystem::recursive_directory_iterator(
             m_path, std::filesystem::directory_options::skip_permission_denied, error);
         !error && it != std::filesystem::recursive_directory_iterator(); it.increment(error)) {
        // Links are left out because permissions() follows them and could change a folder outside
        // this tree.
        if (it->is_directory(error) && !it->is_symlink(error)) {
            std::filesystem::permissions(it->path(), std::filesystem::perms::owner_all,
                                         std::filesystem::perm_options::add, error);
        }
    }
    std::filesystem::permissions(m_path, std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add, error);
    std::filesystem::remove_all(m_path, error);
}

std::filesystem::path TempDir::writeFile(std::string_view relative, std::string_view contents) const
{
    // The path must be relative: joining an absolute one would discard m_path.
    const auto file = m_path / relative;
    std::filesystem::create_directories(file.parent_path());
    std::ofstream out(file, std::ios::binary);
    out.write(contents.data(), static_cast<std::streamsize>(contents.size()));
    // This also catches a file that could not be opened, since writing to such a stream fails.
    if (!out) {
        throw std::runtime_error("cannot write " + file.string());
    }
    return file;
}

std::filesystem::path TempDir::makeFolder(std::string_view relative) const
{
    const auto folder = m_path / relative;
    std::filesystem::create_directories(folder);
    return folder;
}

std::vector<std::string> TempDir::names(std::string_view relative) const
{
    std::vector<std::string> found;
    for (const auto& entry : std::filesystem::directory_iterator(m_path / relative)) {
        found.push_back(entry.path().filename().string());
    }
    // Directory iteration has no fixed order, so sorting lets tests compare the result with a
    // list.
    std::ranges::sort(found);
    return found;
}

} // namespace korvane::testing
