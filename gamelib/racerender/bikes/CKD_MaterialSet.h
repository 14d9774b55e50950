// CKD_MaterialSet: the materials of a set of meshes, each listed once, with
// four byte tables beside the list that record each material's diffuse
// colour as it was when it joined: red, green, blue and alpha. The bike
// graphics scale their materials' alpha from the recorded base alpha
// (table 3) and tint from the recorded colour, so repeated fades never
// drift from the original.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/render/MaterialManager.h"
#include "orv/GrowableArray.h"

namespace ORV {
class CMesh;
}

class CKD_MaterialSet : public ORV::CMaterialManager {
 public:
  enum ETable : unsigned { TABLE_RED = 0, TABLE_GREEN = 1, TABLE_BLUE = 2, TABLE_ALPHA = 3, kTables = 4 };
  // The tables grow by doubling, from at least this many entries.
  static constexpr unsigned kMinGrowth = 16;

  explicit CKD_MaterialSet(unsigned reserve = 0);

  // Room for n entries in every table (never shrinks).
  void Reserve(unsigned n);
  // Appends every material of the meshes that is not listed yet, with its
  // bytes. The set index of the last material met (listed before or just
  // now); -1 without a mesh array or when no mesh has a material.
  int32_t AddMeshMaterials(const ORV::CGrowableArray<ORV::CMesh*>* meshes);
  // The byte of table t recorded for material i; 0 outside the set.
  uint8_t GetByte(unsigned table, unsigned index) const;
  unsigned GetCapacity() const { return m_uCapacity; }

 private:
  void Grow();

  std::vector<uint8_t> m_aTables[kTables];
  unsigned m_uCapacity = 0;
};
