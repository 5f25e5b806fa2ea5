// A trash of the test's own: XDG_DATA_HOME points into a temporary folder
// while the object lives, so nothing a test deletes reaches the user's Trash.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

namespace test {

class TrashHome {
public:
    explicit TrashHome(const std::filesystem::path& data) : data_(data) {
        if (const char* old = std::getenv("XDG_DATA_HOME")) previous_ = old;
        ::setenv("XDG_DATA_HOME", data.c_str(), 1);
    }
    ~TrashHome() {
        if (previous_) {
            ::setenv("XDG_DATA_HOME", previous_->c_str(), 1);
        } else {
            ::unsetenv("XDG_DATA_HOME");
        }
    }
    TrashHome(const TrashHome&) = delete;
    TrashHome& operator=(const TrashHome&) = delete;

    std::filesystem::path trash() const { return data_ / "Trash"; }
    std::filesystem::path trashed(const std::string& name) const { return trash() / "files" / name; }

private:
    std::filesystem::path data_;
    std::optional<std::string> previous_;
};

}  // namespace test
