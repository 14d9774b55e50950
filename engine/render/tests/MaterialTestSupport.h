// Helpers of the material tests: a render device over the recording device
// with a fresh resource cache and a scratch data folder (effects are
// written there under Media/Shaders), the material classes registered, a
// scene light stand-in and readers of effect values.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/render/MaterialManager.h"
#include "engine/render/RenderLight.h"
#include "orv/ClassIds.h"
#include "orv/GMatrix.h"
#include "orv/Timer.h"
#include "test_resource_cache_support.h"

namespace ORV {

// A light of a given class: the device holds it through this interface.
// Lives on the stack; the test keeps its own reference.
class MaterialTestLight final : public Object, public IRenderLight {
 public:
  MaterialTestLight(uint32_t classId, GColor colour, float intensity, const GMatrix& world, bool enabled = true)
      : classId_(classId), colour_(colour), intensity_(intensity), world_(world), enabled_(enabled) {}
  unsigned GetClassId() const override { return classId_; }
  const Object* GetLightObject() const override { return this; }
  bool IsLightEnabled() const override { return enabled_; }
  const GMatrix& GetLightWorldMatrix() const override { return world_; }
  GColor GetLightColor() const override { return colour_; }
  float GetLightIntensity() const override { return intensity_; }

 private:
  uint32_t classId_;
  GColor colour_;
  float intensity_;
  GMatrix world_;
  bool enabled_;
};

// An effect file of two techniques ("Main" and "Other") that draws in its
// diffuse colour, with an environment reflectivity and a texture to set.
inline constexpr const char* kTwoTechniqueEffect = R"(effect 1;
float4 g_v4MaterialDiffuse = {1, 1, 1, 1};
float g_fEnvMapReflectivity = 0.5;
texture2D g_Pass0_Texture;
technique Main { pass { VertexShader = VS; PixelShader = PS; } }
technique Other { pass { VertexShader = VS; PixelShader = PS; } }
glsl vertex { in vec3 POSITION; void VS() { gl_Position = vec4(POSITION, 1.0); } }
glsl pixel { void PS() { pl_FragColor = g_v4MaterialDiffuse; } }
)";

// A world matrix whose z axis (the light direction) is dir and whose
// position is pos.
inline GMatrix LightMatrix(GVector3 dir, GVector3 pos) {
  GMatrix m(IdentityFlag);
  m.SetZAxis(dir);
  m.SetTranslation(pos);
  return m;
}

class MaterialTest : public ResourceCacheTest {
 protected:
  static void SetUpTestSuite() {
    RegisterCoreArchiveTypes();
    RegisterMaterialArchiveTypes();
  }
  void TearDown() override {
    if (device_) device_->SetLightsNum(0);
    ResourceCacheTest::TearDown();
  }
  // An effect file of the scratch folder's shader folder.
  void WriteEffect(const std::string& stem, const std::string& text) { WriteText("Media/Shaders/" + stem + ".FXOBJ", text); }
  void CopyProjectEffect(const char* stem) { CopyEffect(stem, std::string("Media/Shaders/") + stem + ".FXOBJ"); }

  template <class T>
  T* Make(uint32_t classId) {
    CMaterial* m = CMaterialManager::Create(classId);
    EXPECT_NE(nullptr, m);
    return dynamic_cast<T*>(m);
  }

  static pl::gfx::FxHandle H(const EffectWrapper* w, const char* name) {
    return w->GetEffect()->GetParameterByName(0, name);
  }
  static std::vector<float> Floats(const EffectWrapper* w, const char* name, unsigned count) {
    std::vector<float> v(count, -99.0f);
    EXPECT_TRUE(pl::gfx::Succeeded(w->GetEffect()->GetFloatArray(H(w, name), v.data(), count))) << name;
    return v;
  }
  static std::vector<float> Vectors(const EffectWrapper* w, const char* name, unsigned count) {
    std::vector<float> v(count * 4, -99.0f);
    EXPECT_TRUE(pl::gfx::Succeeded(w->GetEffect()->GetVectorArray(H(w, name), v.data(), count))) << name;
    return v;
  }
  static std::vector<int32_t> Ints(const EffectWrapper* w, const char* name, unsigned count) {
    std::vector<int32_t> v(count, -99);
    EXPECT_TRUE(pl::gfx::Succeeded(w->GetEffect()->GetIntArray(H(w, name), v.data(), count))) << name;
    return v;
  }
  static GMatrix Matrix(const EffectWrapper* w, const char* name, unsigned element = 0) {
    std::vector<pl::gfx::Matrix> m(element + 1);
    EXPECT_TRUE(pl::gfx::Succeeded(w->GetEffect()->GetMatrixArray(H(w, name), m.data(), element + 1))) << name;
    GMatrix out;
    std::memcpy(&out, &m[element], sizeof out);
    return out;
  }

  // One full draw protocol with no draw call: the pass count.
  int Draw(CMaterial& material) {
    CRenderDeviceStateContext context(device_);
    const int passes = material.BeginMaterial(context);
    for (int i = 0; i < passes; ++i) {
      const unsigned pass = static_cast<unsigned>(i);
      material.BeginPass(pass, context);
      material.EndPass();
    }
    material.EndMaterial(context);
    return passes;
  }
};

// A clock pinned for time-animated values.
struct PinnedClock {
  static uint64_t s_now;
  static uint64_t Now() { return s_now; }
  explicit PinnedClock(uint64_t micros) { s_now = micros; previous_ = SetMicrosecondsSource(&Now); }
  ~PinnedClock() { SetMicrosecondsSource(previous_); }
  MicrosecondsSource previous_;
};
inline uint64_t PinnedClock::s_now = 0;

}  // namespace ORV
