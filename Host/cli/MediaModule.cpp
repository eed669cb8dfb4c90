#include "MediaModule.h"

#include <dlfcn.h>

#include <filesystem>
#include <system_error>

#include "CommandError.h"

namespace QelvexCli {

namespace {

// In the lib folder beside the program's own folder, as in the build tree
// and in an installed one; by name (the run path) when the program cannot
// tell where it is. The name alone is not enough: a dlopen made through an
// interposed one (as sanitizers do) is not looked up in the program's run
// path.
void* OpenModule() {
  std::error_code error;
  const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
  if (!error) {
    const std::filesystem::path beside = program.parent_path().parent_path() / "lib" / kMediaModuleFile;
    void* library = ::dlopen(beside.c_str(), RTLD_NOW | RTLD_LOCAL);
    // One that is there but does not load says why itself.
    if (library || std::filesystem::exists(beside, error)) return library;
  }
  return ::dlopen(kMediaModuleFile, RTLD_NOW | RTLD_LOCAL);
}

const MediaModule* Load(std::string& problem) {
  void* library = OpenModule();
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
