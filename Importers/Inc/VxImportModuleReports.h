// Helpers the module template shares across every importer: where the host
// keeps the instance in a record, and the exception report lines.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <typeinfo>

#include "ImporterSDK.h"

namespace Importer {

// The pointer stored at `offset` bytes into the record at `record` (records are
// packed, so the field may be unaligned). A null record holds no instance.
inline void* ReadPointerAt(ImportParam record, size_t offset) {
  if (record == 0) return nullptr;
  void* value;
  std::memcpy(&value, reinterpret_cast<const char*>(record) + offset, sizeof value);
  return value;
}

inline void WritePointerAt(ImportParam record, size_t offset, void* value) {
  if (record == 0) return;
  std::memcpy(reinterpret_cast<char*>(record) + offset, &value, sizeof value);
}

// "class Ns::Name" for a class type, as the report lines name it.
std::string ReportTypeName(const std::type_info& type);

// The dispatcher's report of an exception that passed through selector
// `selector` on the instance whose low address bits are `identity`. `what` is
// the exception's message, or null for an exception outside the standard
// family.
std::string FormatDispatchException(uint32_t identity, int32_t selector, const char* what);

// The report of a standard exception thrown while creating an instance.
std::string FormatCreationException(const std::string& typeName, const char* what);

// Sends a report line to the assertion facility unless `ignore` is set, and
// breaks into an attached debugger when the facility asks for it. The
// facility may set the flag ("ignore from now on"); host threads share it.
void ReportException(std::atomic<bool>& ignore, const std::string& line, const char* function, int sourceLine);

// The source named in reports.
inline constexpr const char* kReportSource = "Importers/Inc/VxImportModule";

}  // namespace Importer
