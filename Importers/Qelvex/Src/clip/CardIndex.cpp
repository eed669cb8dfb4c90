#include "clip/CardIndex.h"

#include <map>
#include <unordered_map>
#include <utility>

#include <boost/make_shared.hpp>
#include <boost/shared_ptr.hpp>

#include "Gantri/File.h"
#include "clip/CardIndexNames.h"
#include "tessel/Threads.h"
#include "xml/XMLElements.h"
#include "xml/XMLParse.h"

namespace Qelvex {

using tessel::UTF16String;

namespace {

using namespace CardIndexNames;

using SharedList = boost::shared_ptr<const CardMaterialList>;

struct CacheEntry {
  std::int64_t time = 0;
  SharedList materials;
};

// One per process; entries are replaced when their file's time changes.
class CardIndexCache {
 public:
  static CardIndexCache& Get() {
    static CardIndexCache cache;
    return cache;
  }

  SharedList Find(const UTF16String& path, std::int64_t time) {
    tessel::threads::RecursiveMutexLock lock(mMutex);
    const auto it = mEntries.find(path);
    if (it == mEntries.end() || it->second.time != time) return nullptr;
    return it->second.materials;
  }

  void Store(const UTF16String& path, std::int64_t time, SharedList materials) {
    tessel::threads::RecursiveMutexLock lock(mMutex);
    mEntries[path] = CacheEntry{time, std::move(materials)};
  }

 private:
  tessel::threads::RecursiveMutex mMutex;
  std::map<UTF16String, CacheEntry> mEntries;
};

// Resolves a uri attribute into field. An absent attribute leaves the field
// empty; a uri that would leave the card folder fails the material.
bool ReadUri(const xercesc::DOMElement* element, const UTF16String& root, UTF16String& field) {
  if (!element->hasAttribute(kUri.c_str())) return true;
  UTF16String uri;
  GetAttributeValue(element, kUri, uri);
  return ResolveMaterialUri(root, uri, field);
}

// Fills one entry from its Material element; false when the material is to
// be left out.
bool ReadMaterial(const xercesc::DOMElement* element, const UTF16String& root, CardMaterial& m) {
  GetAttributeValue(element, kUmid, m.umid);
  if (!ReadUri(element, root, m.materialPath)) return false;
  m.kind = ClassifyMaterialPath(m.materialPath);
  if (m.kind == kMaterialTake) {
    if (const auto* info = FindChildElement(element, kRelevantInfo)) {
      if (!ReadUri(info, root, m.xmlPath)) return false;
    }
    for (auto* c = FindChildElement(element, kComponent); c; c = FindNextSiblingElement(c, kComponent.c_str())) {
      UTF16String umid;
      GetAttributeValue(c, kUmid, umid);
      m.componentUmids.push_back(std::move(umid));
    }
  } else if (m.kind == kMaterialClip) {
    if (const auto* c = FindChildElement(element, kComponent)) {
      if (!ReadUri(c, root, m.essencePath)) return false;
      UTF16String dur;
      GetAttributeValue(c, kDur, dur);
      m.duration = StringToUnsigned(dur);
    }
    for (auto* info = FindChildElement(element, kRelevantInfo); info;
         info = FindNextSiblingElement(info, kRelevantInfo.c_str())) {
      UTF16String type;
      GetAttributeValue(info, kType, type);
      UTF16String* field = type == kTypeBiM   ? &m.bimPath
                           : type == kTypePPN ? &m.ppnPath
                           : type == kTypeXML ? &m.xmlPath
                                              : nullptr;
      if (field == nullptr) continue;
      UTF16String path;
      if (!ReadUri(info, root, path)) return false;
      *field = std::move(path);
      if (field == &m.bimPath) GetAttributeUnsigned(info, kOffset, m.frameOffset);
    }
  }
  return true;
}

// Appends list to materials, skipping entries equal to one that materials
// held before; linear in both sizes.
void AppendNew(const CardMaterialList& list, CardMaterialList& materials) {
  const std::size_t existing = materials.size();
  if (existing == 0) {
    materials.insert(materials.end(), list.begin(), list.end());
    return;
  }
  // The keys view strings of materials: no reallocation may move them.
  materials.reserve(existing + list.size());
  std::unordered_multimap<tessel::UTF16StringView, std::size_t> byUmid;
  byUmid.reserve(existing);
  for (std::size_t i = 0; i < existing; ++i) byUmid.emplace(materials[i].umid, i);
  for (const auto& m : list) {
    bool seen = false;
    const auto [first, last] = byUmid.equal_range(m.umid);
    for (auto it = first; it != last && !seen; ++it) seen = materials[it->second] == m;
    if (!seen) materials.push_back(m);
  }
}

}  // namespace

bool ParseCardIndex(const UTF16String& indexPath, CardMaterialList& materials) {
  materials.clear();
  const UTF16String root = CardRoot(indexPath);
  XMLParserPtr parser = MakeXMLParser();
  if (!parser) return false;
  xercesc::DOMDocument* doc = nullptr;
  if (!ParseXMLFile(*parser, indexPath.c_str(), doc)) return false;
  try {
    const xercesc::DOMElement* top = doc->getDocumentElement();
    if (top == nullptr || !top->hasChildNodes()) return true;
    const auto* contents = FindChildElement(top, kContents);
    for (auto* e = FindChildElement(contents, kMaterial); e; e = FindNextSiblingElement(e, kMaterial.c_str())) {
      CardMaterial m;
      if (ReadMaterial(e, root, m)) materials.push_back(std::move(m));
    }
  } catch (...) {
    // The tree is only read; a failure here means the parser ran out of
    // memory, and the index then lists nothing.
    materials.clear();
    return false;
  }
  return true;
}

void ReadCardIndex(const UTF16String& indexPath, CardMaterialList& materials) {
  std::int64_t time = 0;
  if (Gantri::File::GetLastModificationTime(indexPath, time) != Gantri::kSuccess) time = 0;

  CardIndexCache& cache = CardIndexCache::Get();
  SharedList list = cache.Find(indexPath, time);
  if (!list) {
    auto parsed = boost::make_shared<CardMaterialList>();
    ParseCardIndex(indexPath, *parsed);
    list = parsed;
    cache.Store(indexPath, time, list);
  }
  AppendNew(*list, materials);
}

}  // namespace Qelvex
