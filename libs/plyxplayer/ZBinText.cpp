/*
 * Builds static texts and text fields from their records, reading each body front to back through
 * one cursor. Both definitions check the id, register the new character with the manager and only
 * then fill it in, so a record that breaks off later leaves a partly filled character registered.
 * Strings pass through a local buffer: font names are looked up, and text names are hashed into
 * dictionary ids. Optional fields follow flag bits, and even unused ones must be read to keep the
 * cursor in step.
 */
#include "libs/plyxplayer/ZBinText.h"

#include <cstring>

#include "libs/plyxplayer/MwfFormat.h"
#include "libs/plyxplayer/ZBinParser.h"
#include "libs/plyxplayer/ZCharacterMng.h"
#include "libs/plyxplayer/ZEditText.h"
#include "libs/plyxplayer/ZFlashFile.h"
#include "libs/plyxplayer/ZFont.h"
#include "libs/plyxplayer/ZID.h"
#include "libs/plyxplayer/ZMatrixRecord.h"
#include "libs/plyxplayer/ZPlayer.h"
#include "libs/plyxplayer/ZText.h"
#include "libs/plyxplayer/ZTextDictionary.h"
#include "orv/Memory.h"
#include "orv/Report.h"

namespace {

// The bytes are stored red, green, blue, alpha and packed with alpha on top: 11 22 33 FF becomes
// 0xFF112233. A cut record gives opaque white.
uint32_t TextColour(CMwfCursor& c) {
  const uint8_t* p;
  if (!c.Take(4, &p)) return 0xFFFFFFFFu;
  return (static_cast<uint32_t>(p[3]) << 24) | (static_cast<uint32_t>(p[0]) << 16) |
         (static_cast<uint32_t>(p[1]) << 8) | p[2];
}

// The inner cast to a signed type keeps negative coordinates: 0xFFFFFFFF becomes -1, not about
// 4.29 billion. The corners are stored as x0, y0, x1, y1.
SKD_ZTextBox TextBounds(CMwfCursor& c) {
  SKD_ZTextBox box;
  box.x0 = static_cast<float>(static_cast<int32_t>(c.U32()));
  box.y0 = static_cast<float>(static_cast<int32_t>(c.U32()));
  box.x1 = static_cast<float>(static_cast<int32_t>(c.U32()));
  box.y1 = static_cast<float>(static_cast<int32_t>(c.U32()));
  return box;
}

}  // namespace

// The caller's buffer must hold kMaxName + 1 bytes. A string of 200 characters fills out[0] to
// out[126] and puts the terminator in out[127]; a malformed one leaves out empty.
bool CKD_ZBinText::ReadString(CMwfCursor& cursor, char* out) {
  out[0] = 0;
  const char* s = cursor.String();
  if (!s) return false;
  size_t length = std::strlen(s);
  if (length > kMaxName) {
    ORV::Report("CKD_ZBinBaseParserObj::ReadString: String too long!");
    length = kMaxName;
  }
  std::memcpy(out, s, length);
  out[length] = 0;
  return true;
}

bool CKD_ZBinText::ReadTag(const SKD_ZTagRecord* record) {
  switch (record->tag) {
    case kTagDefineText:
    case kTagDefineText2:
      DefineText(record);
      return true;
    case kTagDefineEditText:
      DefineEditText(record);
      return true;
    default:
      return false;
  }
}

void CKD_ZBinText::DefineText(const SKD_ZTagRecord* record) {
  CMwfCursor c(record->body, record->length);
  const uint16_t id = c.U16();
  CKD_ZCharacterMng* characters = m_poMovie ? m_poMovie->GetCharacterMng() : nullptr;
  if (!c.Ok()) return m_poParser->MarkBroken("DefineText");
  // A known id returns before the rest of the body is read, so meeting a definition again costs
  // little and changes nothing.
  if (!characters || id == 0 || characters->FindCharacter(id)) return;
  CKD_ZText* text = ORV::GMemNew<CKD_ZText>(ORV::gmem, __FILE__, __LINE__, __func__, id, characters);
  if (!text) {
    ORV::Report("CKD_ZBinText::DefineText: Unable to allocate a new character!");
    return;
  }
  if (!characters->Holds(text)) {
    ORV::GMemDelete(ORV::gmem, text);
    return;
  }
  text->SetBox(TextBounds(c));
  const uint8_t* matrix;
  if (c.Take(kMwfMatrixSize, &matrix)) text->SetMatrix(ZReadMatrixRecord(matrix));
  // This value is read only to move the cursor past it.
  c.U16();
  const uint16_t count = c.U16();
  if (!c.Ok()) return m_poParser->MarkBroken("DefineText");
  // The stored count includes the end marker, so a count of 3 means two text records, and a count
  // of 1 is valid and gives none.
  if (count < 1) {
    ORV::Report("CKD_ZBinText::DefineText: Wrong Number of TextRecords");
    return;
  }
  text->CreateTextRecords(count - 1u);
  CKD_ZTextDictionary* dictionary = m_poMovie->GetDictionary();
  CKD_ZPlayer* player = m_poMovie->GetPlayer();
  char name[kMaxName + 1];
  for (unsigned i = 0; i + 1u < count; ++i) {
    SKD_ZTextRecord* r = text->GetTextRecords(i);
    r->dictionary = dictionary;
    const uint8_t flags = c.U8();
    // Bit 0x08 covers two fields that are not adjacent: the font name comes first, but the height
    // follows the colour and both offsets.
    if (flags & 0x08) {
      if (!ReadString(c, name)) break;
      CKD_ZFont* font = player ? player->GetFonts().GetFont(name) : nullptr;
      // The record gives up the font it held before the pointer is replaced. The new font is
      // fetched first.
      if (r->font) r->font->Release();
      r->font = font;
      if (!font) ORV::Report("CKD_ZBinText::DefineText: NULL font assignment not valid!");
    }
    if (flags & 0x04) r->colour = TextColour(c);
    if (flags & 0x01) r->xOffset = static_cast<int16_t>(c.U16());
    if (flags & 0x02) r->yOffset = static_cast<int16_t>(c.U16());
    if (flags & 0x08) r->height = c.U16();
    // A glyph count other than zero is only reported; reading goes on as if the key string came
    // next.
    if (c.U8() != 0) ORV::Report("CKD_ZBinText::DefineText: iGlyphCount != 0");
    if (!ReadString(c, name)) break;
    r->textId = CKD_ZID::Compute(name);
    // Without a dictionary the record still gets a text to show, the undefined one.
    r->text = dictionary ? dictionary->GetString(r->textId, 0) : CKD_ZTextDictionary::Undefined();
  }
  if (!c.Ok()) return m_poParser->MarkBroken("DefineText");
  // The list ends with a zero byte. Its absence is reported but does not break the parse, since
  // all the records were already read.
  if (c.U8() != 0 || !c.Ok()) ORV::Report("CKD_ZBinText::DefineText: End of TextRecords not found");
}

void CKD_ZBinText::DefineEditText(const SKD_ZTagRecord* record) {
  CMwfCursor c(record->body, record->length);
  const uint16_t id = c.U16();
  CKD_ZCharacterMng* characters = m_poMovie ? m_poMovie->GetCharacterMng() : nullptr;
  if (!c.Ok()) return m_poParser->MarkBroken("DefineEditText");
  if (!characters || id == 0 || characters->FindCharacter(id)) return;
  CKD_ZEditText* text = ORV::GMemNew<CKD_ZEditText>(ORV::gmem, __FILE__, __LINE__, __func__, id, characters, m_poMovie);
  if (!text) {
    ORV::Report("CKD_ZBinText::DefineEditText: Unable to allocate a new character!");
    return;
  }
  if (!characters->Holds(text)) {
    ORV::GMemDelete(ORV::gmem, text);
    return;
  }
  text->SetBox(TextBounds(c));
  const uint16_t flags = c.U16();
  static const struct {
    uint16_t bit;
    CKD_ZEditText::eFlag flag;
  } kFlags[] = {{0x4000, CKD_ZEditText::kWordWrap}, {0x2000, CKD_ZEditText::kMultiline},
                {0x1000, CKD_ZEditText::kPassword}, {0x0800, CKD_ZEditText::kReadOnly},
                {0x0040, CKD_ZEditText::kAutoSize}, {0x0010, CKD_ZEditText::kNoSelect},
                {0x0008, CKD_ZEditText::kBorder},   {0x0001, CKD_ZEditText::kUseOutlines}};
  // Each flag is set or cleared explicitly, so the field's defaults for these eight do not survive
  // the record.
  for (const auto& f : kFlags) text->SetFlag(f.flag, (flags & f.bit) != 0);
  char name[kMaxName + 1];
  if (flags & 0x0100) {
    if (!ReadString(c, name)) return m_poParser->MarkBroken("DefineEditText");
    const bool found = text->SetFont(name);
    // The height is read even when the font is not found; otherwise every later field would be
    // read two bytes early.
    const uint16_t height = c.U16();
    if (found) text->SetFontHeight(height);
  }
  if (flags & 0x0400) text->SetColour(TextColour(c));
  if (flags & 0x0200) c.U16();
  if (flags & 0x0020) {
    const uint8_t align = c.U8();
    // The stored values 1 and 2 swap places: 1 becomes 2, 2 becomes 1, and anything else, such as
    // 3, becomes 0.
    text->SetAlignment(align == 1 ? 2 : align == 2 ? 1 : 0);
    for (int i = 0; i < 4; ++i) text->SetLayout(i, static_cast<int16_t>(c.U16()));
  }
  if (!ReadString(c, name)) return m_poParser->MarkBroken("DefineEditText");  // the variable name
  if (flags & 0x8000) {
    if (!ReadString(c, name)) return m_poParser->MarkBroken("DefineEditText");
    // The string is a dictionary key, so the field receives its computed id and not the
    // characters.
    text->SetText(CKD_ZID::Compute(name));
  }
  if (!c.Ok()) m_poParser->MarkBroken("DefineEditText");
}
