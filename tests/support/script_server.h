// A local HTTP server written as a python3 script: started with its
// arguments, it listens on 127.0.0.1 and prints its port as its first line.
// Stopped with the object.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <string>
#include <vector>

namespace test {

class ScriptServer {
public:
    ScriptServer(const std::filesystem::path& script, const std::vector<std::string>& arguments);
    ~ScriptServer();
    ScriptServer(const ScriptServer&) = delete;
    ScriptServer& operator=(const ScriptServer&) = delete;

    int port() const { return port_; }
    std::string url(const std::string& path) const;

private:
    pid_t pid_ = -1;
    int port_ = 0;
};

}  // namespace test
