// Helpers of the mesh and model tests: a render device over the recording
// device (buffers create their device objects on it), buffers filled from
// tables, and a material that logs the draw protocol instead of drawing.
#pragma once

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

#include "engine/render/IndexBuffer.h"
#include "engine/render/Material.h"
#include "engine/render/RenderDevice.h"
#include "engine/render/VertexBuffer.h"
#include "engine/render/tests/BufferTestSupport.h"
#include "engine/render/tests/StubSettingsMaterial.h"
#include "engine/scene/Mesh.h"
#include "engine/scene/MeshManager.h"
#include "engine/scene/SceneRegistration.h"
#include "orv/TypeRegistry.h"
#include "orvsdk/core/tests/ArchiveTestSupport.h"

namespace ORV {

// Logs "begin", "pass N", "end pass", "end" into a shared log.
class LoggingMaterial final : public StubSettingsMaterial {
 public:
  static constexpr uint32_t kClassId = 0x7E570001u;
  // The log is borrowed, so the vector must outlive the material's logged calls. With the default
  // null log the material still answers the draw protocol, it just records nothing.
  explicit LoggingMaterial(std::vector<std::string>* log = nullptr, int passes = 1, const char* tag = "m")
      : StubSettingsMaterial(tag, MATERIAL_PIPELINE_DEFAULT), log_(log), passes_(passes), tag_(tag) {}
  unsigned GetClassId() const override { return kClassId; }
  // Answers the pass count given at construction, which tells the caller how many passes to run.
  // With passes = 2 and tag "m" the log gets "m: begin" and the answer is 2.
  int BeginMaterial(const CRenderDeviceStateContext&) override {
    Log("begin");
    return passes_;
  }
  eMaterialResult EndMaterial(const CRenderDeviceStateContext&) override {
    Log("end");
    return MATERIAL_SUCCESS;
  }
  bool BeginPass(const unsigned& pass, const CRenderDeviceStateContext&) override {
    Log("pass " + std::to_string(pass));
    return true;
  }
  bool EndPass() override {
    Log("end pass");
    return true;
  }

  std::vector<std::string>* log_;
  // Public and read afresh by each BeginMaterial, so a test may change it between draws.
  int passes_;
  std::string tag_;

 private:
  // The tag goes before each entry so that several materials can share one log and the order of
  // their calls still shows, for example "a: end" followed by "b: begin".
  void Log(const std::string& s) {
    if (log_) log_->push_back(tag_ + ": " + s);
  }
};

// Fixture that owns what its helpers create: a test hands each reference to Own and never releases
// it itself. SetUp registers the types after the base has run, and TearDown releases the objects
// before the base takes its own state down.
class MeshDeviceTest : public BufferDeviceTest {
 protected:
  void SetUp() override {
    BufferDeviceTest::SetUp();
    RegisterCoreArchiveTypes();
    RegisterBufferArchiveTypes();
    RegisterSceneClasses();
    RegisterSceneArchiveTypes();
  }
  void TearDown() override {
    // Everything a test may have bound is taken off the device before the owned references are
    // dropped, so the device is not left with a buffer or material whose last reference is gone.
    device_->SetVertexBuffers(CGrowableArray<IVertexBuffer*>());
    device_->SetIndexBuffer(nullptr);
    device_->SetInstanceBuffer(nullptr, 0, 1, 1);
    device_->SetOverrideMaterial(nullptr);
    for (Object* o : owned_) o->Release();
    owned_.clear();
    BufferDeviceTest::TearDown();
  }
  // Takes over one reference of the caller's, and TearDown releases once per entry, so owning the
  // same object twice needs a second reference. Null passes through unrecorded, which lets a
  // create call be wrapped directly.
  template <class T>
  T* Own(T* object) {
    if (object) owned_.push_back(object);
    return object;
  }
  // A scene object's record as an archive writes it.
  static std::vector<uint8_t> SaveRecord(const CObject3d* object) {
    archivetest::MemoryOutput out;
    Archive archive;
    // EXPECT is used because ASSERT macros return without a value and cannot be used in a function
    // that returns one.
    EXPECT_EQ(eARCHIVE_OK, archive.BeginSave(out));
    EXPECT_EQ(eARCHIVE_OK, archive.SaveObject(object, ClassId::CObject3d));
    EXPECT_EQ(eARCHIVE_OK, archive.EndSave());
    return out.data;
  }
  // The object read back from a record, owned by the fixture; null on any
  // failure or when it is not a T.
  template <class T>
  T* LoadRecord(const std::vector<uint8_t>& bytes) {
    MemoryInputStream in(bytes.data(), static_cast<unsigned>(bytes.size()));
    Archive reader;
    CObject3d* object = nullptr;
    if (reader.BeginLoad(in) == eARCHIVE_OK) reader.LoadObject(object, ClassId::CObject3d);
    if (reader.GetLastResult() != eARCHIVE_OK || !object) return nullptr;
    // The fixture's reference is taken before EndLoad, so the object does not depend on what the
    // reader holds on to.
    object->AddRef();
    reader.EndLoad();
    // Owned before the cast: an object of another class is still released in TearDown although the
    // caller gets null.
    Own(object);
    return dynamic_cast<T*>(object);
  }
  IVertexBuffer* Positions(std::initializer_list<GVector3> points) {
    IVertexBuffer* b = Own(CVertexBufferManager::Create(CDX9VertexBufferXYZ::kClassId,
                                                        static_cast<unsigned>(points.size()), nullptr, MEMPOOL_MANAGED));
    EXPECT_NE(nullptr, b);
    if (!b) return nullptr;
    EXPECT_NE(nullptr, b->Lock(BUFFERLOCK_WRITE));
    unsigned i = 0;
    // Points go in by list order, so the n-th point is vertex n, the number an index list refers
    // to.
    for (const GVector3& p : points) b->SetXYZ(i++, p.x, p.y, p.z);
    b->Unlock();
    return b;
  }
  // Creates a buffer of the given class without writing its elements; a test that reads them must
  // fill them first.
  IVertexBuffer* Plain(unsigned classId, unsigned count) {
    return Own(CVertexBufferManager::Create(classId, count, nullptr, MEMPOOL_MANAGED));
  }
  // Makes a 16-bit buffer unless wide is set. Narrow values are cut to their low 16 bits, so 65537
  // would be stored as 1; pass wide for anything above 65535.
  IIndexBuffer* Indices(std::initializer_list<unsigned> values, bool wide = false) {
    IIndexBuffer* b = Own(CIndexBufferManager::Create(wide ? CDX9IndexBuffer32::kClassId : CDX9IndexBuffer16::kClassId,
                                                      static_cast<unsigned>(values.size()), MEMPOOL_MANAGED));
    EXPECT_NE(nullptr, b);
    if (!b) return nullptr;
    void* data = b->Lock(BUFFERLOCK_WRITE);
    EXPECT_NE(nullptr, data);
    unsigned i = 0;
    for (unsigned v : values) {
      if (wide)
        static_cast<uint32_t*>(data)[i++] = v;
      else
        static_cast<uint16_t*>(data)[i++] = static_cast<uint16_t>(v);
    }
    b->Unlock();
    return b;
  }
  // Widens both index formats to unsigned so tests compare against one kind of list. A refused
  // lock gives an empty list and no test failure of its own.
  static std::vector<unsigned> ReadIndices(const IIndexBuffer* b) {
    std::vector<unsigned> out;
    const void* data = b->Lock(BUFFERLOCK_READONLY);
    if (!data) return out;
    for (unsigned i = 0; i < b->GetNumIndices(); ++i)
      out.push_back(b->GetIndexFormat() == IIndexBuffer::INDEXFORMAT_16 ? static_cast<const uint16_t*>(data)[i]
                                                                         : static_cast<const uint32_t*>(data)[i]);
    b->Unlock();
    return out;
  }
  // Reads positions back in vertex order; as with ReadIndices, a refused lock yields an empty
  // list.
  static std::vector<GVector3> ReadPositions(const IVertexBuffer* b) {
    std::vector<GVector3> out;
    if (!b->Lock(BUFFERLOCK_READONLY)) return out;
    for (unsigned i = 0; i < b->GetNumElements(); ++i) {
      GVector3 p;
      b->GetXYZ(i, p.x, p.y, p.z);
      out.push_back(p);
    }
    b->Unlock();
    return out;
  }
  // A logging material the test owns (engine objects come from the engine
  // allocator).
  LoggingMaterial* NewMaterial(std::vector<std::string>* log = nullptr, int passes = 1, const char* tag = "m") {
    return Own(GMemNew<LoggingMaterial>(gmem, __FILE__, __LINE__, __func__, log, passes, tag));
  }
  // A mesh the test owns.
  CMesh* NewMesh() { return Own(CMeshManager::Create()); }
  // A triangle-list mesh over the points (and indices when given).
  CMesh* TriangleMesh(std::initializer_list<GVector3> points, std::initializer_list<unsigned> indices = {}) {
    CMesh* mesh = NewMesh();
    mesh->SetType(MESHPRIMITIVE_TRIANGLELIST);
    mesh->AddVertexBuffer(Positions(points));
    // Without indices no index buffer is attached, and the points themselves form the triangles in
    // threes: six points make two.
    if (indices.size()) mesh->AddIndexBuffer(Indices(indices));
    return mesh;
  }
  std::vector<std::string> Calls(const char* prefix) { return rec_->CallsStartingWith(prefix); }

  std::vector<Object*> owned_;
};

}  // namespace ORV
