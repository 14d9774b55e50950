// A world drawn on the headless OpenGL device (llvmpipe without a GPU) and
// read back: a generic world made by the scene builder's reader, with an
// opaque box, a half-transparent pane over one side of it and a
// directional light, seen through its camera.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/render/IGenericMaterial.h"
#include "engine/render/MaterialManager.h"
#include "engine/render/TextureArchive.h"
#include "engine/render/VertexBuffer.h"
#include "engine/render/tests/HeadlessGLTest.h"
#include "engine/render/tests/RenderFiles.h"
#include "engine/render/tests/test_effect_support.h"
#include "engine/render/tests/test_resource_cache_support.h"
#include "engine/scene/Camera.h"
#include "engine/scene/SceneRegistration.h"
#include "engine/scene/WorldText.h"
#include "engine/scene/tests/WorldGLTest.h"

namespace ORV {
namespace {

constexpr unsigned kWorldW = 64, kWorldH = 64;

const char kScene[] = R"(
world generic Gallery
mesh box box 4 4 2
material box FF00FF00
mesh pane quad 3 3
material pane 80FF0000
object crate box 0 0 10
object window pane 2 0 6 alpha
light directional sun FFFFFFFF 0 10 -1 0 0 0
camera eye 0 0 0 0 0 10
)";

class WorldDrawGLTest : public WorldGLTest {
 protected:
  WorldDrawGLTest() : WorldGLTest(kWorldW, kWorldH, {"GENERIC.FXOBJ"}) {}
};

TEST_F(WorldDrawGLTest, OpaqueThenBlendedAlphaThroughTheWorldsCamera) {
  TString<char> error;
  world_ = WorldText::Build(kScene, sizeof kScene - 1, &error);
  ASSERT_NE(nullptr, world_) << error.c_str();
  for (unsigned i = 0; i < world_->GetMaterialManager().GetSize(); ++i)
    ASSERT_TRUE(dynamic_cast<IGenericMaterial*>(world_->GetMaterialManager().GetAt(i))
                    ->LoadEffect(TString<char>("Generic.fxobj")));
  CCamera* camera = WorldText::FindCamera(*world_);
  ASSERT_NE(nullptr, camera);
  camera->SetProjPerspective(60.0f, 1.0f, 0.1f, 100.0f);
  camera->SetViewport(0, 0, kWorldW, kWorldH);
  world_->SetCurrentCamera(camera);
  float t = 0, dt = 0;
  ASSERT_EQ(RENDERDEVICE_SUCCESS, device_->ClearRenderTarget(7, GColor(0xFF000000u), 1.0f, 0));
  EXPECT_EQ(eWorldResult_Success, world_->Render(device_, t, dt));
  EXPECT_EQ(0u, device_->GetLightsNum());

  // The box fills the middle, the corners show the clear colour, and the
  // pane lies over one side of the box, blended half and half.
  EXPECT_EQ(0xFF000000u, Pixel(0, 0));
  EXPECT_EQ(0xFF000000u, Pixel(kWorldW - 1, kWorldH - 1));
  unsigned green = 0, mixed = 0;
  for (unsigned x = 0; x < kWorldW; ++x) {
    const uint32_t p = Pixel(x, kWorldH / 2);
    const unsigned r = (p >> 16) & 0xFF, g = (p >> 8) & 0xFF, b = p & 0xFF;
    if (r == 0 && g == 0xFF && b == 0) ++green;
    if (r > 0x60 && r < 0xA0 && g > 0x60 && g < 0xA0 && b == 0) ++mixed;
  }
  EXPECT_GT(green, 4u);
  EXPECT_GT(mixed, 4u);
}

}  // namespace
}  // namespace ORV
