// Lights: defaults, accessors, copies and the render device's light list.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/render/tests/RenderTestSupport.h"
#include "engine/scene/AmbientLight.h"
#include "engine/scene/DirectionalLight.h"
#include "engine/scene/PointLight.h"
#include "engine/scene/SpotLight.h"

namespace ORV {
namespace {

// Each component comes to about 0.577 in size. Light matrices are expected to show this as their Z
// axis, both straight after creation and when read back through the render device.
const GVector3 kDefaultAxis = GVector3(1, -1, -1).Normalized();

// Compares component by component within 1e-5, since normalising leaves rounding that an exact
// match would trip over. The checks are EXPECTs, so one failure still reports the other
// components.
void ExpectLightNear(const GVector3& expected, const GVector3& actual) {
  EXPECT_NEAR(expected.x, actual.x, 1e-5f);
  EXPECT_NEAR(expected.y, actual.y, 1e-5f);
  EXPECT_NEAR(expected.z, actual.z, 1e-5f);
}

TEST(Lights, DefaultsOfEveryKind) {
  CDirectionalLight* d = static_cast<CDirectionalLight*>(CDirectionalLight::Create());
  CPointLight* p = static_cast<CPointLight*>(CPointLight::Create());
  CSpotLight* s = static_cast<CSpotLight*>(CSpotLight::Create());
  CAmbientLight* a = static_cast<CAmbientLight*>(CAmbientLight::Create());

  EXPECT_EQ(eLight_Directional, d->GetType());
  EXPECT_EQ(eLight_Point, p->GetType());
  EXPECT_EQ(eLight_Spot, s->GetType());
  EXPECT_EQ(eLight_Ambient, a->GetType());
  EXPECT_EQ(7u, d->GetActiveComponents());
  EXPECT_EQ(0xFFFFFFFFu, d->GetAmbientColor().Get());
  EXPECT_EQ(0xFFC4C4C4u, d->GetDiffuseColor().Get());
  EXPECT_EQ(0xFFC4C4C4u, d->GetSpecularColor().Get());
  EXPECT_EQ(1.0f, d->GetIntensity());
  EXPECT_TRUE(d->IsEnabled());
  EXPECT_EQ(0.0f, p->GetConstantAttenuation());
  EXPECT_EQ(1.0f, p->GetLinearAttenuation());
  EXPECT_EQ(0.0f, p->GetQuadraticAttenuation());
  EXPECT_EQ(1.5f, s->GetConvergenceFactor());
  EXPECT_EQ(0.8f, s->GetCutOffCos());
  EXPECT_EQ(50.0f, s->GetTargetDefaultDist());
  EXPECT_EQ(0xFFFFFFFFu, a->GetAmbientColor().Get());
  EXPECT_EQ(1.0f, a->GetIntensity());
  EXPECT_TRUE(a->IsEnabled());
  // Walking the four kinds through the base pointer states that they share one starting placement:
  // the same axis and the position (-3, 3, 1). The Release in this loop gives back the reference
  // from Create, so d, p, s and a must not be used after it.
  for (CLight* l : std::initializer_list<CLight*>{d, p, s, a}) {
    ExpectLightNear(kDefaultAxis, l->GetWorldMatrix().GetZAxis());
    ExpectLightNear(GVector3(-3, 3, 1), l->GetWorldMatrix().GetTranslation());
    l->Release();
  }
}

TEST(Lights, CutOffAngleIsKeptAsItsCosine) {
  CSpotLight* s = static_cast<CSpotLight*>(CSpotLight::Create());
  // 1.0471976 rad is 60 degrees, whose cosine is 0.5. Reading the angle back checks the opposite
  // conversion too, and both comparisons leave room for rounding.
  s->SetCutOffAngleRad(1.0471976f);
  EXPECT_NEAR(0.5f, s->GetCutOffCos(), 1e-6f);
  EXPECT_NEAR(1.0471976f, s->GetCutOffAngleRad(), 1e-6f);
  s->Release();
}

TEST(Lights, InstanceAndCopyCarryTheParameters) {
  // An ambient light serves here merely as a parent node with a transform.
  CObject3d* parent = CAmbientLight::Create();
  GMatrix m(IdentityFlag);
  m.SetTranslation(GVector3(0, 10, 0));
  parent->SetLocalMatrix(m);
  CSpotLight* s = static_cast<CSpotLight*>(CSpotLight::Create());
  // Under a parent moved to (0, 10, 0) the spot light's world matrix differs from its local one.
  // Without that, the matrix check after Instance could not tell which of the two was handed over.
  parent->AddChild(s);
  s->SetAttenuation(1, 2, 3);
  s->SetCutOffCos(0.1f);
  s->Enable(false);
  CSpotLight* target = static_cast<CSpotLight*>(CSpotLight::Create());
  s->Instance(*target);
  EXPECT_EQ(3.0f, target->GetQuadraticAttenuation());
  EXPECT_EQ(0.1f, target->GetCutOffCos());
  EXPECT_FALSE(target->IsEnabled());
  // Instance puts the source's world matrix into the target's local matrix, so a target without a
  // parent stands where the source stood.
  EXPECT_EQ(s->GetWorldMatrix(), target->GetLocalMatrix());

  CAmbientLight* red = static_cast<CAmbientLight*>(CAmbientLight::Create());
  // Red and disabled both differ from the defaults (white and enabled), so the copy cannot pass by
  // keeping its own starting values.
  red->SetAmbientColor(GColor(0xFFFF0000u));
  red->Enable(false);
  CAmbientLight* copy = static_cast<CAmbientLight*>(CAmbientLight::Create());
  red->Copy(*copy, nullptr);
  EXPECT_EQ(0xFFFF0000u, copy->GetAmbientColor().Get());
  EXPECT_FALSE(copy->IsEnabled());
  // A target of another kind takes only the scene-object part.
  CPointLight* other = static_cast<CPointLight*>(CPointLight::Create());
  red->Instance(*other);
  EXPECT_EQ(eLight_Point, other->GetType());
  for (CObject3d* o : std::initializer_list<CObject3d*>{s, parent, target, red, copy, other}) o->Release();
}

using DeviceLightsTest = RenderDeviceTest;

TEST_F(DeviceLightsTest, TheListHoldsOneReferencePerLight) {
  CDirectionalLight* sun = static_cast<CDirectionalLight*>(CDirectionalLight::Create());
  CPointLight* lamp = static_cast<CPointLight*>(CPointLight::Create());
  EXPECT_EQ(RENDERDEVICE_SUCCESS, device_->SetLightsNum(2));
  EXPECT_EQ(2u, device_->GetLightsNum());
  EXPECT_EQ(nullptr, device_->GetLight(1));
  EXPECT_EQ(RENDERDEVICE_SUCCESS, device_->SetLight(0, sun));
  EXPECT_EQ(RENDERDEVICE_SUCCESS, device_->SetLight(1, lamp));
  // With two slots the valid indices are 0 and 1. A null light is refused as well, so SetLight is
  // no way to empty a slot. Neither refusal may change a count: the sun stays at 2, one for the
  // test and one for slot 0.
  EXPECT_EQ(RENDERDEVICE_FAILURE, device_->SetLight(2, lamp));
  EXPECT_EQ(RENDERDEVICE_FAILURE, device_->SetLight(0, nullptr));
  EXPECT_EQ(2, sun->GetRefCounter());
  // Set again in its own slot while the device holds the only reference.
  sun->Release();
  // If the device let go of the slot's old light before taking the new one, the count would fall
  // to 0 here and the light would be destroyed while it is being set.
  EXPECT_EQ(RENDERDEVICE_SUCCESS, device_->SetLight(0, sun));
  ASSERT_EQ(1, sun->GetRefCounter());
  const CLight* first = CLight::FromRenderLight(device_->GetLight(0));
  EXPECT_EQ(ClassId::CDirectionalLight, first->GetClassId());
  EXPECT_EQ(0xFFC4C4C4u, device_->GetLight(0)->GetLightColor().Get());
  EXPECT_TRUE(device_->GetLight(0)->IsLightEnabled());
  ExpectLightNear(kDefaultAxis, device_->GetLight(0)->GetLightWorldMatrix().GetZAxis());
  device_->SetLight(0, lamp);  // the sun's last reference goes
  // The lamp now fills both slots: one reference for the test and one for each slot. Shrinking the
  // list to 1 and then to 0 gives back one at a time, 3 to 2 to 1.
  EXPECT_EQ(3, lamp->GetRefCounter());
  EXPECT_EQ(RENDERDEVICE_SUCCESS, device_->SetLightsNum(1));
  EXPECT_EQ(2, lamp->GetRefCounter());
  EXPECT_EQ(RENDERDEVICE_SUCCESS, device_->SetLightsNum(0));
  EXPECT_EQ(1, lamp->GetRefCounter());
  lamp->Release();
}

}  // namespace
}  // namespace ORV
