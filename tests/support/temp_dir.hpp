#pragma once
// A fresh, uniquely named folder for one test, removed with everything in it
// when the TempDir goes away. It lives under $FIVEKEYS_TEST_TMP when that is
// set (the test runner points it inside the build tree), else under the
// system's temporary folder.
#include <filesystem>

namespace fk::test {

class TempDir {
public:
    TempDir();
    ~TempDir();

    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

}  // namespace fk::test
