// Render device set-up and its device events.
#include <gmock/gmock.h>

#include "RenderTestSupport.h"
#include "engine/render/DeviceQuery.h"
#include "engine/render/EngineCallbacks.h"
#include "orv/ClassIds.h"

namespace ORV {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// The callbacks below ignore their arguments, so they reach the recorder through this global.
// SetUp points it at the recorder of the device just made, before any handler can run.
pl::gfx::IRecorder* g_rec = nullptr;
// The notes go into the same record as the native calls, so one list shows where a callback runs
// among them.
long OnCreated(void*, const void*, void*) {
  g_rec->Note("engine: created");
  return 0;
}
long OnReset(void*, const void*, void*) {
  g_rec->Note("engine: reset");
  return 0;
}
void OnLost(void*) { g_rec->Note("engine: lost"); }
void OnDestroyed(void*) { g_rec->Note("engine: destroyed"); }

// Only the device's own part of the record: calls, notes and the engine's
// callbacks.
std::vector<std::string> Sequence(pl::gfx::IRecorder* rec) {
  std::vector<std::string> out;
  // Entries that begin with two spaces are dropped and the rest keep their order, so an
  // ElementsAre over the result checks order as well as content.
  for (const std::string& c : rec->Calls())
    if (c.compare(0, 2, "  ") != 0) out.push_back(c);
  return out;
}

// Supplies a bare native device without a CRenderDevice, so that a test can build its own and call
// the create, reset, lost and destroy handlers by hand.
class DeviceEventsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Callbacks are registered globally and outlive a test, so the table is emptied before it is
    // filled as well as in TearDown.
    ResetEngineCallbacks();
    SetEngineCallback(eEngineCallback_DeviceCreated, reinterpret_cast<void*>(&OnCreated), nullptr);
    SetEngineCallback(eEngineCallback_DeviceReset, reinterpret_cast<void*>(&OnReset), nullptr);
    SetEngineCallback(eEngineCallback_DeviceLost, reinterpret_cast<void*>(&OnLost), nullptr);
    SetEngineCallback(eEngineCallback_DeviceDestroyed, reinterpret_cast<void*>(&OnDestroyed), nullptr);
    pl::gfx::PresentParams pp;
    pp.backBufferWidth = 64;
    pp.backBufferHeight = 48;
    ASSERT_EQ(pl::gfx::kOk, pl::gfx::CreateRecordingDevice(pp, &native_));
    g_rec = native_->GetRecorder();
    // Drops what creating the device recorded, so that a test's first entry is its own.
    g_rec->Clear();
  }
  void TearDown() override {
    // Callbacks go before the device, because they write through g_rec, which was obtained from
    // native_.
    ResetEngineCallbacks();
    pl::gfx::SafeRelease(native_);
  }
  pl::gfx::IDevice* native_ = nullptr;
};

// Takes one device through its whole life and clears the record between stages, so each exact list
// belongs to a single handler.
TEST_F(DeviceEventsTest, HandlersRunInTheirOrder) {
  CRenderDevice device;
  // The descriptor stays zeroed, so the 64 by 48 found below must come from the native device and
  // not from this argument.
  pl::gfx::SurfaceDesc desc{};
  EXPECT_EQ(0, CRenderDevice::OnCreateDevice(native_, &desc, &device));
  EXPECT_THAT(Sequence(g_rec),
              ElementsAre("engine: created", ::testing::StartsWith("CreateVertexShader("),
                          ::testing::StartsWith("CreatePixelShader("),
                          "CreateVertexDeclaration({0,0,1,0,5,0},{0,8,4,0,10,0},{0,12,2,0,3,0},{0,24,2,0,0,0})",
                          "CreateVertexDeclaration({0,0,2,0,0,0},{0,12,1,0,5,0})"));
  // Device objects: display buffer 0 on the back buffer and the main depth
  // buffer, both bound.
  ASSERT_EQ(1u, device.GetFrontDisplayBuffersNumber());
  IDisplayBuffer* db = device.GetDisplayBuffer(0);
  pl::gfx::ISurface* bb = nullptr;
  // GetBackBuffer hands out a reference, which the Release below gives back once the pointers are
  // compared.
  native_->GetBackBuffer(0, 0, &bb);
  EXPECT_EQ(bb, db->GetNativeSurface(0, 0));
  bb->Release();
  EXPECT_EQ(64u, db->GetWidth(0));
  // The level does not shrink a display buffer: level 3 still reports 48, where a mip chain would
  // give 48 >> 3 = 6.
  EXPECT_EQ(48u, db->GetHeight(3));
  EXPECT_EQ(0x2000004u, db->GetFlags());
  EXPECT_EQ(eTEXTURETYPE_DISPLAYBUFFER, db->GetType());
  EXPECT_EQ(db, device.GetRenderTarget(0));
  IDepthStencil* ds = device.GetDepthStencilBuffer(SURFACEMODE_DEFAULT);
  ASSERT_NE(nullptr, ds);
  EXPECT_EQ(ds, device.GetDepthRenderTarget());
  EXPECT_EQ(0x3000006u, ds->GetFlags());  // the device's own D24S8 buffer
  EXPECT_EQ(24u, ds->GetDepthBufferBits());
  EXPECT_EQ(8u, ds->GetStencilBufferBits());
  EXPECT_NE(nullptr, device.GetSprite());
  EXPECT_NE(0u, device.GetDefaultVSConstants()->GetConstantByName("matWVP"));
  EXPECT_NE(0u, device.GetDefaultVSConstants()->GetConstantByName("ColorModulation"));
  EXPECT_NE(0u, device.GetDefaultPSConstants()->GetConstantByName("TextureSampler"));
  EXPECT_NE(0u, device.GetDefaultPSConstants()->GetConstantByName("bTextureEnable"));

  g_rec->Clear();
  CRenderDevice::OnResetDevice(native_, &desc, &device);
  // The engine hears of the reset before the index binding is cleared. The exact list also shows
  // that no shader or vertex declaration is created again.
  EXPECT_THAT(Sequence(g_rec), ElementsAre("engine: reset", "SetIndices(null)"));
  g_rec->Clear();
  CRenderDevice::OnLostDevice(&device);
  EXPECT_THAT(Sequence(g_rec), ElementsAre("engine: lost"));
  g_rec->Clear();
  CRenderDevice::OnDestroyDevice(&device);
  EXPECT_THAT(Sequence(g_rec), ElementsAre("engine: destroyed"));
  // The CRenderDevice object is still alive here, so its getters must answer zero or null and not
  // hand out pointers to released objects.
  EXPECT_EQ(0u, device.GetFrontDisplayBuffersNumber());
  EXPECT_EQ(nullptr, device.GetRenderTarget(0));
  EXPECT_EQ(nullptr, device.GetDepthRenderTarget());
  EXPECT_EQ(nullptr, device.GetSprite());
  EXPECT_EQ(nullptr, device.GetDefaultVertexShader());
}

// A default shader that cannot be created makes the create handler return non-zero, and the getter
// then gives null.
TEST_F(DeviceEventsTest, AFailedDefaultShaderIsReported) {
  CRenderDevice device;
  g_rec->FailCall("CreatePixelShader", pl::gfx::kErrFail);
  pl::gfx::SurfaceDesc desc{};
  EXPECT_NE(0, CRenderDevice::OnCreateDevice(native_, &desc, &device));
  EXPECT_EQ(nullptr, device.GetDefaultPixelShader());
  // Destruction runs after the failed set-up too, so it has to cope with a missing pixel shader.
  CRenderDevice::OnDestroyDevice(&device);
}

TEST_F(DeviceEventsTest, OnlyTheFirstDeviceIsPublished) {
  // Another device may already be published when this test starts, so the expectations are
  // relative to this saved value.
  CRenderDevice* first = g_pFirstHardwareRenderDevice;
  {
    CRenderDevice a;
    if (!first) {
      EXPECT_EQ(&a, g_pFirstHardwareRenderDevice);
    }
    CRenderDevice* published = g_pFirstHardwareRenderDevice;
    {
      CRenderDevice b;
      EXPECT_EQ(published, g_pFirstHardwareRenderDevice);
    }
    // The destructor of b must leave the pointer alone, since b was not the published device.
    EXPECT_EQ(published, g_pFirstHardwareRenderDevice);
  }
  // With a gone the pointer is back to its starting value: null if a had been published, otherwise
  // the earlier device.
  EXPECT_EQ(first, g_pFirstHardwareRenderDevice);
}

using DeviceTest = RenderDeviceTest;

TEST_F(DeviceTest, ALostResetPairRestoresTargetsGeometryAndStates) {
  device_->BeginScene("");
  // Sends the initial states first, so the dirty flags checked at the end can only come from the
  // loss and reset.
  RenderDeviceTestAccess::Flush(*device_);
  device_->SetRenderState(RS_CULLMODE, V(CULL_NONE), 0);
  RenderDeviceTestAccess::Flush(*device_);
  CGrowableArray<IVertexBuffer*> streams;
  // Two streams, though both null, are what makes the reset send SetStreamSource for slots 0 and
  // 1.
  streams.push_back(nullptr);
  streams.push_back(nullptr);
  device_->SetVertexBuffers(streams);
  // Any non-null pointer will do as a marker: the test only checks that the reset forgets it.
  device_->SetIndexBuffer(reinterpret_cast<IIndexBuffer*>(device_));
  device_->EndScene();
  DeviceQuery* query = nullptr;
  ASSERT_EQ(RENDERDEVICE_SUCCESS, device_->CreateDeviceQuery(query, true));
  query->Begin();
  // The query is ended but its result is not read, so it is still pending when the device is lost.
  query->End();
  EXPECT_EQ(DeviceQuery::QUERY_ENDED, query->GetStatus());

  rec_->Clear();
  CRenderDevice::OnLostDevice(device_);
  // The DeviceQuery object survives the loss without a usable query, and the reset creates a
  // native one for it and makes it idle again.
  EXPECT_EQ(DeviceQuery::QUERY_NONE, query->GetStatus());
  pl::gfx::SurfaceDesc desc = BackBufferDesc();
  CRenderDevice::OnResetDevice(native_, &desc, device_);
  EXPECT_EQ(DeviceQuery::QUERY_IDLE, query->GetStatus());
  EXPECT_THAT(Sequence(rec_), ElementsAre("SetIndices(null)", "SetStreamSource(0,null,0,0)",
                                          "SetStreamSource(1,null,0,0)", "CreateQuery(9,out)"));
  EXPECT_EQ(device_->GetDisplayBuffer(0), device_->GetRenderTarget(0));
  EXPECT_EQ(0u, device_->GetVertexBuffers().size());
  EXPECT_EQ(nullptr, device_->GetIndexBuffer());
  // The CULL_NONE set above is gone, because the reset restores defaults and does not replay the
  // old values.
  EXPECT_EQ(static_cast<uintptr_t>(CULL_CW), device_->GetCurrentRenderStateValue(RS_CULLMODE));
  // All 32 mask bits and each state's own flag are set at level 1, so the next flush sends the
  // full set to the reset device.
  EXPECT_EQ(0xFFFFFFFFu, RenderDeviceTestAccess::DirtyMask(*device_, 1));
  for (unsigned s = 0; s < CRenderDevice::RENDERSTATE_COUNT; ++s)
    EXPECT_EQ(1, RenderDeviceTestAccess::Dirty(*device_, 1, s)) << s;
  query->Release();
  EXPECT_EQ(0u, device_->GetDeviceQueryCount());
}

// Drawing with no logo counts as success, and not even a scene is opened.
TEST_F(DeviceTest, RenderLogoWithoutALogoTouchesNothing) {
  EXPECT_FALSE(device_->IsLogoEnabled());
  EXPECT_EQ(RENDERDEVICE_SUCCESS, device_->RenderLogo(0.0f, 0.0f));
  EXPECT_THAT(rec_->Calls(), IsEmpty());
}

TEST_F(DeviceTest, PlainValuesStartAsSetUp) {
  EXPECT_EQ(0xFFFFFFFFu, device_->GetClearFlags());
  EXPECT_EQ(0xFFFFFFFFu, device_->GetGlobalAmbient().Get());
  EXPECT_EQ(4u, device_->GetRenderTargetMaxNum());
  EXPECT_TRUE(device_->GetWorldToShadowMapMatrix() == GMatrix(IdentityFlag));
  ITexture* t = CTextureManager::Create(ClassId::CDX9Texture2d);
  device_->SetShadowMap(t);
  // One reference belongs to the test and one to the device, and setting null gives the device's
  // back.
  EXPECT_EQ(2, t->GetRefCounter());
  device_->SetShadowMap(nullptr);
  EXPECT_EQ(1, t->GetRefCounter());
  t->Release();
}

}  // namespace
}  // namespace ORV
