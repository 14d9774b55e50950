/*
 * Keeps two parallel tables, one of running mesh-list ends and one of squared end distances, and
 * turns a camera into one range of the mesh list to draw. Render takes the fixed level or asks
 * GetLODLevel, which measures the distance, corrects it for the view and scans the distances;
 * GetMeshesRange then turns the level into indices. Adding or removing a level edits both tables
 * and the mesh list together, since an entry out of step would shift the meshes of later levels.
 * Loaded tables are checked against the mesh list before use.
 */
#include "engine/scene/LODModel3d.h"

#include <cmath>

#include "engine/scene/Camera.h"
#include "engine/scene/Mesh.h"
#include "orv/Archive.h"
#include "orv/ArchiveCollections.h"

namespace ORV {

const float CLODModel3d::DEFAULT_REFERENCE_TANGENT_HALF_FOV = std::tan(0.39269909f);
bool CLODModel3d::m_FOVCorrectionEnabled = true;
// Must stay below the constant it copies: statics of one source file are initialised in the order
// of their definitions.
float CLODModel3d::m_referenceTangentHalfFov = CLODModel3d::DEFAULT_REFERENCE_TANGENT_HALF_FOV;

CLODModel3d::CLODModel3d() : m_uActiveLevel(LODLEVEL_AUTO) {}

CLODModel3d::~CLODModel3d() {
  // Going from the last level down means no later ends have to be shifted; with three levels i
  // runs 2, 1, 0, and with none the loop never starts.
  for (unsigned i = GetNumLODs(); i-- > 0;) RemoveLODLevel(i);
}

CObject3d* CLODModel3d::Create() { return GMemNew<CLODModel3d>(gmem, __FILE__, __LINE__, __func__); }

void CLODModel3d::SetActiveLOD(unsigned level) {
  // LODLEVEL_AUTO is larger than any count, so it needs its own test or it would be clamped. With
  // three levels, 7 is stored as 3.
  m_uActiveLevel = (level == LODLEVEL_AUTO || level < GetNumLODs()) ? level : GetNumLODs();
}

// ---------------------------------------------------------------- choosing

float CLODModel3d::CalculateTangentHalfFOV(const CCamera* camera) {
  const SFrustumParams& f = camera->GetFrustumParams();
  // An orthographic camera's top is half its view height.
  if (camera->GetProjectionType() != eCameraProj_Perspective) return f.m_fTop;
  if (f.m_fNear == 0.0f) return DEFAULT_REFERENCE_TANGENT_HALF_FOV;
  return std::fabs(f.m_fTop / f.m_fNear);
}

float CLODModel3d::CalculateSwitchDistanceCorrection(float t) {
  if (!m_FOVCorrectionEnabled || std::fabs(t) < 0.001f) return 1.0f;
  // Half the reference tangent gives 2, so ends reach twice as far: the caller divides the squared
  // distance by 4, and a model 100 away counts as 50. Tangents near zero were turned away above,
  // before they could blow up this quotient.
  return m_referenceTangentHalfFov / t;
}

unsigned CLODModel3d::GetLODLevelBySquareDistance(float squaredDistance, float tangentHalfFov) const {
  const float c = tangentHalfFov == USE_REFERENCE_FOV_TANGENT ? 1.0f : CalculateSwitchDistanceCorrection(tangentHalfFov);
  const float x = squaredDistance / (c * c);
  const unsigned levels = GetNumLODs();
  // Relies on ends in ascending order, which insertion keeps. With squared ends 100 and 400, a
  // value of exactly 100 already belongs to level 1.
  for (unsigned i = 0; i < levels; ++i)
    if (x < m_afSquaredEnds[i]) return i;
  return levels;
}

unsigned CLODModel3d::GetLODLevel(const CCamera* camera) const {
  if (!camera) return GetLODLevelBySquareDistance(0.0f, USE_REFERENCE_FOV_TANGENT);
  CBoundingSphere sphere;
  ComputeWorldBoundingSphere(sphere, true);
  // Without perspective, distance does not change the size on screen, so a fixed 1 is used and the
  // view height alone decides. A half height of 5 against the default reference of about 0.414
  // acts like a distance of about 12.07.
  float d = 1.0f;
  if (camera->GetProjectionType() == eCameraProj_Perspective)
    d = (sphere.GetCenter() - camera->GetWorldMatrix().GetTranslation()).Length();
  const float t = m_FOVCorrectionEnabled ? CalculateTangentHalfFOV(camera) : USE_REFERENCE_FOV_TANGENT;
  return GetLODLevelBySquareDistance(d * d, t);
}

float CLODModel3d::GetLODEndDistance(unsigned level) const {
  const unsigned levels = GetNumLODs();
  if (levels == 0) return 0.0f;
  return std::sqrt(m_afSquaredEnds[level < levels ? level : levels - 1]);
}

float CLODModel3d::GetLODStartDistance(unsigned level) const {
  if (level == 0 || GetNumLODs() == 0) return 0.0f;
  return GetLODEndDistance(level - 1);
}

std::pair<unsigned, unsigned> CLODModel3d::GetMeshesRange(unsigned level) const {
  if (level >= m_auLevelEnds.size()) return {0, 0};
  // A level begins where the one before it ends: ends 2, 5, 8 give level 1 the meshes 2 to 4.
  // Equal neighbouring ends make an empty level.
  const unsigned first = level ? m_auLevelEnds[level - 1] : 0;
  return {first, m_auLevelEnds[level]};
}

void CLODModel3d::GetLODMeshes(unsigned level, CGrowableArray<CMesh*>& out) const {
  out.clear();
  if (level >= GetNumLODs()) return;
  const auto range = GetMeshesRange(level);
  for (unsigned i = range.first; i < range.second && i < m_apMeshes.size(); ++i) out.push_back(m_apMeshes[i]);
}

// ---------------------------------------------------------------- levels

unsigned CLODModel3d::AddLODLevelBySquareDistance(const CGrowableArray<CMesh*>& meshes, float squaredEnd,
                                                  bool recompute) {
  const unsigned p = GetLODLevelBySquareDistance(squaredEnd, USE_REFERENCE_FOV_TANGENT);
  const unsigned levels = GetNumLODs();
  // The mesh position must be worked out before either table changes. With ends 2, 5 and squared
  // distances 100, 400, adding three meshes at 225 gives p = 1 and k = 2; the new end 5 goes in
  // and the old 5 becomes 8, so the ends read 2, 5, 8.
  const unsigned k = p == 0 ? 0 : (p == levels ? m_apMeshes.size() : m_auLevelEnds[p - 1]);
  const unsigned n = meshes.size();
  m_auLevelEnds.insert(m_auLevelEnds.begin() + p, k + n);
  for (unsigned i = p + 1; i < m_auLevelEnds.size(); ++i) m_auLevelEnds[i] += n;
  m_afSquaredEnds.insert(m_afSquaredEnds.begin() + p, squaredEnd);
  for (unsigned i = 0; i < n; ++i) {
    // The model holds one reference per listed mesh, given back by RemoveLODLevel. Null entries
    // are kept, so the ends still count them.
    if (meshes[i]) meshes[i]->AddRef();
    m_apMeshes.insert(m_apMeshes.begin() + k + i, meshes[i]);
  }
  if (recompute) RecomputeBoundingVolumes(RECOMPUTE_SPHERE | RECOMPUTE_BOX);
  return p;
}

void CLODModel3d::RemoveLODLevel(unsigned level) {
  if (level >= GetNumLODs()) return;
  const auto range = GetMeshesRange(level);
  const unsigned stop = range.second < m_apMeshes.size() ? range.second : m_apMeshes.size();
  const unsigned start = range.first < stop ? range.first : stop;
  for (unsigned i = start; i < stop; ++i)
    if (m_apMeshes[i]) m_apMeshes[i]->Release();
  m_apMeshes.erase(m_apMeshes.begin() + start, m_apMeshes.begin() + stop);
  m_auLevelEnds.erase(m_auLevelEnds.begin() + level);
  m_afSquaredEnds.erase(m_afSquaredEnds.begin() + level);
  // Taken from the table and not from the clamped bounds, because the later ends were counted with
  // the full size. Removing level 1 from ends 2, 5, 8 leaves 2, 8 and then 2, 5.
  const unsigned removed = range.second - range.first;
  for (unsigned i = level; i < m_auLevelEnds.size(); ++i) m_auLevelEnds[i] -= removed;
}

// ---------------------------------------------------------------- drawing

void CLODModel3d::Render(const CRenderDeviceStateContext& context, const CCamera* camera, uint32_t flags) const {
  if (IsHidden()) return;
  GetWorldMatrix();
  const unsigned level = m_uActiveLevel == LODLEVEL_AUTO ? GetLODLevel(camera) : m_uActiveLevel;
  if (level >= GetNumLODs()) return;
  const auto range = GetMeshesRange(level);
  RenderMeshes(context, range.first, range.second, flags);
}

void CLODModel3d::Copy(CObject3d& target, CWorld* world) const {
  CModel3d::Copy(target, world);
  CLODModel3d* model = dynamic_cast<CLODModel3d*>(&target);
  // A target that is no LOD model keeps just the base part copied above.
  if (!model || model == this) return;
  model->m_auLevelEnds = m_auLevelEnds;
  model->m_afSquaredEnds = m_afSquaredEnds;
  model->m_uActiveLevel = m_uActiveLevel;
}

void CLODModel3d::Instance(CObject3d& target) const {
  CModel3d::Instance(target);
  CLODModel3d* model = dynamic_cast<CLODModel3d*>(&target);
  if (!model || model == this) return;
  model->m_auLevelEnds = m_auLevelEnds;
  model->m_afSquaredEnds = m_afSquaredEnds;
  model->m_uActiveLevel = m_uActiveLevel;
}

// ---------------------------------------------------------------- archive

SerializeResult CLODModel3d::Save(ArchiveStream& stream) const {
  stream.GetOwner()->SaveBaseInterface(static_cast<const CModel3d*>(this), ClassId::CModel3d);
  stream << m_auLevelEnds << m_afSquaredEnds << m_uActiveLevel;
  return SerializeResult{ClassId::CLODModel3d, 0, nullptr};
}

SerializeResult CLODModel3d::Load(ArchiveStream& stream, unsigned int) {
  // The base record is read first, as Save wrote it; the level check below needs the base's mesh
  // list.
  stream.GetOwner()->LoadInterface(static_cast<CModel3d*>(this), ClassId::CModel3d, Archive::eINTERFACE_BASE);
  stream >> m_auLevelEnds >> m_afSquaredEnds >> m_uActiveLevel;
  if (!stream.CanContinue()) return SerializeResult{ClassId::CLODModel3d, 0, nullptr};
  if (const char* why = CheckLoadedLevels()) {
    // The levels cannot be trusted: the model keeps none.
    m_auLevelEnds.clear();
    m_afSquaredEnds.clear();
    m_uActiveLevel = LODLEVEL_AUTO;
    return SerializeResult{ClassId::CLODModel3d, 2, why};
  }
  return SerializeResult{ClassId::CLODModel3d, 0, nullptr};
}

const char* CLODModel3d::CheckLoadedLevels() const {
  if (m_auLevelEnds.size() != m_afSquaredEnds.size()) return "LOD level ends and distances differ in number.";
  uint32_t previous = 0;
  for (unsigned i = 0; i < m_auLevelEnds.size(); ++i) {
    if (m_auLevelEnds[i] < previous) return "LOD level ends go backwards.";
    previous = m_auLevelEnds[i];
  }
  // The ends never decrease here, so the last one is the largest and a single comparison covers
  // them all.
  if (previous > m_apMeshes.size()) return "LOD level ends exceed the meshes.";
  if (m_uActiveLevel != LODLEVEL_AUTO && m_uActiveLevel > GetNumLODs()) return "Active LOD level out of range.";
  return nullptr;
}

}  // namespace ORV
