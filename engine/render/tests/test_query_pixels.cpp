// Device queries and the pixel counter on the recording device, whose
// queries can be made to answer "not ready" or "lost".
#include <gmock/gmock.h>

#include "RenderTestSupport.h"
#include "engine/render/DeviceQuery.h"
#include "engine/render/PixelCounter.h"

namespace ORV {
namespace {

using ::testing::ElementsAre;
using QueryTest = RenderDeviceTest;

TEST_F(QueryTest, EveryDeviceQueryIsAnOcclusionQuery) {
  DeviceQuery *a = nullptr, *b = nullptr;
  ASSERT_EQ(RENDERDEVICE_SUCCESS, device_->CreateDeviceQuery(a, false));
  ASSERT_EQ(RENDERDEVICE_SUCCESS, device_->CreateDeviceQuery(b, true));
  EXPECT_THAT(Calls("CreateQuery"), ElementsAre("CreateQuery(9,out)", "CreateQuery(9,out)"));
  EXPECT_EQ(DeviceQuery::QUERY_IDLE, a->GetStatus());
  EXPECT_EQ(device_, b->GetRenderDevice());
  EXPECT_EQ(2u, device_->GetDeviceQueryCount());
  a->Release();
  b->Release();
  EXPECT_EQ(0u, device_->GetDeviceQueryCount());
}

TEST_F(QueryTest, ResultsOnlyAfterEndAndPollingIsBounded) {
  DeviceQuery* q = nullptr;
  ASSERT_EQ(RENDERDEVICE_SUCCESS, device_->CreateDeviceQuery(q, false));
  unsigned pixels = 77;
  q->GetResult(pixels, true);  // idle: nothing asked
  EXPECT_EQ(77u, pixels);
  q->Begin();
  q->GetResult(pixels, true);  // begun: nothing asked
  EXPECT_EQ(DeviceQuery::QUERY_BEGUN, q->GetStatus());
  EXPECT_EQ(77u, pixels);
  q->End();

  // Never ready: one flushing ask and 100000 more, then it gives up.
  rec_->FailCall("QueryGetData", pl::gfx::kFalse, 100002);
  q->GetResult(pixels, true);
  EXPECT_EQ(DeviceQuery::QUERY_ENDED, q->GetStatus());
  EXPECT_EQ(77u, pixels);
  // Without waiting: one ask (the last injected "not ready"), then ready.
  q->GetResult(pixels, false);
  EXPECT_EQ(77u, pixels);
  q->GetResult(pixels, false);
  EXPECT_EQ(0u, pixels);  // the recording device counts no samples
  EXPECT_EQ(DeviceQuery::QUERY_IDLE, q->GetStatus());
  q->Release();
}

TEST_F(QueryTest, PixelCounterCountsAndEndsWithoutOutput) {
  CDX9PixelCounter counter;
  rec_->Clear();
  ASSERT_TRUE(counter.Begin(device_));
  // Asked for support first (a null output), then created.
  EXPECT_THAT(Calls("CreateQuery"), ElementsAre("CreateQuery(9,null)", "CreateQuery(9,out)"));
  EXPECT_TRUE(counter.End(nullptr));
  ASSERT_TRUE(counter.Begin(device_));  // the query is kept
  EXPECT_EQ(2u, Calls("CreateQuery").size());
  int pixels = 5;
  EXPECT_TRUE(counter.End(&pixels));
  EXPECT_EQ(0, pixels);
  EXPECT_THAT(Calls("Issue"), ElementsAre(testing::EndsWith(",2)"), testing::EndsWith(",1)"),
                                          testing::EndsWith(",2)"), testing::EndsWith(",1)")));
}

TEST_F(QueryTest, PixelCounterGivesUpAndDropsALostQuery) {
  CDX9PixelCounter counter;
  int pixels = 5;
  EXPECT_FALSE(counter.End(&pixels));  // never begun: no query
  EXPECT_EQ(5, pixels);

  ASSERT_TRUE(counter.Begin(device_));
  rec_->FailCall("QueryGetData", pl::gfx::kFalse, CDX9PixelCounter::kMaxPolls + 1);
  EXPECT_FALSE(counter.End(&pixels));  // returns instead of waiting for ever
  EXPECT_EQ(-1, pixels);
  EXPECT_TRUE(counter.HasQuery());

  ASSERT_TRUE(counter.Begin(device_));
  rec_->FailCall("QueryGetData", pl::gfx::kErrDeviceLost);
  EXPECT_FALSE(counter.End(&pixels));
  EXPECT_EQ(-1, pixels);
  EXPECT_FALSE(counter.HasQuery());
  rec_->Clear();
  ASSERT_TRUE(counter.Begin(device_));  // a new query
  EXPECT_EQ(2u, Calls("CreateQuery").size());
  EXPECT_TRUE(counter.End(&pixels));

  CDX9PixelCounter unsupported;
  rec_->FailCall("CreateQuery", pl::gfx::kErrNotAvailable);
  EXPECT_FALSE(unsupported.Begin(device_));
  EXPECT_FALSE(unsupported.HasQuery());
}

}  // namespace
}  // namespace ORV
