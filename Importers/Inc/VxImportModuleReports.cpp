#include "VxImportModuleReports.h"

#include <cxxabi.h>

#include <cstdio>
#include <cstdlib>

#include "tessel/Assert.h"

namespace Importer {

std::string ReportTypeName(const std::type_info& type) {
  int status = 0;
  char* demangled = abi::__cxa_demangle(type.name(), nullptr, nullptr, &status);
  std::string name = (status == 0 && demangled) ? demangled : type.name();
  std::free(demangled);
  return "class " + name;
}

std::string FormatDispatchException(uint32_t identity, int32_t selector, const char* what) {
  char id[16];
  std::snprintf(id, sizeof id, "%x", identity);
  std::string line = "plugin.VxImportModule ";
  line += " importmod";
  line += ":";
  line += "0x";
  line += id;
  line += what ? " Threw an EXCEPTION during " : " Threw an unknown EXCEPTION during ";
  line += " selector";
  line += ":";
  line += std::to_string(selector);
  if (what) {
    line += ". what() returned ";
    line += what;
  }
  line += "\r\n";
  return line;
}

std::string FormatCreationException(const std::string& typeName, const char* what) {
  std::string line = "<plugin.VxImportModule> An exception occured creating ImportModule ";
  line += typeName;
  line += " what() returned ";
  line += what ? what : "";
  line += "\r\n";
  return line;
}

void ReportException(std::atomic<bool>& ignore, const std::string& line, const char* function, int sourceLine) {
  bool skip = ignore.load(std::memory_order_acquire);
  if (skip) return;
  const bool breakNow =
      tessel::debug::BreakAfterAssertDialog(skip, "false", line.c_str(), kReportSource, sourceLine, function, true);
  if (skip) ignore.store(true, std::memory_order_release);
  if (breakNow && tessel::debug::IsDebuggerAttached()) tessel::debug::BreakIntoDebugger();
}

}  // namespace Importer
