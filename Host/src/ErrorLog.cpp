#include "Host/ErrorLog.h"

namespace Host {

ErrorLog& ErrorLog::Instance() {
  static ErrorLog* log = new ErrorLog;
  return *log;
}

void ErrorLog::Add(ErrorReport report) {
  std::lock_guard<std::mutex> lock(mMutex);
  mReports.push_back(std::move(report));
}

std::vector<ErrorReport> ErrorLog::Reports() const {
  std::lock_guard<std::mutex> lock(mMutex);
  return mReports;
}

size_t ErrorLog::Count() const {
  std::lock_guard<std::mutex> lock(mMutex);
  return mReports.size();
}

void ErrorLog::Clear() {
  std::lock_guard<std::mutex> lock(mMutex);
  mReports.clear();
}

}  // namespace Host
