// The render-state stack: lazy flushes, reconciliation of the lower levels,
// translation of the values, and the stack's bounds.
#include <gmock/gmock.h>

#include "RenderTestSupport.h"

namespace ORV {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::IsEmpty;

using StatesTest = RenderDeviceTest;

// Before the first flush the states count as unsent, so it sends the defaults even though nobody
// set them.
TEST_F(StatesTest, FirstFlushSendsEverySentStateInGroupOrder) {
  RenderDeviceTestAccess::Flush(*device_);
  // state: device state number, device value of the default
  const char* expected[] = {
      "SetRenderState(168,15)", "SetRenderState(7,1)", "SetRenderState(14,1)", "SetRenderState(23,4)",
      "SetRenderState(52,0)", "SetRenderState(53,1)", "SetRenderState(54,1)", "SetRenderState(55,1)",
      "SetRenderState(56,8)", "SetRenderState(57,0)", "SetRenderState(58,4294967295)",
      "SetRenderState(59,4294967295)", "SetRenderState(185,0)", "SetRenderState(186,1)", "SetRenderState(187,1)",
      "SetRenderState(188,1)", "SetRenderState(189,8)", "SetRenderState(15,0)", "SetRenderState(24,0)",
      "SetRenderState(25,8)", "SetRenderState(174,0)",
      // fog
      "SetRenderState(28,0)", "SetRenderState(34,0)", "SetRenderState(35,0)", "SetRenderState(36,0)",
      "SetRenderState(37,1065353216)", "SetRenderState(38,1065353216)", "SetRenderState(48,0)",
      "SetRenderState(140,0)",
      // blend
      "SetRenderState(27,1)", "SetRenderState(19,5)", "SetRenderState(20,6)", "SetRenderState(171,1)",
      "SetRenderState(206,0)", "SetRenderState(207,5)", "SetRenderState(208,6)", "SetRenderState(209,1)",
      "SetRenderState(193,4294967295)",
      // misc
      "SetRenderState(22,2)", "SetRenderState(8,3)", "SetRenderState(9,2)", "SetRenderState(26,0)",
      "SetRenderState(136,1)", "SetRenderState(141,0)", "SetRenderState(145,1)", "SetRenderState(146,2)",
      "SetRenderState(147,0)", "SetRenderState(148,0)", "SetRenderState(152,0)", "SetRenderState(142,1)",
      "SetRenderState(143,0)", "SetRenderState(195,0)", "SetRenderState(175,0)", "SetRenderState(176,0)"};
  // The comparison is exact, so a state that is missing, sent twice or out of order fails the
  // test.
  EXPECT_THAT(rec_->Calls(), ElementsAreArray(expected));
  rec_->Clear();
  device_->SetRenderState(RS_ALPHABLENDENABLE, V(1), 0);  // its value already
  RenderDeviceTestAccess::Flush(*device_);
  EXPECT_THAT(rec_->Calls(), IsEmpty());
}

// A pop sends nothing for states that the upper level left alone. Only the cull mode appears in
// the record.
TEST_F(StatesTest, PopResendsOnlyTheStatesThatDiffer) {
  device_->BeginScene("");
  // Puts the level 1 defaults on the device, so that the calls recorded afterwards come from the
  // context alone.
  RenderDeviceTestAccess::Flush(*device_);
  rec_->Clear();
  {
    CRenderDeviceStateContext context(device_);
    EXPECT_EQ(2u, device_->GetCurrentRenderStateLevel());
    context.SetRenderState(RS_CULLMODE, V(CULL_NONE), 0);
    // This flush brings CULL_NONE to the device. The pop then has a real difference to repair.
    RenderDeviceTestAccess::Flush(*device_);  // a draw
  }
  RenderDeviceTestAccess::Flush(*device_);  // the next draw
  // CULL_NONE goes out as 1 for the draw inside the context, and the base level's CULL_CW as 2 for
  // the draw after it.
  EXPECT_THAT(Calls("SetRenderState"), ElementsAre("SetRenderState(22,1)", "SetRenderState(22,2)"));
  rec_->Clear();

  // Set and set back without drawing: the pop sends the state once, the
  // next draw at the base level nothing.
  {
    CRenderDeviceStateContext context(device_);
    context.SetRenderState(RS_CULLMODE, V(CULL_NONE), 0);
    context.SetRenderState(RS_CULLMODE, V(CULL_CW), 0);
  }
  // No flush has run since the context opened, so this one call comes from closing it.
  EXPECT_THAT(Calls("SetRenderState"), ElementsAre("SetRenderState(22,2)"));
  RenderDeviceTestAccess::Flush(*device_);
  // The list has not grown, which shows that the pop left level 1 with nothing to send.
  EXPECT_THAT(Calls("SetRenderState"), ElementsAre("SetRenderState(22,2)"));
  EXPECT_EQ(1u, device_->GetCurrentRenderStateLevel());
  device_->EndScene();
}

// A context opened outside a scene stays at the base level, so closing it must not pop a level it
// never pushed.
TEST_F(StatesTest, ContextsOutsideAScenePushNothing) {
  RenderDeviceTestAccess::Flush(*device_);
  // Left unflushed on purpose: the pending change has to outlive the context below.
  device_->SetRenderState(RS_ZENABLE, V(0), 0);
  {
    CRenderDeviceStateContext context(device_);
    EXPECT_EQ(1u, device_->GetCurrentRenderStateLevel());
  }
  EXPECT_EQ(1u, device_->GetCurrentRenderStateLevel());
  EXPECT_EQ(1, RenderDeviceTestAccess::Dirty(*device_, 1, RS_ZENABLE));
  // Just the lowest mask bit is set, because the one pending state lies in the range that this bit
  // covers.
  EXPECT_EQ(1u, RenderDeviceTestAccess::DirtyMask(*device_, 1));
  // A context built without a device is not open, so it reports failure and has nowhere to store
  // the state.
  CRenderDeviceStateContext closed;
  EXPECT_EQ(RENDERDEVICE_FAILURE, closed.SetRenderState(RS_ZENABLE, V(1), 0));
}

TEST_F(StatesTest, ValuesAreTranslatedAndNormalised) {
  // Sends the defaults first, so that each case below records its own state and no others.
  RenderDeviceTestAccess::Flush(*device_);
  rec_->Clear();
  // Pairs an engine state and value with the exact device call. Extra bits are masked off, as with
  // 0x12, sent as 2. Values past the end of a table, such as blend factor 15 or blend operation 5,
  // go out as 2147483647. The colour mask 0x1F is sent as 15 although the device already holds 15,
  // so values are compared before they are translated.
  struct Case {
    unsigned state;
    uintptr_t value;
    const char* sent;
  } cases[] = {
      {RS_ZENABLE, 0, "SetRenderState(7,0)"},        {RS_ZENABLE, 2, "SetRenderState(7,1)"},
      {RS_COLORWRITEENABLE, 0x1F, "SetRenderState(168,15)"},
      {RS_COLORWRITEENABLE, 0x12, "SetRenderState(168,2)"},
      {RS_ZFUNC, CMP_GREATEREQUAL, "SetRenderState(23,7)"},
      {RS_STENCILPASS, STENCILOP_DECR, "SetRenderState(55,8)"},
      {RS_FOGTABLEMODE, FOGMODE_LINEAR, "SetRenderState(35,3)"},
      {RS_SRCBLEND, BLEND_INVBLENDFACTOR, "SetRenderState(19,15)"},
      {RS_SRCBLEND, 15, "SetRenderState(19,2147483647)"},
      {RS_BLENDOP, BLENDOP_MAX, "SetRenderState(171,5)"},
      {RS_BLENDOP, 5, "SetRenderState(171,2147483647)"},
      {RS_CULLMODE, CULL_CCW, "SetRenderState(22,3)"},
      {RS_FILLMODE, FILL_WIREFRAME, "SetRenderState(8,2)"},
      {RS_DIFFUSEMATERIALSOURCE, MCS_MATERIAL, "SetRenderState(145,0)"},
      {RS_STENCILREF, 0x80, "SetRenderState(57,128)"},
  };
  for (const Case& c : cases) {
    rec_->Clear();
    // SetRenderState is overloaded on one enum per group, so the number chooses the cast: up to 24
    // pixel test, 25 to 32 fog, 33 to 42 blend, above that misc.
    if (c.state <= 24)
      device_->SetRenderState(static_cast<eRenderStatePixelTest>(c.state), V(c.value), 0);
    else if (c.state <= 32)
      device_->SetRenderState(static_cast<eRenderStateFog>(c.state), V(c.value), 0);
    else if (c.state <= 42)
      device_->SetRenderState(static_cast<eRenderStateBlend>(c.state), V(c.value), 0);
    else
      device_->SetRenderState(static_cast<eRenderStateMisc>(c.state), V(c.value), 0);
    // Values stay set from case to case, so two cases in a row on one state must differ or the
    // second would send nothing.
    RenderDeviceTestAccess::Flush(*device_);
    EXPECT_THAT(rec_->Calls(), ElementsAre(c.sent)) << c.state << " " << c.value;
  }
  // States that are only stored send nothing, the texture of the default
  // shaders among them.
  rec_->Clear();
  // Only the address matters: it serves as a texture pointer that is stored and read back.
  int texture = 0;
  device_->SetRenderState(RS_DEFAULTSHADERTEXTURE, &texture, 0);
  device_->SetRenderState(RS_PIXELTEST_23, V(3), 0);
  RenderDeviceTestAccess::Flush(*device_);
  EXPECT_THAT(rec_->Calls(), IsEmpty());
  // The value is kept at full pointer width and comes back unchanged.
  EXPECT_EQ(reinterpret_cast<uintptr_t>(&texture), device_->GetCurrentRenderStateValue(RS_DEFAULTSHADERTEXTURE));
}

TEST_F(StatesTest, ARefusedPushIsNotPoppedByItsContext) {
  // The scene is needed because contexts push nothing outside one.
  device_->BeginScene("");
  {
    // The eight contexts sit on the base level, 1 + 8 = 9, which fills the stack.
    CRenderDeviceStateContext c2(device_), c3(device_), c4(device_), c5(device_), c6(device_), c7(device_),
        c8(device_), c9(device_);
    EXPECT_EQ(9u, device_->GetCurrentRenderStateLevel());
    EXPECT_EQ(RENDERDEVICE_FAILURE, RenderDeviceTestAccess::Push(*device_));
    {
      // The push fails here, and the context must remember that. If its destructor popped anyway,
      // it would remove the level that belongs to c9.
      CRenderDeviceStateContext refused(device_);
      EXPECT_EQ(9u, device_->GetCurrentRenderStateLevel());
    }
    EXPECT_EQ(9u, device_->GetCurrentRenderStateLevel());
  }
  // The eight contexts close in reverse order, each popping its own level, which ends at the base.
  EXPECT_EQ(1u, device_->GetCurrentRenderStateLevel());
  device_->EndScene();
}

}  // namespace
}  // namespace ORV
