#pragma once
// A private D-Bus session bus, started for one test and stopped after it.
#include <signal.h>
#include <stdlib.h>
#include <sys/types.h>

#include <sstream>
#include <string>

#include "e2e/support/process.h"

namespace veltrano::e2e {

class PrivateBus {
 public:
  // With `make_default`, this process's children find it as their session
  // bus (DBUS_SESSION_BUS_ADDRESS).
  explicit PrivateBus(bool make_default = false) {
    std::istringstream out(
        run_command({"/usr/bin/dbus-daemon", "--session", "--fork", "--print-address=1", "--print-pid=1"}));
    std::getline(out, address_);
    out >> pid_;
    if (make_default && started()) ::setenv("DBUS_SESSION_BUS_ADDRESS", address_.c_str(), 1);
  }
  ~PrivateBus() { stop(); }
  PrivateBus(const PrivateBus&) = delete;
  PrivateBus& operator=(const PrivateBus&) = delete;

  // Ends the bus at once, under whatever is connected to it.
  void stop() {
    if (pid_ > 0) ::kill(pid_, SIGTERM);
    pid_ = -1;
  }

  const std::string& address() const { return address_; }
  bool started() const { return !address_.empty() && pid_ > 0; }

 private:
  std::string address_;
  pid_t pid_ = -1;
};

}  // namespace veltrano::e2e
