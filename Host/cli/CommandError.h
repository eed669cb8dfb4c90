// How a command ends early: a usage error (exit status 1) or a failure to
// read or write (exit status 2), with one plain message for the user.
#pragma once

#include <stdexcept>
#include <string>

namespace QelvexCli {

enum ExitStatus {
  kExitSuccess = 0,
  kExitUsage = 1,
  kExitFailure = 2
};

class CommandError : public std::runtime_error {
 public:
  CommandError(int status, const std::string& message) : std::runtime_error(message), mStatus(status) {}
  int Status() const { return mStatus; }

 private:
  int mStatus;
};

struct UsageError : CommandError {
  explicit UsageError(const std::string& message) : CommandError(kExitUsage, message) {}
};

struct Failure : CommandError {
  explicit Failure(const std::string& message) : CommandError(kExitFailure, message) {}
};

}  // namespace QelvexCli
