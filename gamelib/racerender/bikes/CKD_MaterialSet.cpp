/*
 * Keeps a list of distinct materials and four columns of diffuse colour bytes in step, so that one
 * index serves both. Adding a mesh's material first searches the list, then makes room, then
 * appends, and the bytes follow only if the list really grew.
 */
#include "gamelib/racerender/bikes/CKD_MaterialSet.h"

#include "engine/render/Material.h"
#include "engine/scene/Mesh.h"

CKD_MaterialSet::CKD_MaterialSet(unsigned reserve) { Reserve(reserve); }

void CKD_MaterialSet::Reserve(unsigned n) {
  if (n <= m_uCapacity) return;
  ORV::CMaterialManager::Reserve(n);
  for (std::vector<uint8_t>& table : m_aTables) table.reserve(n);
  m_uCapacity = n;
}

void CKD_MaterialSet::Grow() {
  // A capacity of 0 doubles to 0, so the minimum of 16 applies; later steps give 32, then 64.
  const unsigned doubled = m_uCapacity * 2;
  Reserve(doubled < kMinGrowth ? kMinGrowth : doubled);
}

int32_t CKD_MaterialSet::AddMeshMaterials(const ORV::CGrowableArray<ORV::CMesh*>* meshes) {
  if (!meshes) return -1;
  int32_t last = -1;
  for (unsigned m = 0; m < meshes->size(); ++m) {
    const ORV::CMesh* mesh = (*meshes)[m];
    ORV::CMaterial* material = mesh ? mesh->GetMaterial() : nullptr;
    if (!material) continue;
    int32_t listed = -1;
    for (unsigned i = 0; i < GetSize() && listed < 0; ++i)
      if (GetAt(i) == material) listed = static_cast<int32_t>(i);
    if (listed >= 0) {
      last = listed;
      continue;
    }
    if (GetSize() >= m_uCapacity) Grow();
    const unsigned before = GetSize();
    Add(material);
    // A list that could not grow keeps its tables in step with it.
    if (GetSize() == before) continue;
    const uint32_t colour = material->GetDiffuse(0).m_dwColor;
    // The packed colour holds alpha in its top byte, then red, green and blue: 0x80FF4020 records
    // 0xFF, 0x40, 0x20 and alpha 0x80.
    m_aTables[TABLE_RED].push_back(static_cast<uint8_t>(colour >> 16));
    m_aTables[TABLE_GREEN].push_back(static_cast<uint8_t>(colour >> 8));
    m_aTables[TABLE_BLUE].push_back(static_cast<uint8_t>(colour));
    m_aTables[TABLE_ALPHA].push_back(static_cast<uint8_t>(colour >> 24));
    last = static_cast<int32_t>(GetSize()) - 1;
  }
  return last;
}

uint8_t CKD_MaterialSet::GetByte(unsigned table, unsigned index) const {
  return table < kTables && index < m_aTables[table].size() ? m_aTables[table][index] : 0;
}
