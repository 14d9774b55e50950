// ORV::CObject3dId: a scene object's identifier: the engine's object id
// (name and 64-bit hash) plus a number unique within the process, drawn
// from one counter that is never reset. Copies draw a new number;
// assignment copies only the name and hash. Stream archives never store the
// number: a loaded object draws a new one.
#pragma once

#include <cstdint>

#include "orv/ObjectId.h"
#include "orv/OrvExport.h"

namespace ORV {

class GArchive;

class ORV_API CObject3dId : public CObjectId {
 public:
  CObject3dId() : m_uiUniqueId(GenerateUniqueId()) {}
  CObject3dId(const CObject3dId& other) : CObjectId(other), m_uiUniqueId(GenerateUniqueId()) {}
  // Memory-image construction: the fields stay as loaded.
  explicit CObject3dId(GArchive& archive) : CObjectId(archive) {}
  CObject3dId& operator=(const CObject3dId& other) {
    CObjectId::operator=(other);
    return *this;
  }

  uint32_t GetUniqueId() const { return m_uiUniqueId; }
  // Gives the identifier a new number (a loaded object gets one).
  void RenewUniqueId() { m_uiUniqueId = GenerateUniqueId(); }

  // Memory image: the id's 16 bytes, the number and padding; answers 24.
  unsigned Serialize(GArchive& archive);

 private:
  static uint32_t GenerateUniqueId();

  uint32_t m_uiUniqueId;
};

}  // namespace ORV
