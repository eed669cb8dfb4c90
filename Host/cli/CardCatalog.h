// What the card index of a card and of its sibling cards (the other
// folders beside it) say: the clips and takes, and for a clip the media
// files of its take in order, across cards, with what is missing. The
// program reads this itself, to tell the user where each file is and what
// the importer cannot reach.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace QelvexCli {

struct CardClip {
  std::string name;  // C0001
  std::string umid;
  std::string card;  // the card folder's name
  std::filesystem::path mp4;
  std::filesystem::path metadata;  // the clip's non-real-time XML
  int64_t frames = 0;              // as the card index counts them
};

struct CardTake {
  std::string name;  // T0001
  std::string umid;
  std::string card;
  std::filesystem::path playlist;
  std::vector<std::string> clipUmids;  // the card index's components
};

struct Card {
  std::filesystem::path folder;  // the card's folder (holding BPAV)
  std::string name;
  std::filesystem::path index;
  bool indexFound = false;
  int indexErrorLine = 0;  // the damaged line of the card index, 0 when sound
  std::vector<CardClip> clips;
  std::vector<CardTake> takes;
};

// A take or a lone clip, as the importer opens it: the media files in
// order and what of it is not on any card here.
struct Recording {
  std::string name;  // the take's name, or the clip's
  std::string umid;
  bool isTake = false;
  std::string card;  // the card the take or clip is listed on
  std::vector<const CardClip*> files;
  std::vector<std::string> cards;    // every card the files are on, in order
  std::vector<std::string> missing;  // sentences: what is not here
  int64_t Frames() const;
};

class CardCatalog {
 public:
  // The card at `cardFolder` and its siblings. A folder that is not a card
  // but holds cards reads all of them.
  static CardCatalog Read(const std::filesystem::path& folder);
  // The catalog for a clip's MP4 (CARD/BPAV/CLPR/CLIP/CLIP.MP4).
  static CardCatalog ForClipFile(const std::filesystem::path& mp4);

  const std::vector<Card>& Cards() const { return mCards; }
  // The cards asked for (the card itself, or every card of a folder of cards).
  const std::vector<size_t>& Asked() const { return mAsked; }

  const CardClip* ClipByFile(const std::filesystem::path& mp4) const;
  const CardClip* ClipByUmid(const std::string& umid) const;
  const CardTake* TakeByUmid(const std::string& umid) const;

  // The take the clip belongs to (resolved across cards), or the clip alone.
  Recording RecordingOf(const CardClip& clip) const;
  // Every take and lone clip of the asked cards, each recording once.
  std::vector<Recording> Recordings() const;

 private:
  Recording Resolve(const CardTake& take) const;
  std::vector<Card> mCards;
  std::vector<size_t> mAsked;
};

// True when folder/BPAV/MEDIAPRO.XML exists (any letter case of the names).
bool IsCardFolder(const std::filesystem::path& folder);
// Whether two names of a card's folders or files are the same: cards are
// written by cameras and copied across file systems, so letter case is not
// kept.
bool SameCardName(const std::string& a, const std::string& b);

}  // namespace QelvexCli
