// TerrainSurfaceClass: what a wheel's ground is, as the game's rules read it.
// A wheel reports the track's own terrain type (a number of the track's
// terrain name list); the terrain table binds each type to a terrain
// material, and the surface class is that material's position in the
// terrain file (0 tarmac, 1 grass, 2 sand, 3 kerb, ...). Effects, marks,
// tyre tint, pad rumble and wheel sounds all key on the class.
#pragma once

#include <cstdint>

#include "libs/physics/TerrainMaterial.h"

namespace Physics {

// The class of a terrain type through a table of `tableSize` entries; -1
// (no surface) for no table, a negative type, a type past the table or an
// empty entry.
inline int32_t TerrainSurfaceClass(const SKD_TerrainMaterial* const* table, int32_t tableSize, int32_t terrainType) {
  if (!table || terrainType < 0 || terrainType >= tableSize) return -1;
  const SKD_TerrainMaterial* material = table[terrainType];
  return material ? material->m_iMaterialIndex : -1;
}

}  // namespace Physics
