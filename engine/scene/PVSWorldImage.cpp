// The memory-image walk of PVS worlds (232 bytes): the world part (160),
// the sector grid at 160 (its rectangle, then the sectors at 176 as a
// growable array of 32-byte sectors: rectangle, subsector count and the
// subsector sets at 20), the static opaque set at 188, the current sector
// and subsector at 200 and 204 (-1 once loaded, whatever the image held)
// and the opaque and alpha world spheres at 208 and 220 (16 bytes each).
// Sets are growable arrays of bytes. As with a world record, sets longer
// than the object list and sphere arrays of another length are refused.
#include "engine/scene/PVSWorld.h"
#include "engine/scene/WorldImage.h"
#include "orv/GArchive.h"
#include "orv/ImageValues.h"

namespace ORV {

namespace {

void WalkPVSImageSpheres(GArchive& archive, unsigned offset, CGrowableArray<CBoundingSphere>& spheres,
                         unsigned objects) {
  archive.Array(offset, spheres, 16, [](GArchive& a, CBoundingSphere& sphere) {
    GVector3 centre = sphere.GetCenter();
    float radius = sphere.GetRadius();
    SerializeValue(a, 0, centre);
    a.Plain(12, radius);
    if (a.IsLoading()) sphere.Assign(centre, radius);
  });
  if (archive.IsLoading() && !archive.WalkFailed() && spheres.size() != 0 && spheres.size() != objects)
    archive.FailWalk();
}

}  // namespace

unsigned CPVSWorld::Serialize(GArchive& archive) {
  WalkWorldImagePart(*this, archive);
  if (archive.GetMode() == GArchive::Mode::Sizing) return 232;
  const bool loading = archive.IsLoading();
  const unsigned objects = m_oObjects.GetSize();
  float rectangle[4] = {m_oGrid.GetTopLeftX(), m_oGrid.GetTopLeftY(), m_oGrid.GetWidth(), m_oGrid.GetHeight()};
  for (unsigned i = 0; i < 4; ++i) archive.Plain(160 + 4 * i, rectangle[i]);
  CGrowableArray<CPVSSector> sectors;
  if (!loading) sectors = m_oGrid.GetSectorArray();
  archive.Array(176, sectors, 32, [objects](GArchive& a, CPVSSector& sector) {
    float r[4] = {sector.GetTopLeftX(), sector.GetTopLeftY(), sector.GetWidth(), sector.GetHeight()};
    for (unsigned i = 0; i < 4; ++i) a.Plain(4 * i, r[i]);
    uint32_t count = sector.GetSubsectorCount();
    a.Plain(16, count);
    CGrowableArray<CBitArray> sets;
    if (!a.IsLoading()) sets = sector.GetOpaqueSubsectors();
    a.Array(20, sets, 12, [objects](GArchive& inner, CBitArray& set) { WalkWorldImageSet(inner, 0, set, objects); });
    if (!a.IsLoading() || a.WalkFailed()) return;
    // The count and the stored sets are one number written twice.
    sector = CPVSSector(r[0], r[1], r[2], r[3]);
    if (count != sets.size() || !sector.SetSubsectors(sets)) a.FailWalk();
  });
  CBitArray staticSet;
  if (!loading) staticSet = m_oStaticOpaque;
  WalkWorldImageSet(archive, 188, staticSet, objects);
  int32_t current[2] = {m_iCurrentSector, m_iCurrentSubsector};
  archive.Plain(200, current[0]);
  archive.Plain(204, current[1]);
  CGrowableArray<CBoundingSphere> opaque, alpha;
  if (!loading) {
    opaque = m_aOpaqueSpheres;
    alpha = m_aAlphaSpheres;
  }
  WalkPVSImageSpheres(archive, 208, opaque, objects);
  WalkPVSImageSpheres(archive, 220, alpha, m_oAlphaObjects.GetSize());
  if (loading && !archive.WalkFailed()) {
    if (m_oGrid.Initialize(rectangle[0], rectangle[1], rectangle[2], rectangle[3], 0.0f, 0.0f, &sectors) !=
        ePVSSectorGrid_Success)
      archive.FailWalk();
    m_oStaticOpaque = staticSet;
    m_aOpaqueSpheres.swap(opaque);
    m_aAlphaSpheres.swap(alpha);
  }
  if (loading) {
    m_iCurrentSector = -1;
    m_iCurrentSubsector = -1;
  }
  return 232;
}

}  // namespace ORV
