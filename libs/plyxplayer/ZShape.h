// CKD_ZShape: a vector shape of a menu movie: a bounding box, fill and
// line styles and an outline of style changes, straight edges and curves.
// At its first use the outline becomes meshes: each closed fill path one
// triangle strip (its points taken alternately from the front and the
// back, which covers any outline convex from its first point) with its
// colours or picture coordinates worked out per vertex, each line one
// stroked strip with miter joins. The records are freed then; drawing,
// hit tests and navigation work on the meshes.
#pragma once

#include <cstdint>

#include "libs/plyxplayer/ZCharacter.h"
#include "libs/plyxplayer/ZMesh.h"
#include "orv/GrowableArray.h"

class CKD_ZShapeRecord;
struct SKD_ZFillStyle;
struct SKD_ZGfxSprite;
struct SKD_ZLineStyle;

class CKD_ZShape : public CKD_ZCharacter {
 public:
  static constexpr int kMaxFillPoints = 50;
  static constexpr int kMaxLinePoints = 100;

  CKD_ZShape(uint16_t id, CKD_ZCharacterMng* manager);
  ~CKD_ZShape() override;

  void Init() override;
  void Uninit() override;
  bool IsDrawable() const override { return true; }
  void Draw(CKD_ZPlacedObj* instance, float dt) override;
  using CKD_ZCharacter::Intersection;
  using CKD_ZCharacter::IsPointInside;
  using CKD_ZCharacter::GetMiddlePoint;
  bool Intersection(const ORV::GMatrix& space, const ORV::GVector2& origin, const ORV::GVector2& direction,
                    ORV::GVector2* hit) override;
  bool IsPointInside(const ORV::GMatrix& space, const ORV::GVector2& point) override;
  bool GetMiddlePoint(const ORV::GMatrix& space, ORV::GVector2* middle) override;

  // Filled by the shape reader; the tables become the shape's.
  void SetBounds(float x0, float y0, float x1, float y1);
  void SetStyles(SKD_ZFillStyle* fills, uint16_t fillCount, SKD_ZLineStyle* lines, uint16_t lineCount);
  bool AddRecord(CKD_ZShapeRecord* record);

  // 1-based, null for 0 and (reported) outside the table.
  SKD_ZFillStyle* GetFillStyle(uint16_t index) const;
  SKD_ZLineStyle* GetLineStyle(uint16_t index) const;
  // Points every textured mesh at another picture.
  void SetSprite(SKD_ZGfxSprite* sprite);

  unsigned GetFillMeshCount() const { return m_oFillMeshes.size(); }
  unsigned GetLineMeshCount() const { return m_oLineMeshes.size(); }
  const SKD_ZMesh& GetFillMesh(unsigned i) const { return *m_oFillMeshes[i]; }
  const SKD_ZMesh& GetLineMesh(unsigned i) const { return *m_oLineMeshes[i]; }
  unsigned GetRecordCount() const { return m_oRecords.size(); }
  const float* GetBounds() const { return m_afBounds; }

 private:
  struct SFillPath;
  void TessellateFills();
  void TessellateLines();
  void FinishFill(SFillPath& path, const SKD_ZFillStyle* fill);
  void Stroke(const float* xy, int n, const SKD_ZLineStyle& line);
  void FreeRecords();
  void FreeMeshes();

  float m_afBounds[4] = {0, 0, 0, 0};
  uint16_t m_uFillCount = 0;
  SKD_ZFillStyle* m_pFills = nullptr;
  uint16_t m_uLineCount = 0;
  SKD_ZLineStyle* m_pLines = nullptr;
  ORV::CGrowableArray<CKD_ZShapeRecord*> m_oRecords;
  ORV::CGrowableArray<SKD_ZMesh*> m_oFillMeshes;
  ORV::CGrowableArray<SKD_ZMesh*> m_oLineMeshes;
};
