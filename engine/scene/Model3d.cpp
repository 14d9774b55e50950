/*
 * Manages a model's counted mesh list and the box around it, and serves drawing, bounds, picking,
 * copying and archiving from them. Each non-null entry of m_apMeshes owns one reference, so code
 * that fills or empties the list must adjust the counts with it. After RemoveMesh the caller has
 * to ask for new volumes, because IntersectLine rejects lines by the stored box before it looks at
 * a mesh. Drawing and picking cover the model's own meshes, while the volumes also enclose its
 * children.
 */
#include "engine/scene/Model3d.h"

#include "engine/render/RenderDevice.h"
#include "engine/scene/Mesh.h"
#include "engine/scene/MeshManager.h"
#include "engine/scene/World.h"
#include "orv/Archive.h"
#include "orv/ArchiveCollections.h"
#include "orv/ArchiveEncodings.h"

namespace ORV {

// Starts with the origin point as box, the same value a recompute gives a model without meshes and
// children.
CModel3d::CModel3d() : m_oLocalBox(GVector3(0, 0, 0), GVector3(0, 0, 0)) {}

CModel3d::~CModel3d() { ReleaseMeshes(); }

CObject3d* CModel3d::Create() { return GMemNew<CModel3d>(gmem, __FILE__, __LINE__, __func__); }

void CModel3d::ReleaseMeshes() {
  for (unsigned i = 0; i < m_apMeshes.size(); ++i)
    if (m_apMeshes[i]) m_apMeshes[i]->Release();
  m_apMeshes.clear();
}

const CMesh* CModel3d::AddMesh(CMesh* mesh, bool recompute) {
  // The reference is taken only once the list has accepted the entry, so a failed append leaves
  // the count alone.
  if (mesh && m_apMeshes.push_back(mesh)) mesh->AddRef();
  if (recompute) RecomputeBoundingVolumes(RECOMPUTE_SPHERE | RECOMPUTE_BOX);
  return mesh;
}

bool CModel3d::RemoveMesh(const CMesh* mesh) {
  for (unsigned i = 0; i < m_apMeshes.size(); ++i) {
    if (m_apMeshes[i] != mesh) continue;
    CMesh* held = m_apMeshes[i];
    // The entry leaves the list before its reference is dropped, so the list never names a mesh
    // that this release may free.
    m_apMeshes.erase(m_apMeshes.begin() + i);
    if (held) held->Release();
    return true;
  }
  return false;
}

// Compares pointers, not geometry: {A, B} against {B, A} is false, and so is a model against its
// Copy once it holds a mesh.
bool CModel3d::HasSameMeshes(const CModel3d& other) const {
  if (m_apMeshes.size() != other.m_apMeshes.size()) return false;
  for (unsigned i = 0; i < m_apMeshes.size(); ++i)
    if (m_apMeshes[i] != other.m_apMeshes[i]) return false;
  return true;
}

// ---------------------------------------------------------------- drawing

void CModel3d::RenderMeshes(const CRenderDeviceStateContext& context, unsigned first, unsigned last,
                            uint32_t flags) const {
  CRenderDevice* device = context.GetRenderDevice();
  if (!device) return;
  // Set once per model, not per mesh.
  device->SetTransform(TRANSFORM_WORLD, GetWorldMatrix());
  CMaterial* overrideMaterial = (flags & RENDER_OVERRIDE_MATERIAL) ? device->GetOverrideMaterial() : nullptr;
  // The range is clamped to the list, so a last beyond the end is harmless and first >= last draws
  // nothing.
  for (unsigned i = first; i < last && i < m_apMeshes.size(); ++i)
    if (m_apMeshes[i]) m_apMeshes[i]->Render(context, overrideMaterial, nullptr, nullptr);
}

void CModel3d::Render(const CRenderDeviceStateContext& context, const CCamera*, uint32_t flags) const {
  if (IsHidden()) return;
  RenderMeshes(context, 0, m_apMeshes.size(), flags);
}

// ---------------------------------------------------------------- bounds

void CModel3d::RecomputeBoundingVolumes(uint32_t flags) {
  const bool wantSphere = (flags & RECOMPUTE_SPHERE) != 0;
  // Mesh box: the union of the meshes' boxes; the origin point without
  // meshes (or when no mesh has a vertex).
  CAABoundingBox meshBox;
  meshBox.SetUnassigned();
  for (unsigned i = 0; i < m_apMeshes.size(); ++i) {
    if (!m_apMeshes[i]) continue;
    CAABoundingBox box;
    box.SetUnassigned();
    m_apMeshes[i]->ComputeAABB(&box);
    if (box.IsAssigned()) meshBox.SafeGrow(box);
  }
  // This origin point also seeds the full box below: a model without meshes whose child spans x 4
  // to 6 gets a box from 0 to 6.
  if (!meshBox.IsAssigned()) meshBox.Assign(GVector3(0, 0, 0), GVector3(0, 0, 0));

  CBoundingSphere meshSphere(GVector3(0, 0, 0), 0.0f);
  if (wantSphere && m_apMeshes.size()) {
    meshSphere.SetCenter(meshBox.GetCenter());
    float radius = 0.0f;
    for (unsigned i = 0; i < m_apMeshes.size(); ++i) {
      CMesh* mesh = m_apMeshes[i];
      if (!mesh) continue;
      // The mesh refreshes its own sphere first, since the next lines read it.
      mesh->RecomputeBoundingSphere();
      const CBoundingSphere& s = mesh->GetLocalBoundingSphere();
      // Farthest reach of this mesh's sphere from the common centre: 3 away with radius 2 needs a
      // radius of 5.
      const float r = (s.GetCenter() - meshSphere.GetCenter()).Length() + s.GetRadius();
      if (r > radius) radius = r;
    }
    meshSphere.SetRadius(radius);
  }

  CAABoundingBox full = meshBox;
  CGrowableArray<CBoundingSphere> childSpheres;
  const CGrowableArray<CObject3d*>& children = GetChildren();
  for (unsigned i = 0; i < children.size(); ++i) {
    CObject3d* child = children[i];
    // Children go first because their spheres and boxes are read right after; with
    // RECOMPUTE_NO_RECURSION their stored volumes are used as they are.
    if (!(flags & RECOMPUTE_NO_RECURSION)) child->RecomputeBoundingVolumes(flags);
    // The child's sphere in this model's space: radius back to the child's
    // own units, then scaled and moved by its local matrix.
    CBoundingSphere s = child->GetLocalBoundingSphere();
    s.InvScaleRadius(child->GetWorldMatrix());
    s.ScaleRadius(child->GetLocalMatrix());
    s.TransformCenter(child->GetLocalMatrix());
    childSpheres.push_back(s);
    if (const CAABoundingBox* box = child->GetLocalBoundingBox()) {
      if (box->IsAssigned()) full.Grow(*box, child->GetLocalMatrix());
    } else {
      // A child without a box contributes the cube around its sphere: centre x 5 and radius 2
      // cover x 3 to 7.
      const float r = s.GetRadius();
      full.Grow(CAABoundingBox(s.GetCenter() - GVector3(r, r, r), s.GetCenter() + GVector3(r, r, r)));
    }
  }
  if (flags & RECOMPUTE_BOX) m_oLocalBox = full;
  if (wantSphere) {
    // The sphere is centred on the full box, which is therefore built even when only the sphere is
    // asked for. Its radius is the largest reach of the mesh sphere and the child spheres from
    // that centre.
    const GVector3 centre = full.GetCenter();
    float radius = (meshSphere.GetCenter() - centre).Length() + meshSphere.GetRadius();
    for (unsigned i = 0; i < childSpheres.size(); ++i) {
      const float r = (childSpheres[i].GetCenter() - centre).Length() + childSpheres[i].GetRadius();
      if (r > radius) radius = r;
    }
    CBoundingSphere sphere(centre, radius);
    // Centre in object space, radius in world units.
    sphere.ScaleRadius(GetWorldMatrix());
    SetLocalBoundingSphere(sphere);
  }
}

// ---------------------------------------------------------------- picking

bool CModel3d::IntersectLine(SPickData& pick, uint32_t options) const {
  if ((options & PICK_SKIP_HIDDEN) && IsHidden()) return false;
  GMatrix inverse;
  if (!GetWorldMatrix().GetInverse(inverse)) return false;
  const GVector3 origin = pick.m_vOrigin.GetTransformedPoint(inverse);
  GVector3 direction = pick.m_vDirection.GetTransformedVect(inverse);
  // A zero direction cannot be normalised and would hit nothing meaningful.
  if (direction.Length2() == 0.0f) return false;
  direction.Normalize();
  const CAABoundingBox* box = GetLocalBoundingBox();
  float t0 = 0.0f, t1 = 0.0f;
  if (!box || !box->IsAssigned() || !box->GetRayIntersectionV(t0, t1, origin, direction)) return false;
  const CGrowableArray<CMesh*>* meshes = GetMeshArray();
  bool improved = false;
  for (unsigned i = 0; meshes && i < meshes->size(); ++i) {
    const CMesh* mesh = (*meshes)[i];
    if (!mesh) continue;
    SGeometryPick hit;
    hit.m_vOrigin = origin;
    hit.m_vDirection = direction;
    // Starts at the largest float, so that any real hit is nearer.
    hit.m_fT = 3.4028235e38f;
    hit.m_bBackFace = false;
    if (mesh->IntersectLine(hit, (options & PICK_DOUBLE_SIDED) != 0) && AcceptPick(pick, hit, mesh)) improved = true;
  }
  return improved;
}

// ---------------------------------------------------------------- copies

void CModel3d::Copy(CObject3d& target, CWorld* world) const {
  CModel3d* model = dynamic_cast<CModel3d*>(&target);
  if (!model || model == this) return;
  model->ReleaseMeshes();
  for (unsigned i = 0; i < m_apMeshes.size(); ++i) {
    if (!m_apMeshes[i]) continue;
    CMesh* mesh = CMeshManager::Create();
    if (!mesh) continue;
    if (world) world->GetMeshManager().Add(mesh);
    m_apMeshes[i]->Copy(*mesh, world);
    // No recompute here: the box is copied below and the sphere comes with CObject3d::Copy.
    model->AddMesh(mesh, false);
    // The list now has its own reference, so the one held by this loop is given up.
    mesh->Release();
  }
  model->m_oLocalBox = m_oLocalBox;
  CObject3d::Copy(target, world);
}

void CModel3d::Instance(CObject3d& target) const {
  CModel3d* model = dynamic_cast<CModel3d*>(&target);
  if (!model || model == this) return;
  // References first: the target may hold some of the same meshes.
  for (unsigned i = 0; i < m_apMeshes.size(); ++i)
    if (m_apMeshes[i]) m_apMeshes[i]->AddRef();
  model->ReleaseMeshes();
  // Plain pointer copy; the references taken above are the ones the target now owns.
  model->m_apMeshes = m_apMeshes;
  model->m_oLocalBox = m_oLocalBox;
  CObject3d::Instance(target);
}

// ---------------------------------------------------------------- archive

SerializeResult CModel3d::Save(ArchiveStream& stream) const {
  stream.GetOwner()->SaveBaseInterface(static_cast<const CObject3d*>(this), ClassId::CObject3d);
  stream << m_apMeshes;
  stream << m_oLocalBox.GetInfVertex() << m_oLocalBox.GetSupVertex();
  return SerializeResult{ClassId::CModel3d, 0, nullptr};
}

SerializeResult CModel3d::Load(ArchiveStream& stream, unsigned int) {
  stream.GetOwner()->LoadInterface(static_cast<CObject3d*>(this), ClassId::CObject3d, Archive::eINTERFACE_BASE);
  // Old references must go before the list is overwritten, or they could no longer be released.
  ReleaseMeshes();
  if (stream.CanContinue()) stream >> m_apMeshes;
  // Reading fills in bare pointers, so the model takes its own reference on each here.
  for (unsigned i = 0; i < m_apMeshes.size(); ++i)
    if (m_apMeshes[i]) m_apMeshes[i]->AddRef();
  GVector3 inf(0, 0, 0), sup(0, 0, 0);
  stream >> inf >> sup;
  m_oLocalBox.Assign(inf, sup);
  return SerializeResult{ClassId::CModel3d, 0, nullptr};
}

}  // namespace ORV
