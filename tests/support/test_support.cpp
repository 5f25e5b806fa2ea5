/*
 * Holds the small shared test helpers: a temporary folder removed recursively with its object, and
 * a message-box recorder that swaps in a hook for its lifetime and restores the previous one. It
 * also provides whole-file reads and writes in binary mode, and a lookup of one key in a settings
 * text.
 */
#include "tests/support/test_support.h"

#include <cstdlib>
#include <fstream>
#include <sstream>

namespace test {

TempDir::TempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "quelmor-test-XXXXXX").string();
    char* made = ::mkdtemp(pattern.data());
    path_ = made ? std::filesystem::path(made) : std::filesystem::temp_directory_path();
}

TempDir::~TempDir() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

MessageBoxRecorder::MessageBoxRecorder(int answer) {
    previous_ = setMessageBoxHook([this, answer](const MessageBoxRecord& record) {
        boxes_.push_back(record);
        return answer;
    });
}

MessageBoxRecorder::~MessageBoxRecorder() {
    setMessageBoxHook(previous_);
}

int MessageBoxRecorder::countWithText(const std::u16string& text) const {
    int n = 0;
    for (const auto& box : boxes_) n += box.text == text ? 1 : 0;
    return n;
}

std::string readFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

void writeFile(const std::filesystem::path& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// The section runs from its "[section]" header to the next line starting with "[", or to the end
// of the text. The key must begin a line and be followed by " = ". For "[General]\r\nisVisible =
// 1\r\n" and key isVisible, the match is "\nisVisible = " and the value runs up to the "\r",
// giving "1". A value on the last line with no line end runs to the end of the text.
std::string settingOf(const std::string& settings, const std::string& key, const std::string& section) {
    const std::size_t start = settings.find("[" + section + "]");
    if (start == std::string::npos) return "(missing)";
    const std::size_t end = settings.find("\n[", start);
    const std::string part = settings.substr(start, end == std::string::npos ? std::string::npos : end - start);
    const std::string line = "\n" + key + " = ";
    const std::size_t at = part.find(line);
    if (at == std::string::npos) return "(missing)";
    const std::size_t value = at + line.size();
    return part.substr(value, part.find_first_of("\r\n", value) - value);
}

}  // namespace test
