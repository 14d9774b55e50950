// ORV::GArchiveMemory and ORV::GLoadArchiveMemory: the byte buffer of a
// memory-image archive, and the memory a caller lends to a load.
//
// A load swaps the lent buffer (and its allocator) into the archive, reads
// the image into it and hands it back at EndLoad, locked: the locked-memory
// registry answers the sizes of the blocks the image's block list names.
// Nothing the walk builds points into the image (objects are translated into
// native ones), so the lock only keeps the bytes as loaded until release.
// The release table holds what the caller registered for its root objects.
#pragma once

#include <cstdint>
#include <map>

#include "orv/GrowableArray.h"
#include "orv/Memory.h"
#include "orv/MemoryLock.h"
#include "orv/OrvExport.h"
#include "orv/SortedArray.h"

namespace ORV {

class ORV_API GArchiveMemory {
 public:
  using Bytes = CGrowableArrayWithAllocator<uint8_t, 256>;

  GArchiveMemory() {}
  GArchiveMemory(const GArchiveMemory& other) { m_bytes = other.m_bytes; }
  GArchiveMemory& operator=(const GArchiveMemory& other) {
    m_bytes = other.m_bytes;
    return *this;
  }
  virtual ~GArchiveMemory();
  // Size 0; the buffer stays.
  virtual void ReleaseMemory() { m_bytes.clear(); }
  void clear() { GArchiveMemory::ReleaseMemory(); }

  void SetAllocator(IAllocator* allocator) { m_bytes.SetAllocator(allocator); }
  IAllocator* GetAllocator() const { return m_bytes.GetAllocator(); }
  uint8_t* begin() { return m_bytes.begin(); }
  const uint8_t* begin() const { return m_bytes.begin(); }
  uint8_t* end() { return m_bytes.end(); }
  const uint8_t* end() const { return m_bytes.end(); }
  unsigned size() const { return m_bytes.size(); }
  unsigned capacity() const { return m_bytes.capacity(); }
  uint8_t& operator[](unsigned i) { return m_bytes[i]; }
  bool reserve(unsigned n) { return m_bytes.reserve(n); }
  bool resize(unsigned n) { return m_bytes.resize(n); }
  bool resize(unsigned n, uint8_t byte) { return m_bytes.resize(n, byte); }
  bool push_back(uint8_t byte) { return m_bytes.push_back(byte); }
  bool Append(const void* bytes, unsigned count);
  void swap(GArchiveMemory& other) { m_bytes.swap(other.m_bytes); }
  bool MinimizeCapacity() { return m_bytes.MinimizeCapacity(); }

 private:
  Bytes m_bytes;
};

class ORV_API GLoadArchiveMemory : public GArchiveMemory, public IMemoryLockOwner {
 public:
  using ReleaseFunc = void (*)(void*);

  GLoadArchiveMemory() {}
  ~GLoadArchiveMemory() override;
  GLoadArchiveMemory(const GLoadArchiveMemory&) = delete;
  GLoadArchiveMemory& operator=(const GLoadArchiveMemory&) = delete;

  // Calls the release functions in key order (null keys skipped), unlocks
  // the image and empties the block table and the buffer.
  void ReleaseMemory() override;

  // One entry per root object a walk handed out; key its address.
  void AddRelease(void* key, ReleaseFunc release) { m_releases[key] = release; }
  unsigned GetReleaseCount() const { return static_cast<unsigned>(m_releases.size()); }

  // The size of the block the image's block list names at address.
  unsigned GetLockedBlockSize(const void* address) const override;

 private:
  friend class GArchive;
  void UnlockImage();

  MapArray<const void*, uint32_t> m_blockSizes;
  std::map<void*, ReleaseFunc, std::less<void*>, StlAllocator<std::pair<void* const, ReleaseFunc>>> m_releases;
  const void* m_lockedStart = nullptr;
};

}  // namespace ORV
