// Reading a card index (MEDIAPRO.XML) into its materials.
//
// Every file of a card opens through its card index, so parsed indexes are
// kept for the life of the process, keyed by path and modification time: a
// later read of an unchanged index costs a time query and a copy.
#pragma once

#include "clip/CardMaterial.h"
#include "tessel/String.h"

namespace Qelvex {

// Appends the materials of the index at indexPath to materials, in the
// index's order, with every uri resolved against the index's card root. An
// index that is missing or cannot be parsed contributes nothing (and is
// remembered so until its modification time changes).
//
// A material equal to one that materials already held before the call is
// not added again, so that gathering the indexes of several cards into one
// list does not duplicate a card read twice.
//
// A material whose uris would leave its card folder is not listed.
//
// Thread-safe; the cache's lock is not held while parsing.
void ReadCardIndex(const tessel::UTF16String& indexPath, CardMaterialList& materials);

// Parses the index at indexPath into materials (replacing its contents),
// without the cache. False when the file does not parse; materials is then
// empty.
bool ParseCardIndex(const tessel::UTF16String& indexPath, CardMaterialList& materials);

}  // namespace Qelvex
