// Feeds arbitrary bytes to the box reader as a whole file: the box walk, the
// movie metadata lookup, and the checks the half-step test makes on what
// comes back must stay inside the input and never fail but by their result.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "AtomReader/AtomReader.h"
#include "metadata/HalfStep.h"

namespace {

void Walk(AR::IAtomReader& reader, const AR::BoxInfo* parent, int depth) {
  std::vector<AR::BoxInfo> children;
  if (depth > 6 || reader.GetChildren(parent, children) < 0) return;
  for (const AR::BoxInfo& box : children) {
    std::shared_ptr<AR::IAtom> contents;
    if (reader.ReadContents(box, contents) == AR::kOK && contents->GetSize() != box.ContentsSize()) __builtin_trap();
    Walk(reader, &box, depth + 1);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::unique_ptr<AR::IAtomReader> reader = AR::MakeParser();
  if (reader->OpenMemory(data, size) != AR::kOK) return 0;
  Walk(*reader, nullptr, 0);
  std::shared_ptr<AR::IAtom> meta;
  if (reader->GetMovieMetadata(meta) == AR::kOK) {
    if (!meta) __builtin_trap();
    std::string_view xml;
    if (Qelvex::ExtractEmbeddedMetadataXml(meta->GetData(), meta->GetSize(), xml)) {
      Qelvex::ChangeTableSaysHalfStep(xml, 50, 1);
      Qelvex::ChangeTableSaysHalfStep(xml, 60000, 1001);
    }
  }
  return 0;
}
