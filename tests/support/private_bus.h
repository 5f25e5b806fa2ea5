// A session bus of the test's own (dbus-daemon), ended with the object, and
// busctl against it.
#pragma once

#include <sys/types.h>

#include <string>

namespace test {

class PrivateBus {
public:
    PrivateBus();   // address() is empty when the daemon did not start
    ~PrivateBus();  // ends the daemon and reaps it
    PrivateBus(const PrivateBus&) = delete;
    PrivateBus& operator=(const PrivateBus&) = delete;

    const std::string& address() const { return address_; }

    // Runs "busctl --address=... <arguments>"; its output (both streams,
    // without the last line ends), and whether it succeeded.
    std::string busctl(const std::string& arguments, bool* succeeded = nullptr) const;

private:
    pid_t pid_ = -1;
    std::string address_;
};

}  // namespace test
