// The memory-image walk of an embedded manager (16 bytes: the table word,
// then the object list at 4 as a growable array of pointers). Loading lists
// the objects through Add, so the manager takes one reference per listing;
// null slots of an image are dropped.
#pragma once

#include <cstdint>

#include "orv/GArchive.h"
#include "orv/Manager.h"

namespace ORV {

template <class T>
struct ManagerImage {
  TManager<T>& manager;

  unsigned Serialize(GArchive& archive) {
    if (archive.GetMode() == GArchive::Mode::Sizing) return 16;
    CGrowableArray<T*> list;
    if (!archive.IsLoading()) {
      list.reserve(manager.GetSize());
      for (unsigned i = 0; i < manager.GetSize(); ++i) list.push_back(manager.GetAt(i));
    }
    archive.PointerArray(4, list);
    if (archive.IsLoading() && !archive.WalkFailed()) {
      manager.RemoveAll();
      manager.Reserve(list.size());
      for (T* object : list)
        if (object) manager.Add(object);
    }
    return 16;
  }
};

// Walks manager embedded at offset of the current block; classId goes into
// its first word.
template <class T>
unsigned SerializeManager(GArchive& archive, unsigned offset, TManager<T>& manager, uint32_t classId) {
  ManagerImage<T> image{manager};
  return archive.Member(offset, image, classId);
}

}  // namespace ORV
