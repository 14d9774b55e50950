// Helpers of the world tests: a scene object that logs its draws (with the
// device's light count at that moment), a camera at the origin looking
// along +Z, and a fixture over the recording device that owns what it
// makes.
#pragma once

#include <string>
#include <vector>

#include "MeshTestSupport.h"
#include "engine/render/TextureArchive.h"
#include "engine/scene/Camera.h"
#include "engine/scene/GenericWorld.h"
#include "engine/scene/Object3d.h"
#include "engine/scene/WorldManager.h"
#include "orv/Memory.h"
#include "orvsdk/core/tests/ArchiveTestSupport.h"

namespace ORV {

class ProbeObject : public CObject3d {
 public:
  static constexpr uint32_t kClassId = 0x7E57A001u;
  ProbeObject() { SetLocalBoundingSphere(CBoundingSphere(GVector3(0, 0, 0), 1.0f)); }
  unsigned GetClassId() const override { return kClassId; }
  void Render(const CRenderDeviceStateContext& context, const CCamera*, uint32_t) const override {
    if (log) log->push_back(DebugGetName().c_str());
    if (context.GetRenderDevice()) lightsSeen = context.GetRenderDevice()->GetLightsNum();
  }
  static CObject3d* Create() { return GMemNew<ProbeObject>(gmem, __FILE__, __LINE__, __func__); }

  std::vector<std::string>* log = nullptr;
  mutable unsigned lightsSeen = 0;
};

class WorldDeviceTest : public MeshDeviceTest {
 protected:
  void SetUp() override {
    MeshDeviceTest::SetUp();
    TRegistry<CObject3d>::GetInstance()->Register(ProbeObject::kClassId, &ProbeObject::Create);
    // Probes travel in archives as plain scene objects.
    TypeRegistry::Instance().Register(
        MakeBaseOnlyTypeInfo<ProbeObject, CObject3d, ProbeObject::kClassId, ClassId::CObject3d>(1));
  }

  // A probe named name at (x, y, z), flagged as alpha object when asked.
  ProbeObject* Probe(const char* name, float x, float y, float z, bool alpha = false) {
    ProbeObject* p = Own(static_cast<ProbeObject*>(ProbeObject::Create()));
    p->SetName(TString<char>(name));
    p->SetTranslation(GVector3(x, y, z));
    p->log = &log_;
    if (alpha) p->SetFlags(CObject3d::FLAG_ALPHA_OBJECT, ~0u);
    return p;
  }
  // A 90-degree perspective camera at the origin looking along +Z.
  CCamera* Camera() {
    CCamera* camera = Own(static_cast<CCamera*>(CCamera::Create()));
    camera->SetProjPerspective(90.0f, 1.0f, 0.1f, 1000.0f);
    camera->SetViewport(0, 0, 16, 16);
    camera->SetLocalMatrix(GMatrix(IdentityFlag));  // a new camera has a placement of its own
    return camera;
  }
  template <class W>
  W* NewWorld(unsigned classId) {
    W* world = Own(static_cast<W*>(CWorldManager::Create(classId)));
    EXPECT_NE(nullptr, world);
    if (world) {
      EXPECT_EQ(eWorldResult_Success, world->Initialize());
    }
    return world;
  }
  eWorldResult Draw(CWorld* world) {
    float t = 1.0f, dt = 0.1f;
    log_.clear();
    return world->Render(device_, t, dt);
  }

  // The world as a one-object archive.
  static std::vector<uint8_t> SaveWorld(const CWorld* world) {
    archivetest::MemoryOutput out;
    Archive archive;
    EXPECT_EQ(eARCHIVE_OK, archive.BeginSave(out));
    EXPECT_EQ(eARCHIVE_OK, archive.SaveObject(world, ClassId::CWorld));
    EXPECT_EQ(eARCHIVE_OK, archive.EndSave());
    return out.data;
  }
  // The loaded world with a reference of the caller's own, or null (the
  // archive's result in *result).
  static CWorld* LoadWorld(const std::vector<uint8_t>& bytes, eArchiveResult* result = nullptr) {
    MemoryInputStream in(bytes.data(), static_cast<unsigned>(bytes.size()));
    Archive reader;
    CWorld* world = nullptr;
    if (reader.BeginLoad(in) == eARCHIVE_OK) reader.LoadObject(world, ClassId::CWorld);
    const eArchiveResult r = reader.GetLastResult();
    if (result) *result = r;
    if (r != eARCHIVE_OK) return nullptr;
    if (world) world->AddRef();
    reader.EndLoad();
    return world;
  }
  // Every truncation and every single-byte corruption of bytes loads
  // without fault (whatever it answers).
  static void LoadEveryDamage(const std::vector<uint8_t>& bytes) {
    for (size_t cut = 0; cut < bytes.size(); ++cut) {
      std::vector<uint8_t> part(bytes.begin(), bytes.begin() + static_cast<long>(cut));
      if (CWorld* w = LoadWorld(part)) w->Release();
    }
    for (size_t i = 0; i < bytes.size(); ++i) {
      std::vector<uint8_t> bad = bytes;
      bad[i] ^= 0xA5;
      if (CWorld* w = LoadWorld(bad)) w->Release();
    }
  }

  std::vector<std::string> log_;
};

}  // namespace ORV
