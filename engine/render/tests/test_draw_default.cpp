// The render device's default-shader draws and quads on the recording device.
#include <gmock/gmock.h>

#include <vector>

#include "RenderTestSupport.h"
#include "engine/render/DX9Texture2d.h"
#include "engine/render/IndexBuffer.h"
#include "engine/render/VertexBuffer.h"
#include "engine/render/VertexDeclaration.h"
#include "orvsdk/core/tests/TestAllocators.h"
#include "pl/gfx/shader.h"

namespace ORV {
namespace {

using ::testing::ElementsAre;

// Passes every request on, counting the untyped blocks.
class CountingAllocator : public orvtest::RecordingAllocator {
 public:
  // Only untyped blocks are counted, so allocations of other types do not disturb the tests' exact
  // lists. The size is noted before the request is passed on, so a request that the base class
  // then refuses is listed as well.
  void* Alloc(size_t size, const char* f, unsigned l, const char* fn, int type) override {
    if (type == eAllocType_Untyped) sizes.push_back(size);
    return RecordingAllocator::Alloc(size, f, l, fn, type);
  }
  std::vector<size_t> sizes;
};

class DrawTest : public RenderDeviceTest {
 protected:
  // Goes from the name to the constant's register through the default vertex shader's table, then
  // reads the values back from the device itself. The caller gives the number of four-float
  // registers: 1 for a vector, 4 for a matrix.
  std::vector<float> VSConstant(const char* name, unsigned registers) {
    pl::gfx::IConstantTable* table = device_->GetDefaultVSConstants();
    pl::gfx::ConstantDesc desc{};
    EXPECT_EQ(pl::gfx::kOk, table->GetConstantDesc(table->GetConstantByName(name), &desc));
    std::vector<float> v(registers * 4);
    native_->GetVertexShaderConstantF(desc.registerIndex, v.data(), registers);
    return v;
  }
  // Shader constants are read in whole registers of four floats, and a single value sits in the
  // first of them. A switch such as bTextureEnable therefore reads as 0.0 or 1.0.
  float PSConstant(const char* name) {
    pl::gfx::IConstantTable* table = device_->GetDefaultPSConstants();
    pl::gfx::ConstantDesc desc{};
    EXPECT_EQ(pl::gfx::kOk, table->GetConstantDesc(table->GetConstantByName(name), &desc));
    float v[4] = {};
    native_->GetPixelShaderConstantF(desc.registerIndex, v, 1);
    return v[0];
  }
  // Appends a zigzag of n points, (0,0), (1,1), (2,0), (3,1) and so on, each in opaque green. The
  // vectors may move as they grow, so take their data() only after this call.
  void Strip(unsigned n, std::vector<GVector2>* p, std::vector<GColor>* c) {
    for (unsigned i = 0; i < n; ++i) {
      p->push_back(GVector2(float(i), float(i % 2)));
      c->push_back(GColor(0xFF00FF00u));
    }
  }
};

TEST_F(DrawTest, ColouredDrawThroughTheDefaultShaders) {
  std::vector<GVector2> p;
  std::vector<GColor> c;
  Strip(99, &p, &c);
  CountingAllocator counter;
  {
    // The scope ends right after the draw, so the strings and vectors built for the checks below
    // are not counted.
    orvtest::ScopedAllocator scope(&counter);
    rec_->Clear();
    // A strip of n vertices makes n - 2 triangles, hence 97 for 99. The null argument leaves out
    // texture coordinates.
    EXPECT_EQ(RENDERDEVICE_SUCCESS,
              device_->DrawIndexedPrimitiveUP(MESHPRIMITIVE_TRIANGLESTRIP, p.data(), nullptr, c.data(), 99, 97,
                                              GColor(0x80402010u), TEXFILTER_POINT, TEXFILTER_POINT, TEXFILTER_NONE,
                                              TEXADDRESS_CLAMP, TEXADDRESS_MIRROR));
  }
  EXPECT_TRUE(counter.sizes.empty());  // 99 vertices: the static buffer
  // The recorder writes an object as # and its serial number, so the expected texts are built from
  // the live objects.
  const std::string vs = "#" + std::to_string(device_->GetDefaultVertexShader()->GetSerial());
  const std::string ps = "#" + std::to_string(device_->GetDefaultPixelShader()->GetSerial());
  const std::string decl = "#" + std::to_string(device_->GetTexturedColouredDeclaration()->GetSerial());
  const std::vector<std::string> expected = {"SetVertexDeclaration(" + decl + ")", "SetVertexShader(" + vs + ")",
                                             "SetPixelShader(" + ps + ")", "SetTexture(0,null)"};
  // The draw makes other Set calls too, so this asks only that these four are among them, in no
  // particular order. The sampler calls below are compared exactly, order included.
  EXPECT_THAT(Calls("Set"), testing::IsSupersetOf(expected));
  // Sampler 0 from the arguments for the draw, then back to linear and wrap.
  EXPECT_THAT(Calls("SetSamplerState"),
              ElementsAre("SetSamplerState(0,5,1)", "SetSamplerState(0,6,1)", "SetSamplerState(0,7,0)",
                          "SetSamplerState(0,1,3)", "SetSamplerState(0,2,2)", "SetSamplerState(0,5,2)",
                          "SetSamplerState(0,6,2)", "SetSamplerState(0,7,2)", "SetSamplerState(0,1,1)",
                          "SetSamplerState(0,2,1)"));
  // The record shows the primitive type, the 97 triangles and a stride of 36 bytes per vertex.
  EXPECT_THAT(Calls("Draw"), ElementsAre("DrawPrimitiveUP(5,97,36)"));
  // Modulation as red, green, blue, alpha over 255; untextured.
  std::vector<float> modulation = VSConstant("ColorModulation", 1);
  // The packed colour 0x80402010 has alpha in its top byte, while the shader takes red first. So
  // 0x40 lands in slot 0, 0x10 in slot 2 and the alpha 0x80 in slot 3.
  EXPECT_FLOAT_EQ(0x40 / 255.0f, modulation[0]);
  EXPECT_FLOAT_EQ(0x10 / 255.0f, modulation[2]);
  EXPECT_FLOAT_EQ(0x80 / 255.0f, modulation[3]);
  EXPECT_EQ(0.0f, PSConstant("bTextureEnable"));
  // With every transform the identity, matWVP is the half-pixel offset (64 x 48).
  std::vector<float> wvp = VSConstant("matWVP", 4);
  const float offsetX = -0.5f / 64, offsetY = 0.5f / 48;
  // Elements 12 and 13 are the first two floats of the fourth register, where the matrix keeps its
  // translation. For this target they are -0.0078125 and about 0.0104.
  EXPECT_EQ(offsetX, wvp[12]);
  EXPECT_EQ(offsetY, wvp[13]);
  EXPECT_EQ(1.0f, wvp[0]);
}

TEST_F(DrawTest, LargeColouredDrawsAllocateOncePerCall) {
  std::vector<GVector2> p;
  std::vector<GColor> c;
  // One vertex more than the draw above, which is the first size that no longer fits the static
  // buffer and needs a block from the allocator.
  Strip(100, &p, &c);
  CountingAllocator counter;
  orvtest::ScopedAllocator scope(&counter);
  EXPECT_EQ(RENDERDEVICE_SUCCESS,
            device_->DrawIndexedPrimitiveUP(MESHPRIMITIVE_LINESTRIP, p.data(), p.data(), c.data(), 100, 99,
                                            GColor(0xFFFFFFFFu), TEXFILTER_LINEAR, TEXFILTER_LINEAR,
                                            TEXFILTER_LINEAR, TEXADDRESS_WRAP, TEXADDRESS_WRAP));
  // 100 vertices of 36 bytes make one block of 3600 bytes, and the next check wants exactly one
  // release for it.
  EXPECT_THAT(counter.sizes, ElementsAre(3600u));
  ASSERT_EQ(1u, counter.releases.size());

  counter.failing = true;
  // Clears the record of the successful draw, so that an empty list below means the refused call
  // issued nothing. A failed allocation has to end the call before it reaches the device.
  rec_->Clear();
  EXPECT_EQ(RENDERDEVICE_FAILURE,
            device_->DrawIndexedPrimitiveUP(MESHPRIMITIVE_LINESTRIP, p.data(), p.data(), c.data(), 100, 99,
                                            GColor(0xFFFFFFFFu), TEXFILTER_LINEAR, TEXFILTER_LINEAR,
                                            TEXFILTER_LINEAR, TEXADDRESS_WRAP, TEXADDRESS_WRAP));
  EXPECT_TRUE(Calls("Draw").empty());
  // The allocator works again from here, so the next failure can only come from the vertex count.
  counter.failing = false;
  // More primitives than the vertices given would make the device read past them.
  EXPECT_EQ(RENDERDEVICE_FAILURE,
            device_->DrawIndexedPrimitiveUP(MESHPRIMITIVE_TRIANGLELIST, p.data(), p.data(), c.data(), 5, 2,
                                            GColor(0xFFFFFFFFu), TEXFILTER_LINEAR, TEXFILTER_LINEAR,
                                            TEXFILTER_LINEAR, TEXADDRESS_WRAP, TEXADDRESS_WRAP));
  // Two separate triangles need 6 vertices and only 5 were passed. The record has not been cleared
  // since the failed allocation, so this holds for both refused calls.
  EXPECT_TRUE(Calls("Draw").empty());
}

TEST_F(DrawTest, TextureOfState62EnablesTexturing) {
  auto* t = static_cast<ITexture2d*>(CTextureManager::Create(ClassId::CDX9Texture2d));
  ASSERT_EQ(TEXRESULT_SUCCESS,
            t->Initialize(4, 4, 1, TEXFMT_A8R8G8B8, PALETTEFORMAT_NONE, TEXMEMPOOL_MANAGED, 0, 0, MULTISAMPLE_NONE));
  // The draw call has no texture parameter and takes the texture from this render state, so the
  // state must be set first.
  device_->SetRenderState(RS_DEFAULTSHADERTEXTURE, t, 0);
  const GVector2 p[3] = {{0, 0}, {1, 0}, {0, 1}};
  const GColor c[3] = {GColor(0xFFFFFFFFu), GColor(0xFFFFFFFFu), GColor(0xFFFFFFFFu)};
  rec_->Clear();
  EXPECT_EQ(RENDERDEVICE_SUCCESS,
            device_->DrawIndexedPrimitiveUP(MESHPRIMITIVE_TRIANGLELIST, p, p, c, 3, 1, GColor(0xFFFFFFFFu),
                                            TEXFILTER_LINEAR, TEXFILTER_LINEAR, TEXFILTER_LINEAR, TEXADDRESS_WRAP,
                                            TEXADDRESS_WRAP));
  // The record was cleared after the state was set, so the one SetTexture call seen here belongs
  // to the draw itself. The exact match also shows that the draw does not unbind the texture
  // afterwards.
  EXPECT_THAT(Calls("SetTexture"),
              ElementsAre("SetTexture(0,#" + std::to_string(t->GetNativeTexture()->GetSerial()) + ")"));
  EXPECT_EQ(1.0f, PSConstant("bTextureEnable"));
  // Takes the texture out of the render state before the test gives up its reference.
  device_->SetRenderState(RS_DEFAULTSHADERTEXTURE, nullptr, 0);
  t->Release();
}

TEST_F(DrawTest, BufferDrawBindsOneStream) {
  IVertexBuffer* vb = CVertexBufferManager::Create(CDX9VertexBufferUVCNXYZ::kClassId, 8, nullptr, MEMPOOL_MANAGED);
  IIndexBuffer* ib = CIndexBufferManager::Create(CDX9IndexBuffer16::kClassId, 12, MEMPOOL_MANAGED);
  CGrowableArray<IVertexBuffer*> streams;
  streams.push_back(vb);
  CVertexDeclaration* decl = nullptr;
  ASSERT_EQ(RENDERDEVICE_SUCCESS, device_->CreateVertexDeclaration(streams, nullptr, nullptr, decl));
  rec_->Clear();
  EXPECT_EQ(RENDERDEVICE_SUCCESS,
            device_->DrawIndexedPrimitiveUP(MESHPRIMITIVE_TRIANGLELIST, 2, 6, 4, vb, ib, decl, GColor(0xFFFFFFFFu),
                                            TEXFILTER_LINEAR, TEXFILTER_LINEAR, TEXFILTER_LINEAR, TEXADDRESS_WRAP,
                                            TEXADDRESS_WRAP));
  const std::string vbRef = "#" + std::to_string(vb->GetNativeVertexBuffer()->GetSerial());
  // The open bracket in the search text keeps out calls whose names only begin the same way, such
  // as SetStreamSourceFreq.
  EXPECT_THAT(Calls("SetStreamSource("), ElementsAre("SetStreamSource(0," + vbRef + ",0,36)"));
  // The draw starts at vertex 2 and spans 6 vertices, which ends exactly at the buffer's 8. Its 4
  // triangles use all 12 indices, starting from index 0.
  EXPECT_THAT(Calls("Draw"), ElementsAre("DrawIndexedPrimitive(4,0,2,6,0,4)"));
  EXPECT_EQ(device_->GetIndexBuffer(), ib);
  EXPECT_EQ(nullptr, device_->GetInstanceBuffer());

  rec_->Clear();
  device_->DrawIndexedPrimitiveUP(MESHPRIMITIVE_TRIANGLESTRIP, 1, 6, 2, vb, nullptr, decl, GColor(0xFFFFFFFFu),
                                  TEXFILTER_LINEAR, TEXFILTER_LINEAR, TEXFILTER_LINEAR, TEXADDRESS_WRAP,
                                  TEXADDRESS_WRAP);
  // Without an index buffer the same method issues a plain draw. Its two strip triangles start at
  // vertex 1 and use vertices 1 to 4; the vertex count of 6 does not appear in the call.
  EXPECT_THAT(Calls("Draw"), ElementsAre("DrawPrimitive(5,1,2)"));
  // Draws leave their buffers bound, as the index buffer check above shows, so they are unbound
  // before the test releases them.
  device_->SetVertexBuffers(CGrowableArray<IVertexBuffer*>());
  device_->SetIndexBuffer(nullptr);
  decl->Release();
  vb->Release();
  ib->Release();
}

TEST_F(DrawTest, QuadsUseTheTexturedLayout) {
  const std::string decl = "#" + std::to_string(device_->GetTexturedDeclaration()->GetSerial());
  rec_->Clear();
  EXPECT_EQ(RENDERDEVICE_SUCCESS, device_->DrawFullscreenQuad2d(-1, 0));
  EXPECT_EQ(RENDERDEVICE_SUCCESS,
            device_->DrawQuad(GVector3(0, 0, 0), GVector3(1, 0, 0), GVector3(1, 1, 0), GVector3(0, 1, 0)));
  // The declaration is set once per quad, although the first quad already left the same one in
  // place.
  EXPECT_THAT(Calls("SetVertexDeclaration"),
              ElementsAre("SetVertexDeclaration(" + decl + ")", "SetVertexDeclaration(" + decl + ")"));
  // The full-screen quad goes out as a strip (5) and DrawQuad as a fan (6). DrawQuad's corners run
  // around the edge, which a fan splits into corners 0, 1, 2 and 0, 2, 3. Both use vertices of 20
  // bytes, against 36 in the coloured draws.
  EXPECT_THAT(Calls("Draw"), ElementsAre("DrawPrimitiveUP(5,2,20)", "DrawPrimitiveUP(6,2,20)"));
  // Shaders are left to the caller.
  EXPECT_TRUE(Calls("SetVertexShader").empty());
}

}  // namespace
}  // namespace ORV
