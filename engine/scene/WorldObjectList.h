// ORV::TWorldObjectList: a world's reference-holding list of engine objects
// of one interface (animations, animators), stored in stream archives as a
// 32-bit count and one object record per element under ElementId. Loading
// gives every element read the list's own reference.
#pragma once

#include <cstdint>

#include "orv/Archive.h"
#include "orv/Manager.h"
#include "orv/Object.h"

namespace ORV {

template <uint32_t ElementId>
class TWorldObjectList : public TManager<Object> {
 public:
  TWorldObjectList() {}
  TWorldObjectList(const TWorldObjectList& other) : TManager<Object>(other) {}
  TWorldObjectList& operator=(const TWorldObjectList& other) {
    TManager<Object>::operator=(other);
    return *this;
  }

  void Save(ArchiveStream& stream) const {
    stream << static_cast<uint32_t>(m_objects.size());
    Archive* archive = stream.GetOwner();
    for (unsigned i = 0; i < m_objects.size() && stream.CanContinue(); ++i)
      archive->SaveDynamic(m_objects[i], ElementId, Archive::MostDerived(m_objects[i]));
  }

  // Elements listed before are dropped first.
  void Load(ArchiveStream& stream) {
    RemoveAll();
    uint32_t count = 0;
    stream >> count;
    // An object record is at least three bytes.
    if (!stream.CanContinue() || !stream.CheckCount(count, 3)) return;
    Archive* archive = stream.GetOwner();
    for (uint32_t i = 0; i < count && stream.CanContinue(); ++i) {
      void* part = nullptr;
      archive->LoadDynamic(&part, ElementId);
      // The interfaces listed here are engine objects at offset 0.
      if (part && stream.CanContinue()) Add(static_cast<Object*>(part));
    }
    if (!stream.CanContinue()) RemoveAll();
  }
};

}  // namespace ORV
