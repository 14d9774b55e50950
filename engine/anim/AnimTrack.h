// ORV::IAnimTrack: the pose of one animated target (a rotation and a
// translation) as a function of time. Tracks are shared by reference count
// between animations, created by class id (CAnimTrackManager) or by the
// archive, and after loading can be transformed, re-expressed in another
// basis or turned into delta tracks; nothing inserts keys at run time.
// ORV::IAnimTrackKeyFramed adds the key operations of the key-framed kinds.
//
// Evaluation of a key-framed track writes its key-search cache, so one
// track is evaluated by one thread at a time.
#pragma once

#include <cstdint>

#include "engine/anim/AnimClassIds.h"
#include "engine/anim/AnimSRT.h"
#include "orv/GMatrix.h"
#include "orv/Object.h"
#include "orv/OrvExport.h"
#include "orv/SerializeResult.h"

namespace ORV {

class ArchiveStream;

class ORV_API IAnimTrack : public Object {
 public:
  enum eInterpolationKind : uint32_t { INTERP_CONSTANT = 0, INTERP_LINEAR = 1, INTERP_BEZIER = 2, INTERP_CUBIC = 3 };

  void Dump() const override {}
  using Object::Copy;
  using Object::Instance;

  // The pose s applied after every key's pose (rotation r becomes r
  // followed by s).
  virtual void TransformSRT(const SAnimSRT& s) = 0;
  // The pose s applied before every key's pose.
  virtual void PreTransformSRT(const SAnimSRT& s) = 0;
  // Re-expresses the track in the basis m (n its inverse for rotations).
  virtual void ChangeBasis(const GMatrix& m, const GMatrix& n) = 0;
  // Makes the track relative to its own pose at time t: that pose becomes
  // the identity.
  virtual void ConvertToDeltaAnimTrack(float t);
  virtual bool IsKeyFramed() const { return false; }
  virtual uint32_t GetInterpolationKind() const = 0;
  // Rotation and translation of the pose at t (clamped to the track's
  // range); the scale of out is left as it is.
  virtual void Evaluate(SAnimSRT& out, float t) const = 0;

  float GetStartTime() const { return m_fStartTime; }
  float GetEndTime() const { return m_fEndTime; }
  float GetDuration() const { return m_fEndTime - m_fStartTime; }
  // Scale of m plays no part.
  void Transform(const GMatrix& m);
  void PreTransform(const GMatrix& m);

  // Base part (record under ClassId::IAnimTrack): the object part, then
  // the start and end time.
  SerializeResult Save(ArchiveStream& stream) const;
  SerializeResult Load(ArchiveStream& stream, unsigned int version);
  // The memory-image walk (the layout is told beside the walk).
  unsigned Serialize(GArchive& archive) override;

 protected:
  IAnimTrack() : m_fStartTime(0.0f), m_fEndTime(0.0f) {}

  float m_fStartTime;
  float m_fEndTime;
};

class ORV_API IAnimTrackKeyFramed : public IAnimTrack {
 public:
  bool IsKeyFramed() const override { return true; }
  // An index not below the key count changes nothing.
  virtual void RemoveKeyFrame(unsigned int i) = 0;
  virtual unsigned int GetKeyFramesNumber() const = 0;
  // 0 for an index not below the key count.
  virtual float GetKeyFrameTime(unsigned int i) const = 0;

  // Base part (record under ClassId::IAnimTrackKeyFramed): the track's
  // base part alone.
  SerializeResult Save(ArchiveStream& stream) const;
  SerializeResult Load(ArchiveStream& stream, unsigned int version);
};

}  // namespace ORV
