// Errors the plug-in reports through the "Vistrel Error Suite", kept in the
// order they came so that a host (or a test) can show or check them.
#pragma once

#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

namespace Host {

struct ErrorReport {
  int32_t kind = 0;  // an ErrorKind of ImporterSuites.h
  std::u16string text;
  std::u16string displayPath;  // empty when the plug-in gave none
};

class ErrorLog {
 public:
  static ErrorLog& Instance();

  void Add(ErrorReport report);
  std::vector<ErrorReport> Reports() const;
  size_t Count() const;
  void Clear();

 private:
  mutable std::mutex mMutex;
  std::vector<ErrorReport> mReports;
};

}  // namespace Host
