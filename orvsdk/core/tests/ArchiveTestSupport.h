// Streams and registered test types shared by the archive tests.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "orv/Archive.h"
#include "orv/ArchiveCollections.h"
#include "orv/Stream.h"

namespace archivetest {

// A growable memory output that can seek within what it wrote (as a file).
class MemoryOutput : public ORV::OutputStream {
 public:
  explicit MemoryOutput(bool seekable = true) : m_seekable(seekable) {}
  unsigned int Write(const void* buffer, unsigned int count, unsigned int size) override {
    const size_t bytes = size_t(count) * size;
    if (m_pos + bytes > data.size()) data.resize(m_pos + bytes);
    std::memcpy(data.data() + m_pos, buffer, bytes);
    m_pos += bytes;
    return count;
  }
  bool IsEndOfStream() const override { return false; }
  bool IsSeekSupported() const override { return m_seekable; }
  ORV::OutputStream& operator<<(const Seek& seek) override {
    m_pos = size_t(int64_t(m_pos) + seek.offset);
    if (m_pos > data.size()) data.resize(m_pos);
    return *this;
  }
  using ORV::OutputStream::operator<<;
  std::vector<uint8_t> data;

 private:
  size_t m_pos = 0;
  bool m_seekable;
};

// Memory input that cannot seek and does not tell its size (as a pipe).
class PipeInput : public ORV::InputStream {
 public:
  explicit PipeInput(const std::vector<uint8_t>& bytes) : m_bytes(bytes) {}
  unsigned int Read(void* buffer, unsigned int count, unsigned int size) override {
    if (size == 0) return 0;
    const size_t want = size_t(count) * size;
    const size_t got = std::min(want, m_bytes.size() - m_pos);
    if (got) std::memcpy(buffer, m_bytes.data() + m_pos, got);
    m_pos += got;
    if (got < want) m_eos = true;
    return static_cast<unsigned int>(got / size);
  }
  bool IsEndOfStream() const override { return m_eos; }

 private:
  const std::vector<uint8_t>& m_bytes;
  size_t m_pos = 0;
  bool m_eos = false;
};

// ---- registered test types (class ids of no engine class)
inline constexpr uint32_t kNodeId = 0x7E570001u;
inline constexpr uint32_t kLeafId = 0x7E570002u;
inline constexpr uint32_t kTaggedId = 0x7E570003u;
inline constexpr uint32_t kMultiId = 0x7E570004u;
inline constexpr uint32_t kSizedId = 0x7E570005u;
inline constexpr uint32_t kNodeManagerId = 0x7E570010u;

// A counted object with a value and a link to another node that it does
// not own (links may form cycles).
struct Node : ORV::Object {
  unsigned GetClassId() const override { return kNodeId; }
  ORV::SerializeResult Save(ORV::ArchiveStream& s) const {
    s.GetOwner()->SaveBase(static_cast<const ORV::Object*>(this), ORV::ClassId::Object);
    s << value;
    s.GetOwner()->SaveObject(link, kNodeId);
    return {kNodeId, 0, nullptr};
  }
  ORV::SerializeResult Load(ORV::ArchiveStream& s, unsigned version) {
    if (version != 1) return {kNodeId, 1, "node version"};
    s.GetOwner()->LoadBase(static_cast<ORV::Object*>(this), ORV::ClassId::Object);
    s >> value;
    s.GetOwner()->LoadObject(link, kNodeId);
    return {kNodeId, 0, nullptr};
  }
  int32_t value = 0;
  Node* link = nullptr;
};

// A node class that adds nothing to its base's record.
struct Leaf : Node {
  unsigned GetClassId() const override { return kLeafId; }
};

// A plain (not counted) base part, placed after Node in Multi so that its
// address differs from the object's.
struct Tagged {
  virtual ~Tagged() {}
  ORV::SerializeResult Save(ORV::ArchiveStream& s) const {
    s << tag;
    return {kTaggedId, 0, nullptr};
  }
  ORV::SerializeResult Load(ORV::ArchiveStream& s, unsigned) {
    s >> tag;
    return {kTaggedId, 0, nullptr};
  }
  uint16_t tag = 0;
};

struct Multi : Node, Tagged {
  unsigned GetClassId() const override { return kMultiId; }
  ORV::SerializeResult Save(ORV::ArchiveStream& s) const {
    s.GetOwner()->SaveBase(static_cast<const Node*>(this), kNodeId);
    s.GetOwner()->SaveBase(static_cast<const Tagged*>(this), kTaggedId);
    return {kMultiId, 0, nullptr};
  }
  ORV::SerializeResult Load(ORV::ArchiveStream& s, unsigned) {
    s.GetOwner()->LoadBase(static_cast<Node*>(this), kNodeId);
    s.GetOwner()->LoadBase(static_cast<Tagged*>(this), kTaggedId);
    return {kMultiId, 0, nullptr};
  }
};

// Writes g_sizedWrite bytes and reads g_sizedRead bytes back; answers the
// code g_sizedCode.
inline unsigned g_sizedWrite = 4, g_sizedRead = 4, g_sizedCode = 0;
struct Sized : ORV::Object {
  unsigned GetClassId() const override { return kSizedId; }
  ORV::SerializeResult Save(ORV::ArchiveStream& s) const {
    for (unsigned i = 0; i < g_sizedWrite; ++i) s << static_cast<uint8_t>(i);
    return {kSizedId, g_sizedCode, "sized"};
  }
  ORV::SerializeResult Load(ORV::ArchiveStream& s, unsigned) {
    uint8_t b;
    for (unsigned i = 0; i < g_sizedRead; ++i) s >> b;
    return {kSizedId, g_sizedCode, "sized"};
  }
};

struct NodeManager : ORV::TManager<Node> {};

inline void RegisterTestTypes() {
  using namespace ORV;
  RegisterCoreArchiveTypes();
  TypeRegistry& r = TypeRegistry::Instance();
  r.Register(MakeCountedTypeInfo<Node>(kNodeId, 1));
  r.Register(MakeBaseOnlyTypeInfo<Leaf, Node, kLeafId, kNodeId>(1));
  r.Register(MakeTypeInfo(kTaggedId, 1, false, &TypeInfoFunctions::FixedClassId<kTaggedId>,
                          &TypeInfoFunctions::CreateDefault<Tagged>, &TypeInfoFunctions::ReleasePlain<Tagged>,
                          &TypeInfoFunctions::LoadMember<Tagged>, &TypeInfoFunctions::SaveMember<Tagged>));
  r.Register(MakeCountedTypeInfo<Multi>(kMultiId, 1));
  r.Register(MakeCountedTypeInfo<Sized>(kSizedId, 1));
  r.Register(MakeManagerTypeInfo<NodeManager, kNodeManagerId>());
}

}  // namespace archivetest

template <>
struct ORV::ArchiveClassIdOf<archivetest::Node> {
  static constexpr uint32_t value = archivetest::kNodeId;
};
