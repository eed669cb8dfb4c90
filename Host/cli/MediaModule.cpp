#include "MediaModule.h"

#include <dlfcn.h>

#include "CommandError.h"

namespace QelvexCli {

namespace {

// Found through the program's run path ($ORIGIN/../lib), in the build tree
// and in an installed one alike.
const MediaModule* Load(std::string& problem) {
  void* library = ::dlopen(kMediaModuleFile, RTLD_NOW | RTLD_LOCAL);
  if (!library) {
    const char* why = ::dlerror();
    problem = why ? why : "not found";
    return nullptr;
  }
  using Entry = const MediaModule* (*)();
  const auto entry = reinterpret_cast<Entry>(::dlsym(library, kMediaModuleEntry));
  const MediaModule* module = entry ? entry() : nullptr;
  if (!module || module->version != kMediaModuleVersion || !module->openContainer || !module->makeCards) {
    problem = "it is not this build's";
    return nullptr;
  }
  return module;  // never unloaded: its writers may outlive any one command
}

}  // namespace

const MediaModule& Media() {
  static std::string problem;
  static const MediaModule* const module = Load(problem);
  if (!module)
    throw Failure(std::string("the media module ") + kMediaModuleFile + " (container writing and demo cards) " +
                  "could not be loaded: " + problem);
  return *module;
}

}  // namespace QelvexCli
