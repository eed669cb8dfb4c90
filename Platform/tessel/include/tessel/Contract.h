// Programming contracts: an input a function requires (a pointer that must
// not be null, ...). A violation is reported through the assertion handler
// (debug builds only) and then raised as ContractViolation, whose message is
// the localised contract text.
#pragma once

#include <stdexcept>
#include <string>

namespace tessel {
namespace error {

inline constexpr const char* kInputContractViolationKey =
    "$$$/tessel/utility/Error/Contract/InputContractViolation=An input contract violation has occurred!";

class ContractViolation : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Reports and throws. Never returns.
[[noreturn]] void RaiseInputContractViolation(const char* condition, const char* file, int line,
                                              const char* function);

}  // namespace error
}  // namespace tessel

// Checks an input contract at the call site.
#define TESSEL_INPUT_CONTRACT(cond)                                                                 \
  do {                                                                                              \
    if (!(cond)) ::tessel::error::RaiseInputContractViolation(#cond, __FILE__, __LINE__, __func__); \
  } while (0)
