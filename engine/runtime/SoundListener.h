// ORV::ISoundListener: the ears of the 3D sound, one per audio device.
#pragma once

#include "orv/GVector.h"
#include "orv/OrvExport.h"

namespace ORV {

// Abstract listener state: position, orientation vectors, velocity and the distance, rolloff and
// Doppler factors. The vector getters return references, so an implementation must keep those
// vectors alive after the call. The virtual destructor lets an implementation be deleted through
// this interface.
class ORV_API ISoundListener {
 public:
  virtual ~ISoundListener() {}
  virtual void Initialize() = 0;
  virtual void Terminate() = 0;
  virtual void Update() = 0;
  virtual const GVector3& GetPosition() const = 0;
  virtual const GVector3& GetAt() const = 0;
  virtual const GVector3& GetUp() const = 0;
  virtual const GVector3& GetVelocity() const = 0;
  virtual float GetDistanceFactor() const = 0;
  virtual float GetRolloffFactor() const = 0;
  virtual float GetDopplerFactor() const = 0;
  virtual void SetPosition(const GVector3& v) = 0;
  virtual void SetAt(const GVector3& v) = 0;
  virtual void SetUp(const GVector3& v) = 0;
  virtual void SetVelocity(const GVector3& v) = 0;
  virtual void SetDistanceFactor(float f) = 0;
  virtual void SetRolloffFactor(float f) = 0;
  virtual void SetDopplerFactor(float f) = 0;
};

}  // namespace ORV
