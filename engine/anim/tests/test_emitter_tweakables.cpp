// Emitter tweakables: the parameter group a manager registers, the value
// rules of the handlers, re-pointing, renaming and the clean-up when the
// manager goes.
#include <gtest/gtest.h>

#include <string>

#include "engine/anim/PointEmitter.h"
#include "engine/anim/PointEmitterParamManager.h"
#include "orv/Memory.h"
#include "orv/ParamManager.h"

namespace ORV {
namespace {

// Checks that parameter changes, made by name through a group or directly on a handler, end up in
// the emission settings of the right one of two emitters. A PointEmitterParamManager enters its
// handlers in the ParamManager singleton, and Group finds them there by name. That singleton
// outlives a test, so each manager is a local that goes before TearDown looks for leftovers. The
// table lists the settings in the order the group must hold them, since the first test compares by
// index.
const char* const kSettingNames[] = {
    "Start Color",          "Start Scale",          "Start Scale Bias",          "Start Rotation (RAD)",
    "Start Rotation Bias (RAD)", "Speed Rotation (RAD)", "Speed Rotation Bias (RAD)", "Velocity",
    "Velocity Bias",        "Velocity Bias Centered", "Inherit Velocity",        "Inherit Position",
    "Position Bias",        "Position Bias Centered", "Direction",               "Direction Bias",
    "Direction Bias Centered", "Emission Rate"};

// An unknown name comes back from GetParamGroup as end(), which becomes null here so that tests
// can compare and assert on it.
GParamGroup* Group(const char* name) {
  ParamManager& params = ParamManager::GetInstance();
  GParamGroup* group = params.GetParamGroup(name);
  return group == params.end() ? nullptr : group;
}

class EmitterTweakables : public ::testing::Test {
 protected:
  void SetUp() override {
    front = GMemNew<CPointEmitter>(gmem, __FILE__, __LINE__, __func__);
    back = GMemNew<CPointEmitter>(gmem, __FILE__, __LINE__, __func__);
  }
  // Runs after the locals of the test body are destroyed, so managers and handlers are gone before
  // the references taken in SetUp are given back.
  void TearDown() override {
    front->Release();
    back->Release();
    // Nothing of a test's managers stays behind.
    EXPECT_EQ(Group("emitter - "), nullptr);
  }
  CPointEmitter* front = nullptr;
  CPointEmitter* back = nullptr;
};

TEST_F(EmitterTweakables, GroupListsFrontThenBackSettingsAndLeavesWithTheManager) {
  {
    PointEmitterParamManager manager(front, back, nullptr, nullptr);
    GParamGroup* group = Group("emitter - ");
    ASSERT_NE(group, nullptr);
    EXPECT_EQ(group->GetClassId(), 0xDCF226D1u);
    // 18 settings for each emitter, front at 0 to 17 and back at 18 to 35. The ASSERT keeps the
    // at() calls below inside the group.
    ASSERT_EQ(group->size(), 36u);
    for (unsigned i = 0; i < 18; ++i) {
      EXPECT_EQ(std::string(group->at(i).GetParamName().c_str()), std::string("FRONT: ") + kSettingNames[i]);
      EXPECT_EQ(std::string(group->at(18 + i).GetParamName().c_str()), std::string("BACK: ") + kSettingNames[i]);
    }
    // Values reach the right emitter.
    group->SetParamValue("BACK: Velocity", GVariant(4.5f));
    group->SetParamValue("FRONT: Emission Rate", GVariant(0.25f));
    // Both emitters have a setting of this name, so the front one must stay at 0 while the back
    // one takes 4.5.
    EXPECT_EQ(back->GetEmissionParams().m_fVelocity, 4.5f);
    EXPECT_EQ(front->GetEmissionParams().m_fVelocity, 0.0f);
    EXPECT_EQ(front->GetEmissionRate(), 0.25f);
    EXPECT_EQ(group->GetParamValue("BACK: Velocity").GetReal(), 4.5f);
  }
  EXPECT_EQ(Group("emitter - "), nullptr);
}

TEST_F(EmitterTweakables, ManagersBeforeNamingShareOneGroupUntilRenamed) {
  PointEmitterParamManager first(front, back, nullptr, nullptr);
  {
    // The emitters are swapped here, so a FRONT entry that leads to the back emitter proves the
    // group now holds this manager's handlers.
    PointEmitterParamManager second(back, front, nullptr, nullptr);
    ASSERT_NE(Group("emitter - "), nullptr);
    EXPECT_EQ(Group("emitter - ")->size(), 36u);  // merged: the second's replace the first's
    Group("emitter - ")->SetParamValue("FRONT: Velocity", GVariant(2.0f));
    EXPECT_EQ(back->GetEmissionParams().m_fVelocity, 2.0f);
    // Renaming moves the second manager's handlers to a group of their own. The first's were
    // displaced earlier and do not come back, so the old name is left without a group.
    second.SetName(TString<char>("exhaust"));
    ASSERT_NE(Group("emitter - exhaust"), nullptr);
    EXPECT_EQ(Group("emitter - "), nullptr);
  }
  EXPECT_EQ(Group("emitter - exhaust"), nullptr);
  first.SetName(TString<char>("dust"));  // nothing left under the shared name
  EXPECT_EQ(Group("emitter - dust"), nullptr);
}

TEST_F(EmitterTweakables, AnalogRules) {
  // An a2 of 1 adds a twentieth of the value at 10, giving 10.5, yet still adds 0.05 at 0, so a
  // setting can be moved off zero. An a4 of 5 is much finer and adds 0.01 to -3.
  struct Case {
    float start, a2, a4, expected;
  } steps[] = {{0.0f, 1, 0, 0.05f}, {10.0f, 1, 0, 10.5f}, {-3.0f, 0, 5, -2.99f}};
  for (const Case& c : steps) {
    front->GetEmissionParams().m_fStartRotation = c.start;
    PointEmitterHandlerStartRotation handler(front, true);
    handler.analogAction(0, c.a2, 0, c.a4, 0);
    EXPECT_NEAR(front->GetEmissionParams().m_fStartRotation, c.expected, 1e-5f) << c.start;
  }
  // The step grows with the rate but does not vanish at zero: a push of 10 adds 0.11 to 0.1 and
  // 0.1 to 0.
  struct Rate {
    float start, a2, expected;
  } rates[] = {{0.1f, 10, 0.21f}, {0.0f, 10, 0.1f}};
  for (const Rate& r : rates) {
    front->SetEmissionRate(r.start);
    PointEmitterHandlerEmissionRate handler(front, true);
    handler.analogAction(0, r.a2, 0, 0, 0);
    EXPECT_NEAR(front->GetEmissionRate(), r.expected, 1e-6f);
  }
  front->GetEmissionParams().m_oStartColor = GColor(0xFFFFFFFFu);
  PointEmitterHandlerStartColor color(front, true);
  // Red starts at 255 and ends at 0 instead of stopping at the top, and the change does not spill
  // into green or alpha.
  color.analogAction(1, 0, 0, 0, 0);
  EXPECT_EQ(color.GetValue().GetColor().GetRed(), 0);
  EXPECT_EQ(color.GetValue().GetColor().GetGreen(), 255);
  EXPECT_EQ(color.GetValue().GetColor().GetAlpha(), 255);

  PointEmitterHandlerPositionBiasCentered centred(front, true);
  // The size of the push decides the flag: 0.4 gives false and 0.6 gives true, so the threshold
  // lies between them.
  centred.analogAction(0, 0.4f, 0, 0, 0);
  EXPECT_FALSE(front->GetEmissionParams().m_bPositionBiasCentered);
  centred.analogAction(0, 0.6f, 0, 0, 0);
  EXPECT_TRUE(front->GetEmissionParams().m_bPositionBiasCentered);

  front->GetEmissionParams().m_vDirection = GVector3(0, 0, 2);
  PointEmitterHandlerDirection direction(front, true);
  // Even a push of zeros rewrites the direction at unit length, so (0, 0, 2) becomes (0, 0, 1).
  direction.analogAction(0, 0, 0, 0, 0);
  EXPECT_NEAR(front->GetEmissionParams().m_vDirection.z, 1.0f, 1e-6f);  // normalised
}

TEST_F(EmitterTweakables, HandlersWithoutEmitterAnswerFreshDefaultsAndIgnoreChanges) {
  PointEmitterHandlerDirectionBiasCentered centred;
  EXPECT_EQ(centred.GetHandleType(), eParamHandleType_Bool);
  EXPECT_TRUE(centred.GetValue().GetBool());
  // With no emitter there is nowhere to store the value, so the next read gives the default of
  // true again.
  centred.SetValue(GVariant(false));
  centred.analogAction(0, 0, 0, 0, 0);
  EXPECT_TRUE(centred.GetValue().GetBool());
  PointEmitterHandlerEmissionRate rate;
  EXPECT_EQ(rate.GetValue().GetReal(), 0.0f);
  // A vector setting given something that is not a vector takes zero.
  PointEmitterHandlerPositionBias bias(front, true);
  front->GetEmissionParams().m_vPositionBias = GVector3(1, 2, 3);
  bias.SetValue(GVariant(5.0f));
  EXPECT_EQ(front->GetEmissionParams().m_vPositionBias, GVector3(0, 0, 0));
}

TEST_F(EmitterTweakables, SetEmittersRepointsByFrontFlag) {
  PointEmitterParamManager manager;
  // The manager was built without emitters. From here each handler must hold the one its IsFront
  // picks, and a value set through the group must land there.
  manager.SetEmitters(front, back);
  for (PointEmitterParamHandler* handler : manager.GetHandlers())
    EXPECT_EQ(handler->GetEmitter(), handler->IsFront() ? front : back);
  Group("emitter - ")->SetParamValue("FRONT: Inherit Velocity", GVariant(0.5f));
  EXPECT_EQ(front->GetEmissionParams().m_fInheritVelocity, 0.5f);
}

}  // namespace
}  // namespace ORV
