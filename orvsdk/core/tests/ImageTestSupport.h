// Registered test classes for memory-image tests: a node with a counted
// link, a weak link, a word array and a property collection, and a holder
// embedding a manager of nodes. Their class ids belong to no engine class.
#pragma once

#include <cstdint>
#include <cstring>
#include <vector>

#include "orv/GArchive.h"
#include "orv/Manager.h"
#include "orv/ManagerImage.h"
#include "orv/PropertyCollection.h"
#include "orv/SerializationRegistry.h"

namespace imagetest {

constexpr uint32_t kNodeId = 0x7E57A001u;
constexpr uint32_t kHolderId = 0x7E57A002u;
constexpr uint32_t kManagerId = 0x7E57A003u;

// Live nodes, so a test sees that a failed walk left nothing behind.
inline int g_liveNodes = 0;

// Image (40 bytes): object part, value at 8, counted link at 12, words at
// 16, weak link at 28, property collection pointer at 32, a byte at 36.
struct Node : ORV::Object {
  Node() { ++g_liveNodes; }
  ~Node() override {
    --g_liveNodes;
    ORV::ReleaseAndClear(next);
    ORV::ReleaseAndClear(properties);
  }
  unsigned GetClassId() const override { return kNodeId; }
  unsigned Serialize(ORV::GArchive& a) override {
    Object::Serialize(a);
    a.Plain(8, value);
    a.Pointer(12, next);
    a.Array(16, words, 4, [](ORV::GArchive& x, uint32_t& w) { x.Plain(0, w); });
    a.Pointer(28, weak);
    a.Pointer(32, properties);
    a.Plain(36, flag);
    if (a.IsLoading()) {
      // A node never owns itself.
      if (next == this) next = nullptr, a.FailWalk();
      if (next) next->AddRef();
      if (properties) properties->AddRef();
    }
    return 40;
  }
  uint32_t value = 0;
  Node* next = nullptr;  // holds a reference
  ORV::CGrowableArray<uint32_t> words;
  Node* weak = nullptr;  // holds none: cycles go through it
  ORV::PropertyCollection* properties = nullptr;
  uint8_t flag = 0;
};

struct NodeManager : ORV::TManager<Node> {};

// Image (24 bytes): object part, a manager of nodes embedded at 8.
struct Holder : ORV::Object {
  unsigned GetClassId() const override { return kHolderId; }
  unsigned Serialize(ORV::GArchive& a) override {
    Object::Serialize(a);
    ORV::SerializeManager(a, 8, manager, kManagerId);
    return 24;
  }
  NodeManager manager;
};

inline void RegisterImageTestClasses() {
  ORV::RegisterCoreImageClasses();
  ORV::CSerializationRegistry* r = ORV::CSerializationRegistry::GetInstance();
  r->Register<Node>(kNodeId, 40);
  r->Register<Holder>(kHolderId, 24);
  r->Register(kManagerId, 16, nullptr);
}

inline std::vector<uint8_t> ToVector(const ORV::CGrowableArray<uint8_t>& bytes) {
  return std::vector<uint8_t>(bytes.begin(), bytes.end());
}

inline std::vector<uint8_t> BuildImageOf(const ORV::Object* root) {
  ORV::GArchive archive("");
  ORV::CGrowableArray<uint8_t> file;
  if (!archive.BuildImage(root, file)) return {};
  return ToVector(file);
}

inline uint32_t ReadLe32(const std::vector<uint8_t>& b, size_t at) {
  uint32_t v = 0;
  std::memcpy(&v, b.data() + at, 4);
  return v;
}

inline void WriteLe32(std::vector<uint8_t>& b, size_t at, uint32_t v) { std::memcpy(b.data() + at, &v, 4); }

}  // namespace imagetest
