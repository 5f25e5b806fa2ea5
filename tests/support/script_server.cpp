/*
 * Runs python3 on a script with its arguments, in a child whose standard output is a pipe. The
 * parent reads the first line as the port, and on destruction sends SIGTERM and reaps the child.
 */
#include "tests/support/script_server.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>

namespace test {

ScriptServer::ScriptServer(const std::filesystem::path& script, const std::vector<std::string>& arguments) {
    std::vector<std::string> words{"python3", script.string()};
    words.insert(words.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (std::string& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);
    int pipeEnds[2];
    if (pipe(pipeEnds) != 0) return;
    pid_ = fork();
    if (pid_ == 0) {
        dup2(pipeEnds[1], STDOUT_FILENO);
        close(pipeEnds[0]);
        close(pipeEnds[1]);
        execvp("python3", argv.data());
        _exit(127);
    }
    close(pipeEnds[1]);
    std::string line;
    char c = 0;
    while (pid_ > 0 && read(pipeEnds[0], &c, 1) == 1 && c != '\n') line.push_back(c);
    close(pipeEnds[0]);
    port_ = std::atoi(line.c_str());
}

ScriptServer::~ScriptServer() {
    if (pid_ > 0) {
        kill(pid_, SIGTERM);
        waitpid(pid_, nullptr, 0);
    }
}

std::string ScriptServer::url(const std::string& path) const {
    return "http://127.0.0.1:" + std::to_string(port_) + path;
}

}  // namespace test
