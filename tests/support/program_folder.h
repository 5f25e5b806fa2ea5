// Points the program directory (Settings.ini and friends) and the registry at
// a fresh temporary folder for the lifetime of the object.
#pragma once

#include <filesystem>
#include <string>

#include "tests/support/test_support.h"

namespace test {

class ProgramFolder {
public:
    ProgramFolder();
    ~ProgramFolder();
    ProgramFolder(const ProgramFolder&) = delete;
    ProgramFolder& operator=(const ProgramFolder&) = delete;

    std::filesystem::path path() const { return dir_.path(); }
    std::filesystem::path settingsFile() const { return dir_.path() / "Settings.ini"; }
    std::string settings() const { return readFile(settingsFile()); }
    void writeSettings(const std::string& bytes) const { writeFile(settingsFile(), bytes); }

private:
    TempDir dir_;
};

}  // namespace test
