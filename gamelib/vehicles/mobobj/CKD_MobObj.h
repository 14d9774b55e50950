// CKD_MobObj: a mobile track object, a light prop (a cone or a box) that a
// bike knocks over and pushes along. It is a 4 kg rigid body with a handful
// of vertices, each tracking the ground map on its own with an incremental
// walk, so a vertex crosses only the triangles between its last and its new
// position. Only the object takes impulses: the bike that hits it is never
// slowed or deflected, it only hears the knock.
//
// Objects live in the CKD_MobObjMngr's list, the awake ones first, so every
// pass over awake objects stops at the first sleeper. SetActive keeps that
// order; an object the ground could not be found under never wakes.
#pragma once

#include <cstdint>

#include "libs/genericlib/CKD_BiList.h"
#include "libs/physics/AdjMap.h"
#include "libs/physics/RigidBody.h"
#include "orv/GMatrix.h"
#include "orv/GQuaternion.h"
#include "orv/GVector.h"

namespace ORV {
class CObject3d;
}
class CKD_CollisionManager;
class CKD_PhysicsComponent;

class CKD_MobObj : public CKD_BiListElement {
 public:
  enum { kMaxVerts = 8 };
  enum Kind { kCone = 0, kBox = 1 };
  // The mass of every object and the largest impulse one hit gives it.
  static constexpr float kMass = 4.0f;
  static constexpr float kImpulseCap = 50.0f;

  ~CKD_MobObj() override;

  // Shape from the scene object's scale, orientation, position and model
  // box (model units). The fourth argument is not used. 1 on success.
  virtual int Setup(ORV::CObject3d* object, const ORV::GVector3& scale, const ORV::GQuaternion& orientation,
                    const ORV::GVector3& unused, const ORV::GVector3& position, const ORV::GVector3& boxMin,
                    const ORV::GVector3& boxMax) = 0;
  // Ground friction, rolling resistance and the spin limiter of one step.
  virtual void ApplyForces(float dt, float friction) = 0;
  // The hit from a bike: true when the object was struck (and pushed).
  virtual bool CheckCollWithCarAndApplyImpulse(CKD_PhysicsComponent& bike, float dt, float restitution) = 0;

  int Kind() const { return m_iKind; }
  // Back to the start pose, at rest and awake.
  void Reset();
  // Finds the ground under the object. track / point: the previous
  // object's tracking record and ground point (null for the first), moved on
  // to this object's. False when no ground was found: the object then
  // sleeps and stays out of the ground pass.
  bool LocateGround(const CKD_CollisionManager* ground, uint32_t handle, const SKD_AdjTracking*& track,
                    const ORV::GVector3*& point);
  // The ground pass of one sub-step; the vertices in contact.
  int UpdateGroundContacts(const CKD_CollisionManager* ground, uint32_t handle);
  void SetActive(int32_t n);
  bool IsAwake() const { return m_iActive > 0; }
  bool IsPlaced() const { return m_bPlaced != 0; }
  // d x min(j, 50) at lever r; nothing (false) for j <= 0.
  bool ApplyImpulseCapped(float j, const ORV::GVector3& d, const ORV::GVector3& r);
  bool ApplyImpulse(float j, const ORV::GVector3& d, const ORV::GVector3& r);
  void GetModelMatrix(ORV::GMatrix& out) const;
  void UpdateVertices();

  // The wheel hit of a box (the hull test when no wheel is near).
  bool CheckWheelCollision(CKD_PhysicsComponent& bike, int wheel, float dt, float restitution);
  // The hull test: the object's edges from its vertex nearest the bike
  // against the lower edges of the bike's hull. lift: the lever's height.
  bool CheckHullCollision(CKD_PhysicsComponent& bike, float dt, float restitution, float lift);
  // The push of an object that a bike's body is right on top of (its
  // squared ground-plane distance from the bike's body position d2 too
  // small for the hull test): out along the line between them, or back
  // along its own motion when they coincide, or ahead of a bike that stands
  // on a resting object. Wakes it, gives it the capped impulse of the bike
  // and plays the knock.
  void PushOutOfVehicle(CKD_PhysicsComponent& bike, float d2, float dt);
  // Depth (> 0 on contact) of edge v-w inside the bike's hull outline, with
  // the contact point and the normal pushing the object out.
  float EdgeHullContact(int v, int w, CKD_PhysicsComponent& bike, const int order[4], ORV::GVector3& point,
                        ORV::GVector3& normal) const;
  // The vertex nearest the bike's reference point in x/z (-1 for none).
  int NearestVertex(const CKD_PhysicsComponent& bike) const;

  // Segments p0-p1 and q0-q1 in x/z: 1 crossing inside both (point and the
  // parameters along each written), 0 crossing of the lines outside them,
  // -1 p degenerate, -2 parallel.
  static int SegmentIntersect2D(const ORV::GVector3& p0, const ORV::GVector3& p1, const ORV::GVector3& q0,
                                const ORV::GVector3& q1, ORV::GVector3& point, float params[2]);

  // The vertices joined to vertex i, in the order the collision tries them.
  virtual int Edges(int i, const int*& joined) const = 0;

  Physics::RigidBody m_Body;
  ORV::GVector3 m_vModelOffset;
  SKD_AdjTracking m_aTracking[kMaxVerts];
  CollisionContact m_aContacts[kMaxVerts];
  ORV::GVector3 m_aPrevPoints[kMaxVerts];
  uint8_t m_abContact[kMaxVerts];
  ORV::GVector3 m_aBodyPoints[kMaxVerts];
  ORV::GVector3 m_aLevers[kMaxVerts];
  ORV::GVector3 m_aWorldPoints[kMaxVerts];
  int32_t m_iNumVerts = 0;
  int32_t m_iNumContacts = 0;
  int32_t m_iActive = 1;
  uint8_t m_bPoseReset = 0;
  uint8_t m_bPlaced = 1;
  float m_fRadius = 0.0f;
  float m_fRadius2 = 0.0f;
  ORV::CObject3d* m_pObject3d = nullptr;
  ORV::GVector3 m_vScale;
  ORV::GVector3 m_vStartPos;
  ORV::GQuaternion m_qStartOrient;
  float m_fClearance = 1e9f;
  float m_fSpinLimit2 = 0.0f;

 protected:
  CKD_MobObj(int kind, int numVerts);
  // The common end of both set-ups: orientation, position, vertices and
  // radius, mass, start pose.
  void FinishSetup(ORV::CObject3d* object, const ORV::GVector3& scale, const ORV::GQuaternion& orientation,
                   const ORV::GVector3& position, const ORV::GVector3& centreOffset, const ORV::GVector3* points);
  // Rolling resistance against the spin, then friction and spin limit.
  void ApplyRollingResistance();
  void ApplyFrictionAndSpinLimit(float dt, float friction);
  // The body's push and sound after a hit of strength j.
  void FinishHit(CKD_PhysicsComponent& bike, const ORV::GVector3& normal, float push, float j, float dt);

 private:
  void ResetVertexRecords();
  int32_t m_iKind;
};
