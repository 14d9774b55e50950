// ORV::CObject3d: the base of everything placed in a world (null objects,
// models, cameras, lights, bones, particle systems, debug shapes). It is a
// node of the scene hierarchy (a weak link to its parent, one reference on
// each child), with a local matrix and a lazily cached world matrix, an
// identity (name, hash, process-unique number), flag bits read by renderers
// and picking, an optional user-data object (in practice a property
// collection) and a local bounding sphere (centre in object space, radius in
// world units).
//
// The world cache: any change of an object's local matrix, of an ancestor's
// or of its place in the hierarchy invalidates it (ExecNotifyMatrixChanged,
// which runs down the subtree and calls ProcessMatrixChanged once per node
// that goes from valid to invalid, children before their parent); reading
// the world matrix refreshes it. Objects are used by one thread at a time.
#pragma once

#include <cstdint>

#include "engine/scene/AABoundingBox.h"
#include "engine/scene/BoundingSphere.h"
#include "engine/scene/Object3dId.h"
#include "engine/scene/Triangle.h"
#include "orv/ClassIds.h"
#include "orv/GMatrix.h"
#include "orv/GrowableArray.h"
#include "orv/GVariant.h"
#include "orv/Object.h"
#include "orv/OrvExport.h"
#include "orv/SerializeResult.h"
#include "orv/TString.h"

namespace ORV {

class ArchiveStream;
class CCamera;
class CFrustum;
class CMesh;
class CRenderDevice;
class CRenderDeviceStateContext;
class CWorld;  // the scene's world; completed with the worlds
class GArchive;
class IIndexBuffer;
class IVertexBuffer;

// Archive interface id of scene objects (their GetClassId answers None).
namespace ClassId {
inline constexpr uint32_t CObject3d = 0xE646AE03u;
}

class CObject3d;

// The line-pick record of IntersectLine, in world space. The caller sets
// m_fDistance to the largest distance it accepts before the first call.
struct ORV_API SPickData {
  GVector3 m_vOrigin;
  GVector3 m_vDirection;
  float m_fDistance;
  const CObject3d* m_poObject;
  const CMesh* m_poMesh;
  CTriangle m_oTriangle;
  bool m_bBackFace;
};

// The per-geometry pick record, in object space: the hit point is
// origin + direction * m_fT.
struct ORV_API SGeometryPick {
  GVector3 m_vOrigin;
  GVector3 m_vDirection;
  float m_fT;
  CTriangle m_oTriangle;
  bool m_bBackFace;
};

class ORV_API CObject3d : public Object {
 public:
  // Flag bits (SetFlags / GetFlags); other bits are kept and saved.
  enum eFlags : uint32_t {
    FLAG_HIDDEN = 0x1,
    FLAG_SHOW_BOUNDING_SPHERE = 0x4,
    FLAG_ALPHA_OBJECT = 0x8,
    FLAG_SHOW_BOUNDING_BOX = 0x10,
    FLAG_COLORKEY_SHADOW = 0x40,
  };
  // RecomputeBoundingVolumes flags.
  enum eRecomputeFlags : uint32_t { RECOMPUTE_SPHERE = 0x1, RECOMPUTE_BOX = 0x2, RECOMPUTE_NO_RECURSION = 0x4 };
  // Pick options.
  enum ePickOptions : uint32_t { PICK_DOUBLE_SIDED = 0x1, PICK_SKIP_HIDDEN = 0x2 };

  // Memory-image construction: the members come from the image; only the
  // user-data reference is cleared.
  explicit CObject3d(GArchive& archive);
  ~CObject3d() override;

  // ---- Object
  // Memory image: 208 bytes.
  unsigned Serialize(GArchive& archive) override;
  void Dump() const override {}
  // No id of its own (ClassId::None); concrete classes answer theirs.
  unsigned GetClassId() const override { return ORV::ClassId::None; }
  using Object::Copy;
  using Object::Instance;

  // ---- scene-object operations
  virtual void Render(const CRenderDeviceStateContext& context, const CCamera* camera, uint32_t flags) const;
  virtual void Update(float& time, float& elapsed);
  virtual void RecomputeBoundingVolumes(uint32_t flags);
  // The local sphere moved into the world: the centre always, the radius
  // too (times the world's largest scale) unless centreOnly.
  virtual void ComputeWorldBoundingSphere(CBoundingSphere& out, bool centreOnly) const;
  virtual const CAABoundingBox* GetLocalBoundingBox() const { return nullptr; }
  virtual const CGrowableArray<CMesh*>* GetMeshArray() const { return nullptr; }
  virtual bool IntersectLine(SPickData& pick, uint32_t options) const;
  // Debug hook: draws nothing in the base.
  virtual void ShowBoundingBox(CRenderDevice* device, uint32_t flags) const;
  // target: a fresh object of the same class, without user data, children
  // or parent. Copy gives it its own user data (a copy of this one's);
  // Instance shares this one's. The world receives a copy's resources
  // (meshes, materials); the base ignores it.
  virtual void Copy(CObject3d& target, CWorld* world) const;
  virtual void Instance(CObject3d& target) const;

  // ---- hierarchy
  // Takes a reference on child and makes this object its parent. A child of
  // another parent is detached from it first; a child already here, this
  // object itself or one of its ancestors is refused (nothing happens).
  void AddChild(CObject3d* child);
  // As AddChild, keeping the child where it is in the world.
  void AddChildInPosition(CObject3d* child);
  // False when child is not a child of this object.
  bool RemoveChild(CObject3d* child);
  bool RemoveChildInPosition(CObject3d* child);
  void RemoveAllChildren();
  void RemoveAllChildrenInPosition();
  CObject3d* GetParent() { return m_poParent; }
  const CObject3d* GetParent() const { return m_poParent; }
  bool IsChild() const { return m_poParent != nullptr; }
  const CGrowableArray<CObject3d*>& GetChildren() const { return m_apoChildren; }

  // ---- transform
  const GMatrix& GetLocalMatrix() const { return m_mLocal; }
  const GVector3& GetXAxis() const { return m_mLocal.GetXAxis(); }
  const GVector3& GetYAxis() const { return m_mLocal.GetYAxis(); }
  const GVector3& GetZAxis() const { return m_mLocal.GetZAxis(); }
  const GVector3& GetTranslation() const { return m_mLocal.GetTranslation(); }
  void SetLocalMatrix(const GMatrix& m);
  void Transform(const GMatrix& m);
  void InvTransform(const GMatrix& m);
  void SetTranslation(const GVector3& v);
  void Translate(const GVector3& v);
  void LookAt(const GVector3& eye, const GVector3& target, const GVector3& up);
  void LookAt(const GVector3& eye, const CObject3d& target, const GVector3& up);
  void LookAtWorld(const GVector3& eye, const GVector3& target, const GVector3& up);
  void LookAtWorld(const GVector3& eye, const CObject3d& target, const GVector3& up);
  void SetWorldMatrix(const GMatrix& world);
  const GMatrix& GetWorldMatrix() const {
    if (!m_bWorldValid) UpdateWorldMatrixCache();
    return m_mWorld;
  }
  bool IsWorldMatrixValid() const { return m_bWorldValid; }
  // For code that edits the local matrix in place: reports the change when
  // the world cache is valid.
  void NotifyMatrixChanged() {
    if (m_bWorldValid) ExecNotifyMatrixChanged();
  }
  void NotifyMatrixChangedRecursive() { NotifyMatrixChanged(); }
  GMatrix& GetLocalMatrixForEdit() { return m_mLocal; }
  void UpdateWorldMatrixCache() const;
  // Runs only on an object whose cache is valid.
  void ExecNotifyMatrixChanged();

  void RecomputeInvWorldScaleFactor();
  float GetInvWorldScaleFactor() const { return m_fInvWorldScaleFactor; }
  void SetInvWorldScaleFactor(float f) { m_fInvWorldScaleFactor = f; }

  // ---- identity and user data
  void SetName(const TString<char>& name) { m_oId.SetName(name); }
  const TString<char>& DebugGetName() const { return m_oId.DebugGetName(); }
  const CObject3dId& GetId() const { return m_oId; }
  // Takes the other object's name and hash (this object keeps its number).
  void SetIdFrom(const CObject3d& other) { m_oId = other.m_oId; }
  // One reference on the new user data, the old one released; null clears.
  void SetUserData(Object* data);
  Object* GetUserData() const { return m_poUserData; }

  // ---- flags
  uint32_t GetFlags() const { return m_uiFlags; }
  // flags := (flags | set) & keep.
  void SetFlags(uint32_t set, uint32_t keep) { m_uiFlags = (m_uiFlags | set) & keep; }
  bool IsHidden() const { return (m_uiFlags & FLAG_HIDDEN) != 0; }

  // ---- bounding volumes and visibility
  void SetLocalBoundingSphere(const CBoundingSphere& s) { m_oLocalBoundingSphere = s; }
  const CBoundingSphere& GetLocalBoundingSphere() const { return m_oLocalBoundingSphere; }
  // Not entirely outside the frustum; the world sphere's radius is not
  // scaled (centre-only transform).
  bool IsVisible(const CFrustum& frustum) const;
  bool IsVisibleNormalized(const CFrustum& frustum) const;
  void ShowBoundingSphere(CRenderDevice* device, uint32_t flags) const;
  bool HierarchicalIntersectLine(SPickData&, uint32_t) const { return false; }

  // ---- stream archive (record under ClassId::CObject3d)
  SerializeResult Save(ArchiveStream& stream) const;
  SerializeResult Load(ArchiveStream& stream, unsigned int version);

  // The triangle-array line test shared by meshes and debug shapes:
  // primitive type 1 list, 2 fan, 3 strip; indices through the index
  // buffer when given. Keeps the nearest hit with t >= 0 in pick.
  static bool IntersectLineTriangles(SGeometryPick& pick, int primitiveType, const IVertexBuffer* vertices,
                                     const IIndexBuffer* indices, unsigned triangleCount, bool doubleSided);

 protected:
  CObject3d();
  explicit CObject3d(const GMatrix& m);

  // Called once each time the world cache goes from valid to invalid.
  virtual void ProcessMatrixChanged() {}

  // The pick steps of geometry classes: bring the pick into object space,
  // test, and keep the hit when strictly nearer than the record's distance.
  bool AcceptPick(SPickData& pick, const SGeometryPick& hit, const CMesh* mesh) const;

 private:
  // Invalidation of a child that leaves this object or joins it.
  static void InvalidateChild(CObject3d* child);
  bool IsAncestorOrSelf(const CObject3d* object) const;

  Object* m_poUserData;
  uint32_t m_uiFlags;
  GMatrix m_mLocal;
  mutable GMatrix m_mWorld;
  mutable bool m_bWorldValid;
  float m_fInvWorldScaleFactor;
  CObject3dId m_oId;
  CObject3d* m_poParent;
  CGrowableArray<CObject3d*> m_apoChildren;
  CBoundingSphere m_oLocalBoundingSphere;
};

// Property lookups through the object's user data taken as a property
// collection: out points at the value, or is null (and the answer false)
// without user data or without the property.
ORV_API bool GetObjPropertyByHash(const CObject3d& object, uint64_t hash, const GVariant*& out);
ORV_API bool GetObjPropertyByName(const CObject3d& object, const char* name, const GVariant*& out);

}  // namespace ORV
