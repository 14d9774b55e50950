/*
 * Draws and queries a world through precomputed visibility sets, narrowing each set by a frustum
 * test on stored world spheres. SetRenderSector turns a camera position and direction into a
 * stored sector and subsector, ChosenSet turns those into a bit set, and IsVisibleIndex decides
 * object by object. Alpha objects have no sets and pass through AlphaVisible alone. Bits and
 * spheres are matched to objects purely by list position, so they are rebuilt, copied or loaded
 * after the base world's lists. Rendering and the plain range calls rely on the stored sector,
 * while the Ex queries look up the sector of the camera they are given.
 */
#include "engine/scene/PVSWorld.h"

#include <algorithm>

#include "engine/scene/Camera.h"
#include "engine/scene/WorldSortPredicates.h"
#include "orv/Archive.h"
#include "orv/ArchiveEncodings.h"
#include "orv/Memory.h"

namespace ORV {

namespace {

// Only a full OUTSIDE rejects a sphere; every other result counts as visible.
bool PVSSphereOutside(const CBoundingSphere& sphere, const CFrustum& frustum) {
  return sphere.CalculateCollisionNormalized(frustum) == CFrustum::OUTSIDE;
}

void PVSWriteSpheres(ArchiveStream& stream, const CGrowableArray<CBoundingSphere>& spheres) {
  stream << static_cast<uint32_t>(spheres.size());
  for (unsigned i = 0; i < spheres.size() && stream.CanContinue(); ++i)
    stream << spheres[i].GetCenter() << spheres[i].GetRadius();
}

// A stored sphere array must be empty or hold one sphere per object.
void PVSReadSpheres(ArchiveStream& stream, CGrowableArray<CBoundingSphere>& spheres, unsigned objects) {
  spheres.clear();
  uint32_t count = 0;
  stream >> count;
  if (!stream.CanContinue()) return;
  // An empty array is accepted, but the visibility tests check their index against this array, so
  // no object of that list will then be drawn.
  if (count != 0 && count != objects) {
    stream.SetError(eARCHIVE_BAD_RECORD);
    return;
  }
  // Sixteen bytes are the three floats of a centre and one radius. The check comes before reserve
  // so that a damaged count does not decide the size of the allocation.
  if (!stream.CheckCount(count, 16)) return;
  if (!spheres.reserve(count)) {
    stream.SetError(eARCHIVE_LOAD_FAILED);
    return;
  }
  for (uint32_t i = 0; i < count && stream.CanContinue(); ++i) {
    GVector3 centre(0, 0, 0);
    float radius = 0.0f;
    stream >> centre >> radius;
    spheres.push_back(CBoundingSphere(centre, radius));
  }
}

// A set may not be longer than the object list needs (count / 8 + 1).
void PVSReadSet(ArchiveStream& stream, CBitArray& set, unsigned objects) {
  stream >> set;
  // With 20 objects the limit is 20 / 8 + 1 = 3 bytes. A shorter set is accepted, and the render
  // loop limits itself to the bytes that are there.
  if (stream.CanContinue() && set.size() > objects / 8 + 1) {
    set.clear();
    stream.SetError(eARCHIVE_BAD_RECORD);
  }
}

}  // namespace

// The starting rectangle spans -100000 to 100000 on both axes but holds no sectors, so every
// lookup gives -1 and the static set is used.
CPVSWorld::CPVSWorld() : m_oGrid(-100000.0f, 100000.0f, 200000.0f, 200000.0f) {}

CWorld* CPVSWorld::Create() { return GMemNew<CPVSWorld>(gmem, __FILE__, __LINE__, __func__); }

eWorldResult CPVSWorld::TransferResources(const CObjects3dManager* objects, const CObjects3dManager* alphaObjects,
                                          const CMeshManager* meshes, const CMaterialManager* materials,
                                          const CTextureManager* textures, const CWorldAnimationList* animations,
                                          const CWorldAnimatorList* animators, const void* skeletons) {
  const eWorldResult result =
      CWorld::TransferResources(objects, alphaObjects, meshes, materials, textures, animations, animators, skeletons);
  // The sets and spheres follow the lists just taken over, so they are rebuilt only once the base
  // transfer has succeeded.
  if (result == eWorldResult_Success) SyncBitArrayAndWorldSpheres();
  return result;
}

// Sets one bit per list position, null entries included, since IsVisibleIndex rejects those later.
// Ten objects, for example, give 10 / 8 + 1 = 2 bytes with bits 0 to 9 set.
void CPVSWorld::SyncBitArrayAndWorldSpheres() {
  const unsigned n = m_oObjects.GetSize();
  m_oStaticOpaque.clear();
  m_oStaticOpaque.resize(n / 8 + 1);
  for (unsigned i = 0; i < n; ++i) m_oStaticOpaque.AddBit(i);
  m_aOpaqueSpheres.clear();
  m_aAlphaSpheres.clear();
  m_aOpaqueSpheres.reserve(n);
  m_aAlphaSpheres.reserve(m_oAlphaObjects.GetSize());
  for (unsigned i = 0; i < n; ++i) {
    // A null entry still adds a default sphere; skipping it would shift all later spheres away
    // from their objects.
    CBoundingSphere sphere;
    if (m_oObjects.GetAt(i)) m_oObjects.GetAt(i)->ComputeWorldBoundingSphere(sphere, true);
    m_aOpaqueSpheres.push_back(sphere);
  }
  for (unsigned i = 0; i < m_oAlphaObjects.GetSize(); ++i) {
    CBoundingSphere sphere;
    if (m_oAlphaObjects.GetAt(i)) m_oAlphaObjects.GetAt(i)->ComputeWorldBoundingSphere(sphere, true);
    m_aAlphaSpheres.push_back(sphere);
  }
}

// The current sector index is kept, and the next SetRenderSector tests the position against the
// new grid's sector before staying with it.
void CPVSWorld::SetPVS(const CPVSSectorGrid& grid) { m_oGrid = grid; }

// Grows one sphere over the objects and turns it into a square of side 2r in the X-Z plane. The
// new subsector sets are empty, so a camera inside the sector draws no opaque objects until sets
// are supplied.
eWorldResult CPVSWorld::Sectorize(unsigned n) {
  CBoundingSphere all(GVector3(0, 0, 0), 0.0f);
  for (unsigned i = 0; i < m_oObjects.GetSize(); ++i) {
    const CObject3d* object = m_oObjects.GetAt(i);
    if (!object) continue;
    GVector3 centre = object->GetLocalBoundingSphere().GetCenter();
    centre.TransformPoint(object->GetWorldMatrix());
    all.Grow(CBoundingSphere(centre, object->GetLocalBoundingSphere().GetRadius()));
  }
  const GVector3& c = all.GetCenter();
  const float r = all.GetRadius();
  // The sector size equals the grid size, so the layout stops after one sector. Centre x 10, z 20
  // and r 5 give left 5, top 25 and side 10; r 0 lays out nothing.
  m_oGrid.Initialize(c.x - r, c.z + r, 2 * r, 2 * r, 2 * r, 2 * r, nullptr);
  m_oGrid.Sectorize(m_oObjects, n);
  return eWorldResult_Success;
}

// Tries the stored sector before searching the grid, so a camera that stays inside it costs one
// rectangle test. On a shared edge it therefore keeps its sector, where a fresh search would take
// the lower index.
void CPVSWorld::SetRenderSector(const GVector3& position, const GVector3& direction) {
  const CGrowableArray<CPVSSector>& sectors = m_oGrid.GetSectorArray();
  if (m_iCurrentSector >= 0 && static_cast<unsigned>(m_iCurrentSector) < sectors.size()) {
    const CPVSSector& current = sectors[static_cast<unsigned>(m_iCurrentSector)];
    m_iCurrentSubsector = CPVSSector::GetSubsector(direction, current.GetNumSubsectors());
    if (current.IsPointInside(position)) return;
  }
  // The subsector is worked out again after a move because the new sector may have another number
  // of subsectors. With no sector found it keeps its old value, which ChosenSet ignores while the
  // sector is -1.
  m_iCurrentSector = m_oGrid.FindSector(position);
  if (m_iCurrentSector >= 0)
    m_iCurrentSubsector =
        CPVSSector::GetSubsector(direction, sectors[static_cast<unsigned>(m_iCurrentSector)].GetNumSubsectors());
}

// The subsector number is stored without a range check; ChosenSet falls back to the static set
// when it is negative or has no set.
void CPVSWorld::SetRenderSector(const GVector3& position, int subsector) {
  const CGrowableArray<CPVSSector>& sectors = m_oGrid.GetSectorArray();
  if (m_iCurrentSector >= 0 && static_cast<unsigned>(m_iCurrentSector) < sectors.size()) {
    m_iCurrentSubsector = subsector;
    if (sectors[static_cast<unsigned>(m_iCurrentSector)].IsPointInside(position)) return;
  }
  m_iCurrentSector = m_oGrid.FindSector(position);
  if (m_iCurrentSector >= 0) m_iCurrentSubsector = subsector;
}

// The result refers into the grid or to the static set, so it must not be held across a change to
// either.
const CBitArray& CPVSWorld::ChosenSet() const {
  const CGrowableArray<CPVSSector>& sectors = m_oGrid.GetSectorArray();
  if (m_iCurrentSector >= 0 && static_cast<unsigned>(m_iCurrentSector) < sectors.size() && m_iCurrentSubsector >= 0) {
    const CBitArray* set =
        sectors[static_cast<unsigned>(m_iCurrentSector)].GetOpaqueVisibility(static_cast<unsigned>(m_iCurrentSubsector));
    if (set) return *set;
  }
  return m_oStaticOpaque;
}

// Looks up the camera's sector afresh and leaves the stored indices alone, so a query for another
// camera does not disturb the next draw. No sector, or a subsector without a set, leads to the
// static set.
const CBitArray& CPVSWorld::ChosenSetFor(const CCamera& camera) const {
  const GMatrix& world = camera.GetWorldMatrix();
  const int sector = m_oGrid.FindSector(world.GetTranslation());
  if (sector >= 0) {
    const CPVSSector& s = m_oGrid.GetSectorArray()[static_cast<unsigned>(sector)];
    const int sub = CPVSSector::GetSubsector(world.GetZAxis(), s.GetNumSubsectors());
    if (sub >= 0)
      if (const CBitArray* set = s.GetOpaqueVisibility(static_cast<unsigned>(sub))) return *set;
  }
  return m_oStaticOpaque;
}

// The bit is tested first, so the sphere test runs only for members of the set.
bool CPVSWorld::IsVisibleIndex(const CBitArray& set, unsigned i, const CFrustum& frustum) const {
  // Sets and spheres may be out of step with the lists (a set given by
  // SetOpaqueBitArray, objects added later): indices past either are not
  // visible.
  return set.GetBit(i) && i < m_aOpaqueSpheres.size() && i < m_oObjects.GetSize() && m_oObjects.GetAt(i) &&
         !PVSSphereOutside(m_aOpaqueSpheres[i], frustum);
}

bool CPVSWorld::AlphaVisible(unsigned i, const CFrustum& frustum) const {
  return i < m_aAlphaSpheres.size() && i < m_oAlphaObjects.GetSize() && m_oAlphaObjects.GetAt(i) &&
         !PVSSphereOutside(m_aAlphaSpheres[i], frustum);
}

eWorldResult CPVSWorld::Render(CRenderDevice* device, float& time, float& elapsed) {
  if (!device) return eWorldResult_Success;
  // Without both cameras nothing is drawn, yet the post-render call is still made, as it is after
  // a failed snapshot.
  if (!m_pCurrentCamera || !m_pTempCamera) {
    CallPostRender(device, time, elapsed);
    return eWorldResult_Success;
  }
  CRenderDeviceStateContext context(device);
  SetRenderSector(m_pCurrentCamera->GetTranslation(), m_pCurrentCamera->GetZAxis());
  const eWorldResult result = RenderFromCurrentSector(context, time, elapsed);
  context.CloseContext();
  return result;
}

// Draws with the sector and subsector already stored, so SetRenderSector has to come first. Opaque
// objects go in list order, then the alpha objects, which must blend over what is already drawn.
eWorldResult CPVSWorld::RenderFromCurrentSector(CRenderDeviceStateContext& context, float& time, float& elapsed) {
  CRenderDevice* device = context.GetRenderDevice();
  if (!device) return eWorldResult_Success;
  if (!SnapshotCamera()) {
    CallPostRender(device, time, elapsed);
    return eWorldResult_Success;
  }
  SetOpaqueStates(context, true);
  const CBitArray& set = ChosenSet();
  m_pTempCamera->BeginCameraUpdate(device);
  // A scene the caller has already begun is neither begun again nor ended here.
  const bool ownScene = !device->IsInScene();
  if (ownScene) device->BeginScene("CPVSWorld::RenderFromCurrentSector");
  // Read after BeginCameraUpdate, so that culling uses the device's frustum for the camera that
  // draws.
  const CFrustum frustum(device->GetFrustumWorld());

  // Bounded by the list and by the set's bits, which keeps the byte lookup below inside the set:
  // 20 objects with a 2-byte set give n = 16.
  const unsigned n = std::min(m_oObjects.GetSize(), set.size() * 8);
  const uint8_t* bytes = set.GetData();
  for (unsigned i = 0; i < n; ++i) {
    // Whole empty bytes are passed over at once.
    if ((i & 7) == 0 && bytes[i >> 3] == 0) {
      // The loop's own increment adds the eighth step: from i = 8 this gives 15, and the next pass
      // starts at 16.
      i += 7;
      continue;
    }
    if (IsVisibleIndex(set, i, frustum)) m_oObjects.GetAt(i)->Render(context, m_pTempCamera, 0);
  }

  SetAlphaStates(context);
  m_aAlphaScratch.clear();
  for (unsigned i = 0; i < m_oAlphaObjects.GetSize(); ++i)
    if (AlphaVisible(i, frustum)) m_aAlphaScratch.push_back(m_oAlphaObjects.GetAt(i));
  // Blending depends on draw order, so the farthest object has to be drawn first.
  if (m_aAlphaScratch.size() > 1)
    std::sort(m_aAlphaScratch.begin(), m_aAlphaScratch.end(),
              ReversedCameraDistance_Pred(m_pTempCamera->GetWorldMatrix().GetTranslation()));
  for (unsigned i = 0; i < m_aAlphaScratch.size(); ++i) m_aAlphaScratch[i]->Render(context, m_pTempCamera, 0);

  if (ownScene) device->EndScene();
  m_pTempCamera->EndCameraUpdate();
  CallPostRender(device, time, elapsed);
  return eWorldResult_Success;
}

// Draws list positions first to last, both included, cut off at the end of the list. It begins no
// scene and sets no camera: the frustum is whatever the device holds, and the opaque set comes
// from the last SetRenderSector.
eWorldResult CPVSWorld::RenderRange(CRenderDeviceStateContext& context, float&, float&, const CCamera* camera,
                                    unsigned first, unsigned last, uint32_t flags) {
  CRenderDevice* device = context.GetRenderDevice();
  if (!device) return eWorldResult_Success;
  const CFrustum frustum(device->GetFrustumWorld());
  if (flags & 1u) {
    m_aAlphaScratch.clear();
    for (unsigned i = first; i <= last && i < m_oAlphaObjects.GetSize(); ++i)
      if (AlphaVisible(i, frustum)) m_aAlphaScratch.push_back(m_oAlphaObjects.GetAt(i));
    // Without a camera there is no point to measure distance from, so the alpha objects stay in
    // list order.
    if (m_aAlphaScratch.size() > 1 && camera)
      std::sort(m_aAlphaScratch.begin(), m_aAlphaScratch.end(),
                ReversedCameraDistance_Pred(camera->GetWorldMatrix().GetTranslation()));
    for (unsigned i = 0; i < m_aAlphaScratch.size(); ++i) m_aAlphaScratch[i]->Render(context, camera, flags);
    return eWorldResult_Success;
  }
  const CBitArray& set = ChosenSet();
  for (unsigned i = first; i <= last && i < m_oObjects.GetSize(); ++i)
    if (IsVisibleIndex(set, i, frustum)) m_oObjects.GetAt(i)->Render(context, camera, flags);
  return eWorldResult_Success;
}

// Appends to output and leaves it untouched for a null camera. The frustum is built from the given
// camera, but the opaque set is that of the stored sector, so the answer also depends on the last
// SetRenderSector.
eWorldResult CPVSWorld::ComputeVisibilityRange(const CCamera* camera, unsigned first, unsigned last, uint32_t flags,
                                               CGrowableArray<const CObject3d*>& output) const {
  if (!camera) return eWorldResult_Success;
  CFrustum frustum;
  camera->BuildWorldFrustum(frustum);
  if (flags & 1u) {
    const unsigned start = output.size();
    for (unsigned i = first; i <= last && i < m_oAlphaObjects.GetSize(); ++i)
      if (AlphaVisible(i, frustum)) output.push_back(m_oAlphaObjects.GetAt(i));
    // Sorts only what this call appended. If output already held 4 entries and 3 were added,
    // entries 4 to 6 are sorted and the first four keep their places.
    if (output.size() - start > 1)
      std::sort(output.begin() + start, output.end(),
                ReversedCameraDistance_Pred(camera->GetWorldMatrix().GetTranslation()));
    return eWorldResult_Success;
  }
  const CBitArray& set = ChosenSet();
  for (unsigned i = first; i <= last && i < m_oObjects.GetSize(); ++i)
    if (IsVisibleIndex(set, i, frustum)) output.push_back(m_oObjects.GetAt(i));
  return eWorldResult_Success;
}

eWorldResult CPVSWorld::ComputeVisibilityRangeEx(const CCamera* camera, unsigned first, unsigned last, uint32_t flags,
                                                 CGrowableArray<uint32_t>& output) const {
  if (!camera) return eWorldResult_Success;
  CFrustum frustum;
  camera->BuildWorldFrustum(frustum);
  if (flags & 1u) {
    const unsigned start = output.size();
    for (unsigned i = first; i <= last && i < m_oAlphaObjects.GetSize(); ++i)
      if (AlphaVisible(i, frustum)) output.push_back(i);
    // The entries are indices here, so the predicate needs the alpha list to find the objects
    // whose distances it compares.
    if (output.size() - start > 1)
      std::sort(output.begin() + start, output.end(),
                ReversedCameraDistanceIndexed_Pred(camera->GetWorldMatrix().GetTranslation(), m_oAlphaObjects));
    return eWorldResult_Success;
  }
  const CBitArray& set = ChosenSetFor(*camera);
  for (unsigned i = first; i <= last && i < m_oObjects.GetSize(); ++i)
    if (IsVisibleIndex(set, i, frustum)) output.push_back(i);
  return eWorldResult_Success;
}

eWorldResult CPVSWorld::ComputeVisibilityRangeEx(const CCamera* camera, unsigned first, unsigned last, uint32_t flags,
                                                 CBitArray& output) const {
  if (!camera) return eWorldResult_Success;
  CFrustum frustum;
  camera->BuildWorldFrustum(frustum);
  if (flags & 1u) {
    // Alpha objects have no chosen set, so each bit of the range is written, in partial bytes as
    // well.
    for (unsigned i = first; i <= last && i < m_oAlphaObjects.GetSize(); ++i)
      AlphaVisible(i, frustum) ? output.AddBit(i) : output.ClearBit(i);
    return eWorldResult_Success;
  }
  const CBitArray& set = ChosenSetFor(*camera);
  for (unsigned i = first; i <= last && i < m_oObjects.GetSize(); ++i) {
    const unsigned byteStart = i & ~7u;
    // For the range 5 to 18, bits 8 to 15 form a whole byte and are all written, while 5 to 7 and
    // 16 to 18 are partial. The test uses last, not the list size: with 20 objects and last 23,
    // bits 16 to 19 count as a whole byte.
    const bool wholeByte = byteStart >= first && byteStart + 7 <= last;
    if (wholeByte) {
      IsVisibleIndex(set, i, frustum) ? output.AddBit(i) : output.ClearBit(i);
    } else if (set.GetBit(i)) {
      // At the partial bytes of the range only the chosen set's members are
      // written; the other bits keep their value.
      IsVisibleIndex(set, i, frustum) ? output.AddBit(i) : output.ClearBit(i);
    }
  }
  return eWorldResult_Success;
}

// The sets and spheres fit the target only if its lists match this world's, so the base copy has
// to run first. The indices are reset so that the target searches for its own sector at the next
// SetRenderSector.
void CPVSWorld::CopyPVSInto(CPVSWorld& target) const {
  target.m_oGrid = m_oGrid;
  target.m_oStaticOpaque = m_oStaticOpaque;
  target.m_aOpaqueSpheres = m_aOpaqueSpheres;
  target.m_aAlphaSpheres = m_aAlphaSpheres;
  target.m_iCurrentSector = -1;
  target.m_iCurrentSubsector = -1;
}

eWorldResult CPVSWorld::Copy(CWorld& target) const {
  const eWorldResult result = CWorld::Copy(target);
  // A target of another world class receives the base part only. Copying onto itself is skipped,
  // which also keeps the current sector from being reset.
  if (CPVSWorld* pvs = dynamic_cast<CPVSWorld*>(&target); pvs && pvs != this) CopyPVSInto(*pvs);
  return result;
}

eWorldResult CPVSWorld::Instance(CWorld& target) const {
  const eWorldResult result = CWorld::Instance(target);
  if (CPVSWorld* pvs = dynamic_cast<CPVSWorld*>(&target); pvs && pvs != this) CopyPVSInto(*pvs);
  return result;
}

// ---------------------------------------------------------------- archive

SerializeResult CPVSWorld::Save(ArchiveStream& stream) const {
  // The base record goes first because Load needs the object counts from it to check the sets and
  // spheres that follow.
  stream.GetOwner()->SaveBaseInterface(static_cast<const CWorld*>(this), ClassId::CWorld);
  stream << m_oGrid.GetTopLeftX() << m_oGrid.GetTopLeftY() << m_oGrid.GetWidth() << m_oGrid.GetHeight();
  const CGrowableArray<CPVSSector>& sectors = m_oGrid.GetSectorArray();
  stream << static_cast<uint32_t>(sectors.size());
  for (unsigned s = 0; s < sectors.size() && stream.CanContinue(); ++s) {
    const CPVSSector& sector = sectors[s];
    stream << sector.GetTopLeftX() << sector.GetTopLeftY() << sector.GetWidth() << sector.GetHeight();
    // Load refuses the record unless these two numbers agree.
    stream << static_cast<uint32_t>(sector.GetSubsectorCount()) << static_cast<uint32_t>(sector.GetNumSubsectors());
    for (unsigned i = 0; i < sector.GetNumSubsectors(); ++i) stream << sector.GetOpaqueSubsectors()[i];
  }
  stream << m_oStaticOpaque;
  PVSWriteSpheres(stream, m_aOpaqueSpheres);
  PVSWriteSpheres(stream, m_aAlphaSpheres);
  return SerializeResult{ClassId::CPVSWorld, 0, nullptr};
}

SerializeResult CPVSWorld::Load(ArchiveStream& stream, unsigned) {
  stream.GetOwner()->LoadInterface(static_cast<CWorld*>(this), ClassId::CWorld, Archive::eINTERFACE_BASE);
  const unsigned objects = m_oObjects.GetSize();
  float left = 0, top = 0, width = 0, height = 0;
  uint32_t sectorCount = 0;
  stream >> left >> top >> width >> height >> sectorCount;
  // The sectors collect in a local list and reach the grid only after the whole record has been
  // read, so a broken record leaves no partial grid.
  CGrowableArray<CPVSSector> sectors;
  // A sector is at least 24 bytes: its rectangle and two counts.
  if (stream.CanContinue() && stream.CheckCount(sectorCount, 24) &&
      !sectors.reserve(stream.AllocationStep(sectorCount, sizeof(CPVSSector))))
    stream.SetError(eARCHIVE_LOAD_FAILED);
  CGrowableArray<CBitArray> sets;
  for (uint32_t s = 0; s < sectorCount && stream.CanContinue(); ++s) {
    float l = 0, t = 0, w = 0, h = 0;
    uint32_t counted = 0, setCount = 0;
    stream >> l >> t >> w >> h >> counted >> setCount;
    if (!stream.CanContinue()) break;
    // The merged count and the stored sets are one number written twice.
    if (counted != setCount) {
      stream.SetError(eARCHIVE_BAD_RECORD);
      break;
    }
    if (!stream.CheckCount(setCount, 4)) break;
    sets.clear();
    // Starts with no more than one allocation step and lets the loop below add sets as they are
    // really read. It never exceeds setCount, so sets ends with exactly that many entries.
    if (!sets.resize(std::min<uint32_t>(setCount, stream.AllocationStep(setCount, sizeof(CBitArray))))) {
      stream.SetError(eARCHIVE_LOAD_FAILED);
      break;
    }
    for (uint32_t i = 0; i < setCount && stream.CanContinue(); ++i) {
      if (i >= sets.size() && !sets.resize(i + 1)) {
        stream.SetError(eARCHIVE_LOAD_FAILED);
        break;
      }
      PVSReadSet(stream, sets[i], objects);
    }
    if (!stream.CanContinue()) break;
    CPVSSector sector(l, t, w, h);
    if (!sector.SetSubsectors(sets) || !sectors.push_back(sector)) stream.SetError(eARCHIVE_LOAD_FAILED);
  }
  CBitArray staticSet;
  if (stream.CanContinue()) PVSReadSet(stream, staticSet, objects);
  // The spheres are read straight into the members, unlike the grid and the static set, which is
  // why the failure branch has to clear them.
  if (stream.CanContinue()) PVSReadSpheres(stream, m_aOpaqueSpheres, objects);
  if (stream.CanContinue()) PVSReadSpheres(stream, m_aAlphaSpheres, m_oAlphaObjects.GetSize());
  if (stream.CanContinue()) {
    // The zero sector sizes are not used, because a given list is copied before any layout.
    m_oGrid.Initialize(left, top, width, height, 0.0f, 0.0f, &sectors);
    m_oStaticOpaque = staticSet;
  } else {
    // Returns to the constructor's empty grid. With the static set and the spheres cleared as
    // well, no object passes the visibility tests.
    m_oGrid = CPVSSectorGrid(-100000.0f, 100000.0f, 200000.0f, 200000.0f);
    m_oStaticOpaque.clear();
    m_aOpaqueSpheres.clear();
    m_aAlphaSpheres.clear();
  }
  // An index from before the load could point at an unrelated sector, so the next SetRenderSector
  // has to search.
  m_iCurrentSector = -1;
  m_iCurrentSubsector = -1;
  return SerializeResult{ClassId::CPVSWorld, 0, nullptr};
}

}  // namespace ORV
