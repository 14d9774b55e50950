/*
 * Builds shape and bitmap characters from their definition records and leaves them with the
 * character manager. A shape is read through one cursor in a fixed order: id, bounds, fill styles,
 * line styles, then the shape records, where a style change may bring new styles read by the same
 * two functions. Reads past the end show up in the cursor's Ok(), which is tested after a group of
 * reads. Once the manager holds a shape it stays there, even if the rest of its record cannot be
 * read.
 */
#include "libs/plyxplayer/ZBinShape.h"

#include "libs/plyxplayer/MwfFormat.h"
#include "libs/plyxplayer/ZBinParser.h"
#include "libs/plyxplayer/ZBitmap.h"
#include "libs/plyxplayer/ZCharacterMng.h"
#include "libs/plyxplayer/ZFlashFile.h"
#include "libs/plyxplayer/ZGradient.h"
#include "libs/plyxplayer/ZMatrixRecord.h"
#include "libs/plyxplayer/ZShape.h"
#include "libs/plyxplayer/ZShapeRecord.h"
#include "orv/Memory.h"
#include "orv/Report.h"

namespace {

// The bytes come as red, green, blue, alpha and are packed with alpha on top: 11 22 33 FF in hex
// gives 0xFF112233. A short read gives 0, so callers must look at Ok() to tell it from a real
// colour.
uint32_t ZBinShapeColor(CMwfCursor& c) {
  const uint8_t* p = nullptr;
  if (!c.Take(4, &p)) return 0;
  return (uint32_t{p[3]} << 24) | (uint32_t{p[0]} << 16) | (uint32_t{p[1]} << 8) | p[2];
}

float ZBinShapeFloat(CMwfCursor& c) {
  const uint8_t* p = nullptr;
  return c.Take(4, &p) ? MwfF32(p) : 0.0f;
}

// Leaves the matrix as it was when the bytes are not all there.
bool ZBinShapeMatrix(CMwfCursor& c, ORV::GMatrix* m) {
  const uint8_t* p = nullptr;
  if (!c.Take(kMwfMatrixSize, &p)) return false;
  *m = ZReadMatrixRecord(p);
  return true;
}

}  // namespace

// True even for a definition that was dropped. Nothing here calls MarkBroken, so a bad shape costs
// only itself and the timeline plays on.
bool CKD_ZBinShape::ReadTag(const SKD_ZTagRecord* record) {
  switch (record->tag) {
    case kTagDefineShape:
    case kTagDefineShape2:
    case kTagDefineShape3:
      DefineShape(record);
      return true;
    case kTagDefineBits:
      Bitmap(record);
      return true;
    default:
      return false;
  }
}

// Answers false only when a gradient cannot be allocated; a short record is seen by the caller
// through c.Ok().
bool CKD_ZBinShape::ReadFillStyle(CMwfCursor& c, SKD_ZFillStyle& s) {
  const uint8_t type = c.U8();
  switch (type) {
    case SKD_ZFillStyle::kSolid:
      s.type = type;
      s.color = ZBinShapeColor(c);
      break;
    case SKD_ZFillStyle::kLinear:
    case SKD_ZFillStyle::kRadial: {
      s.type = type;
      if (!ZBinShapeMatrix(c, &s.matrix)) break;
      // A matrix without an inverse falls back to identity, so inverse is usable either way.
      if (!s.matrix.GetInverse(s.inverse)) s.inverse = ORV::GMatrix(ORV::IdentityFlag);
      const uint8_t count = c.U8();
      // An entry is one ratio byte and four colour bytes, so 3 entries need 15 bytes.
      if (!c.Ok() || c.Left() < count * 5u) {
        c.Fail();  // the entries are not all there
        break;
      }
      s.gradient = ORV::GMemNew<CKD_ZGradient>(ORV::gmem, __FILE__, __LINE__, __func__);
      if (!s.gradient || !s.gradient->SetNumber(count)) {
        ORV::Report("CKD_ZBinShape::ReadGradient: Unable to allocate a new gradient!");
        return false;
      }
      for (uint8_t i = 0; i < count; ++i) {
        // The ratio is read in a statement of its own because C++ does not fix the order in which
        // call arguments are evaluated, and it must be read before the colour.
        const uint8_t ratio = c.U8();
        s.gradient->SetEntry(i, ratio, ZBinShapeColor(c));
      }
      break;
    }
    case 64: case 65: case 66: case 67: {
      s.type = type;
      const uint16_t bitmap = c.U16();
      ORV::GMatrix matrix(ORV::IdentityFlag);
      if (!ZBinShapeMatrix(c, &matrix)) break;
      s.matrix = matrix;
      if (bitmap == 0xFFFF) break;  // no picture: fill space is shape space
      CKD_ZCharacterMng* characters = m_poMovie ? m_poMovie->GetCharacterMng() : nullptr;
      // Only characters already defined can be found, so a bitmap must come before the shapes that
      // use it.
      CKD_ZCharacter* ch = characters ? characters->FindCharacter(bitmap) : nullptr;
      if (!ch || ch->GetType() != kCharBitmap) {
        // Drawn untextured in opaque white, as a fill without a picture.
        ORV::Report("CKD_ZBinShape::DefineShape: the bitmap %u of a fill does not exist", unsigned{bitmap});
        break;
      }
      // The type test above is what makes this cast valid.
      const CKD_ZBitmap* b = static_cast<const CKD_ZBitmap*>(ch);
      ORV::GMatrix inverse;
      if (!matrix.GetInverse(inverse)) inverse = ORV::GMatrix(ORV::IdentityFlag);
      ORV::GMatrix scale(ORV::IdentityFlag);
      // Divides by the picture's size, so that its width and height each become 1: with a width of
      // 64, position 32 becomes 0.5. A size of 0 keeps the factor 1 and avoids a division by zero.
      scale.m[0][0] = b->GetWidth() ? 1.0f / b->GetWidth() : 1.0f;
      scale.m[1][1] = b->GetHeight() ? 1.0f / b->GetHeight() : 1.0f;
      s.inverse = inverse * scale;
      s.sprite = b->GetSprite();
      break;
    }
    default:
      s.type = SKD_ZFillStyle::kNone;  // the type byte alone is consumed
      break;
  }
  return true;
}

// On false the outputs are null and 0, so the caller has nothing to free. No styles at all is a
// success with a null array.
bool CKD_ZBinShape::ReadFillStyles(CMwfCursor& c, SKD_ZFillStyle** out, uint16_t* count) {
  *out = nullptr;
  *count = 0;
  const uint16_t n = c.U16();
  if (!c.Ok()) return false;
  if (n == 0) return true;
  // Each style takes at least its type byte.
  if (c.Left() < n) {
    ORV::Report("CKD_ZBinShape::DefineShape: %u fill styles do not fit the record", unsigned{n});
    return false;
  }
  SKD_ZFillStyle* styles = NewZFillStyles(n);
  if (!styles) {
    ORV::Report("CKD_ZBinShape::DefineShape: Unable to allocate the fillstyles array");
    return false;
  }
  for (uint16_t i = 0; i < n && c.Ok(); ++i)
    if (!ReadFillStyle(c, styles[i])) break;
  if (!c.Ok()) {
    DeleteZFillStyles(styles, n);
    return false;
  }
  *out = styles;
  *count = n;
  return true;
}

bool CKD_ZBinShape::ReadLineStyles(CMwfCursor& c, SKD_ZLineStyle** out, uint16_t* count) {
  *out = nullptr;
  *count = 0;
  const uint16_t n = c.U16();
  if (!c.Ok()) return false;
  if (n == 0) return true;
  // A line style is 2 bytes of width and 4 of colour, so 10 styles need 60 bytes. Checking the
  // total first is why the loop below needs no test of its own.
  if (c.Left() < n * 6u) {
    ORV::Report("CKD_ZBinShape::DefineShape: %u line styles do not fit the record", unsigned{n});
    return false;
  }
  SKD_ZLineStyle* styles = NewZLineStyles(n);
  if (!styles) {
    ORV::Report("CKD_ZBinShape::DefineShape: Unable to allocate the LineStyles array");
    return false;
  }
  for (uint16_t i = 0; i < n; ++i) {
    styles[i].width = c.U16();
    styles[i].color = ZBinShapeColor(c);
  }
  *out = styles;
  *count = n;
  return true;
}

// Each flag bit announces one field, and the fields follow in rising order of their bits, so the
// tests must keep this order. Answers null if the record cannot be allocated or the cursor failed.
CKD_ZStyleChangeRecord* CKD_ZBinShape::StyleChangedRecord(CMwfCursor& c, uint8_t flags) {
  CKD_ZStyleChangeRecord* r = ORV::GMemNew<CKD_ZStyleChangeRecord>(ORV::gmem, __FILE__, __LINE__, __func__);
  if (!r) {
    ORV::Report("CKD_ZBinShape::StyleChangedRecord: Unable to allocate a new CKD_ZStyleChangeRecord!");
    return nullptr;
  }
  if (flags & 0x04) {
    r->moveX = ZBinShapeFloat(c);
    r->moveY = ZBinShapeFloat(c);
    // A move to exactly 0, 0 leaves hasMove false.
    r->hasMove = r->moveX != 0.0f || r->moveY != 0.0f;
  }
  if (flags & 0x08) {
    r->hasFill0 = true;
    r->fill0 = c.U16();
  }
  if (flags & 0x10) {
    r->hasFill1 = true;
    r->fill1 = c.U16();
  }
  if (flags & 0x20) {
    r->hasLine = true;
    r->line = c.U16();
  }
  if ((flags & 0x40) && c.Ok()) {
    // The line styles lie behind the fill styles, so they are read only if the fills succeeded.
    r->hasNewStyles = ReadFillStyles(c, &r->fills, &r->fillCount) && ReadLineStyles(c, &r->lines, &r->lineCount);
  }
  if (!c.Ok()) {
    ORV::GMemDelete(ORV::gmem, r);
    return nullptr;
  }
  return r;
}

void CKD_ZBinShape::DefineShape(const SKD_ZTagRecord* record) {
  CKD_ZCharacterMng* characters = m_poMovie ? m_poMovie->GetCharacterMng() : nullptr;
  CMwfCursor c(record->body, record->length);
  const uint16_t id = c.U16();
  // An id already defined is skipped without a report, because a timeline that starts over reads
  // its definitions again; the first one stays.
  if (!c.Ok() || !characters || id == 0 || characters->FindCharacter(id)) return;
  float bounds[4];
  for (float& b : bounds) b = static_cast<float>(static_cast<int32_t>(c.U32()));
  if (!c.Ok()) {
    ORV::Report("CKD_ZBinShape::DefineShape: the record is too short");
    return;
  }
  CKD_ZShape* shape = ORV::GMemNew<CKD_ZShape>(ORV::gmem, __FILE__, __LINE__, __func__, id, characters);
  if (!shape) {
    ORV::Report("CKD_ZBinShape::DefineShape: Unable to allocate a new character!");
    return;
  }
  // A shape the manager did not take has no other owner and is deleted here. Past this point the
  // returns must not delete it.
  if (!characters->Holds(shape)) {
    ORV::GMemDelete(ORV::gmem, shape);
    return;
  }
  shape->SetBounds(bounds[0], bounds[1], bounds[2], bounds[3]);
  SKD_ZFillStyle* fills = nullptr;
  SKD_ZLineStyle* lines = nullptr;
  uint16_t fillCount = 0, lineCount = 0;
  if (!ReadFillStyles(c, &fills, &fillCount) || !ReadLineStyles(c, &lines, &lineCount)) {
    // Frees the fills when only the line styles failed. If the fills themselves failed, this is a
    // null array with count 0.
    DeleteZFillStyles(fills, fillCount);
    ORV::Report("CKD_ZBinShape::DefineShape: the styles run past the record, the shape stays empty");
    return;
  }
  shape->SetStyles(fills, fillCount, lines, lineCount);
  const uint16_t count = c.U16();
  if (!c.Ok()) return;
  if (count < 1) ORV::Report("CKD_ZBinShape::DefineShape: ShapeRecords must be at least 1");
  // Each record takes at least its flag byte.
  if (count > 1 && c.Left() < count - 1u) ORV::Report("CKD_ZBinShape::DefineShape: the shape records run past the record");
  // The count includes the closing record, so the loop starts at 1: a count of 5 reads 4 records
  // here and leaves the fifth to the check at the end.
  for (uint32_t i = 1; i < count && c.Ok(); ++i) {
    const uint8_t flags = c.U8();
    if (!c.Ok()) break;
    CKD_ZShapeRecord* r = nullptr;
    if (flags == 0) {
      ORV::Report("CKD_ZBinShape::DefineShape: EndShapeRecord found in wrong position");
      // A zero flag byte before the end is kept as a style change that changes nothing, and
      // reading goes on.
      r = StyleChangedRecord(c, 0);
    } else if (!(flags & 0x80)) {
      // Bit 0x80 marks an edge, and among edges 0x40 marks a straight one; without 0x80 the other
      // bits are style-change flags.
      r = StyleChangedRecord(c, flags);
    } else if (flags & 0x40) {
      if (!(flags & 0x20)) ORV::Report("CKD_ZBinShape::StraightEdgeRecord: (iFlags & eGeneralLineFlag) == 0");
      const float dx = ZBinShapeFloat(c), dy = ZBinShapeFloat(c);
      if (!c.Ok()) break;
      r = ORV::GMemNew<CKD_ZStraightEdgeRecord>(ORV::gmem, __FILE__, __LINE__, __func__, dx, dy);
      if (!r) ORV::Report("CKD_ZBinShape::StraightEdgeRecord: Unable to allocate a new CKD_ZStraightEdgeRecord!");
    } else {
      // Declarators are initialised from left to right, so this order is the order of the values
      // in the record.
      const float cx = ZBinShapeFloat(c), cy = ZBinShapeFloat(c), ax = ZBinShapeFloat(c), ay = ZBinShapeFloat(c);
      if (!c.Ok()) break;
      r = ORV::GMemNew<CKD_ZCurvedEdgeRecord>(ORV::gmem, __FILE__, __LINE__, __func__, cx, cy, ax, ay);
      if (!r) ORV::Report("CKD_ZBinShape::CurvedEdgeRecord: Unable to allocate a new CKD_ZCurvedEdgeRecord!");
    }
    if (r) shape->AddRecord(r);
  }
  // Records added before the failure remain in the shape.
  if (!c.Ok()) {
    ORV::Report("CKD_ZBinShape::DefineShape: the shape records run past the record");
    return;
  }
  if (count >= 1 && c.U8() != 0) ORV::Report("CKD_ZBinShape::DefineShape: EndShapeRecord not found");
}

// The ten bytes are a 16-bit id, one 32-bit value and two 16-bit values. A longer record is
// reported but still used; a shorter one is dropped.
void CKD_ZBinShape::Bitmap(const SKD_ZTagRecord* record) {
  if (record->length != 10) ORV::Report("CKD_ZBinBitmap::Bitmap: size of the tag should be wrong!");
  if (record->length < 10) return;
  CKD_ZCharacterMng* characters = m_poMovie ? m_poMovie->GetCharacterMng() : nullptr;
  const uint16_t id = MwfU16(record->body);
  if (!characters || id == 0 || characters->FindCharacter(id)) return;
  CKD_ZBitmap* bitmap = ORV::GMemNew<CKD_ZBitmap>(ORV::gmem, __FILE__, __LINE__, __func__, id, characters, m_poMovie,
                                                  MwfU32(record->body + 2), MwfU16(record->body + 6),
                                                  MwfU16(record->body + 8));
  if (!bitmap) {
    ORV::Report("CKD_ZBinBitmap::Bitmap: Unable to allocate a new character!");
    return;
  }
  // As with shapes, a bitmap the manager did not take is deleted here.
  if (!characters->Holds(bitmap)) ORV::GMemDelete(ORV::gmem, bitmap);
}
