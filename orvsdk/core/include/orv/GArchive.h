// ORV::GArchive: the memory-image archive (".bin" files that begin with an
// archive class id) and the walk that translates an image into native
// objects, or builds an image from native objects.
//
// An image mirrors the objects of a 32-bit process: pointers are 4-byte
// offsets from the image start, an object's first word holds its class id,
// growable arrays are (size, capacity, data offset). This build never uses
// such memory in place. StartLoad reads the header, the image and the three
// repair lists, checks every list entry against the image and records them;
// the walk (each class's Serialize) then reads every member at its 32-bit
// offset into a native object created through CSerializationRegistry. A
// pointer word resolves to the native object built for its target offset,
// created once, so shared blocks and cycles give one object. Nothing the
// walk builds points into the image.
//
// The same Serialize builds an image when the archive is in building mode:
// each visit writes the native member at its offset, pointed objects and
// array buffers are appended as blocks, and the three lists are recorded.
//
// The walk never trusts the image: every member read lies inside its block
// and the image, every followed pointer word is listed as a pointer and
// names a registered object start whose image size fits, array counts fit
// their blocks. The first fault stops the walk; LoadRootObject then answers
// null and every object the walk created is released.
#pragma once

#include <cstdint>
#include <cstring>
#include <map>
#include <type_traits>

#include "orv/ClassIds.h"
#include "orv/GArchiveMemory.h"
#include "orv/GrowableArray.h"
#include "orv/Object.h"
#include "orv/OrvExport.h"
#include "orv/Registry.h"
#include "orv/TString.h"

namespace ORV {

class InputStream;
class GArchive;

// Archives are created by class id with their name.
template <>
struct RegistryCreateFunc<GArchive> {
  using Type = GArchive* (*)(const char*);
};

// Drops the reference a root release entry holds (an Object*).
ORV_API void ReleaseImageRoot(void* object);

// Results of StartLoad / StartLoadFromMemory / EndLoad.
enum eGArchiveResult : int {
  GARCHIVE_OK = 1,
  GARCHIVE_READ_FAILED = -1,      // short data, empty source, or a bad image
  GARCHIVE_RESOURCE_HEADER = -2,  // resource file's word at 6 is not 0
  GARCHIVE_BAD_VERSION = -3,      // header words at 4 and 6 are not 0 and 1
  GARCHIVE_WRONG_CLASS = -4,      // another archive's class id (or byte order)
  GARCHIVE_CANNOT_OPEN = -5,
};

// The word an image under construction holds at an object's start until
// the object's walk ends and its class id is written there.
inline constexpr uint32_t kImageClassMarker = 0xCDCDCDCDu;

class ORV_API GArchive {
 public:
  enum class Mode : uint8_t { Loading, Building, Sizing };

  // Image file layout.
  static constexpr unsigned kHeaderSize = 32;
  // How deep pointed objects may nest in one walk; deeper images are refused
  // rather than exhausting the stack.
  static constexpr unsigned kMaxDepth = 256;

  // A place an address of the graph being built was given in an image:
  // the block (or the place inside a block) at address, its tag (bit 31
  // set), the archive whose image holds it, its offset there (for a place
  // inside a block: from the enclosing block's start), its size in bytes
  // and the tag of the enclosing block (0 for a block of its own).
  struct SPointerTag {
    const void* address;
    uint32_t tag;
    GArchive* owner;
    uint32_t offset;
    uint32_t size;
    uint32_t enclosingTag;
  };
  // An object start whose class id an image holds.
  struct SClassIdRecord {
    uint32_t classId;
    GArchive* owner;
    uint32_t start;
  };
  // The bookkeeping shared by the archives that build one image
  // (CopyResourcesTo hands it on): pointer tags by address, the address of
  // each tag, the class-id records and the next tag number. It always
  // holds the null address with tag 0x80000000.
  struct ORV_API SSerializationContext {
    SSerializationContext();
    std::map<const void*, SPointerTag, std::less<const void*>, StlAllocator<std::pair<const void* const, SPointerTag>>>
        pointerTags;
    std::map<uint32_t, const void*, std::less<uint32_t>, StlAllocator<std::pair<const uint32_t, const void*>>>
        tagAddresses;
    CGrowableArray<SClassIdRecord> classIds;
    uint32_t nextTag = 1;
  };

  explicit GArchive(const char* name = "");
  GArchive(const GArchive&) = delete;
  GArchive& operator=(const GArchive&) = delete;

  // Shares this archive's bookkeeping and byte-order words with target, so
  // that target can build part of the same image; this archive must
  // outlive target's use of it.
  virtual void CopyResourcesTo(GArchive* target) const;
  virtual ~GArchive();
  virtual unsigned GetClassId() const { return ClassId::GArchive; }
  virtual int StartLoadFromMemory(const void* data, unsigned size, GLoadArchiveMemory& memory);
  // Loads drive + folder + stem + ".bin" of path, whatever its extension.
  virtual int StartLoad(const TString<char>& path, GLoadArchiveMemory& memory);
  // Hands the image to the load memory and drops the walk's own references
  // on the objects it created.
  virtual int EndLoad();

  // Creation of an archive by class id (TRegistry<GArchive>).
  static GArchive* Create(const char* name);

  const TString<char>& GetName() const { return m_name; }
  Mode GetMode() const { return m_mode; }
  bool IsLoading() const { return m_mode == Mode::Loading; }
  bool IsBuilding() const { return m_mode == Mode::Building; }
  // Sizing: every visit does nothing (Serialize only answers its size).
  void SetSizingMode() { m_mode = Mode::Sizing; }

  // ---- loading: after a successful start, the root object reached through
  // the image's first word. Answers it with one reference for the caller
  // (registered in the load memory's release table) or null when the image
  // holds no root of type T or is malformed.
  template <class T>
  T* LoadRootObject() {
    Object* root = LoadRoot();
    T* typed = root ? dynamic_cast<T*>(root) : nullptr;
    if (root && !typed) FailWalk();
    return typed ? FinishRoot(typed, root) : nullptr;
  }
  // The walk met a fault (sticky until the next start).
  bool WalkFailed() const { return m_walkFailed; }
  // Marks the walk failed: a Serialize that finds a value it cannot accept.
  void FailWalk() { m_walkFailed = true; }
  unsigned GetImageSize() const { return m_imageSize; }

  // ---- building: the image file (header, image, lists) of the graph from
  // root. False when an object reached is not registered or its walk
  // failed.
  bool BuildImage(const Object* root, CGrowableArray<uint8_t>& file);

  // ---- visits, called by Serialize bodies; offsets are relative to the
  // block being walked. Each answers the bytes accounted.
  unsigned Plain(unsigned offset, uint32_t& value) { return PlainBytes(offset, &value, 4); }
  unsigned Plain(unsigned offset, int32_t& value) { return PlainBytes(offset, &value, 4); }
  unsigned Plain(unsigned offset, float& value) { return PlainBytes(offset, &value, 4); }
  unsigned Plain(unsigned offset, uint16_t& value) { return PlainBytes(offset, &value, 2); }
  unsigned Plain(unsigned offset, uint8_t& value) { return PlainBytes(offset, &value, 1); }
  unsigned Plain(unsigned offset, bool& value);
  // A 32-bit word that holds nothing a native object keeps (a run-time
  // pointer, a cache): building writes value, loading reads nothing.
  unsigned Blank(unsigned offset, uint32_t value = 0);

  // An embedded member walked through its own Serialize. class id: written
  // into the member's first word and listed, for embedded engine objects.
  template <class T>
  unsigned Member(unsigned offset, T& member, uint32_t classId = 0) {
    if (m_mode == Mode::Sizing || m_walkFailed) return 0;
    if (!EnterMember(offset)) return 0;
    const unsigned size = member.Serialize(*this);
    LeaveMember(offset, size, classId);
    return size;
  }

  // A pointer to a registered engine object (loading: the native object of
  // the target, created and walked on first visit; no reference is added).
  template <class T>
  unsigned Pointer(unsigned offset, T*& object) {
    static_assert(std::is_base_of<Object, T>::value, "pointed image objects are engine objects");
    if (m_mode == Mode::Sizing || m_walkFailed) return 0;
    if (m_mode == Mode::Building) {
      WritePointerTo(offset, object);
      return 4;
    }
    Object* loaded = nullptr;
    if (!ReadPointer(offset, loaded)) return 0;
    T* typed = loaded ? dynamic_cast<T*>(loaded) : nullptr;
    if (loaded && !typed) {
      FailWalk();
      return 0;
    }
    object = typed;
    return 4;
  }

  // A growable array (size, capacity, data offset) whose elements are
  // imageElementSize bytes each, walked by visit(archive, element) with the
  // element as the current block. Loading replaces the array's contents.
  template <class A, class Visit>
  unsigned Array(unsigned offset, A& array, unsigned imageElementSize, Visit visit) {
    if (m_mode == Mode::Sizing || m_walkFailed) return 0;
    if (m_mode == Mode::Building) {
      uint32_t dataOffset = 0;
      const void* buffer = sizeof(*array.data()) == imageElementSize ? array.data() : nullptr;
      if (!BeginWriteArray(offset, array.size(), array.capacity(), imageElementSize, dataOffset, buffer)) return 0;
      for (unsigned i = 0; i < array.size() && !m_walkFailed; ++i) {
        PushBlock(dataOffset + i * imageElementSize, imageElementSize);
        visit(*this, array[i]);
        PopBlock();
      }
      return 12;
    }
    uint32_t count = 0, capacity = 0, dataOffset = 0;
    if (!BeginReadArray(offset, imageElementSize, count, capacity, dataOffset)) return 0;
    array.clear();
    // The image's capacity is kept (it lies inside the image, so it is
    // bounded by the file), so a loaded array writes back as it was read.
    if (!array.reserve(capacity) || !array.resize(count)) {
      FailWalk();
      return 0;
    }
    for (unsigned i = 0; i < count && !m_walkFailed; ++i) {
      PushBlock(dataOffset + i * imageElementSize, imageElementSize);
      visit(*this, array[i]);
      PopBlock();
    }
    return 12;
  }

  // A growable array of pointers to engine objects (4-byte elements).
  template <class A>
  unsigned PointerArray(unsigned offset, A& array) {
    return Array(offset, array, 4, [](GArchive& a, auto& element) { a.Pointer(0, element); });
  }

  // A pointer to a plain block of imageSize bytes (not an engine object),
  // walked by visit(archive) with the block as the current one. Building
  // writes the block when present; loading answers whether the image holds
  // one (visit runs only then).
  template <class Visit>
  bool PointedBlock(unsigned offset, bool present, unsigned imageSize, Visit visit) {
    if (m_mode == Mode::Sizing || m_walkFailed) return false;
    uint32_t target = 0;
    if (!BeginPointedBlock(offset, present, imageSize, target)) return false;
    PushBlock(target, imageSize);
    visit(*this);
    PopBlock();
    return !m_walkFailed;
  }

  // A pointer to a plain block that several pointers may share (not an
  // engine object). Building writes the block once per key (the address
  // that stands for it) and points every later pointer with that key at
  // it; loading answers the block's image offset in target. visit runs,
  // with the block as the current one, on the first visit of a block only,
  // so the walker keeps its own map from offsets to what it built. Answers
  // whether a block is pointed (false for null or a fault).
  template <class Visit>
  bool SharedBlock(unsigned offset, const void* key, unsigned imageSize, uint32_t& target, Visit visit) {
    if (m_mode == Mode::Sizing || m_walkFailed) return false;
    bool first = false;
    if (!BeginSharedBlock(offset, key, imageSize, target, first)) return false;
    if (first) {
      PushBlock(target, imageSize);
      visit(*this);
      PopBlock();
    }
    return !m_walkFailed;
  }

  // A text held as a growable array of chars with its terminator.
  unsigned String(unsigned offset, TString<char>& text);

  // ---- byte order (eEndianness values: 0 little, 1 big). When the image's
  // and the host's words differ, the class ids written into an image under
  // construction are byte-reversed. Images are read as stored: the loader
  // refuses an image of the other order by its header.
  void SetByteOrders(uint32_t image, uint32_t host) {
    m_imageByteOrder = image;
    m_hostByteOrder = host;
  }
  uint32_t GetImageByteOrder() const { return m_imageByteOrder; }
  uint32_t GetHostByteOrder() const { return m_hostByteOrder; }

  // ---- pointer tags of the image being built. The tag of the place at
  // address that count elements of elementSize bytes occupy: a block's own
  // tag (0 when the block is smaller than asked, unless it is the block
  // being walked), a new tag for a place inside a block (asked again, the
  // same tag), 0 for an address no block holds. Null has tag 0x80000000.
  uint32_t FindPointerTag(const void* address, unsigned count, unsigned elementSize);
  // The record of a tag; null for a tag never given.
  const SPointerTag* GetPointerTag(uint32_t tag) const;
  // Registers a block of the image at offset (the writer does so for every
  // object and pointed block it lays out); answers its tag.
  uint32_t AddPointerTag(const void* address, uint32_t offset, uint32_t size);
  // The image built by source is appended to target's at delta: source's
  // class-id records and pointer tags move to target, offsets shifted by
  // delta, the tags under enclosingTag. The fourth word is not read.
  void MergeArchive(GArchive* source, GArchive* target, unsigned delta, unsigned unused, unsigned enclosingTag);
  // The class-id records of the shared bookkeeping, in the order written.
  const CGrowableArray<SClassIdRecord>& GetClassIdRecords() const { return m_pContext->classIds; }

  // ---- building bookkeeping (also used by the loader's tests)
  // Records the object at the image's start offset; answers the offset.
  unsigned InternalStartClassSerialization(const void* object, unsigned value, unsigned classId, unsigned typeKey);
  // True when the object's last open entry closed; then writes its class id
  // over the marker (when still there and the id is registered) and lists it.
  bool InternalEndClassSerialization(const void* object);

 protected:
  // The working buffer (the lent one during a load).
  GArchiveMemory m_memory;
  GLoadArchiveMemory* m_pLoadMemory = nullptr;

  // Runs the image load on a stream; shared by both starts.
  int LoadImage(InputStream& stream, GLoadArchiveMemory& memory);
  // The current block's image offset (for walks of derived archives).
  bool MemberOffset(unsigned offset, unsigned bytes, uint32_t& imageOffset);
  uint32_t ReadWord(uint32_t imageOffset) const;
  void WriteWord(uint32_t imageOffset, uint32_t value);

 private:
  struct Block {
    uint32_t offset;
    uint32_t size;
    const void* address;  // the native block walked, when known
  };
  struct OpenClass {
    unsigned nesting;
    uint32_t classId;
    uint32_t start;
  };
  template <class K, class V>
  using Map = std::map<K, V, std::less<K>, StlAllocator<std::pair<const K, V>>>;

  Object* LoadRoot();
  template <class T>
  T* FinishRoot(T* typed, Object* root) {
    root->AddRef();
    if (m_pLoadMemory) m_pLoadMemory->AddRelease(root, &ReleaseImageRoot);
    return typed;
  }

  unsigned PlainBytes(unsigned offset, void* value, unsigned bytes);
  bool EnterMember(unsigned offset);
  void LeaveMember(unsigned offset, unsigned size, uint32_t classId);
  void PushBlock(uint32_t offset, uint32_t size, const void* address = nullptr);
  // The word an object's class id is written as into an image.
  uint32_t ImageClassWord(uint32_t classId) const;
  bool AddClassIdRecord(uint32_t classId, uint32_t start);
  // Forgets what an earlier build of this archive recorded.
  void DropOwnRecords();
  void PopBlock();
  bool ReadPointer(unsigned offset, Object*& object);
  void WritePointerTo(unsigned offset, const Object* object);
  // False when nothing is pointed (or on a fault); else the block's offset.
  bool BeginPointedBlock(unsigned offset, bool present, unsigned imageSize, uint32_t& target);
  bool BeginSharedBlock(unsigned offset, const void* key, unsigned imageSize, uint32_t& target, bool& first);
  // address: the native buffer when its layout is the image's (it then
  // gets a pointer tag), else null.
  bool BeginWriteArray(unsigned offset, unsigned size, unsigned capacity, unsigned elementSize, uint32_t& dataOffset,
                       const void* address = nullptr);
  bool BeginReadArray(unsigned offset, unsigned elementSize, uint32_t& count, uint32_t& capacity,
                      uint32_t& dataOffset);
  // Appends a zeroed block (4-byte aligned); answers its offset.
  bool AppendBlock(uint64_t bytes, uint32_t& offset);
  void ResetWalk();
  void ReleaseCreated();
  int FailLoad(GLoadArchiveMemory& memory, int code);

  TString<char> m_name;
  Mode m_mode = Mode::Loading;
  uint32_t m_imageSize = 0;
  bool m_walkFailed = false;
  bool m_loadOpen = false;
  unsigned m_pointedDepth = 0;

  CGrowableArray<Block> m_blocks;
  // Loading: image offsets of listed pointer words, object starts with
  // their class ids, and the native objects created per start.
  Map<uint32_t, bool> m_pointerWords;
  Map<uint32_t, uint32_t> m_objectStarts;
  Map<uint32_t, Object*> m_created;
  CGrowableArray<Object*> m_createdOrder;
  // Loading: shared plain blocks already visited.
  Map<uint32_t, bool> m_sharedSeen;
  // Building: object to image offset, open classes, and the three lists.
  Map<const void*, uint32_t> m_written;
  Map<const void*, OpenClass> m_openClasses;
  CGrowableArray<uint32_t> m_pointerRepairs;
  CGrowableArray<uint32_t> m_blockList;  // (offset, size) pairs
  // Byte-order words, 0 at construction.
  uint32_t m_imageByteOrder = 0;
  uint32_t m_hostByteOrder = 0;
  // The own bookkeeping and the one in use (another archive's after its
  // CopyResourcesTo).
  SSerializationContext m_ownContext;
  SSerializationContext* m_pContext = &m_ownContext;
};

}  // namespace ORV
