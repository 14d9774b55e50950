// CKD_ISoundObject: the root of everything in the sound library that makes
// or scales sound. Its one field is the type code callers switch on:
// 0 mixer, 2 2-D sound, 3 3-D sound, 4 stream.
#pragma once

#include <cstdint>

enum EKD_SoundObjectType : int32_t {
  KD_SOUNDOBJ_MIXER = 0,
  KD_SOUNDOBJ_SOUND2D = 2,
  KD_SOUNDOBJ_SOUND3D = 3,
  KD_SOUNDOBJ_STREAM = 4,
};

class CKD_ISoundObject {
 public:
  explicit CKD_ISoundObject(int32_t type) : m_iType(type) {}
  virtual ~CKD_ISoundObject() = default;
  virtual int32_t GetType() const { return m_iType; }

 protected:
  int32_t m_iType;
};
