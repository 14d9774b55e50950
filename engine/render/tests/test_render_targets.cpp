// Render targets, their stack, clears and resolves, viewport, scissor and
// transforms.
#include <gmock/gmock.h>

#include <cstring>

#include "RenderTestSupport.h"
#include "engine/render/DX9Texture2d.h"
#include "orv/ClassIds.h"

namespace ORV {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

class TargetsTest : public RenderDeviceTest {
 protected:
  // Makes a default-pool render target and returns it with one reference, which the caller must
  // release. The check is an EXPECT because the ASSERT macros of GoogleTest do not compile in a
  // function that returns a value.
  CDX9Texture2d* NewTarget(unsigned w, unsigned h, unsigned levels = 1, unsigned flags = TEXFLAG_RENDERTARGET) {
    auto* t = static_cast<CDX9Texture2d*>(CTextureManager::Create(ClassId::CDX9Texture2d));
    EXPECT_EQ(TEXRESULT_SUCCESS, t->Initialize(w, h, levels, TEXFMT_A8R8G8B8, PALETTEFORMAT_NONE, TEXMEMPOOL_DEFAULT,
                                               flags, 0, MULTISAMPLE_NONE));
    return t;
  }
};

// Binding a target resets viewport and scissor to its full size, so a rectangle left from an
// earlier target does not clip the new one.
TEST_F(TargetsTest, ATargetSetsViewportAndScissorToItsSize) {
  CDX9Texture2d* t = NewTarget(512, 256);
  ITexture* targets[1] = {t};
  ASSERT_EQ(RENDERDEVICE_SUCCESS, RenderDeviceTestAccess::SetTargets(*device_, targets, 1, nullptr));
  EXPECT_EQ(t, device_->GetRenderTarget(0));
  EXPECT_EQ(nullptr, device_->GetRenderTarget(1));
  EXPECT_EQ(nullptr, device_->GetDepthRenderTarget());
  EXPECT_TRUE(device_->GetViewport() == SViewport(0, 0, 512, 256, 0.0f, 1.0f));
  const SScissorRect& s = device_->GetScissorRect();
  EXPECT_EQ(512u, s.width);
  EXPECT_EQ(256u, s.height);
  EXPECT_THAT(Calls("SetViewport"), ElementsAre("SetViewport(0,0,512,256,0,1)"));
  EXPECT_THAT(Calls("SetScissorRect"), ElementsAre("SetScissorRect(0,0,512,256)"));
  EXPECT_EQ(2, t->GetRefCounter());  // the slot holds one
  // The arguments are position and size, but the device receives edges: 10 + 30 = 40 and 20 + 40 =
  // 60.
  device_->SetScissorRect(10, 20, 30, 40);
  EXPECT_THAT(Calls("SetScissorRect(10"), ElementsAre("SetScissorRect(10,20,40,60)"));
  t->Release();
}

// A failed binding has to change nothing: the slots, the reference counts and the device's own
// bindings are compared with their state before.
TEST_F(TargetsTest, ARefusedBindingLeavesTheSlotsAsTheyWere) {
  ITexture* before = device_->GetRenderTarget(0);
  IDepthStencil* depth = device_->GetDepthRenderTarget();
  ASSERT_NE(nullptr, before);
  // The count is compared later, so a reference leaked or dropped on the failure path shows up.
  int refs = before->GetRefCounter();
  // No surface for slot 0: the device refuses it.
  EXPECT_EQ(RENDERDEVICE_FAILURE, RenderDeviceTestAccess::SetTargets(*device_, nullptr, 0, nullptr));
  EXPECT_EQ(before, device_->GetRenderTarget(0));
  EXPECT_EQ(depth, device_->GetDepthRenderTarget());
  EXPECT_EQ(refs, before->GetRefCounter());
  // The depth surface refused after the colour slots were bound: the
  // device's colour slots are put back too.
  CDX9Texture2d* t = NewTarget(32, 32);
  // The same texture in two slots would hold two extra references, so the count of 1 below proves
  // that both were returned.
  ITexture* targets[2] = {t, t};
  rec_->Clear();
  // The colour slots are bound before the depth surface, so refusing the depth surface fails the
  // call when half of it is already done.
  rec_->FailCall("SetDepthStencilSurface", pl::gfx::kErrInvalidCall);
  EXPECT_EQ(RENDERDEVICE_FAILURE, RenderDeviceTestAccess::SetTargets(*device_, targets, 2, nullptr));
  EXPECT_EQ(before, device_->GetRenderTarget(0));
  EXPECT_EQ(depth, device_->GetDepthRenderTarget());
  EXPECT_EQ(1, t->GetRefCounter());
  pl::gfx::ISurface* bound = nullptr;
  // Asks the native device itself, because the wrapper's slots could look restored while the
  // device still drew into t. The returned reference is released below.
  native_->GetRenderTarget(0, &bound);
  EXPECT_EQ(before->GetNativeSurface(0, 0), bound);
  bound->Release();
  t->Release();
}

TEST_F(TargetsTest, StackSavesTenLevelsAndARefusedPushIsNotPopped) {
  // Contexts save targets only inside a scene, and the scene stays open until the stack is empty
  // again.
  device_->BeginScene("");
  ITexture* backBuffer = device_->GetRenderTarget(0);
  CDX9Texture2d* t = NewTarget(16, 16);
  {
    CRenderDeviceTargetContext contexts[10];
    // Each context saves the current targets as one level, so ten of them fill the stack.
    for (auto& c : contexts) c.OpenContext(device_);
    EXPECT_EQ(10u, device_->GetRenderTargetStackLevels());
    CRenderDeviceTargetContext eleventh(device_);
    EXPECT_EQ(10u, device_->GetRenderTargetStackLevels());
    ITexture* targets[1] = {t};
    // Setting targets works even though the save was refused, but then nothing brings the old ones
    // back when this context closes.
    eleventh.SetRenderTarget(targets, 1, nullptr, 0);
    eleventh.CloseContext();  // pops nothing
    EXPECT_EQ(10u, device_->GetRenderTargetStackLevels());
    // Still t, since closing the refused context neither popped nor restored anything.
    EXPECT_EQ(t, device_->GetRenderTarget(0));
  }
  EXPECT_EQ(0u, device_->GetRenderTargetStackLevels());
  // The ten contexts have unwound by now, and the outermost one restored the targets bound before
  // the block.
  EXPECT_EQ(backBuffer, device_->GetRenderTarget(0));
  EXPECT_NE(nullptr, device_->GetDepthRenderTarget());
  device_->EndScene();
  t->Release();
}

// The flags are 1 for colour, 2 for depth and 4 for stencil. Bits with nothing bound to them are
// dropped, and a clear with no bits left succeeds without a device call.
TEST_F(TargetsTest, ClearsOnlyWhatIsBoundAndReportsTheDevice) {
  ITexture* targets[1] = {device_->GetRenderTarget(0)};
  // Binds the back buffer again but with no depth buffer, so only colour can be cleared.
  RenderDeviceTestAccess::SetTargets(*device_, targets, 1, nullptr);
  rec_->Clear();
  EXPECT_EQ(RENDERDEVICE_SUCCESS, device_->ClearRenderTarget(2, GColor(0u), 1.0f, 0));  // no depth target
  EXPECT_EQ(RENDERDEVICE_SUCCESS, device_->ClearRenderTarget(0, GColor(0u), 1.0f, 0));
  EXPECT_THAT(Calls("Clear"), IsEmpty());
  // 7 asks for all three, but with colour alone bound the device is given 1. Depth 0.5 and stencil
  // 3 are still passed along.
  EXPECT_EQ(RENDERDEVICE_SUCCESS, device_->ClearRenderTarget(7, GColor(0xFF112233u), 0.5f, 3));
  EXPECT_THAT(Calls("Clear"), ElementsAre("Clear(0,1,0xFF112233,0.5,3)"));
  // Outside a scene the clear makes its own.
  EXPECT_THAT(Calls("BeginScene"), ElementsAre("BeginScene()"));
  EXPECT_FALSE(device_->IsInScene());

  // A depth buffer without stencil gets no stencil clear.
  IDepthStencil* d24x8 = static_cast<IDepthStencil*>(CTextureManager::Create(ClassId::CDX9DepthStencil));
  ASSERT_EQ(TEXRESULT_SUCCESS, d24x8->Initialize(64, 48, 0, TEXFMT_D24X8, MULTISAMPLE_NONE, nullptr));
  RenderDeviceTestAccess::SetTargets(*device_, targets, 1, d24x8);
  rec_->Clear();
  EXPECT_EQ(RENDERDEVICE_SUCCESS, device_->ClearRenderTarget(4, GColor(0u), 1.0f, 0));
  // 6 is depth and stencil. This format has no stencil, so 2 remains, while the 4 before it leaves
  // nothing and records no call.
  EXPECT_EQ(RENDERDEVICE_SUCCESS, device_->ClearRenderTarget(6, GColor(0u), 1.0f, 0));
  EXPECT_THAT(Calls("Clear"), ElementsAre("Clear(0,2,0x00000000,1,0)"));
  // The device's refusal is reported.
  rec_->FailCall("Clear", pl::gfx::kErrInvalidCall);
  // A refusal by the device must reach the caller, unlike a clear that had nothing to do.
  EXPECT_EQ(RENDERDEVICE_FAILURE, device_->ClearRenderTarget(1, GColor(0u), 1.0f, 0));
  d24x8->Release();
}

TEST_F(TargetsTest, ResolveMarksTargetsOnceAndBuildsMipLevels) {
  // The chain is 4, 2 and 1 pixels wide, so level 1 exists and can show when the lower levels were
  // rebuilt.
  CDX9Texture2d* t = NewTarget(4, 4, 3, TEXFLAG_RENDERTARGET | TEXFLAG_AUTOGENMIPMAP);
  ASSERT_EQ(3u, t->GetNumMipmapLevels());
  ITexture* targets[1] = {t};
  RenderDeviceTestAccess::SetTargets(*device_, targets, 1, device_->GetDepthStencilBuffer(SURFACEMODE_DEFAULT));
  // Writes level 0 only. Level 1 keeps its old content until a resolve builds it again.
  auto fill = [&](uint32_t colour) {
    SLockedRect r;
    ASSERT_EQ(TEXRESULT_SUCCESS, t->LockSurface(&r, TEXLOCK_READWRITE, 0, 0));
    for (int y = 0; y < 4; ++y)
      for (int x = 0; x < 4; ++x) std::memcpy(static_cast<uint8_t*>(r.bits) + y * r.pitch + x * 4, &colour, 4);
    t->UnlockSurface(0, 0);
  };
  // One pixel is enough: level 0 is a single colour, and averaging it gives the same colour, so
  // the value tells which fill the level was built from.
  auto level1 = [&]() {
    SLockedRect r;
    t->LockSurface(&r, TEXLOCK_READONLY, 1, 0);
    uint32_t v;
    std::memcpy(&v, r.bits, 4);
    t->UnlockSurface(1, 0);
    return v;
  };
  fill(0xFF0000FFu);
  // Bit 2 selects the colour targets, and 0x10000 skips those already marked as resolved.
  EXPECT_EQ(RENDERDEVICE_SUCCESS, device_->Resolve(0x10002));
  EXPECT_TRUE(t->GetFlags() & TEXFLAG_RESOLVED);
  EXPECT_EQ(0xFF0000FFu, level1());
  fill(0xFF00FF00u);
  device_->Resolve(0x10002);  // already resolved: left alone
  EXPECT_EQ(0xFF0000FFu, level1());
  device_->Resolve(0x2);  // without 0x10000 it is resolved again
  EXPECT_EQ(0xFF00FF00u, level1());
  // Resolving colour has not marked the depth buffer. Bit 1 does that in the next call.
  EXPECT_FALSE(device_->GetDepthRenderTarget()->GetFlags() & TEXFLAG_RESOLVED);
  device_->Resolve(0x1);
  EXPECT_TRUE(device_->GetDepthRenderTarget()->GetFlags() & TEXFLAG_RESOLVED);
  t->Release();
}

// Setting world, view or projection must refresh the matrices derived from them, whichever is set
// last.
TEST_F(TargetsTest, TransformsKeepTheDerivedOnesCurrent) {
  GMatrix world(IdentityFlag), view(IdentityFlag), projection(IdentityFlag);
  world.SetTranslation(GVector3(1.0f, 2.0f, 3.0f));
  view.BuildRotationOnYAxisRad(0.5f);
  projection.m[0][0] = 2.0f;
  EXPECT_EQ(RENDERDEVICE_SUCCESS, device_->SetTransform(TRANSFORM_WORLD, world));
  EXPECT_EQ(RENDERDEVICE_SUCCESS, device_->SetTransform(TRANSFORM_PROJECTION, projection));
  // The view is still the identity here, so it drops out of the product.
  EXPECT_TRUE(device_->GetTransform(TRANSFORM_WORLDVIEWPROJ) == world * projection);
  EXPECT_EQ(RENDERDEVICE_SUCCESS, device_->SetTransform(TRANSFORM_VIEW, view));
  // The brackets matter: the comparison is exact, and float products can round differently when
  // grouped another way.
  EXPECT_TRUE(device_->GetTransform(TRANSFORM_WORLDVIEWPROJ) == world * (view * projection));
  EXPECT_TRUE(device_->GetTransform(TRANSFORM_VIEWPROJ) == view * projection);
  // The world matrix moves x by 1, so its inverse holds -1 in the translation row.
  EXPECT_NEAR(-1.0f, device_->GetTransform(TRANSFORM_INVWORLD).m[3][0], 1e-6f);
  // Derived matrices cannot be set directly, as they would no longer match their sources.
  EXPECT_EQ(RENDERDEVICE_FAILURE, device_->SetTransform(TRANSFORM_VIEWPROJ, world));
  // An index that names no transform yields the identity and does not read past the stored ones.
  EXPECT_TRUE(device_->GetTransform(static_cast<eTransformType>(9)) == GMatrix(IdentityFlag));
  GMatrix m;
  SViewport(10, 20, 100, 50, 0.25f, 0.75f).ToMatrix(m);
  // Half the size gives the scales 50 and -25, negative because y points down on screen. The
  // centre is 10 + 50 = 60 and 20 + 25 = 45, and depth is scaled by 0.75 - 0.25 = 0.5 from 0.25.
  EXPECT_TRUE(m == GMatrix(50, 0, 0, 0, 0, -25, 0, 0, 0, 0, 0.5f, 0, 60, 45, 0.25f, 1));
}

}  // namespace
}  // namespace ORV
