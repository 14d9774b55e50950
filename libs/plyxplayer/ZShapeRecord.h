// The pieces of a DefineShape record: fill and line styles, and the shape
// records (style changes, straight edges, quadratic curves) that outline a
// shape. They live from the record's reading until the shape is turned
// into meshes at its first use.
#pragma once

#include <cstdint>

#include "orv/GMatrix.h"

class CKD_ZGradient;
struct SKD_ZGfxSprite;

struct SKD_ZFillStyle {
  enum : int { kNone = -1, kSolid = 0, kLinear = 16, kRadial = 18, kBitmapFirst = 64, kBitmapLast = 67 };
  int type = kNone;
  uint32_t color = 0;  // solid fills
  CKD_ZGradient* gradient = nullptr;  // owned
  SKD_ZGfxSprite* sprite = nullptr;   // bitmap fills with a picture
  ORV::GMatrix matrix{ORV::IdentityFlag};
  // Shape points to fill space: gradient space, or 0..1 across the picture.
  ORV::GMatrix inverse{ORV::IdentityFlag};

  SKD_ZFillStyle() = default;
  ~SKD_ZFillStyle();
  SKD_ZFillStyle(const SKD_ZFillStyle&) = delete;
  SKD_ZFillStyle& operator=(const SKD_ZFillStyle&) = delete;
  bool IsBitmap() const { return type >= kBitmapFirst && type <= kBitmapLast; }
};

struct SKD_ZLineStyle {
  uint32_t color = 0;  // alpha in the top byte
  uint16_t width = 0;
};

class CKD_ZShapeRecord {
 public:
  enum eKind : int { kStyleChange = 1, kStraightEdge = 2, kCurvedEdge = 3 };
  explicit CKD_ZShapeRecord(eKind kind) : m_eKind(kind) {}
  virtual ~CKD_ZShapeRecord() {}
  eKind GetKind() const { return m_eKind; }

 private:
  eKind m_eKind;
};

class CKD_ZStyleChangeRecord : public CKD_ZShapeRecord {
 public:
  CKD_ZStyleChangeRecord() : CKD_ZShapeRecord(kStyleChange) {}
  ~CKD_ZStyleChangeRecord() override;

  // The record's new styles at a 1-based index, or null for 0 and (with a
  // report) for indices outside the table.
  SKD_ZFillStyle* GetFillStyle(uint16_t index) const;
  SKD_ZLineStyle* GetLineStyle(uint16_t index) const;

  bool hasMove = false;
  float moveX = 0, moveY = 0;
  bool hasFill0 = false, hasFill1 = false, hasLine = false;
  uint16_t fill0 = 0, fill1 = 0, line = 0;
  bool hasNewStyles = false;
  uint16_t fillCount = 0, lineCount = 0;
  SKD_ZFillStyle* fills = nullptr;  // owned arrays
  SKD_ZLineStyle* lines = nullptr;
};

class CKD_ZStraightEdgeRecord : public CKD_ZShapeRecord {
 public:
  CKD_ZStraightEdgeRecord(float x, float y) : CKD_ZShapeRecord(kStraightEdge), dx(x), dy(y) {}
  float dx, dy;
};

class CKD_ZCurvedEdgeRecord : public CKD_ZShapeRecord {
 public:
  static constexpr int kMaxPoints = 20;
  CKD_ZCurvedEdgeRecord(float cx, float cy, float ax, float ay)
      : CKD_ZShapeRecord(kCurvedEdge), controlDx(cx), controlDy(cy), anchorDx(ax), anchorDy(ay) {}
  // The curve as at most 20 points relative to its start, the last its end.
  int Flatten(float* xy) const;
  float controlDx, controlDy, anchorDx, anchorDy;
};

// Style tables are arrays taken from the engine allocator.
SKD_ZFillStyle* NewZFillStyles(uint16_t count);
void DeleteZFillStyles(SKD_ZFillStyle* styles, uint16_t count);
SKD_ZLineStyle* NewZLineStyles(uint16_t count);
void DeleteZLineStyles(SKD_ZLineStyle* styles);
