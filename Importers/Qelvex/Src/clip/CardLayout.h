// Where things are on a card, worked out from paths alone.
//
// A card holds a BPAV folder (the card root) with the card index MEDIAPRO.XML,
// a CLPR folder with one folder per clip and a TAKR folder with one folder per
// take. The card index names every file by a uri relative to the card root
// ("./CLPR/C0001/C0001.MP4"). Cards recorded as one take may sit side by side
// in one folder, the card container, where the rest of a take is looked for.
//
// Nothing here touches the disk.
#pragma once

#include <cstdint>

#include "tessel/String.h"

namespace Qelvex {

// Separator + "BPAV": finds the card root in a path.
const tessel::UTF16String& CardFolderMarker();
// Separator + "CLPR" + separator and separator + "TAKR" + separator.
const tessel::UTF16String& ClipFolderMarker();
const tessel::UTF16String& TakeFolderMarker();

enum MaterialKind : std::uint32_t {
  kMaterialClip = 0,
  kMaterialTake = 1,
  kMaterialOther = 2,
};

// The card root of a media file or card index path: the path up to and
// including the character after the first "/BPAV" (normally the separator),
// or the file's folder when the path has no BPAV folder, so that the index is
// then looked for beside the file.
tessel::UTF16String CardRoot(tessel::UTF16StringView path);

// root + "MEDIAPRO.XML"; the root is expected to end with its separator.
tessel::UTF16String CardIndexPath(tessel::UTF16StringView root);

// The folder holding the card's own folder ("/cards" for
// "/cards/card1/BPAV/..."), or empty when the card has no folder above it
// worth searching: no BPAV folder, BPAV at the start, or the card folder at
// the top of the path.
tessel::UTF16String CardContainer(tessel::UTF16StringView path);

// The card index of a sibling card folder: folder + "/BPAV/MEDIAPRO.XML".
tessel::UTF16String SiblingCardIndexPath(tessel::UTF16StringView cardFolder);

// Turns a card-relative uri into a full path under root: both slash forms
// become the separator, the leading "./" is dropped and root is put in front.
// False, path untouched, for a uri that would leave the card folder: shorter
// than two characters, absolute (starting with a slash or a drive letter and
// colon, or with a slash once its "./" is dropped), or holding a ".."
// segment.
bool ResolveMaterialUri(tessel::UTF16StringView root, tessel::UTF16StringView uri, tessel::UTF16String& path);

// A take when the path holds "/TAKR/", else a clip when it holds "/CLPR/",
// else other.
MaterialKind ClassifyMaterialPath(tessel::UTF16StringView path);

}  // namespace Qelvex
