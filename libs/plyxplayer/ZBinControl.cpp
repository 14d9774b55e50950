/*
 * Handles the records that set up the movie rather than draw: the background colour goes to the
 * display list, frame labels to the parser, and export names to the character manager's asset
 * table. ExportAssets uses WrappedCharacter to look through sprites that are mere wrappers. A body
 * that is too short marks the timeline broken, yet the record still counts as taken.
 */
#include "libs/plyxplayer/ZBinControl.h"

#include "libs/plyxplayer/MwfFormat.h"
#include "libs/plyxplayer/ZBinParser.h"
#include "libs/plyxplayer/ZCharacter.h"
#include "libs/plyxplayer/ZCharacterMng.h"
#include "libs/plyxplayer/ZDisplayList.h"
#include "libs/plyxplayer/ZFlashFile.h"
#include "libs/plyxplayer/ZSpriteState.h"

namespace {

// A one-frame sprite that only wraps one placement exports the placed
// character instead of itself. Answers the wrapped identifier, or 0.
uint16_t WrappedCharacter(const SKD_ZSpriteDefinition* d) {
  if (!d || d->frameCount != 1) return 0;
  int placements = 0, frames = 0, streams = 0, others = 0;
  uint16_t placed = 0;
  SKD_ZTagRecord r;
  for (const uint8_t* pos = d->firstRecord; CKD_ZBinParser::ReadRecord(pos, d->recordsEnd, &r) > 0;
       pos = r.body + r.length) {
    switch (r.tag) {
      case kTagPlaceObject2:
        ++placements;
        // The character follows a flags byte and two more bytes, so five bytes are needed. A
        // placement without a character leaves 0, and the sprite is exported as itself.
        if (r.length >= 5 && (r.body[0] & kPlaceCharacter)) placed = MwfU16(r.body + 3);
        break;
      case kTagPlaceObject:
        ++placements;
        if (r.length >= 2) placed = MwfU16(r.body);
        break;
      case kTagShowFrame:
        ++frames;
        break;
      case kTagSoundStreamHead2:
        ++streams;
        break;
      default:
        ++others;
        break;
    }
  }
  // A sprite 12 that only places character 7 and shows one frame answers 7; a second placement or
  // another kind of record makes it 0.
  return (placements == 1 && frames == 1 && streams <= 1 && others == 0) ? placed : 0;
}

}  // namespace

bool CKD_ZBinControl::ReadTag(const SKD_ZTagRecord* record) {
  switch (record->tag) {
    case kTagSetBackgroundColor: {
      if (record->length < 4) {
        m_poParser->MarkBroken("SetBackgroundColor");
        return true;
      }
      const uint8_t* b = record->body;
      // The file's order is red, green, blue, alpha: 10 20 30 FF becomes 0xFF102030.
      const uint32_t argb = (uint32_t{b[3]} << 24) | (uint32_t{b[0]} << 16) | (uint32_t{b[1]} << 8) | b[2];
      if (m_poMovie && m_poMovie->GetDisplayList()) m_poMovie->GetDisplayList()->SetBackgroundColor(argb);
      return true;
    }
    case kTagFrameLabel: {
      CMwfCursor cursor(record->body, record->length);
      cursor.U16();
      const char* label = cursor.String();
      if (!cursor.Ok()) {
        m_poParser->MarkBroken("FrameLabel");
        return true;
      }
      m_poParser->OnFrameLabel(label);
      return true;
    }
    case kTagExportAssets:
      ExportAssets(record);
      return true;
    default:
      return false;
  }
}

void CKD_ZBinControl::ExportAssets(const SKD_ZTagRecord* record) {
  CKD_ZCharacterMng* characters = m_poMovie ? m_poMovie->GetCharacterMng() : nullptr;
  CMwfCursor cursor(record->body, record->length);
  const uint16_t count = cursor.U16();
  for (uint16_t i = 0; i < count; ++i) {
    const uint16_t id = cursor.U16();
    const char* name = cursor.String();
    if (!cursor.Ok()) {
      m_poParser->MarkBroken("ExportAssets");
      return;
    }
    // Without a manager the loop still reads on, so a short body is noticed.
    if (!characters) continue;
    uint16_t target = id;
    // Only a character already defined can be looked through, and only one level deep; otherwise
    // the name keeps the identifier as written.
    if (CKD_ZCharacter* c = characters->FindCharacter(id))
      if (uint16_t wrapped = WrappedCharacter(c->GetSpriteDefinition())) target = wrapped;
    characters->GetExportAssets().AddAssets(target, name);
  }
}
