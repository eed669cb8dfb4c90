// Hostlib: facts about the host application the plug-in runs in.
#pragma once

#include <cstdint>

namespace Hostlib {

enum class ApplicationType : int32_t {
  Unknown = 0,
  Editor = 1,     // an interactive editing application
  Encoder = 2,    // a batch transcoder / render service
  Reference = 3,  // the reference host used by tools and tests
};

// The type the host declared (Unknown until it does).
ApplicationType GetApplicationType();

// Called once by the host before it loads plug-ins.
void SetApplicationType(ApplicationType type);

// How many times GetApplicationType was asked (diagnostics).
uint64_t GetApplicationTypeQueryCount();

}  // namespace Hostlib
