// The memory-image walk of sectorized worlds (216 bytes): the world part
// (160), the grid's rectangle at 160 and its sectors at 176 (a growable
// array of 28-byte sectors: rectangle, then the set of their objects at
// 16), the show-sectors byte at 188, the visible set at 192 and the sector
// camera at 204, never imaged (the loaded world's own is made when it is
// initialised). Sets longer than the object list are refused, as a world
// record's are.
#include "engine/scene/SectorizedWorld.h"
#include "engine/scene/WorldImage.h"
#include "orv/GArchive.h"

namespace ORV {

namespace {

// A sector as the walk carries it (sectors have no empty form).
struct SectorImageEntry {
  float rectangle[4] = {0, 0, 0, 0};
  CBitArray objects;
};

}  // namespace

unsigned CSectorizedWorld::Serialize(GArchive& archive) {
  WalkWorldImagePart(*this, archive);
  if (archive.GetMode() == GArchive::Mode::Sizing) return 216;
  const bool loading = archive.IsLoading();
  const unsigned objects = m_oObjects.GetSize();
  float rectangle[4] = {m_oGrid.GetTopLeftX(), m_oGrid.GetTopLeftY(), m_oGrid.GetWidth(), m_oGrid.GetHeight()};
  for (unsigned i = 0; i < 4; ++i) archive.Plain(160 + 4 * i, rectangle[i]);
  CGrowableArray<SectorImageEntry> sectors;
  if (!loading) {
    const CGrowableArray<CSector>& source = m_oGrid.GetSectorArray();
    if (!sectors.resize(source.size())) archive.FailWalk();
    for (unsigned i = 0; i < sectors.size(); ++i) {
      const CSector& s = source[i];
      sectors[i].rectangle[0] = s.GetTopLeftX();
      sectors[i].rectangle[1] = s.GetTopLeftY();
      sectors[i].rectangle[2] = s.GetWidth();
      sectors[i].rectangle[3] = s.GetHeight();
      sectors[i].objects = s.GetObjects();
    }
  }
  archive.Array(176, sectors, 28, [objects](GArchive& a, SectorImageEntry& sector) {
    for (unsigned i = 0; i < 4; ++i) a.Plain(4 * i, sector.rectangle[i]);
    WalkWorldImageSet(a, 16, sector.objects, objects);
  });
  archive.Plain(188, m_bShowSectors);
  CBitArray visible = m_oVisible;
  WalkWorldImageSet(archive, 192, visible, objects);
  archive.Blank(204);
  if (loading && !archive.WalkFailed()) {
    CSectorGrid grid(rectangle[0], rectangle[1], rectangle[2], rectangle[3]);
    if (!grid.GetSectorArray().reserve(sectors.size())) archive.FailWalk();
    for (unsigned i = 0; i < sectors.size() && !archive.WalkFailed(); ++i) {
      const float* r = sectors[i].rectangle;
      if (!grid.GetSectorArray().push_back(CSector(r[0], r[1], r[2], r[3]))) archive.FailWalk();
    }
    if (!archive.WalkFailed()) {
      m_oGrid = grid;
      // Copies carry rectangles only: the sets come across one by one.
      for (unsigned i = 0; i < sectors.size(); ++i) m_oGrid.GetSectorArray()[i].GetObjects() = sectors[i].objects;
      m_oVisible = visible;
    }
  }
  return 216;
}

}  // namespace ORV
