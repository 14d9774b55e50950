// The admission filter of a section: the reflection properties against the
// reflection modes (a property of another type counts as absent), the
// mirror kept for boxed objects only, the static check of the PVS kinds,
// and the render-state groups by number.
#include <gtest/gtest.h>

#include "engine/scene/tests/WorldTestSupport.h"
#include "gamelib/renderlib/DefaultRenderSection.h"
#include "gamelib/renderlib/ObjectCategory.h"
#include "gamelib/renderlib/PVSRenderSection.h"
#include "orv/GVariant.h"
#include "orv/Memory.h"

namespace RenderLib {
namespace {

// kPropText stores the string "true" instead of a boolean, to show that a value of the wrong type
// is treated like a missing property.
enum AdmissionProp { kPropAbsent, kPropFalse, kPropTrue, kPropText };

// Fixture with a fresh default section for each test; it is created through GMemNew and given up
// with Release, not delete.
class AdmissionTest : public ::testing::Test {
 protected:
  void SetUp() override { section_ = ORV::GMemNew<DefaultRenderSection>(ORV::gmem, __FILE__, __LINE__, __func__); }
  void TearDown() override { section_->Release(); }
  // For kPropAbsent neither branch runs, so the object is left without the property, which is not
  // the same as false.
  static void Set(ORV::CObject3d* o, const char* name, AdmissionProp p) {
    if (p == kPropFalse || p == kPropTrue) SetObjectProperty(o, name, ORV::GVariant(p == kPropTrue));
    if (p == kPropText) SetObjectProperty(o, name, ORV::GVariant("true"));
  }
  DefaultRenderSection* section_ = nullptr;
};

TEST_F(AdmissionTest, ReflectionPropertiesAgainstReflectionModes) {
  // A normal pass refuses only objects with ReflexOnly true. A reflection pass takes those, and
  // also objects with ReflexCast true unless ReflexOnly is an explicit false: absent with true is
  // admitted to both, false with true only to the normal pass.
  const struct {
    AdmissionProp only, cast;
    bool normal, reflection;
  } cases[] = {
      {kPropAbsent, kPropAbsent, true, false}, {kPropTrue, kPropAbsent, false, true},
      {kPropFalse, kPropTrue, true, false},    {kPropAbsent, kPropTrue, true, true},
      {kPropAbsent, kPropFalse, true, false},  {kPropTrue, kPropFalse, false, true},
      {kPropFalse, kPropAbsent, true, false},  {kPropText, kPropTrue, true, true},
      {kPropAbsent, kPropText, true, false},
  };
  for (const auto& c : cases) {
    for (int32_t mode : {CWorldRenderSection::REFLECTION_NONE, CWorldRenderSection::REFLECTION_PRECOMPUTED,
                         CWorldRenderSection::REFLECTION_DYNAMIC}) {
      // A new object for each case and mode keeps properties and earlier admissions from affecting
      // the next check.
      auto* object = static_cast<ORV::CObject3d*>(ORV::ProbeObject::Create());
      Set(object, "ReflexOnly", c.only);
      Set(object, "ReflexCast", c.cast);
      section_->SetReflection(mode);
      // Precomputed and dynamic reflection share one expected column, as the filter must decide
      // alike for both.
      const bool expected = mode == CWorldRenderSection::REFLECTION_NONE ? c.normal : c.reflection;
      EXPECT_EQ(expected, section_->AddObject(object)) << c.only << " " << c.cast << " mode " << mode;
      object->Release();
    }
  }
}

TEST_F(AdmissionTest, PrecomputedSectionsKeepAMirrorOnlyForBoxedObjects) {
  section_->SetReflection(CWorldRenderSection::REFLECTION_PRECOMPUTED);
  auto* probe = static_cast<ORV::CObject3d*>(ORV::ProbeObject::Create());  // no box
  // Without this the reflection mode would refuse the probe, and the missing mirror below would
  // prove nothing about the box.
  SetObjectProperty(probe, "ReflexOnly", ORV::GVariant(true));
  EXPECT_TRUE(section_->AddObject(probe));
  EXPECT_EQ(nullptr, section_->FindPrecomputedReflection(probe));
  probe->Release();
}

TEST_F(AdmissionTest, PVSSectionsTakeStaticObjectsOnlyFromTheSourceWorld) {
  auto* pvs = ORV::GMemNew<PVSRenderSection>(ORV::gmem, __FILE__, __LINE__, __func__);
  auto* still = static_cast<ORV::CObject3d*>(ORV::ProbeObject::Create());
  // The differing letter case and the "alpha" prefix are part of the check: this category must
  // still count as static.
  SetObjectCategory(still, "alphastatic");
  auto* moving = static_cast<ORV::CObject3d*>(ORV::ProbeObject::Create());
  SetObjectCategory(moving, "Dynamic");
  EXPECT_FALSE(pvs->AddObject(still));  // no world, so no source world
  EXPECT_TRUE(pvs->AddObject(moving));
  // The same object is accepted by the default section, so the refusal above comes from the PVS
  // kind and not from the object.
  EXPECT_TRUE(section_->AddObject(still));  // other kinds do not check
  still->Release();
  moving->Release();
  pvs->Release();
}

TEST_F(AdmissionTest, RenderStateGroupsByNumber) {
  // The pairs sit on both sides of each boundary: 24 is the last number checked in group 1 and 25
  // the first in group 2, then 32/33, 42/43 and 64/65. Numbers from 65 on give 0, meaning no
  // group.
  const uint32_t cases[][2] = {{0, 1}, {24, 1}, {25, 2}, {32, 2}, {33, 3}, {42, 3}, {43, 4}, {64, 4}, {65, 0}, {1000, 0}};
  for (const auto& c : cases) EXPECT_EQ(c[1], CWorldRenderSection::StateGroup(c[0])) << c[0];
}

}  // namespace
}  // namespace RenderLib
