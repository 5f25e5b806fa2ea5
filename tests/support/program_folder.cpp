/*
 * Redirects the program directory and registry folder into a temporary folder for the object's
 * lifetime; the destructor resets both to empty before dir_ itself is destroyed.
 */
#include "tests/support/program_folder.h"

#include "platform/code_page.h"
#include "platform/program_directory.h"
#include "platform/registry.h"

namespace test {

ProgramFolder::ProgramFolder() {
    setProgramDirectoryOverride(utf8ToUtf16(dir_.path().string()));
    std::filesystem::create_directories(dir_.path() / "registry");
    setRegistryFolder((dir_.path() / "registry").string());
}

ProgramFolder::~ProgramFolder() {
    setProgramDirectoryOverride(u"");
    setRegistryFolder("");
}

}  // namespace test
