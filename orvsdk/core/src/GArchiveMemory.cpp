// Buffers of the memory-image archive.
#include "orv/GArchiveMemory.h"

namespace ORV {

GArchiveMemory::~GArchiveMemory() {}

bool GArchiveMemory::Append(const void* bytes, unsigned count) {
  const unsigned start = m_bytes.size();
  if (uint64_t(start) + count > 0xFFFFFFFFu) return false;
  if (m_bytes.capacity() < start + count && !m_bytes.reserve(start + count)) return false;
  if (!m_bytes.resize(start + count)) return false;
  if (count) std::memcpy(m_bytes.data() + start, bytes, count);
  return true;
}

GLoadArchiveMemory::~GLoadArchiveMemory() { GLoadArchiveMemory::ReleaseMemory(); }

void GLoadArchiveMemory::UnlockImage() {
  if (m_lockedStart) MemoryUnlock(m_lockedStart);
  m_lockedStart = nullptr;
}

void GLoadArchiveMemory::ReleaseMemory() {
  // Release functions may drop the last references of the roots; they run
  // before the image is unlocked, as its objects were written against it.
  auto releases = std::move(m_releases);
  m_releases.clear();
  for (auto& entry : releases)
    if (entry.first) entry.second(entry.first);
  UnlockImage();
  m_blockSizes.clear();
  GArchiveMemory::ReleaseMemory();
}

unsigned GLoadArchiveMemory::GetLockedBlockSize(const void* address) const {
  auto it = m_blockSizes.find(address);
  return it == m_blockSizes.end() ? kMemoryNotLocked : it->second;
}

}  // namespace ORV
