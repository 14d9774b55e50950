// ORV::CSectorizedWorld: a world whose ground plane (X-Z) is divided into a
// regular grid of sectors, each with the set of objects that may lie in
// it. A render draws, sphere-culled, only the objects of the sectors the
// camera's frustum reaches; it has no alpha pass and no shadow pass.
// Sectorize builds the grid once from the objects present; the sets index
// the object list, which must not change afterwards.
//
// The record (version 2) carries the grid and its sets after the world
// record; a version-1 record is empty and loads a world without objects or
// grid, to be sectorized again.
#pragma once

#include "engine/scene/BitArray.h"
#include "engine/scene/SectorGrid.h"
#include "engine/scene/World.h"
#include "orv/OrvExport.h"

namespace ORV {

class ORV_API CSectorizedWorld : public CWorld {
 public:
  static constexpr unsigned kRecordVersion = 2;

  CSectorizedWorld() : m_oGrid(0, 0, 0, 0) {}
  ~CSectorizedWorld() override;

  unsigned GetClassId() const override { return ClassId::CSectorizedWorld; }
  static CWorld* Create();

  // The world's, then the sector camera (failure when the camera class is
  // not registered).
  eWorldResult Initialize() override;
  // Draws the objects of the visible sectors; opens a device scene when
  // none is open. Answers 1.
  eWorldResult Render(CRenderDevice* device, float& time, float& elapsed) override;
  // One grid around every object with sectors of sw x sh, then the sets.
  eWorldResult Sectorize(float sectorWidth, float sectorHeight);
  eWorldResult BuildPVS(const char*) { return eWorldResult_Failure; }

  const CSectorGrid& GetGrid() const { return m_oGrid; }
  CSectorGrid& GetGrid() { return m_oGrid; }
  CCamera* GetSectorCamera() const { return m_pSectorCamera; }

  SerializeResult Load(ArchiveStream& stream, unsigned version);
  SerializeResult Save(ArchiveStream& stream) const;
  // Memory image (216 bytes): the world, the grid at 160 (its sectors at
  // 176), the show flag at 188 and the visible set at 192; the sector
  // camera at 204 is never imaged (a loaded world makes its own).
  unsigned Serialize(GArchive& archive) override;

 private:
  CSectorGrid m_oGrid;
  bool m_bShowSectors = false;
  CBitArray m_oVisible;
  CCamera* m_pSectorCamera = nullptr;
};

}  // namespace ORV
