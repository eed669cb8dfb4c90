#include "LoadedPlugin.h"

namespace qelvex_test {

const std::string& PluginPath() {
  static const std::string path = std::string(QELVEX_BUILD_DIR) + "/plugins/Qelvex.so";
  return path;
}

void LoadedPlugin::SetUpTestSuite() {
  host = new Host::PluginHost;
  ASSERT_TRUE(host->Load(PluginPath())) << host->LastError();
  ASSERT_EQ(host->Initialize(), resultInitDone);
}

void LoadedPlugin::TearDownTestSuite() {
  if (host) host->Shutdown();  // answers "unsupported" when nothing is loaded
  delete host;
  host = nullptr;
}

int32_t ClipInfo(Host::PluginHost& host, void* instance, ImportFileInfoRec& info, int32_t stream) {
  ImportClipInfoRec clip{};
  clip.instance = instance;
  clip.streamIndex = stream;
  info = ImportFileInfoRec{};
  return host.Call(selGetClipInfo, P(&info), P(&clip));
}

void* OpenWithProperties(Host::PluginHost& host, const std::u16string& path, ImportFileInfoRec& info) {
  const auto open = host.OpenFile(path);
  EXPECT_EQ(open.result, resultSuccess);
  if (!open.instance) return nullptr;
  EXPECT_EQ(ClipInfo(host, open.instance, info), resultSuccess);
  return open.instance;
}

void* OpenWithProperties(Host::PluginHost& host, const std::u16string& path) {
  ImportFileInfoRec ignored;
  return OpenWithProperties(host, path, ignored);
}

}  // namespace qelvex_test
