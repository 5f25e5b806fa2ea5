// The test program started again as another client of the display: it runs
// the one test named by `childTest`, which reads its task from the
// environment variable OtherClientTask, prints "answer:<text>" once it has
// done it, and keeps what it took until its input closes (the object is
// destroyed).
#pragma once

#include <sys/types.h>

#include <string>

namespace test {

constexpr const char* OtherClientTask = "QUELMOR_TEST_OTHER_CLIENT";

class OtherClient {
public:
    // childTest: the gtest name of the child's side, "Suite.Name".
    OtherClient(const std::string& task, const std::string& childTest);
    ~OtherClient();
    OtherClient(const OtherClient&) = delete;
    OtherClient& operator=(const OtherClient&) = delete;

    std::string answer;  // what the child printed after "answer:"

private:
    pid_t pid_ = -1;
    int toChild_ = -1;
};

}  // namespace test
