/*
 * Builds button characters from their records and later attaches sounds to them. DefineButton
 * serves both definition forms: it registers the button with the movie's character manager, lets
 * ButtonRecords read the placed shapes, then has the parser's action reader turn the action bytes
 * into lists. Once the manager holds the button, a malformed body no longer deletes it; it keeps
 * what was read so far. DefineButtonSound finds its button through the same manager, so the
 * definition has to come first.
 */
#include "libs/plyxplayer/ZBinButton.h"

#include "libs/plyxplayer/MwfFormat.h"
#include "libs/plyxplayer/ZBinParser.h"
#include "libs/plyxplayer/ZButton.h"
#include "libs/plyxplayer/ZCharacterMng.h"
#include "libs/plyxplayer/ZFlashFile.h"
#include "libs/plyxplayer/ZMatrixRecord.h"
#include "orv/Memory.h"
#include "orv/Report.h"

bool CKD_ZBinButton::ReadTag(const SKD_ZTagRecord* record) {
  switch (record->tag) {
    case kTagDefineButton:
      DefineButton(record, false);
      return true;
    case kTagDefineButton2:
      DefineButton(record, true);
      return true;
    case kTagDefineButtonSound:
      DefineButtonSound(record);
      return true;
    default:
      return false;
  }
}

bool CKD_ZBinButton::ButtonRecords(CMwfCursor& c, CKD_ZButton* button, bool second) {
  for (;;) {
    const uint8_t flags = c.U8();
    if (!c.Ok()) return false;
    // A zero flags byte is the end mark, so it has no fields behind it.
    if (flags == 0) return true;
    SKD_ZButtonRecord r;
    r.flags = flags;
    r.character = c.U16();
    r.depth = c.U16();
    const uint8_t* p;
    if (!c.Take(kMwfMatrixSize, &p)) return false;
    r.matrix = ZReadMatrixRecord(p);
    if (second) {
      if (!c.Take(kMwfColorTransformSize, &p)) return false;
      r.hasColor = true;
      r.color = SKD_ZColorTransform::Read(p);
    }
    if (!c.Ok()) return false;
    button->AddRecord(r);
  }
}

void CKD_ZBinButton::DefineButton(const SKD_ZTagRecord* record, bool second) {
  CMwfCursor c(record->body, record->length);
  const uint16_t id = c.U16();
  CKD_ZCharacterMng* characters = m_poMovie ? m_poMovie->GetCharacterMng() : nullptr;
  if (!c.Ok()) return m_poParser->MarkBroken("DefineButton");
  // The first definition of an identifier wins; a repeated one, or identifier 0, is skipped
  // without ending the timeline.
  if (!characters || id == 0 || characters->FindCharacter(id)) return;
  uint8_t trackAsMenu = 0;
  uint16_t actionOffset = 0;
  if (second) {
    trackAsMenu = c.U8();
    actionOffset = c.U16();
  }
  CKD_ZButton* button = ORV::GMemNew<CKD_ZButton>(ORV::gmem, __FILE__, __LINE__, __func__, id, characters);
  if (!button) {
    ORV::Report("CKD_ZBinButton::DefineButton: Unable to allocate a new character!");
    return;
  }
  // A button the manager did not take has no other owner, so it is deleted here.
  if (!characters->Holds(button)) {
    ORV::GMemDelete(ORV::gmem, button);
    return;
  }
  button->SetTrackAsMenu((trackAsMenu & 1) != 0);
  if (!ButtonRecords(c, button, second)) return m_poParser->MarkBroken("DefineButton");
  if (!second) {
    // The standard actions run to the body's end (their own end byte).
    CKD_ZAction* list = nullptr;
    // The action reader moves its own cursor, not this one, so the next line still passes the same
    // full range along with the list.
    m_poParser->GetActionReader().DoAction(c.Here(), c.Left(), &list);
    button->SetStandardActions(c.Here(), c.Left(), list);
    return;
  }
  // Only zero or not matters here: the conditional actions are read from where the records ended,
  // not from the offset.
  if (actionOffset == 0) return;
  // Conditional actions: u16 size (to the next one, 0 for the last), the
  // condition bytes, then actions.
  while (c.Left() > 0) {
    const uint8_t* start = c.Here();
    const uint16_t size = c.U16();
    const uint8_t high = c.U8();
    const uint8_t low = c.U8();
    // The size counts its own four header bytes, already read here, hence the 4 added to what is
    // left. A size of 1 to 3 would wrap around in the subtraction below.
    if (!c.Ok() || (size != 0 && (size < 4 || size > c.Left() + 4))) {
      ORV::Report("CKD_ZBinButton::DefineButton2: Some error counting the button conditional action!");
      return;
    }
    SKD_ZButtonCondAction a;
    // Nine condition bits and a seven-bit key share two bytes: high 0x04 and low 0x1B give
    // conditions 9 and key 13.
    a.conditions = static_cast<uint16_t>((high << 1) | (low & 1));
    a.keyCode = static_cast<uint8_t>(low >> 1);
    a.actions = c.Here();
    a.actionBytes = size ? size - 4u : c.Left();
    // Read only when the button keeps them: the list is the button's.
    if (a.actionBytes <= c.Left()) m_poParser->GetActionReader().DoAction(a.actions, a.actionBytes, &a.list);
    button->AddAction(a);
    const uint8_t* skipped;
    // Steps over the whole stated range even when the action reader stopped early, so the next
    // block starts at the right byte.
    if (!c.Take(a.actionBytes, &skipped)) break;
    if (size == 0) break;
    (void)start;
  }
}

void CKD_ZBinButton::DefineButtonSound(const SKD_ZTagRecord* record) {
  CMwfCursor c(record->body, record->length);
  const uint16_t id = c.U16();
  CKD_ZCharacterMng* characters = m_poMovie ? m_poMovie->GetCharacterMng() : nullptr;
  CKD_ZCharacter* character = characters ? characters->FindCharacter(id) : nullptr;
  // The type has to be checked before the cast below, as the identifier may belong to another kind
  // of character.
  if (!c.Ok() || !character || character->GetType() != kCharButton) {
    ORV::Report("CKD_ZBinButton::DefineButtonSound: Unable to find the button at wich attach it!");
    return;
  }
  auto* button = static_cast<CKD_ZButton*>(character);
  if (button->HasSounds()) return;
  // Entries are kept by sound identifier; each one's information record is
  // stepped over here (the sound set reads it when it plays).
  for (int entry = 0; entry < 4; ++entry) {
    const uint16_t sound = c.U16();
    if (!c.Ok()) break;
    // An entry without a sound has no information record; the next entry follows at once.
    if (!sound) continue;
    const uint8_t flags = c.U8();
    const uint8_t* skipped;
    if (flags & 0x01) c.U32();
    if (flags & 0x02) c.U32();
    if (flags & 0x04) c.U16();
    // The count byte is followed by eight bytes per item: flags 0x0C with a count of 2 step over 2
    // + 1 + 16 bytes.
    if (flags & 0x08) c.Take(8u * c.U8(), &skipped);
    if (!c.Ok()) break;
    button->SetSound(entry, sound);
  }
}
