/*
 * Starts the running test program again as a child joined by two pipes, blocks until the child
 * prints its answer line or closes its output, and on destruction closes the child's input and
 * waits for it to end.
 */
#include "tests/support/other_client.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "tests/support/message_pump.h"

namespace test {

OtherClient::OtherClient(const std::string& task, const std::string& childTest) {
    int input[2];
    int output[2];
    if (pipe(input) != 0 || pipe(output) != 0) return;
    const std::string filter = "--gtest_filter=" + childTest;
    pid_ = fork();
    if (pid_ == 0) {
        dup2(input[0], 0);
        dup2(output[1], 1);
        close(input[1]);
        close(output[0]);
        setenv(OtherClientTask, task.c_str(), 1);
        // If exec fails the child exits with 127, the parent reads end of file and answer stays
        // empty.
        execl("/proc/self/exe", "other-client", filter.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    close(input[0]);
    close(output[1]);
    toChild_ = input[1];
    FILE* from = fdopen(output[0], "r");
    char line[256];
    while (from && fgets(line, sizeof line, from)) {
        const std::string text(line);
        if (text.rfind("answer:", 0) == 0) {
            answer = text.substr(7, text.find('\n') - 7);
            break;
        }
    }
    if (from) fclose(from);
}

OtherClient::~OtherClient() {
    if (toChild_ >= 0) close(toChild_);
    if (pid_ > 0) {
        int status = 0;
        // Up to 300 polls 10 ms apart, about 3 s after the child's input closed; a child still
        // running then is killed and reaped.
        for (int i = 0; i < 300 && waitpid(pid_, &status, WNOHANG) == 0; ++i) usleep(10000);
        if (waitpid(pid_, &status, WNOHANG) == 0) {
            kill(pid_, SIGKILL);
            waitpid(pid_, &status, 0);
        }
    }
    // What the client held is given back by the server; let its events in.
    pumpFor(50);
}

}  // namespace test
