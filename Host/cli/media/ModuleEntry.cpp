// What the program loads its media module for.
#include "LibavContainerWriter.h"
#include "MediaModule.h"

namespace {

const QelvexCli::MediaModule kModule{
    QelvexCli::kMediaModuleVersion,
    QelvexCli::OpenLibavContainer,
    cardgen::MakeCards,
};

}  // namespace

extern "C" __attribute__((visibility("default"))) const QelvexCli::MediaModule* QelvexMediaModule() {
  return &kModule;
}
