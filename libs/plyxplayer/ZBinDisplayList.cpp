/*
 * Applies the display-list records of one timeline to the update tree of the movie's display list.
 * The place and remove handlers first find the parent through TimelineParent, then act on whatever
 * FindAtDepth returns under that parent. A new instance is built by PlaceNew, given its transform
 * and name, and passed last to Finish, which adds the sprite state and, outside a seek, calls
 * Init. Records too short for their fields go to the parser's MarkBroken before the tree is
 * touched.
 */
#include "libs/plyxplayer/ZBinDisplayList.h"

#include "libs/plyxplayer/MwfFormat.h"
#include "libs/plyxplayer/ZBinParser.h"
#include "libs/plyxplayer/ZCharacter.h"
#include "libs/plyxplayer/ZCharacterMng.h"
#include "libs/plyxplayer/ZDisplayList.h"
#include "libs/plyxplayer/ZFlashFile.h"
#include "libs/plyxplayer/ZMatrixRecord.h"
#include "libs/plyxplayer/ZObjectFactory.h"
#include "libs/plyxplayer/ZPlacedObj.h"
#include "libs/plyxplayer/ZSpriteState.h"
#include "orv/Report.h"

// True means the tag belongs to this reader, even when its record was malformed or had no effect;
// the parser then asks no other reader.
bool CKD_ZBinDisplayList::ReadTag(const SKD_ZTagRecord* record) {
  switch (record->tag) {
    case kTagShowFrame:
      if (record->length < 4) {
        m_poParser->MarkBroken("ShowFrame");
      } else {
        // The frame number comes from the record itself, not from counting frames, and goes to the
        // timeline the parser is running.
        m_poParser->SetFrameCounter(static_cast<uint16_t>(MwfU32(record->body)));
      }
      return true;
    case kTagPlaceObject:
      PlaceObject(record);
      return true;
    case kTagPlaceObject2:
      PlaceObject2(record);
      return true;
    case kTagRemoveObject:
      // Four bytes are needed because the depth is the second 16-bit field. The first is not read,
      // since removal goes by depth alone.
      if (record->length < 4)
        m_poParser->MarkBroken("RemoveObject");
      else
        RemoveObject(MwfU16(record->body + 2));
      return true;
    case kTagRemoveObject2:
      if (record->length < 2)
        m_poParser->MarkBroken("RemoveObject2");
      else
        RemoveObject(MwfU16(record->body));
      return true;
    default:
      return false;
  }
}

// False means nothing may be placed. True with a null parent means the main timeline, whose
// objects are top-level.
bool CKD_ZBinDisplayList::TimelineParent(CKD_ZPlacedObj** parent) {
  *parent = nullptr;
  SKD_ZSpriteState* timeline = m_poParser->GetCurrentTimeline();
  if (!timeline) return true;
  // Callers test the movie and its display list before this call, so neither is tested here.
  CKD_ZDisplayList* list = m_poMovie->GetDisplayList();
  *parent = timeline->owner[list->UpdateBuffer()];
  // A sprite timeline whose instance has left this tree places nothing.
  return *parent != nullptr;
}

CKD_ZPlacedObj* CKD_ZBinDisplayList::PlaceNew(CKD_ZDisplayList* list, CKD_ZPlacedObj* parent, uint16_t id,
                                              uint16_t depth) {
  CKD_ZCharacterMng* characters = list->GetCharacterMng();
  CKD_ZCharacter* character = characters ? characters->GetCharacter(id) : nullptr;
  if (character && character->GetSpriteDefinition()) {
    // A sprite may not hold itself, and instances nest only so deep.
    int nesting = 0;
    // The whole chain of ancestors is checked, so sprite 5 is also refused inside a sprite 7 that
    // itself sits in a 5. A sprite with 32 ancestors still passes; a 33rd makes nesting reach 32
    // and refuses it.
    for (CKD_ZPlacedObj* p = parent; p; p = p->GetParent(), ++nesting) {
      if (p->GetCharacterId() == id || nesting >= kMaxNesting) {
        ORV::Report("CKD_ZBinDisplayList::PlaceObject2: sprite %u cannot be placed inside itself or deeper",
                    unsigned{id});
        return nullptr;
      }
    }
  }
  const bool button = character && character->GetType() == kCharButton;
  // An id without a character still gets a placed object; it only skips the nesting check and is
  // not treated as a button.
  CKD_ZPlacedObj* o = list->NewObject(depth, parent, list->UpdateBuffer(), button);
  if (!o) {
    ORV::Report("CKD_ZBinDisplayList::PlaceObject2: Unable to allocate a new PlacedObj");
    return nullptr;
  }
  o->SetCharacter(id);
  return o;
}

// Does nothing for an object whose character is not a sprite.
void CKD_ZBinDisplayList::CreateBookMark(CKD_ZPlacedObj* object) {
  const CKD_ZCharacter* character = object->GetCharacter();
  const SKD_ZSpriteDefinition* definition = character ? character->GetSpriteDefinition() : nullptr;
  if (!definition) return;
  CKD_ZDisplayList* list = object->GetDisplayList();
  SKD_ZSpriteState* state = list->GetFactory() ? list->GetFactory()->NewSpriteState() : nullptr;
  if (!state) {
    ORV::Report("CKD_ZBinDisplayList::CreateBookMark: Unable to allocate the new bookmark");
    return;
  }
  state->definition = *definition;
  state->Restart();
  state->ownerName = object->GetName();
  // Only the slot of the object's own buffer is filled. TimelineParent later reads the slot of the
  // update buffer and places nothing while that one is null.
  state->owner[object->GetBuffer()] = object;
  state->bufferIndex = list->GetBufferIndexPointer();
  object->SetSpriteState(state);
}

// Must come last for a new object: CreateBookMark copies the object's name, and Init should find
// the transform and name already applied. Reused objects skip it and keep the state they have.
void CKD_ZBinDisplayList::Finish(CKD_ZPlacedObj* object) {
  CreateBookMark(object);
  // Objects placed while seeking are registered when the seek ends.
  if (!m_poParser->IsSeeking()) object->Init();
}

void CKD_ZBinDisplayList::PlaceObject(const SKD_ZTagRecord* record) {
  // After the matrix there must be either nothing or a whole colour transform; a length in between
  // is malformed.
  if (record->length < 4 + kMwfMatrixSize || (record->length > 4 + kMwfMatrixSize &&
                                              record->length < 4 + kMwfMatrixSize + kMwfColorTransformSize)) {
    m_poParser->MarkBroken("PlaceObject");
    return;
  }
  CKD_ZDisplayList* list = m_poMovie ? m_poMovie->GetDisplayList() : nullptr;
  CKD_ZPlacedObj* parent;
  if (!list || !TimelineParent(&parent)) return;
  const uint16_t id = MwfU16(record->body);
  const uint16_t depth = MwfU16(record->body + 2);
  CKD_ZPlacedObj* object = list->FindAtDepth(parent, depth);
  bool isNew = false;
  const char* name = nullptr;
  if (object && object->GetCharacterId() == id) {
    object->Reuse();
  } else {
    // The old object goes first here because nothing is copied from it, so the depth stays empty
    // if PlaceNew then fails.
    if (object) list->FreeObject(object);
    object = PlaceNew(list, parent, id, depth);
    if (!object) return;
    isNew = true;
    if (list->GetCharacterMng()) name = list->GetCharacterMng()->GetExportAssets().GetName(id);
  }
  object->SetMatrix(ZReadMatrixRecord(record->body + 4));
  if (record->length > 4 + kMwfMatrixSize)
    object->SetColorTransform(SKD_ZColorTransform::Read(record->body + 4 + kMwfMatrixSize));
  if (name) object->ApplyNameOptions(SKD_ZNameOptions::Parse(name), name);
  if (isNew) Finish(object);
}

// With a character id the record places, reuses or replaces; without one it changes the object
// already at the depth.
void CKD_ZBinDisplayList::PlaceObject2(const SKD_ZTagRecord* record) {
  // The optional fields follow each other in exactly this order, so a reordered read would take
  // the wrong bytes. A single Ok() test after the last field covers them all.
  CMwfCursor cursor(record->body, record->length);
  const uint8_t flags = cursor.U8();
  const uint16_t depth = cursor.U16();
  const uint16_t id = (flags & kPlaceCharacter) ? cursor.U16() : 0;
  const uint8_t* matrix = nullptr;
  const uint8_t* color = nullptr;
  if (flags & kPlaceMatrix) cursor.Take(kMwfMatrixSize, &matrix);
  if (flags & kPlaceColor) cursor.Take(kMwfColorTransformSize, &color);
  const uint16_t ratio = (flags & kPlaceRatio) ? cursor.U16() : 0;
  const char* recordName = (flags & kPlaceName) ? cursor.String() : nullptr;
  const uint16_t clipDepth = (flags & kPlaceClipDepth) ? cursor.U16() : 0;
  if (!cursor.Ok()) {
    m_poParser->MarkBroken("PlaceObject2");
    return;
  }
  CKD_ZDisplayList* list = m_poMovie ? m_poMovie->GetDisplayList() : nullptr;
  CKD_ZPlacedObj* parent;
  if (!list || !TimelineParent(&parent)) return;
  // A name in the record wins over the export name, which is looked up only when the record
  // carries a character id.
  const char* name = recordName;
  if (!name && (flags & kPlaceCharacter) && list->GetCharacterMng())
    name = list->GetCharacterMng()->GetExportAssets().GetName(id);

  CKD_ZPlacedObj* existing = list->FindAtDepth(parent, depth);
  CKD_ZPlacedObj* object = nullptr;
  bool isNew = false;
  if (flags & kPlaceCharacter) {
    // The same character without the move flag keeps its object. With the move flag a new object
    // is made even for an equal id.
    if (!(flags & kPlaceMove) && existing && existing->GetCharacterId() == id) {
      object = existing;
      object->Reuse();
    } else {
      object = PlaceNew(list, parent, id, depth);
      if (!object) return;
      isNew = true;
      // The replacement inherits the old matrix and colour, so the old object is freed only after
      // the copy. Values in the record are applied later and override them.
      if (existing) {
        if (existing->GetFlags() & CKD_ZPlacedObj::kMatrixSet) object->SetMatrix(existing->GetMatrix());
        if (existing->GetFlags() & CKD_ZPlacedObj::kColorSet) object->SetColorTransform(existing->GetColorTransform());
        list->FreeObject(existing);
      }
    }
  } else {
    if (!(flags & kPlaceMove))
      ORV::Report("CKD_ZBinDisplayList::PlaceObject2: Seems to be an unreachable condition!");
    object = existing;
    // A change aimed at an empty depth is dropped without a report.
    if (!object) return;
  }
  if (matrix) object->SetMatrix(ZReadMatrixRecord(matrix));
  if (color) object->SetColorTransform(SKD_ZColorTransform::Read(color));
  if (flags & kPlaceRatio) object->SetRatio(ratio);
  if (name) object->ApplyNameOptions(SKD_ZNameOptions::Parse(name), name);
  if (flags & kPlaceClipDepth) object->SetClipDepth(clipDepth);
  if (isNew) Finish(object);
}

// The search covers only the current timeline's parent, so an equal depth inside another sprite is
// untouched. An empty depth is ignored.
void CKD_ZBinDisplayList::RemoveObject(uint16_t depth) {
  CKD_ZDisplayList* list = m_poMovie ? m_poMovie->GetDisplayList() : nullptr;
  CKD_ZPlacedObj* parent;
  if (!list || !TimelineParent(&parent)) return;
  if (CKD_ZPlacedObj* object = list->FindAtDepth(parent, depth)) list->FreeObject(object);
}
