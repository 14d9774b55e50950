// Vertex declarations and device queries against their device's lifetime:
// held past the device's destruction or deletion, and across a destroy and
// a re-creation. Run under AddressSanitizer, a call into a deleted device
// fails the run.
#include <gmock/gmock.h>

#include "RenderTestSupport.h"
#include "engine/render/DeviceQuery.h"
#include "engine/render/VertexBuffer.h"
#include "engine/render/VertexDeclaration.h"

namespace ORV {
namespace {

class DeviceLifetimeTest : public RenderDeviceTest {
 protected:
  void SetUp() override {
    RenderDeviceTest::SetUp();
    position_ = CVertexBufferManager::Create(CDX9VertexBufferXYZ::kClassId, 3, nullptr, MEMPOOL_MANAGED);
    streams_.push_back(position_);
  }
  void TearDown() override {
    if (declaration_) declaration_->Release();
    if (query_) query_->Release();
    position_->Release();
    RenderDeviceTest::TearDown();
  }
  void TakeBoth() {
    ASSERT_EQ(RENDERDEVICE_SUCCESS, device_->CreateVertexDeclaration(streams_, nullptr, nullptr, declaration_));
    ASSERT_EQ(RENDERDEVICE_SUCCESS, device_->CreateDeviceQuery(query_, false));
  }
  void DeleteDevice() {
    Destroy();
    delete device_;
    device_ = nullptr;
  }

  IVertexBuffer* position_ = nullptr;
  CGrowableArray<IVertexBuffer*> streams_;
  CVertexDeclaration* declaration_ = nullptr;
  DeviceQuery* query_ = nullptr;
};

TEST_F(DeviceLifetimeTest, TheDestroyedEventReleasesEveryDeviceObjectStillHeld) {
  TakeBoth();
  ASSERT_NE(nullptr, declaration_->GetNativeDeclaration());
  ASSERT_EQ(DeviceQuery::QUERY_IDLE, query_->GetStatus());
  Destroy();
  EXPECT_EQ(nullptr, declaration_->GetNativeDeclaration());
  EXPECT_EQ(DeviceQuery::QUERY_NONE, query_->GetStatus());
  // Issuing without a device query does nothing.
  query_->Begin();
  EXPECT_EQ(DeviceQuery::QUERY_NONE, query_->GetStatus());
  Create();
}

// Both orders of teardown: the holder lets go before the device is deleted,
// or after (a mesh or a flare released after the engine's end).
TEST_F(DeviceLifetimeTest, HoldersMayLetGoBeforeOrAfterTheDeviceIsDeleted) {
  for (bool releaseFirst : {true, false}) {
    SCOPED_TRACE(releaseFirst ? "released first" : "device deleted first");
    if (!device_) {
      device_ = new CRenderDevice;
      Create();
    }
    TakeBoth();
    declaration_->AddRef();  // a second holder, as two meshes sharing it
    if (releaseFirst) {
      declaration_->Release();
      declaration_->Release();
      query_->Release();
      EXPECT_EQ(0u, device_->GetVertexDeclarationCount());
      EXPECT_EQ(0u, device_->GetDeviceQueryCount());
      DeleteDevice();
    } else {
      DeleteDevice();
      EXPECT_EQ(nullptr, declaration_->GetRenderDevice());
      EXPECT_EQ(nullptr, query_->GetRenderDevice());
      declaration_->Release();
      declaration_->Release();
      query_->Release();
    }
    declaration_ = nullptr;
    query_ = nullptr;
  }
}

TEST_F(DeviceLifetimeTest, ADeviceCreatedAgainGivesHeldObjectsNewDeviceObjects) {
  TakeBoth();
  Destroy();
  rec_->Clear();
  Create();
  // The held declaration is rebuilt on the new device and is the one handed
  // out for the same layout; no declaration of the old device is shared.
  ASSERT_NE(nullptr, declaration_->GetNativeDeclaration());
  // Three: the default shaders' two and the held one's.
  EXPECT_EQ(3u, Calls("CreateVertexDeclaration").size());
  CVertexDeclaration* again = nullptr;
  ASSERT_EQ(RENDERDEVICE_SUCCESS, device_->CreateVertexDeclaration(streams_, nullptr, nullptr, again));
  EXPECT_EQ(declaration_, again);
  again->Release();
  rec_->Clear();
  device_->SetVertexDeclaration(declaration_);
  EXPECT_THAT(Calls("SetVertexDeclaration"),
              ::testing::ElementsAre("SetVertexDeclaration(#" +
                                     std::to_string(declaration_->GetNativeDeclaration()->GetSerial()) + ")"));
  // The query has a device query again and can be issued.
  EXPECT_EQ(DeviceQuery::QUERY_IDLE, query_->GetStatus());
  query_->Begin();
  EXPECT_EQ(DeviceQuery::QUERY_BEGUN, query_->GetStatus());
}

}  // namespace
}  // namespace ORV
