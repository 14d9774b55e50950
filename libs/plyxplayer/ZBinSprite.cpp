/*
 * Creates a sprite character from a DefineSprite record and hands it the bounds of the records
 * nested in the body, without parsing them here. The tag counts as handled even when no sprite
 * results.
 */
#include "libs/plyxplayer/ZBinSprite.h"

#include "libs/plyxplayer/MwfFormat.h"
#include "libs/plyxplayer/ZBinParser.h"
#include "libs/plyxplayer/ZCharacterMng.h"
#include "libs/plyxplayer/ZFlashFile.h"
#include "libs/plyxplayer/ZSprite.h"
#include "orv/Memory.h"
#include "orv/Report.h"

bool CKD_ZBinSprite::ReadTag(const SKD_ZTagRecord* record) {
  if (record->tag != kTagDefineSprite) return false;
  // The id and the 16-bit value after it take four bytes. A shorter record marks the whole parse
  // as broken, while a bad id only skips the definition.
  if (record->length < 4) {
    m_poParser->MarkBroken("DefineSprite");
    return true;
  }
  CKD_ZCharacterMng* characters = m_poMovie ? m_poMovie->GetCharacterMng() : nullptr;
  const uint16_t id = MwfU16(record->body);
  // Definitions met again when a timeline rewinds create nothing.
  if (!characters || characters->FindCharacter(id)) return true;
  if (id == 0) {
    ORV::Report("CKD_ZBinSprite::DefineSprite: invalid character identifier 0, definition ignored");
    return true;
  }
  CKD_ZSprite* sprite = ORV::GMemNew<CKD_ZSprite>(ORV::gmem, __FILE__, __LINE__, __func__, id, characters);
  if (!sprite) {
    ORV::Report("CKD_ZBinSprite::DefineSprite: Unable to allocate a new character!");
    return true;
  }
  // A sprite the manager did not take has no owner and is deleted.
  if (!characters->Holds(sprite)) {
    ORV::GMemDelete(ORV::gmem, sprite);
    return true;
  }
  // The end pointer is one past the last byte, so a record of length 4 gives an empty range.
  sprite->SetDefinition(MwfU16(record->body + 2), record->body + 4, record->body + record->length);
  return true;
}
