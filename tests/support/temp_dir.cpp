#include "support/temp_dir.hpp"

#include <cerrno>
#include <cstdlib>
#include <string>
#include <system_error>

namespace fk::test {

namespace {

std::filesystem::path baseFolder() {
    const char* root = std::getenv("FIVEKEYS_TEST_TMP");
    if (root && *root) return root;
    return std::filesystem::temp_directory_path();
}

}  // namespace

TempDir::TempDir() {
    const std::filesystem::path base = baseFolder();
    std::filesystem::create_directories(base);  // throws with the reason when it cannot
    std::string pattern = (base / "fivekeys-XXXXXX").string();
    if (!::mkdtemp(pattern.data()))
        throw std::system_error(errno, std::generic_category(), "mkdtemp " + pattern);
    path_ = pattern;
}

TempDir::~TempDir() {
    std::error_code ec;  // a destructor must not throw; a leftover folder is harmless
    std::filesystem::remove_all(path_, ec);
}

}  // namespace fk::test
