// When the importer turns a file down it answers only "rejected"; the reason
// comes from its rejection trace line, which the program listens for while
// it opens a file.
#pragma once

#include <mutex>
#include <optional>
#include <string>

#include "Rejection.h"

namespace QelvexCli {

// Receives the importer's rejection reports from construction to
// destruction (the process's trace sink and the importer's trace category
// are the watch's meanwhile). One watch at a time.
class RejectionWatch {
 public:
  RejectionWatch();
  ~RejectionWatch();
  RejectionWatch(const RejectionWatch&) = delete;
  RejectionWatch& operator=(const RejectionWatch&) = delete;

  // The first report received, if any.
  std::optional<Qelvex::RejectionReport> Report() const;

 private:
  mutable std::mutex mMutex;
  std::optional<Qelvex::RejectionReport> mReport;
};

// The reason for a rejected file as plain text, from the importer's report
// (none when it gave no reason). A card index that it could not read is
// parsed here only to name the parser's complaint.
std::string RejectionReason(const std::optional<Qelvex::RejectionReport>& report);

}  // namespace QelvexCli
