// The element and attribute names of a card index (MEDIAPRO.XML), for the
// reader and for the copy that writes one.
#pragma once

#include "tessel/String.h"

namespace Qelvex::CardIndexNames {

inline const tessel::UTF16String kContents = u"Contents";
inline const tessel::UTF16String kMaterial = u"Material";
inline const tessel::UTF16String kComponent = u"Component";
inline const tessel::UTF16String kRelevantInfo = u"RelevantInfo";
inline const tessel::UTF16String kUri = u"uri";
inline const tessel::UTF16String kUmid = u"umid";
inline const tessel::UTF16String kDur = u"dur";
inline const tessel::UTF16String kType = u"type";
inline const tessel::UTF16String kOffset = u"offset";
// RelevantInfo types
inline const tessel::UTF16String kTypeBiM = u"BiM";
inline const tessel::UTF16String kTypePPN = u"PPN";
inline const tessel::UTF16String kTypeXML = u"XML";

}  // namespace Qelvex::CardIndexNames
