#include "Session.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>

#include "CommandError.h"
#include "RejectionReason.h"
#include "tessel/Assert.h"
#include "tessel/String.h"

namespace QelvexCli {

std::string PluginPath() {
  std::error_code error;
  const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error) return "plugins/Qelvex.so";
  return (self.parent_path().parent_path() / "plugins" / "Qelvex.so").string();
}

Session::Session() {
  // The importer's internal assertion reports are for its developers; the
  // user sees what went wrong through the answers and error reports.
  tessel::debug::SetAssertHandler([](const tessel::debug::AssertReport&, bool&) { return false; });
  const std::string plugin = PluginPath();
  if (!mHost.Load(plugin)) throw Failure(plugin + ": the importer did not load: " + mHost.LastError());
  const int32_t init = mHost.Initialize();
  if (init != resultInitDone)
    throw Failure(plugin + ": the importer did not start (it answered " + std::to_string(init) + ")");
}

Session::~Session() {
  if (mHost.IsLoaded()) mHost.Shutdown();
  mHost.Unload();
}

std::unique_ptr<Host::Clip> Session::OpenClip(const std::string& path) {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) {
    if (errno == ENOENT || errno == ENOTDIR) {
      // Say which part is missing: a card that is not mounted shows as a
      // missing folder.
      std::error_code error;
      std::filesystem::path folder = std::filesystem::path(path).parent_path();
      while (!folder.empty() && !std::filesystem::exists(folder, error) && folder != folder.parent_path())
        folder = folder.parent_path();
      const std::filesystem::path parent = std::filesystem::path(path).parent_path();
      if (!parent.empty() && folder != parent)
        throw Failure(path + ": no such file (the folder " + parent.string() +
                      " does not exist; is the card inserted, and the path right?)");
      throw Failure(path + ": no such file");
    }
    if (errno == EACCES) throw Failure(path + ": there is no permission to read it");
    throw Failure(path + ": the file cannot be reached");
  }
  if (S_ISDIR(info.st_mode)) throw Failure(path + ": is a folder; give the clip's MP4 file");
  if (!S_ISREG(info.st_mode)) throw Failure(path + ": not a plain file");
  if (::access(path.c_str(), R_OK) != 0) throw Failure(path + ": there is no permission to read it");

  // The importer finds the card from the clip's own path, so it gets the
  // absolute form.
  // "." components are dropped; ".." stays, as a link may precede it.
  std::error_code error;
  const std::filesystem::path absolute = std::filesystem::absolute(path, error);
  std::filesystem::path cleaned;
  for (const auto& part : error ? std::filesystem::path(path) : absolute)
    if (part != ".") cleaned /= part;
  const std::string full = cleaned.string();
  std::string reason;
  int32_t result = resultSuccess;
  std::optional<Qelvex::RejectionReport> rejection;
  std::unique_ptr<Host::Clip> clip;
  {
    RejectionWatch watch;
    clip = Host::Clip::Open(mHost, tessel::utility::UTF8to16(full), reason, &result);
    rejection = watch.Report();
  }
  if (!clip) {
    if (result == resultFileRejected) {
      // The plug-in's own report, when it made one, follows its answer.
      const std::string answer = Host::DescribeResult(selOpenFile, result);
      const std::string reported = reason.compare(0, answer.size(), answer) == 0 ? reason.substr(answer.size()) : "";
      reason = RejectionReason(rejection) + reported;
    }
    throw Failure(path + ": " + reason);
  }
  return clip;
}

}  // namespace QelvexCli
