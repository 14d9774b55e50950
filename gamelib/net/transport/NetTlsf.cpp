/*
 * Carves blocks out of one caller-supplied stretch of memory, keeping its bookkeeping inside that
 * memory as offsets from the pool's start. Free blocks sit in lists by size class, and two levels
 * of bitmaps let Malloc find a fitting list without searching. Block headers also lead to the
 * physical neighbours, so Free can merge adjacent free blocks at once. Init must come first, since
 * Malloc, Free and the queries test the signature it writes. No lock is taken here, so callers
 * sharing a pool must serialise their calls.
 */
#include "gamelib/net/transport/NetTlsf.h"

#include <cstring>

namespace NET {
namespace Tlsf {
namespace {

constexpr uint32_t kMaxLog2Sli = 5;
constexpr uint32_t kMaxSli = 1u << kMaxLog2Sli;  // 32 lists per class
constexpr uint32_t kFliOffset = 6;
constexpr uint32_t kSmallBlock = 128;
constexpr uint32_t kMaxFli = 30;
constexpr uint32_t kRealFli = kMaxFli - kFliOffset;
constexpr uint32_t kMinBlock = 8;  // room for the two free-list links

constexpr uint32_t kFreeBit = 1u;
constexpr uint32_t kPrevFreeBit = 2u;
// Sizes are multiples of 8, which leaves the low three bits of the size word for flags.
constexpr uint32_t kSizeMask = ~7u;

struct Control {
  uint32_t signature;
  uint32_t poolSize;   // bytes managed (multiple of 8)
  uint32_t firstBlock;  // offset of the first block header
  uint32_t usedSize;
  uint32_t flBitmap;
  uint32_t slBitmap[kRealFli];
  // Offset 0 can mean an empty list because the control block occupies the start of the pool, so
  // no block begins there. A bitmap bit is set exactly while its list, or for flBitmap its class,
  // holds a block.
  uint32_t matrix[kRealFli][kMaxSli];  // offsets of list heads, 0 = empty
};

constexpr uint32_t kControlSize = (sizeof(Control) + 7u) & ~7u;

struct Header {
  uint32_t prevPhys;  // offset of the previous block's header (valid while it is free)
  uint32_t size;      // payload bytes | flags
};

// The links lie in the free block's own payload and are given up when the block is handed out,
// which is why no payload may be smaller than kMinBlock.
struct FreeLinks {
  uint32_t prev;
  uint32_t next;
};

inline uint8_t* Base(void* pool) { return static_cast<uint8_t*>(pool); }
inline Control* Ctl(void* pool) { return static_cast<Control*>(pool); }
inline Header* Hdr(void* pool, uint32_t off) { return reinterpret_cast<Header*>(Base(pool) + off); }
inline FreeLinks* Links(void* pool, uint32_t off) {
  return reinterpret_cast<FreeLinks*>(Base(pool) + off + kBlockHeader);
}
inline uint32_t SizeOf(const Header* h) { return h->size & kSizeMask; }
inline uint32_t NextOff(void* pool, uint32_t off) { return off + kBlockHeader + SizeOf(Hdr(pool, off)); }

inline uint32_t Msb(uint32_t v) { return 31u - static_cast<uint32_t>(__builtin_clz(v)); }
inline uint32_t Lsb(uint32_t v) { return static_cast<uint32_t>(__builtin_ctz(v)); }

// Below 128, class 0 has one list per 4 bytes. From there each class is a power of two cut into 32
// equal lists: 1000 has its top bit at 9, giving class 3 and list (1000 >> 4) - 32 = 30, which
// holds 992 to 1007.
void MappingInsert(uint32_t r, uint32_t* fl, uint32_t* sl) {
  if (r < kSmallBlock) {
    *fl = 0;
    *sl = r / (kSmallBlock / kMaxSli);
  } else {
    const uint32_t m = Msb(r);
    *sl = (r >> (m - kMaxLog2Sli)) - kMaxSli;
    *fl = m - kFliOffset;
  }
}

// Rounds the request up to the start of the next list, so that any block
// found in the list that MappingInsert then names is large enough.
void MappingSearch(uint32_t* r, uint32_t* fl, uint32_t* sl) {
  if (*r < kSmallBlock) {
    *fl = 0;
    *sl = *r / (kSmallBlock / kMaxSli);
  } else {
    // For 1000, t is 15, and 1015 maps to class 3, list 31, which starts at 1008.
    const uint32_t t = (1u << (Msb(*r) - kMaxLog2Sli)) - 1u;
    *r += t;
    // The top bit is taken again because rounding can carry into the next class: 1016 becomes
    // 1031, which is class 4, list 0.
    const uint32_t m = Msb(*r);
    *sl = (*r >> (m - kMaxLog2Sli)) - kMaxSli;
    *fl = m - kFliOffset;
    *r &= ~t;
  }
}

uint32_t FindSuitable(Control* c, uint32_t* fl, uint32_t* sl) {
  if (*fl >= kRealFli) return 0;
  uint32_t tmp = c->slBitmap[*fl] & (~0u << *sl);
  if (tmp) {
    *sl = Lsb(tmp);
    return c->matrix[*fl][*sl];
  }
  if (*fl + 1 >= kRealFli) return 0;
  // With nothing left in this class, any block of a higher class is large enough; the lowest
  // non-empty list keeps the excess small.
  tmp = c->flBitmap & (~0u << (*fl + 1));
  if (!tmp) return 0;
  *fl = Lsb(tmp);
  *sl = Lsb(c->slBitmap[*fl]);
  return c->matrix[*fl][*sl];
}

void RemoveFree(void* pool, uint32_t off, uint32_t fl, uint32_t sl) {
  Control* c = Ctl(pool);
  FreeLinks* l = Links(pool, off);
  if (l->next) Links(pool, l->next)->prev = l->prev;
  if (l->prev) Links(pool, l->prev)->next = l->next;
  if (c->matrix[fl][sl] == off) {
    c->matrix[fl][sl] = l->next;
    if (!l->next) {
      c->slBitmap[fl] &= ~(1u << sl);
      if (!c->slBitmap[fl]) c->flBitmap &= ~(1u << fl);
    }
  }
  l->prev = l->next = 0;
}

// Finds the list from the size in the header, so it must run before a merge changes that size;
// otherwise the wrong list head and bitmap bits would be touched.
void RemoveFree(void* pool, uint32_t off) {
  uint32_t fl, sl;
  MappingInsert(SizeOf(Hdr(pool, off)), &fl, &sl);
  RemoveFree(pool, off, fl, sl);
}

void InsertFree(void* pool, uint32_t off) {
  Control* c = Ctl(pool);
  uint32_t fl, sl;
  MappingInsert(SizeOf(Hdr(pool, off)), &fl, &sl);
  FreeLinks* l = Links(pool, off);
  l->prev = 0;
  l->next = c->matrix[fl][sl];
  if (l->next) Links(pool, l->next)->prev = off;
  c->matrix[fl][sl] = off;
  c->slBitmap[fl] |= 1u << sl;
  c->flBitmap |= 1u << fl;
}

// Marks the block after off as following a free (or used) block.
void SetNextPrevState(void* pool, uint32_t off, bool free) {
  // The neighbour is located through this block's size, so that size must be final before the
  // call.
  Header* n = Hdr(pool, NextOff(pool, off));
  if (free) {
    n->size |= kPrevFreeBit;
    n->prevPhys = off;
  } else {
    n->size &= ~kPrevFreeBit;
  }
}

uint32_t OffsetOf(void* pool, const void* ptr) {
  return static_cast<uint32_t>(static_cast<const uint8_t*>(ptr) - Base(pool)) - kBlockHeader;
}

bool ValidUsedBlock(void* pool, const void* ptr) {
  if (!Contains(pool, ptr)) return false;
  const size_t rel = static_cast<const uint8_t*>(ptr) - Base(pool);
  if (rel % 8 != 0 || rel < kControlSize + kBlockHeader) return false;
  const Header* h = Hdr(pool, static_cast<uint32_t>(rel - kBlockHeader));
  // A zero size is the sentinel, which is marked used yet belongs to no caller.
  return (h->size & kFreeBit) == 0 && SizeOf(h) > 0;
}

// Splits the used block at off so that it keeps size bytes, when the rest
// makes a block of at least the minimum size; the rest is freed.
void SplitUsed(void* pool, uint32_t off, uint32_t size) {
  Header* h = Hdr(pool, off);
  const uint32_t have = SizeOf(h);
  // A remainder too small for a header and 8 bytes stays in the block, which is then larger than
  // asked for. Adjusting usedSize is left to the callers.
  if (have < size + kBlockHeader + kMinBlock) return;
  const uint32_t restOff = off + kBlockHeader + size;
  Header* rest = Hdr(pool, restOff);
  rest->size = (have - size - kBlockHeader) | kFreeBit;  // previous (this) is used
  h->size = size | (h->size & kPrevFreeBit);
  // Merge the rest with a free block after it.
  Header* after = Hdr(pool, NextOff(pool, restOff));
  if (after->size & kFreeBit) {
    RemoveFree(pool, NextOff(pool, restOff));
    rest->size = (SizeOf(rest) + kBlockHeader + SizeOf(after)) | kFreeBit;
  }
  InsertFree(pool, restOff);
  SetNextPrevState(pool, restOff, true);
}

}  // namespace

bool Init(void* pool, size_t size) {
  // Blocks are 8-byte aligned, so the pool must start on such an address.
  if (!pool || size < kMinPoolSize || (reinterpret_cast<uintptr_t>(pool) & 7u)) return false;
  if (size > kMaxBlock) size = kMaxBlock;
  size &= ~size_t(7);
  std::memset(pool, 0, kControlSize);
  Control* c = Ctl(pool);
  c->signature = kSignature;
  c->poolSize = static_cast<uint32_t>(size);
  c->firstBlock = kControlSize;
  // One free block followed by a zero-size used sentinel.
  const uint32_t sentinel = static_cast<uint32_t>(size) - static_cast<uint32_t>(kBlockHeader);
  const uint32_t freeSize = sentinel - kControlSize - static_cast<uint32_t>(kBlockHeader);
  Header* first = Hdr(pool, kControlSize);
  first->prevPhys = 0;
  first->size = freeSize | kFreeBit;
  // Being marked used and of size 0, the sentinel stops merging at the pool's end and ends the
  // walks in LargestFree and Check.
  Header* last = Hdr(pool, sentinel);
  last->size = 0;
  last->prevPhys = 0;
  InsertFree(pool, kControlSize);
  SetNextPrevState(pool, kControlSize, true);
  c->usedSize = static_cast<uint32_t>(size) - freeSize;
  return true;
}

void Destroy(void* pool) {
  if (pool) Ctl(pool)->signature = 0;
}

bool IsPool(const void* pool) { return pool && static_cast<const Control*>(pool)->signature == kSignature; }

void* Malloc(void* pool, size_t request) {
  if (!IsPool(pool) || request == 0 || request > kMaxBlock) return nullptr;
  uint32_t size = static_cast<uint32_t>((request + 7u) & ~size_t(7));
  if (size < kMinBlock) size = kMinBlock;
  uint32_t fl, sl;
  uint32_t rounded = size;
  MappingSearch(&rounded, &fl, &sl);
  Control* c = Ctl(pool);
  const uint32_t off = FindSuitable(c, &fl, &sl);
  if (!off) return nullptr;
  RemoveFree(pool, off, fl, sl);
  Header* h = Hdr(pool, off);
  h->size &= ~kFreeBit;
  // Comes before the split: when a free rest is cut off, SplitUsed sets the flag of the block
  // behind it again.
  SetNextPrevState(pool, off, false);
  SplitUsed(pool, off, size);
  c->usedSize += SizeOf(h) + static_cast<uint32_t>(kBlockHeader);
  return Base(pool) + off + kBlockHeader;
}

void Free(void* pool, void* ptr) {
  if (!ptr || !IsPool(pool) || !ValidUsedBlock(pool, ptr)) return;
  Control* c = Ctl(pool);
  uint32_t off = OffsetOf(pool, ptr);
  Header* h = Hdr(pool, off);
  c->usedSize -= SizeOf(h) + static_cast<uint32_t>(kBlockHeader);
  h->size |= kFreeBit;
  // Merge with the next block.
  const uint32_t nextOff = NextOff(pool, off);
  Header* n = Hdr(pool, nextOff);
  if (n->size & kFreeBit) {
    RemoveFree(pool, nextOff);
    h->size = (SizeOf(h) + kBlockHeader + SizeOf(n)) | (h->size & (kFreeBit | kPrevFreeBit));
  }
  // Merge with the previous block.
  if (h->size & kPrevFreeBit) {
    // prevPhys may be read only because the flag is set. The merged block lives on under the
    // earlier header with that header's flags, so off moves back to it.
    const uint32_t prevOff = h->prevPhys;
    Header* p = Hdr(pool, prevOff);
    RemoveFree(pool, prevOff);
    p->size = (SizeOf(p) + kBlockHeader + SizeOf(h)) | (p->size & (kFreeBit | kPrevFreeBit));
    off = prevOff;
  }
  InsertFree(pool, off);
  SetNextPrevState(pool, off, true);
}

// Keeps the block in place where it can: shrinking splits it, growing takes in a free block behind
// it, and only failing that is the content copied to a new block. When that allocation fails, null
// is returned and the old block stays valid with its content.
void* Realloc(void* pool, void* ptr, size_t request) {
  if (!ptr) return Malloc(pool, request);
  if (request == 0) {
    Free(pool, ptr);
    return nullptr;
  }
  if (!IsPool(pool) || !ValidUsedBlock(pool, ptr) || request > kMaxBlock) return nullptr;
  Control* c = Ctl(pool);
  uint32_t size = static_cast<uint32_t>((request + 7u) & ~size_t(7));
  if (size < kMinBlock) size = kMinBlock;
  const uint32_t off = OffsetOf(pool, ptr);
  Header* h = Hdr(pool, off);
  const uint32_t have = SizeOf(h);
  if (size <= have) {
    SplitUsed(pool, off, size);
    c->usedSize -= have - SizeOf(h);
    return ptr;
  }
  // Grow into a free block that follows.
  const uint32_t nextOff = NextOff(pool, off);
  Header* n = Hdr(pool, nextOff);
  if ((n->size & kFreeBit) && have + kBlockHeader + SizeOf(n) >= size) {
    RemoveFree(pool, nextOff);
    h->size = (have + kBlockHeader + SizeOf(n)) | (h->size & kPrevFreeBit);
    // The whole free block is absorbed first, so the block beyond it now follows a used one;
    // SplitUsed then gives back what is not needed.
    SetNextPrevState(pool, off, false);
    c->usedSize += SizeOf(h) - have;
    const uint32_t before = SizeOf(h);
    SplitUsed(pool, off, size);
    c->usedSize -= before - SizeOf(h);
    return ptr;
  }
  void* fresh = Malloc(pool, request);
  if (!fresh) return nullptr;
  std::memcpy(fresh, ptr, have < request ? have : request);
  Free(pool, ptr);
  return fresh;
}

size_t UsedSize(const void* pool) { return IsPool(pool) ? static_cast<const Control*>(pool)->usedSize : 0; }

// Returns the usable size, which can exceed the request: 20 bytes are rounded up to 24. A pointer
// refused by ValidUsedBlock gives 0.
size_t BlockSize(const void* pool, const void* ptr) {
  void* p = const_cast<void*>(pool);
  if (!IsPool(pool) || !ValidUsedBlock(p, ptr)) return 0;
  return SizeOf(Hdr(p, OffsetOf(p, ptr)));
}

bool Contains(const void* pool, const void* ptr) {
  if (!IsPool(pool) || !ptr) return false;
  const uint8_t* b = static_cast<const uint8_t*>(pool);
  const uint8_t* q = static_cast<const uint8_t*>(ptr);
  return q >= b && q < b + static_cast<const Control*>(pool)->poolSize;
}

// A request of the size returned can still fail: the search for 1000 bytes starts at list 31 of
// class 3, while a free block of 1000 sits in list 30.
size_t LargestFree(const void* pool) {
  if (!IsPool(pool)) return 0;
  void* p = const_cast<void*>(pool);
  size_t best = 0;
  for (uint32_t off = Ctl(p)->firstBlock;; off = NextOff(p, off)) {
    const Header* h = Hdr(p, off);
    if (SizeOf(h) == 0) break;
    if ((h->size & kFreeBit) && SizeOf(h) > best) best = SizeOf(h);
  }
  return best;
}

// Walks the blocks in address order to test flags, back offsets and the used total, then walks the
// free lists to test that they and the bitmaps agree with the blocks.
bool Check(const void* poolConst) {
  if (!IsPool(poolConst)) return false;
  void* pool = const_cast<void*>(poolConst);
  Control* c = Ctl(pool);
  // The control block, the first block's header and the sentinel are overhead.
  uint32_t used = c->firstBlock + 2u * static_cast<uint32_t>(kBlockHeader);
  bool prevFree = false;
  uint32_t prevOff = 0;
  uint32_t freeCount = 0;
  uint32_t off = c->firstBlock;
  for (;;) {
    if (off + kBlockHeader > c->poolSize) return false;
    Header* h = Hdr(pool, off);
    if (((h->size & kPrevFreeBit) != 0) != prevFree) return false;
    if (prevFree && h->prevPhys != prevOff) return false;
    if (SizeOf(h) == 0) {
      if (off + kBlockHeader != c->poolSize || (h->size & kFreeBit)) return false;
      break;
    }
    const bool free = (h->size & kFreeBit) != 0;
    if (free && prevFree) return false;  // two neighbouring free blocks were not merged
    if (free) {
      ++freeCount;
    } else {
      used += SizeOf(h) + static_cast<uint32_t>(kBlockHeader);
    }
    prevFree = free;
    prevOff = off;
    off = NextOff(pool, off);
  }
  if (used != c->usedSize) return false;
  uint32_t listed = 0;
  for (uint32_t fl = 0; fl < kRealFli; ++fl) {
    for (uint32_t sl = 0; sl < kMaxSli; ++sl) {
      const bool bit = (c->slBitmap[fl] >> sl) & 1u;
      if (bit != (c->matrix[fl][sl] != 0)) return false;
      for (uint32_t b = c->matrix[fl][sl]; b; b = Links(pool, b)->next) {
        uint32_t f, s;
        MappingInsert(SizeOf(Hdr(pool, b)), &f, &s);
        if (f != fl || s != sl || !(Hdr(pool, b)->size & kFreeBit)) return false;
        // The count also ends the loop if damaged links form a cycle.
        if (++listed > freeCount) return false;
      }
    }
    if (((c->flBitmap >> fl) & 1u) != (c->slBitmap[fl] != 0)) return false;
  }
  return listed == freeCount;
}

}  // namespace Tlsf
}  // namespace NET
