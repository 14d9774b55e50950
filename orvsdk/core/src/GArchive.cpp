// The memory-image archive: loading, the translating walk and building.
#include "orv/GArchive.h"

#include <algorithm>

#include "orv/SerializationRegistry.h"
#include "orv/Stream.h"

namespace ORV {

namespace {

// Converts a graph of reference-counted objects to and from one flat byte image in which pointers
// are stored as offsets. Loading checks the header and tables in LoadImage, then LoadRoot follows
// the root pointer and has the registry walk each object, which calls back into the member
// functions here. Building takes the same walk the other way from BuildImage, appending blocks and
// noting each pointer word and object start. A stack of blocks bounds member access, and one
// failure flag, once set, stops the walk. A load must succeed before LoadRoot, and EndLoad hands
// the lent buffer back.
uint32_t GArchiveReadLe32(const uint8_t* p) {
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

void GArchiveWriteLe32(uint8_t* p, uint32_t v) {
  p[0] = uint8_t(v);
  p[1] = uint8_t(v >> 8);
  p[2] = uint8_t(v >> 16);
  p[3] = uint8_t(v >> 24);
}

// Reads count 32-bit words; false on a short read. The count is checked
// against what the stream still holds before anything is allocated.
bool GArchiveReadWords(InputStream& stream, uint64_t count, CGrowableArray<uint32_t>& words) {
  words.clear();
  if (count == 0) return true;
  // The second limit keeps the byte size within 32 bits: 0x3FFFFFFF words are 0xFFFFFFFC bytes.
  if (count * 4 > stream.GetRemainingSize() || count > 0x3FFFFFFFu) return false;
  if (!words.resize(static_cast<unsigned>(count))) return false;
  return stream.Read(words.data(), static_cast<unsigned>(count), 4) == count;
}

}  // namespace

// The pointer must have been made from an Object pointer. A cast from void adjusts nothing, so the
// address of a derived object with a different base layout would be misread.
void ReleaseImageRoot(void* object) {
  if (object) static_cast<Object*>(object)->Release();
}

GArchive::SSerializationContext::SSerializationContext() {
  // Null is entered up front under a fixed tag, so lookups of null succeed without a special case.
  // It has no owner, so dropping or merging an archive's records leaves it alone.
  pointerTags[nullptr] = SPointerTag{nullptr, 0x80000000u, nullptr, 0, 4, 0};
  tagAddresses[0x80000000u] = nullptr;
}

GArchive::GArchive(const char* name) : m_name(name ? name : "") {}

GArchive::~GArchive() {
  ReleaseCreated();
  // A load that was never ended gives the lent buffer back.
  if (m_loadOpen && m_pLoadMemory) EndLoad();
}

void GArchive::CopyResourcesTo(GArchive* target) const {
  if (!target || target == this) return;
  // The tag counter lives in the shared bookkeeping, so two archives
  // building one image never give the same tag twice.
  target->m_pContext = m_pContext;
  target->m_imageByteOrder = m_imageByteOrder;
  target->m_hostByteOrder = m_hostByteOrder;
}

GArchive* GArchive::Create(const char* name) { return GMemNew<GArchive>(gmem, "", 0, "", name); }

// The bytes are copied into the load buffer, so data is needed only during this call.
int GArchive::StartLoadFromMemory(const void* data, unsigned size, GLoadArchiveMemory& memory) {
  if (!data || size == 0) return GARCHIVE_READ_FAILED;
  MemoryInputStream stream(data, size);
  return LoadImage(stream, memory);
}

// Whatever extension the path has is replaced: "maps/town.abc" opens "maps/town.bin". The archive
// takes the path as its name only once the file is open.
int GArchive::StartLoad(const TString<char>& path, GLoadArchiveMemory& memory) {
  TString<char> drive, folder, file, stem, extension;
  path.FindDrivePathFilename(drive, folder, file);
  file.FindFilenameExtension(stem, extension);
  FileInputStream stream;
  if (!stream.Open(drive + folder + stem + ".bin")) return GARCHIVE_CANNOT_OPEN;
  m_name = path;
  const int result = LoadImage(stream, memory);
  stream.Close();
  return result;
}

// Undoes the swap made by LoadImage, so the caller has its buffer back, then empties the archive's
// own. With the load marked closed, LoadRoot returns null.
int GArchive::FailLoad(GLoadArchiveMemory& memory, int code) {
  m_memory.swap(memory);
  m_memory.resize(0);
  m_memory.MinimizeCapacity();
  memory.m_blockSizes.clear();
  m_loadOpen = false;
  m_imageSize = 0;
  return code;
}

int GArchive::LoadImage(InputStream& stream, GLoadArchiveMemory& memory) {
  // Objects from an earlier load go before the tables, since ResetWalk does not touch the
  // created-object records.
  ReleaseCreated();
  ResetWalk();
  m_mode = Mode::Loading;
  // A memory that still holds an earlier image lets its lock go: the
  // buffer is about to be reused.
  memory.UnlockImage();
  memory.m_blockSizes.clear();
  m_pLoadMemory = &memory;
  // The image is read straight into the caller's storage; EndLoad or FailLoad swaps it back.
  m_memory.swap(memory);
  m_memory.resize(0);
  m_loadOpen = true;

  uint8_t header[kHeaderSize];
  // The header is read as one item, so a partly present header counts as none.
  if (stream.Read(header, 1, kHeaderSize) < 1) return FailLoad(memory, GARCHIVE_READ_FAILED);
  // Read as stored: an image of the other byte order fails on its class id.
  if (GArchiveReadLe32(header) != GetClassId()) return FailLoad(memory, GARCHIVE_WRONG_CLASS);
  const unsigned word4 = header[4] | header[5] << 8, word6 = header[6] | header[7] << 8;
  // These two 16-bit words must be 0 and 1, the values BuildImage writes.
  if (word4 != 0 || word6 != 1) return FailLoad(memory, GARCHIVE_BAD_VERSION);
  const uint32_t n = GArchiveReadLe32(header + 8);
  const uint32_t p = GArchiveReadLe32(header + 12), c = GArchiveReadLe32(header + 16),
                 v = GArchiveReadLe32(header + 20);

  // The image must be there before its buffer grows to its size.
  if (n > stream.GetRemainingSize() || n > 0x7FFFFFFFu) return FailLoad(memory, GARCHIVE_READ_FAILED);
  if (!m_memory.resize(n) || m_memory.size() != n || (n && !m_memory.begin()))
    return FailLoad(memory, GARCHIVE_READ_FAILED);
  if (n && stream.Read(m_memory.begin(), n, 1) < n) return FailLoad(memory, GARCHIVE_READ_FAILED);
  m_imageSize = n;

  CGrowableArray<uint32_t> words;
  // Pointer words: aligned, inside the image, holding an offset inside it.
  if (!GArchiveReadWords(stream, p, words)) return FailLoad(memory, GARCHIVE_READ_FAILED);
  for (uint32_t o : words) {
    // The sum is done in 64 bits. An offset of 0xFFFFFFFC plus 4 would wrap to 0 in 32 bits and
    // pass.
    if (o % 4 || uint64_t(o) + 4 > n) return FailLoad(memory, GARCHIVE_READ_FAILED);
    const uint32_t target = GArchiveReadLe32(m_memory.begin() + o);
    if (target >= n) return FailLoad(memory, GARCHIVE_READ_FAILED);
    // Keyed by the offset of the word, not by its target. The readers accept a nonzero word as a
    // pointer only if it is listed here.
    m_pointerWords[o] = true;
  }
  // Object starts: aligned and inside; the id is checked when reached.
  if (!GArchiveReadWords(stream, c, words)) return FailLoad(memory, GARCHIVE_READ_FAILED);
  for (uint32_t o : words) {
    if (o % 4 || uint64_t(o) + 4 > n) return FailLoad(memory, GARCHIVE_READ_FAILED);
    // Keeps the class id found at each start; ReadPointer uses it to pick the size and the create
    // function.
    m_objectStarts[o] = GArchiveReadLe32(m_memory.begin() + o);
  }
  // Blocks: inside the image; sorted so the table fills in one pass.
  if (!GArchiveReadWords(stream, uint64_t(v) * 2, words)) return FailLoad(memory, GARCHIVE_READ_FAILED);
  CGrowableArray<std::pair<uint32_t, uint32_t>> blocks;
  if (!blocks.reserve(v)) return FailLoad(memory, GARCHIVE_READ_FAILED);
  for (uint32_t i = 0; i < v; ++i) {
    const uint32_t o = words[2 * i], size = words[2 * i + 1];
    if (uint64_t(o) + size > n) return FailLoad(memory, GARCHIVE_READ_FAILED);
    blocks.push_back({o, size});
  }
  std::stable_sort(blocks.begin(), blocks.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  if (!memory.m_blockSizes.reserve(v)) return FailLoad(memory, GARCHIVE_READ_FAILED);
  // The table is keyed by address, not offset, so the buffer must not be resized once this is
  // filled.
  for (const auto& block : blocks)
    if (!memory.m_blockSizes.insert({m_memory.begin() + block.first, block.second}).first)
      return FailLoad(memory, GARCHIVE_READ_FAILED);

  if (n) {
    MemoryLockRange(&memory, m_memory.begin(), n);
    memory.m_lockedStart = m_memory.begin();
  }
  return GARCHIVE_OK;
}

// Drops the walk's own references first, so a caller that wants to keep the root must hold a
// reference of its own by now. A second call finds the load closed and changes nothing.
int GArchive::EndLoad() {
  ReleaseCreated();
  if (!m_loadOpen || !m_pLoadMemory) return GARCHIVE_OK;
  m_pLoadMemory->resize(0);
  m_memory.swap(*m_pLoadMemory);
  m_loadOpen = false;
  return GARCHIVE_OK;
}

// Clears what belongs to one image, because offsets from the last one mean nothing in the next.
// Class records and pointer tags sit in the shared context and stay; DropOwnRecords removes those.
void GArchive::ResetWalk() {
  m_walkFailed = false;
  m_pointedDepth = 0;
  m_blocks.clear();
  m_pointerWords.clear();
  m_objectStarts.clear();
  m_sharedSeen.clear();
  m_written.clear();
  m_openClasses.clear();
  m_pointerRepairs.clear();
  m_blockList.clear();
}

// Removes only this archive's records, as other archives may share the context.
void GArchive::DropOwnRecords() {
  SSerializationContext& context = *m_pContext;
  CGrowableArray<SClassIdRecord> kept;
  for (const SClassIdRecord& record : context.classIds)
    if (record.owner != this) kept.push_back(record);
  context.classIds.swap(kept);
  for (auto it = context.pointerTags.begin(); it != context.pointerTags.end();) {
    if (it->second.owner == this && it->first) {
      // The reverse entry goes first, while the tag can still be read from the record about to be
      // erased.
      context.tagAddresses.erase(it->second.tag);
      it = context.pointerTags.erase(it);
    } else {
      ++it;
    }
  }
}

// Reverses the four bytes when image and host order differ: 0x11223344 becomes 0x44332211.
uint32_t GArchive::ImageClassWord(uint32_t classId) const {
  if (m_imageByteOrder == m_hostByteOrder) return classId;
  return (classId >> 24) | (classId >> 8 & 0xFF00u) | (classId << 8 & 0xFF0000u) | classId << 24;
}

// The start is an image offset. BuildImage later collects these records into the table of object
// starts.
bool GArchive::AddClassIdRecord(uint32_t classId, uint32_t start) {
  if (m_pContext->classIds.push_back(SClassIdRecord{classId, this, start})) return true;
  m_walkFailed = true;
  return false;
}

// An address that already has a tag keeps it, and the new offset and size are ignored. New tags
// carry the top bit: a counter of 5 gives 0x80000005.
uint32_t GArchive::AddPointerTag(const void* address, uint32_t offset, uint32_t size) {
  if (!address) return 0x80000000u;
  SSerializationContext& context = *m_pContext;
  auto found = context.pointerTags.find(address);
  if (found != context.pointerTags.end()) return found->second.tag;
  const uint32_t tag = context.nextTag++ | 0x80000000u;
  context.pointerTags[address] = SPointerTag{address, tag, this, offset, size, 0};
  context.tagAddresses[tag] = address;
  return tag;
}

// Returns the tag for an address, making one when the address lies inside a tagged block, and 0
// when nothing covers it. Tags have the top bit set, so 0 cannot be mistaken for one.
uint32_t GArchive::FindPointerTag(const void* address, unsigned count, unsigned elementSize) {
  SSerializationContext& context = *m_pContext;
  const uint64_t bytes = uint64_t(count) * elementSize;
  auto exact = context.pointerTags.find(address);
  if (exact != context.pointerTags.end()) {
    if (!address || exact->second.size >= bytes) return exact->second.tag;
    // A block asked for more than it holds: only the block being walked
    // answers (its members are visited through its own address).
    for (const Block& block : m_blocks)
      if (block.address == address) return exact->second.tag;
    return 0;
  }
  // The block that holds address, in address order.
  const uintptr_t at = reinterpret_cast<uintptr_t>(address);
  const SPointerTag* enclosing = nullptr;
  for (const auto& entry : context.pointerTags) {
    const uintptr_t start = reinterpret_cast<uintptr_t>(entry.first);
    // Entries come in address order, so none after this point can contain the address. Where
    // ranges overlap, the one with the lowest start wins.
    if (start >= at) break;
    if (entry.first && start + entry.second.size > at) {
      enclosing = &entry.second;
      break;
    }
  }
  if (!enclosing) return 0;
  const uint32_t tag = context.nextTag++ | 0x80000000u;
  // The offset is relative to the enclosing block. For a block at 0x1000 of 64 bytes, asking for 4
  // items of 4 bytes at 0x1010 records offset 16, size 16 and the block's tag.
  const SPointerTag inner{address,
                          tag,
                          enclosing->owner,
                          static_cast<uint32_t>(at - reinterpret_cast<uintptr_t>(enclosing->address)),
                          static_cast<uint32_t>(bytes),
                          enclosing->tag};
  context.pointerTags[address] = inner;
  context.tagAddresses[tag] = address;
  return tag;
}

// The result points into the shared map, so it must not be kept across a call that erases records.
const GArchive::SPointerTag* GArchive::GetPointerTag(uint32_t tag) const {
  const SSerializationContext& context = *m_pContext;
  auto address = context.tagAddresses.find(tag);
  if (address == context.tagAddresses.end()) return nullptr;
  auto entry = context.pointerTags.find(address->second);
  return entry == context.pointerTags.end() ? nullptr : &entry->second;
}

// Adjusts bookkeeping only; no image bytes move. The delta is where the source image begins in the
// target: a record at 8 with a delta of 100 ends up at 108.
void GArchive::MergeArchive(GArchive* source, GArchive* target, unsigned delta, unsigned, unsigned enclosingTag) {
  SSerializationContext& context = *m_pContext;
  for (SClassIdRecord& record : context.classIds)
    if (record.owner == source) {
      record.owner = target;
      record.start += delta;
    }
  for (auto& entry : context.pointerTags)
    if (entry.second.owner == source && entry.first) {
      entry.second.owner = target;
      entry.second.offset += delta;
      entry.second.enclosingTag = enclosingTag;
    }
}

void GArchive::ReleaseCreated() {
  // Objects hold one another through their own references; the walk's
  // creation references go last, so a graph nobody took is destroyed.
  CGrowableArray<Object*> created;
  // The list is detached and the lookup cleared before the first release, so neither still names
  // an object while it is being destroyed.
  created.swap(m_createdOrder);
  m_created.clear();
  for (Object* object : created) object->Release();
}

// The image begins with one pointer word, the root, so the walk starts in a 4-byte block at offset
// 0. The returned object is held by the walk's creation reference, which EndLoad drops. Calling
// again gives the same object, as its offset is already known. A null root counts as a failure.
Object* GArchive::LoadRoot() {
  if (!m_loadOpen || m_walkFailed || m_imageSize < 4 || m_memory.size() != m_imageSize) return nullptr;
  m_mode = Mode::Loading;
  m_blocks.clear();
  PushBlock(0, 4);
  Object* root = nullptr;
  ReadPointer(0, root);
  PopBlock();
  if (m_walkFailed || !root) {
    m_walkFailed = true;
    ReleaseCreated();
    return nullptr;
  }
  return root;
}

void GArchive::PushBlock(uint32_t offset, uint32_t size, const void* address) {
  if (!m_blocks.push_back(Block{offset, size, address})) m_walkFailed = true;
}

void GArchive::PopBlock() {
  if (!m_blocks.empty()) m_blocks.pop_back();
}

// Turns an offset within the current block into an image offset and checks it against both the
// block and the image. In a block at 100 of size 24, a 4-byte member at 20 gives 120, while one at
// 24 fails. Any failure sets the flag, so later members fail too.
bool GArchive::MemberOffset(unsigned offset, unsigned bytes, uint32_t& imageOffset) {
  if (m_walkFailed || m_blocks.empty()) {
    m_walkFailed = true;
    return false;
  }
  const Block& top = m_blocks.back();
  const uint64_t end = uint64_t(top.offset) + offset + bytes;
  // While building, the image is still growing, so its current size is the limit.
  const uint64_t limit = m_mode == Mode::Building ? m_memory.size() : m_imageSize;
  if (uint64_t(offset) + bytes > top.size || end > limit) {
    m_walkFailed = true;
    return false;
  }
  imageOffset = top.offset + offset;
  return true;
}

// Does no bounds check; the offset must already have been checked or come from a block just
// appended.
uint32_t GArchive::ReadWord(uint32_t imageOffset) const { return GArchiveReadLe32(m_memory.begin() + imageOffset); }

void GArchive::WriteWord(uint32_t imageOffset, uint32_t value) {
  GArchiveWriteLe32(m_memory.begin() + imageOffset, value);
}

// Returns how many bytes were accounted for. The walk adds these up, and the total must equal the
// registered object size.
unsigned GArchive::PlainBytes(unsigned offset, void* value, unsigned bytes) {
  if (m_mode == Mode::Sizing) return 0;
  uint32_t at = 0;
  if (!MemberOffset(offset, bytes, at)) return 0;
  // Images are little-endian, as is every host this build runs on.
  if (m_mode == Mode::Loading)
    std::memcpy(value, m_memory.begin() + at, bytes);
  else
    std::memcpy(m_memory.begin() + at, value, bytes);
  return bytes;
}

unsigned GArchive::Plain(unsigned offset, bool& value) {
  uint8_t byte = value ? 1 : 0;
  const unsigned accounted = Plain(offset, byte);
  // Going through a byte makes any nonzero value true, so no odd bit pattern is copied into a
  // bool.
  if (accounted && m_mode == Mode::Loading) value = byte != 0;
  return accounted;
}

// Accounts for a word no member holds. Building writes the value; loading checks only that the
// word fits and ignores what it contains.
unsigned GArchive::Blank(unsigned offset, uint32_t value) {
  if (m_mode == Mode::Sizing) return 0;
  uint32_t at = 0;
  if (!MemberOffset(offset, 4, at)) return 0;
  if (m_mode == Mode::Building) WriteWord(at, value);
  return 4;
}

// The member's size is not known yet, so the new block covers the rest of the current one: a
// member at 12 in a block of 40 gets 28. Call LeaveMember only after this returned true, as it
// pops the block.
bool GArchive::EnterMember(unsigned offset) {
  uint32_t at = 0;
  if (!MemberOffset(offset, 0, at)) return false;
  const Block& top = m_blocks.back();
  PushBlock(at, top.size - offset);
  return !m_walkFailed;
}

void GArchive::LeaveMember(unsigned offset, unsigned size, uint32_t classId) {
  PopBlock();
  if (m_walkFailed || m_blocks.empty()) return;
  const Block& top = m_blocks.back();
  // Here the real size is known and checked against the outer block. A member with a class id
  // needs at least 4 bytes to hold it.
  if (uint64_t(offset) + size > top.size || (classId && size < 4)) {
    m_walkFailed = true;
    return;
  }
  if (m_mode == Mode::Building && classId) {
    WriteWord(top.offset + offset, ImageClassWord(classId));
    AddClassIdRecord(classId, top.offset + offset);
  }
}

bool GArchive::ReadPointer(unsigned offset, Object*& object) {
  uint32_t at = 0;
  if (!MemberOffset(offset, 4, at)) return false;
  object = nullptr;
  const uint32_t target = ReadWord(at);
  if (m_pointerWords.find(at) == m_pointerWords.end()) {
    // A word the repair list does not name is no pointer: only null fits.
    if (target != 0) m_walkFailed = true;
    return !m_walkFailed;
  }
  // An offset met before yields the same object, which preserves sharing and ends cycles.
  auto seen = m_created.find(target);
  if (seen != m_created.end()) {
    object = seen->second;
    return true;
  }
  auto start = m_objectStarts.find(target);
  CSerializationRegistry* registry = CSerializationRegistry::GetInstance();
  // The depth limit bounds recursion, so a long chain of objects cannot exhaust the stack.
  if (start == m_objectStarts.end() || !registry || m_pointedDepth >= kMaxDepth) {
    m_walkFailed = true;
    return false;
  }
  const unsigned size = registry->GetSizeOf(start->second);
  CSerializationRegistry::CreateFunc create = registry->GetCreateFunc(start->second);
  // An id the registry cannot create ends the load here, as does an object whose registered size
  // runs past the image.
  if (!create || size == 0 || uint64_t(target) + size > m_imageSize) {
    m_walkFailed = true;
    return false;
  }
  Object* created = create();
  if (!created) {
    m_walkFailed = true;
    return false;
  }
  // This list owns the creation reference. If the object cannot be added, it is released at once,
  // or nothing would free it.
  if (!m_createdOrder.push_back(created)) {
    created->Release();
    m_walkFailed = true;
    return false;
  }
  // Recorded before the walk, so a member that points back to this object finds it instead of
  // creating another.
  m_created[target] = created;
  PushBlock(target, size);
  ++m_pointedDepth;
  const unsigned walked = registry->Walk(start->second, *created, *this);
  --m_pointedDepth;
  PopBlock();
  // A walk that accounts for 20 bytes of a registered 24 means the layouts disagree, so the load
  // is rejected.
  if (walked != size) m_walkFailed = true;
  if (m_walkFailed) return false;
  object = created;
  return true;
}

// Rounds up to a multiple of 4, so 13 bytes take 16 and each block starts aligned; the new bytes
// are zero. Growing may move the buffer, so callers keep offsets across this call, not pointers.
bool GArchive::AppendBlock(uint64_t bytes, uint32_t& offset) {
  const uint64_t rounded = (bytes + 3) & ~uint64_t(3);
  const uint64_t start = m_memory.size();
  if (start + rounded > 0x7FFFFFFFu || !m_memory.resize(static_cast<unsigned>(start + rounded), 0)) {
    m_walkFailed = true;
    return false;
  }
  offset = static_cast<uint32_t>(start);
  return true;
}

void GArchive::WritePointerTo(unsigned offset, const Object* object) {
  uint32_t at = 0;
  if (!MemberOffset(offset, 4, at)) return;
  if (!object) {
    WriteWord(at, 0);
    return;
  }
  // Yields the address of the complete object, so reaching it through different base classes still
  // gives one block.
  const void* key = dynamic_cast<const void*>(object);
  uint32_t target = 0;
  auto seen = m_written.find(key);
  if (seen != m_written.end()) {
    target = seen->second;
  } else {
    CSerializationRegistry* registry = CSerializationRegistry::GetInstance();
    const unsigned id = object->GetClassId();
    const unsigned size = registry ? registry->GetSizeOf(id) : 0;
    if (!size || size < 8 || !registry->GetCreateFunc(id) || m_pointedDepth >= kMaxDepth) {
      m_walkFailed = true;
      return;
    }
    // Must come before the append: it remembers the current image size, which is then the offset
    // of the new block.
    InternalStartClassSerialization(key, 0, id, id);
    if (!AppendBlock(size, target)) return;
    // Entered before the walk so that a cycle writes the known offset instead of recursing.
    m_written[key] = target;
    AddPointerTag(key, target, size);
    // The marker holds the place of the class id. InternalEndClassSerialization replaces it only
    // if the walk has not already written an id there.
    WriteWord(target, kImageClassMarker);
    PushBlock(target, size, key);
    ++m_pointedDepth;
    const unsigned walked = registry->Walk(id, *const_cast<Object*>(object), *this);
    --m_pointedDepth;
    PopBlock();
    if (walked != size) m_walkFailed = true;
    InternalEndClassSerialization(key);
    if (m_walkFailed) return;
  }
  // Written through an offset, which still holds after the walk has grown the buffer. The place is
  // listed so the loader knows this word is a pointer.
  WriteWord(at, target);
  if (!m_pointerRepairs.push_back(at)) m_walkFailed = true;
}

// Nested starts for the same object only raise a count, so the first class id and start are kept.
unsigned GArchive::InternalStartClassSerialization(const void* object, unsigned, unsigned classId, unsigned) {
  auto open = m_openClasses.find(object);
  if (open != m_openClasses.end())
    ++open->second.nesting;
  else
    m_openClasses[object] = OpenClass{1, classId, m_memory.size()};
  return m_memory.size();
}

// Returns true only for the end that matches the outermost start; inner ends and unknown objects
// give false. Only that last end can write the class id.
bool GArchive::InternalEndClassSerialization(const void* object) {
  auto open = m_openClasses.find(object);
  if (open == m_openClasses.end()) return false;
  if (--open->second.nesting > 0) return false;
  const OpenClass entry = open->second;
  m_openClasses.erase(open);
  if (uint64_t(entry.start) + 4 > m_memory.size()) return true;
  CSerializationRegistry* registry = CSerializationRegistry::GetInstance();
  if (ReadWord(entry.start) != kImageClassMarker || entry.classId == 0 || !registry ||
      !registry->IsRegistered(entry.classId))
    return true;
  WriteWord(entry.start, ImageClassWord(entry.classId));
  AddClassIdRecord(entry.classId, entry.start);
  return true;
}

// Gives a block that several pointers share one place in the image, known by its key when building
// and by its offset when loading. The caller walks the contents only when first is true. A false
// return means either a null pointer or a failure; the failure flag tells them apart.
bool GArchive::BeginSharedBlock(unsigned offset, const void* key, unsigned imageSize, uint32_t& target,
                                bool& first) {
  first = false;
  if (m_mode == Mode::Building && key) {
    auto seen = m_written.find(key);
    if (seen != m_written.end()) {
      uint32_t at = 0;
      if (!MemberOffset(offset, 4, at)) return false;
      target = seen->second;
      WriteWord(at, target);
      if (!m_pointerRepairs.push_back(at)) m_walkFailed = true;
      return !m_walkFailed;
    }
  }
  if (!BeginPointedBlock(offset, key != nullptr || m_mode != Mode::Building, imageSize, target)) return false;
  // The key cannot be null here, since BeginPointedBlock has already returned false for that case.
  if (m_mode == Mode::Building) {
    m_written[key] = target;
    AddPointerTag(key, target, imageSize);
    first = true;
    return true;
  }
  first = m_sharedSeen.emplace(target, true).second;
  return true;
}

bool GArchive::BeginPointedBlock(unsigned offset, bool present, unsigned imageSize, uint32_t& target) {
  uint32_t at = 0;
  if (!MemberOffset(offset, 4, at)) return false;
  target = 0;
  if (m_mode == Mode::Building) {
    if (!present) {
      WriteWord(at, 0);
      return false;
    }
    if (!AppendBlock(imageSize, target)) return false;
    WriteWord(at, target);
    // The block list holds pairs of offset and size, which is why BuildImage halves its length to
    // get the block count.
    if (!m_pointerRepairs.push_back(at) || !m_blockList.push_back(target) || !m_blockList.push_back(imageSize))
      m_walkFailed = true;
    return !m_walkFailed;
  }
  const uint32_t stored = ReadWord(at);
  // An unlisted word is valid only as null, which returns false without failing the walk.
  if (m_pointerWords.find(at) == m_pointerWords.end()) {
    if (stored != 0) m_walkFailed = true;
    return false;
  }
  if (uint64_t(stored) + imageSize > m_imageSize) {
    m_walkFailed = true;
    return false;
  }
  target = stored;
  return true;
}

// Writes an array header of three words (size, capacity, data offset) and reserves zeroed room for
// the elements, which the caller fills. Size 3, capacity 8 and 4-byte elements reserve 32 bytes.
// An empty array is three zeros with no pointer entry, and still succeeds.
bool GArchive::BeginWriteArray(unsigned offset, unsigned size, unsigned capacity, unsigned elementSize,
                               uint32_t& dataOffset, const void* address) {
  uint32_t at = 0;
  if (!MemberOffset(offset, 12, at)) return false;
  // A capacity below the size is raised to it, because the reader rejects a size larger than the
  // capacity.
  const unsigned slots = capacity > size ? capacity : size;
  dataOffset = 0;
  if (slots == 0) {
    WriteWord(at, 0);
    WriteWord(at + 4, 0);
    WriteWord(at + 8, 0);
    return true;
  }
  const uint64_t bytes = uint64_t(slots) * elementSize;
  if (!elementSize || !AppendBlock(bytes, dataOffset)) {
    m_walkFailed = true;
    return false;
  }
  WriteWord(at, size);
  WriteWord(at + 4, slots);
  WriteWord(at + 8, dataOffset);
  if (address) AddPointerTag(address, dataOffset, static_cast<uint32_t>(bytes));
  if (!m_pointerRepairs.push_back(at + 8) || !m_blockList.push_back(dataOffset) ||
      !m_blockList.push_back(static_cast<uint32_t>(bytes)))
    m_walkFailed = true;
  return !m_walkFailed;
}

// Gives out values only after the whole header has been checked; until then the outputs are zero.
// An array without capacity succeeds with a count of 0.
bool GArchive::BeginReadArray(unsigned offset, unsigned elementSize, uint32_t& count, uint32_t& slots,
                              uint32_t& dataOffset) {
  uint32_t at = 0;
  if (!MemberOffset(offset, 12, at)) return false;
  const uint32_t size = ReadWord(at), capacity = ReadWord(at + 4), data = ReadWord(at + 8);
  const bool listed = m_pointerWords.find(at + 8) != m_pointerWords.end();
  count = 0;
  slots = 0;
  dataOffset = 0;
  if (size > capacity || (data && !listed) || !elementSize) {
    m_walkFailed = true;
    return false;
  }
  if (capacity == 0) return true;
  if (!listed) {
    // A capacity without a buffer.
    m_walkFailed = true;
    return false;
  }
  const uint64_t bytes = uint64_t(capacity) * elementSize;
  if (uint64_t(data) + bytes > m_imageSize) {
    m_walkFailed = true;
    return false;
  }
  if (m_pLoadMemory) {
    auto block = m_pLoadMemory->m_blockSizes.find(m_memory.begin() + data);
    // Where the block table has an entry for this address, it must be large enough for the whole
    // capacity. Without an entry, the image bound checked above is the limit.
    if (block != m_pLoadMemory->m_blockSizes.end() && block->second < bytes) {
      m_walkFailed = true;
      return false;
    }
  }
  count = size;
  slots = capacity;
  dataOffset = data;
  return true;
}

unsigned GArchive::String(unsigned offset, TString<char>& text) {
  if (m_mode == Mode::Sizing || m_walkFailed) return 0;
  if (m_mode == Mode::Building) {
    const unsigned length = text.Length();
    uint32_t data = 0;
    // The stored size includes the terminator: "abc" takes 4 bytes, while an empty string is
    // stored as an empty array.
    if (!BeginWriteArray(offset, length ? length + 1 : 0, 0, 1, data)) return 0;
    // The buffer address is taken after the append, which may have moved it.
    if (length) std::memcpy(m_memory.begin() + data, text.c_str(), length + 1);
    return 12;
  }
  uint32_t count = 0, capacity = 0, data = 0;
  if (!BeginReadArray(offset, 1, count, capacity, data)) return 0;
  const char* chars = reinterpret_cast<const char*>(m_memory.begin() + data);
  unsigned length = 0;
  while (length < count && chars[length]) ++length;
  text.Clear();
  if (length) text.append(chars, length);
  return 12;
}

// Uses the same m_memory as a load, so an open load must be ended first. On a failed walk or a
// null root, file is left unchanged.
bool GArchive::BuildImage(const Object* root, CGrowableArray<uint8_t>& file) {
  ReleaseCreated();
  ResetWalk();
  DropOwnRecords();
  m_mode = Mode::Building;
  m_memory.resize(0);
  uint32_t rootWord = 0;
  // The root word takes the first 4 bytes, so no object lands at offset 0 and a stored 0 can stand
  // for null.
  if (AppendBlock(4, rootWord)) {
    PushBlock(0, 4);
    WritePointerTo(0, root);
    PopBlock();
  }
  m_mode = Mode::Loading;
  if (m_walkFailed || !root) return false;

  // This image's object starts, in the order their ids were written.
  CGrowableArray<uint32_t> classStarts;
  // The context may be shared, so records of other archives are skipped.
  for (const SClassIdRecord& record : m_pContext->classIds)
    if (record.owner == this && !classStarts.push_back(record.start)) return false;
  const uint32_t n = m_memory.size();
  const uint32_t p = m_pointerRepairs.size(), c = classStarts.size(), v = m_blockList.size() / 2;
  // For 100 image bytes, 5 pointer words, 2 starts and 1 block, this is the header plus 100 + 28 +
  // 8 bytes.
  const uint64_t total = kHeaderSize + uint64_t(n) + 4ull * (p + c) + 8ull * v;
  if (total > 0x7FFFFFFFu || !file.resize(static_cast<unsigned>(total), 0)) return false;
  uint8_t* out = file.data();
  GArchiveWriteLe32(out, GetClassId());
  out[4] = out[5] = 0;
  out[6] = 1;
  out[7] = 0;
  GArchiveWriteLe32(out + 8, n);
  GArchiveWriteLe32(out + 12, p);
  GArchiveWriteLe32(out + 16, c);
  GArchiveWriteLe32(out + 20, v);
  out += kHeaderSize;
  if (n) std::memcpy(out, m_memory.begin(), n);
  out += n;
  // The three tables follow the image in the order LoadImage reads them: pointer words, object
  // starts, block pairs.
  for (uint32_t o : m_pointerRepairs) GArchiveWriteLe32(out, o), out += 4;
  for (uint32_t o : classStarts) GArchiveWriteLe32(out, o), out += 4;
  for (uint32_t w : m_blockList) GArchiveWriteLe32(out, w), out += 4;
  m_memory.resize(0);
  return true;
}

}  // namespace ORV
