// Internal helpers of the vertex- and index-buffer implementations: the
// whole-buffer byte copy into a new device buffer of the same description.
#pragma once

#include <cstring>

#include "pl/gfx/device.h"

namespace ORV::detail {

// Creates a buffer like source on device (through create) and copies the
// bytes: source locked whole read-only, the new one whole without flags,
// then the new one unlocked before the source. Null on any failure (the
// new buffer is released again).
template <class Buffer, class CreateFn>
Buffer* CopyNativeBuffer(Buffer* source, CreateFn create) {
  pl::gfx::BufferDesc desc{};
  if (!source || pl::gfx::Failed(source->GetDesc(&desc))) return nullptr;
  Buffer* fresh = nullptr;
  if (pl::gfx::Failed(create(desc, &fresh)) || !fresh) return nullptr;
  void* from = nullptr;
  if (pl::gfx::Failed(source->Lock(0, 0, &from, pl::gfx::kLockReadOnly))) {
    fresh->Release();
    return nullptr;
  }
  void* to = nullptr;
  if (pl::gfx::Failed(fresh->Lock(0, 0, &to, 0))) {
    source->Unlock();
    fresh->Release();
    return nullptr;
  }
  if (desc.size) std::memcpy(to, from, desc.size);
  fresh->Unlock();
  source->Unlock();
  return fresh;
}

}  // namespace ORV::detail
