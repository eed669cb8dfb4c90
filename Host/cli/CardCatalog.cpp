#include "CardCatalog.h"

#include <algorithm>
#include <cctype>
#include <set>

#include "CardXml.h"

namespace QelvexCli {
namespace {

namespace fs = std::filesystem;

fs::path FindEntry(const fs::path& folder, const std::string& name) {
  std::error_code error;
  for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error))
    if (SameCardName(it->path().filename().string(), name)) return it->path();
  return {};
}

fs::path IndexOf(const fs::path& card) {
  const fs::path bpav = FindEntry(card, "BPAV");
  return bpav.empty() ? fs::path() : FindEntry(bpav, "MEDIAPRO.XML");
}

// A card-relative uri ("./CLPR/C0001/C0001.MP4") under the card's BPAV.
fs::path Resolve(const fs::path& bpav, std::string uri) {
  if (uri.rfind("./", 0) == 0) uri.erase(0, 2);
  return (bpav / uri).lexically_normal();
}

int64_t Number(const std::string& text) {
  int64_t value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') break;
    value = value * 10 + (c - '0');
    if (value > (int64_t(1) << 40)) break;
  }
  return value;
}

Card ReadCard(const fs::path& folder) {
  Card card;
  card.folder = folder;
  card.name = folder.filename().string();
  card.index = IndexOf(folder);
  if (card.index.empty()) return card;
  const XmlFile index = ReadXmlFile(card.index.string());
  card.indexFound = index.found;
  card.indexErrorLine = index.errorLine;
  if (!index.found || index.errorLine) return card;
  const fs::path bpav = card.index.parent_path();
  const XmlElement* contents = index.root.Child("Contents");
  if (!contents) return card;
  for (const XmlElement* material : contents->Children("Material")) {
    const std::string type = material->Attribute("type");
    const fs::path uri = Resolve(bpav, material->Attribute("uri"));
    if (type == "EDL") {
      CardTake take;
      take.name = uri.stem().string();
      take.umid = material->Attribute("umid");
      take.card = card.name;
      take.playlist = uri;
      for (const XmlElement* component : material->Children("Component"))
        if (component->HasAttribute("umid")) take.clipUmids.push_back(component->Attribute("umid"));
      card.takes.push_back(std::move(take));
      continue;
    }
    CardClip clip;
    clip.umid = material->Attribute("umid");
    clip.card = card.name;
    clip.frames = Number(material->Attribute("dur"));
    for (const XmlElement* component : material->Children("Component"))
      if (clip.mp4.empty()) clip.mp4 = Resolve(bpav, component->Attribute("uri"));
    if (clip.mp4.empty()) clip.mp4 = uri;
    for (const XmlElement* info : material->Children("RelevantInfo"))
      if (info->Attribute("type") == "XML") clip.metadata = Resolve(bpav, info->Attribute("uri"));
    clip.name = clip.mp4.stem().string();
    card.clips.push_back(std::move(clip));
  }
  return card;
}

struct Ref {
  std::string umid;
  bool ended = true;
};

// The playlist's refs; complete when every ref has its end.
std::vector<Ref> ReadPlaylist(const fs::path& path, bool& complete) {
  std::vector<Ref> refs;
  complete = true;
  const XmlFile file = ReadXmlFile(path.string());
  if (!file.found || file.errorLine) return refs;
  const XmlElement* body = file.root.Child("body");
  const XmlElement* par = body ? body->Child("par") : nullptr;
  if (!par) return refs;
  for (const XmlElement* ref : par->Children("ref")) {
    const std::string src = ref->Attribute("src");
    const size_t colon = src.rfind(':');
    if (colon == std::string::npos) continue;
    Ref r{src.substr(colon + 1), !ref->Attribute("clipEnd").empty()};
    if (!r.ended) complete = false;
    refs.push_back(std::move(r));
  }
  return refs;
}

std::vector<fs::path> SubFolders(const fs::path& folder) {
  std::vector<fs::path> out;
  std::error_code error;
  for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error))
    if (it->is_directory(error)) out.push_back(it->path());
  std::sort(out.begin(), out.end());
  return out;
}

}  // namespace

bool SameCardName(const std::string& a, const std::string& b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::toupper(static_cast<unsigned char>(x)) == std::toupper(static_cast<unsigned char>(y));
         });
}

bool IsCardFolder(const fs::path& folder) { return !IndexOf(folder).empty(); }

int64_t Recording::Frames() const {
  int64_t frames = 0;
  for (const CardClip* clip : files) frames += clip->frames;
  return frames;
}

CardCatalog CardCatalog::Read(const fs::path& folder) {
  CardCatalog catalog;
  const fs::path clean = fs::absolute(folder).lexically_normal();
  const fs::path card = clean.filename().empty() ? clean.parent_path() : clean;
  if (IsCardFolder(card)) {
    // The card first, then its siblings.
    catalog.mCards.push_back(ReadCard(card));
    catalog.mAsked.push_back(0);
    for (const fs::path& sibling : SubFolders(card.parent_path()))
      if (sibling != card && IsCardFolder(sibling)) catalog.mCards.push_back(ReadCard(sibling));
    return catalog;
  }
  for (const fs::path& sub : SubFolders(card))
    if (IsCardFolder(sub)) {
      catalog.mAsked.push_back(catalog.mCards.size());
      catalog.mCards.push_back(ReadCard(sub));
    }
  return catalog;
}

CardCatalog CardCatalog::ForClipFile(const fs::path& mp4) {
  // CARD/BPAV/CLPR/CLIP/CLIP.MP4
  const fs::path full = fs::absolute(mp4).lexically_normal();
  return Read(full.parent_path().parent_path().parent_path().parent_path());
}

const CardClip* CardCatalog::ClipByFile(const fs::path& mp4) const {
  const fs::path full = fs::absolute(mp4).lexically_normal();
  for (const Card& card : mCards)
    for (const CardClip& clip : card.clips)
      if (clip.mp4 == full) return &clip;
  // The card index names files in its own letter case.
  for (const Card& card : mCards)
    for (const CardClip& clip : card.clips)
      if (SameCardName(clip.mp4.string(), full.string())) return &clip;
  return nullptr;
}

const CardClip* CardCatalog::ClipByUmid(const std::string& umid) const {
  for (const Card& card : mCards)
    for (const CardClip& clip : card.clips)
      if (clip.umid == umid) return &clip;
  return nullptr;
}

const CardTake* CardCatalog::TakeByUmid(const std::string& umid) const {
  for (const Card& card : mCards)
    for (const CardTake& take : card.takes)
      if (take.umid == umid) return &take;
  return nullptr;
}

Recording CardCatalog::Resolve(const CardTake& take) const {
  Recording r;
  r.name = take.name;
  r.umid = take.umid;
  r.isTake = true;
  r.card = take.card;
  bool complete = true;
  std::vector<Ref> refs = ReadPlaylist(take.playlist, complete);
  // A take that goes on to another card ends with a ref to the take there,
  // whose playlist holds the whole recording (or goes on again).
  std::set<std::string> seen{take.umid};
  std::string pending = !complete && !refs.empty() ? refs.back().umid : "";
  while (!complete && !pending.empty()) {
    const CardTake* next = TakeByUmid(pending);
    if (!next || !seen.insert(pending).second) break;
    bool nextComplete = true;
    std::vector<Ref> nextRefs = ReadPlaylist(next->playlist, nextComplete);
    if (nextComplete) {
      refs = std::move(nextRefs);
      complete = true;
    } else {
      pending = nextRefs.empty() ? "" : nextRefs.back().umid;
    }
  }
  std::vector<std::string> absentClips;
  for (const Ref& ref : refs) {
    if (const CardClip* clip = ClipByUmid(ref.umid)) {
      r.files.push_back(clip);
      if (std::find(r.cards.begin(), r.cards.end(), clip->card) == r.cards.end()) r.cards.push_back(clip->card);
    } else if (!TakeByUmid(ref.umid) && ref.ended) {
      absentClips.push_back(ref.umid);
    }
  }
  const int64_t frames = r.Frames();
  const std::string have = frames > 0 ? "frames 0 to " + std::to_string(frames - 1) : "no frames";
  std::string where;
  for (const std::string& card : r.cards) where += (where.empty() ? "" : ", ") + card;
  if (!complete) {
    const fs::path beside = mCards.empty() ? fs::path() : mCards.front().folder.parent_path();
    r.missing.push_back("take " + take.name + " continues on another card that is not in " + beside.string() +
                        " (its next part, take umid " + pending +
                        ", and the clips on it are missing); the take has " + have +
                        (where.empty() ? "" : " (on " + where + ")"));
  }
  for (const std::string& umid : absentClips)
    r.missing.push_back("take " + take.name + " names a clip (umid " + umid +
                        ") that is on no card here; the take has " + have);
  return r;
}

Recording CardCatalog::RecordingOf(const CardClip& clip) const {
  // The first take on any card that lists the clip among its components.
  for (size_t pass = 0; pass < 2; ++pass)
    for (const Card& card : mCards)
      for (const CardTake& take : card.takes) {
        // Prefer the clip's own card: its take is the one the camera wrote there.
        if ((pass == 0) != (card.name == clip.card)) continue;
        if (std::find(take.clipUmids.begin(), take.clipUmids.end(), clip.umid) != take.clipUmids.end())
          return Resolve(take);
      }
  Recording r;
  r.name = clip.name;
  r.umid = clip.umid;
  r.card = clip.card;
  r.files.push_back(&clip);
  r.cards.push_back(clip.card);
  return r;
}

std::vector<Recording> CardCatalog::Recordings() const {
  std::vector<Recording> out;
  auto sameFiles = [](const Recording& a, const Recording& b) { return !a.files.empty() && a.files == b.files; };
  std::set<const CardClip*> inTakes;
  for (size_t asked : mAsked)
    for (const CardTake& take : mCards[asked].takes) {
      Recording r = Resolve(take);
      for (const CardClip* clip : r.files) inTakes.insert(clip);
      // One recording over several cards has a take on each.
      if (std::none_of(out.begin(), out.end(), [&](const Recording& o) { return sameFiles(o, r); }))
        out.push_back(std::move(r));
    }
  for (size_t asked : mAsked)
    for (const CardClip& clip : mCards[asked].clips)
      if (!inTakes.count(&clip)) out.push_back(RecordingOf(clip));
  return out;
}

}  // namespace QelvexCli
