// Geometry bindings of the render device: shared declarations, the streams
// and frequencies a draw sends, and the draw's answer.
#include <gmock/gmock.h>

#include "RenderTestSupport.h"
#include "engine/render/IndexBuffer.h"
#include "engine/render/VertexBuffer.h"
#include "engine/render/VertexDeclaration.h"

namespace ORV {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Buffers made through Buffer and Indices belong to the fixture, so a test uses the pointers
// without releasing them. Vertex declarations are not tracked here; a test that creates one gives
// back its own reference.
class GeometryTest : public RenderDeviceTest {
 protected:
  // Creates a vertex buffer and notes it for release in TearDown. The element list is passed only
  // for the class whose layout the test spells out; the other classes are created with null.
  IVertexBuffer* Buffer(unsigned classId, unsigned count, const SVertexElement* elements = nullptr) {
    IVertexBuffer* b = CVertexBufferManager::Create(classId, count, elements, MEMPOOL_MANAGED);
    owned_.push_back(b);
    return b;
  }
  IIndexBuffer* Indices(unsigned count) {
    // The indices are 16 bits wide here, whatever the test draws.
    IIndexBuffer* b = CIndexBufferManager::Create(CDX9IndexBuffer16::kClassId, count, MEMPOOL_MANAGED);
    owned_i_.push_back(b);
    return b;
  }
  void TearDown() override {
    // The bindings are cleared before the buffers are released, so that the device is not left
    // pointing at buffers the fixture has given up. A test may therefore end with its streams
    // still bound.
    device_->SetVertexBuffers(CGrowableArray<IVertexBuffer*>());
    device_->SetIndexBuffer(nullptr);
    device_->SetInstanceBuffer(nullptr, 0, 1, 1);
    for (IVertexBuffer* b : owned_) b->Release();
    for (IIndexBuffer* b : owned_i_) b->Release();
    // The base teardown comes last because the steps above still use device_.
    RenderDeviceTest::TearDown();
  }
  // Builds the text by which the recorded calls name a resource, a hash sign and its serial
  // number. Expectations can then be written without knowing how many resources were created
  // earlier.
  static std::string Ref(const void* native) {
    return "#" + std::to_string(const_cast<pl::gfx::IResource*>(static_cast<const pl::gfx::IResource*>(native))
                                    ->GetSerial());
  }
  // One reference per entry, given up in TearDown.
  std::vector<IVertexBuffer*> owned_;
  std::vector<IIndexBuffer*> owned_i_;
};

// Keeps the order of the list, which matters: the position in the array becomes the stream number
// in the declaration and in the draw.
CGrowableArray<IVertexBuffer*> Streams(std::initializer_list<IVertexBuffer*> list) {
  CGrowableArray<IVertexBuffer*> a;
  for (IVertexBuffer* b : list) a.push_back(b);
  return a;
}

TEST_F(GeometryTest, IdenticalLayoutsShareOneDeclaration) {
  // The meshes differ in their buffers and vertex counts (3 and 9) but not in the classes or their
  // order, so a match can only come from the layout.
  auto meshA = Streams({Buffer(CDX9VertexBufferXYZ::kClassId, 3), Buffer(CDX9VertexBufferN::kClassId, 3)});
  auto meshB = Streams({Buffer(CDX9VertexBufferXYZ::kClassId, 9), Buffer(CDX9VertexBufferN::kClassId, 9)});
  CVertexDeclaration *a = nullptr, *b = nullptr, *c = nullptr;
  ASSERT_EQ(RENDERDEVICE_SUCCESS, device_->CreateVertexDeclaration(meshA, nullptr, nullptr, a));
  ASSERT_EQ(RENDERDEVICE_SUCCESS, device_->CreateVertexDeclaration(meshB, nullptr, nullptr, b));
  EXPECT_EQ(a, b);
  // Both calls returned the same object and each added a reference, so a and b must each be
  // released.
  EXPECT_EQ(2, a->GetRefCounter());
  EXPECT_EQ(1u, device_->GetVertexDeclarationCount());
  // The second request was answered from the device's list; only the first one reached the native
  // device.
  EXPECT_EQ(1u, Calls("CreateVertexDeclaration").size());
  // The same buffers in the other order are another layout.
  auto swapped = Streams({meshA[1], meshA[0]});
  ASSERT_EQ(RENDERDEVICE_SUCCESS, device_->CreateVertexDeclaration(swapped, nullptr, nullptr, c));
  EXPECT_NE(a, c);
  EXPECT_EQ(2u, device_->GetVertexDeclarationCount());

  device_->SetVertexDeclaration(a);
  // Unsetting is sent to the device too, and it leaves the declaration unbound before the
  // references are dropped.
  device_->SetVertexDeclaration(nullptr);
  EXPECT_THAT(Calls("SetVertexDeclaration"),
              ElementsAre("SetVertexDeclaration(#" + std::to_string(a->GetNativeDeclaration()->GetSerial()) + ")",
                          "SetVertexDeclaration(null)"));
  // Takes the shared declaration from two references to one, so it must stay in the list until b
  // is released.
  a->Release();
  b->Release();  // the last reference: removed from the list
  c->Release();
  EXPECT_EQ(0u, device_->GetVertexDeclarationCount());
}

// Eight elements go in and six come out. The ones kept hold their own offsets: the second texture
// coordinate stays at 20 although the elements at 12 and 16 before it are dropped.
TEST_F(GeometryTest, ElementsWithoutADeviceFormAreLeftOut) {
  // The offsets are packed by hand: three floats fill bytes 0 to 11, so the next element starts at
  // 12. The closing kVertexElementEnd ends the list, which is passed without a count.
  const SVertexElement list[] = {{0, DECLTYPE_FLOAT3, DECLUSAGE_POSITION, 0},
                                 {12, DECLTYPE_FLOAT1, DECLUSAGE_INSTANCEDATA, 0},  // usage 9
                                 {16, DECLTYPE_BYTE1N, DECLUSAGE_TEXCOORD, 0},       // type 48
                                 {20, DECLTYPE_FLOAT2, DECLUSAGE_TEXCOORD, 1},
                                 {28, DECLTYPE_BYTE4, DECLUSAGE_BLENDINDICES, 0},
                                 {32, DECLTYPE_SHORT2N, DECLUSAGE_TEXCOORD, 2},
                                 {36, DECLTYPE_SHORT4N, DECLUSAGE_TANGENT, 0},
                                 {44, DECLTYPE_D3DCOLOR, DECLUSAGE_COLOR, 0},
                                 kVertexElementEnd};
  auto streams = Streams({Buffer(CDX9VertexBuffer::kClassId, 1, list)});
  CVertexDeclaration* d = nullptr;
  ASSERT_EQ(RENDERDEVICE_SUCCESS, device_->CreateVertexDeclaration(streams, nullptr, nullptr, d));
  // {stream, offset, device type, method, device usage, index}: four signed
  // bytes are declared as such (18), the normalised shorts as normalised
  // shorts (9, 10), the packed colour as colour (4).
  EXPECT_THAT(Calls("CreateVertexDeclaration"),
              ElementsAre("CreateVertexDeclaration({0,0,2,0,0,0},{0,20,1,0,5,1},{0,28,18,0,2,0},{0,32,9,0,5,2},"
                          "{0,36,10,0,6,0},{0,44,4,0,10,0})"));
  d->Release();
}

TEST_F(GeometryTest, DeclarationFailures) {
  CVertexDeclaration* d = nullptr;
  // With no streams there is no layout to declare, so the answer is a failure and not an empty
  // declaration.
  EXPECT_EQ(RENDERDEVICE_FAILURE,
            device_->CreateVertexDeclaration(CGrowableArray<IVertexBuffer*>(), nullptr, nullptr, d));
  // The layout that follows is a valid one, so its failure can only come from the device's
  // refusal.
  rec_->FailCall("CreateVertexDeclaration", pl::gfx::kErrInvalidCall);
  auto streams = Streams({Buffer(CDX9VertexBufferXYZ::kClassId, 1)});
  EXPECT_EQ(RENDERDEVICE_FAILURE, device_->CreateVertexDeclaration(streams, nullptr, nullptr, d));
  // A failed creation must leave no entry, since the list is what later requests for the same
  // layout are answered from.
  EXPECT_EQ(0u, device_->GetVertexDeclarationCount());
}

TEST_F(GeometryTest, InstancedDrawSetsAndResetsFrequencies) {
  // The strides show up in the expected calls: 12 bytes for each of the two mesh streams and 8 for
  // the instance stream.
  IVertexBuffer* xyz = Buffer(CDX9VertexBufferXYZ::kClassId, 4);
  IVertexBuffer* n = Buffer(CDX9VertexBufferN::kClassId, 4);
  IVertexBuffer* inst = Buffer(CDX9VertexBufferU1V1::kClassId, 8);
  IIndexBuffer* ib = Indices(6);
  auto streams = Streams({xyz, n});
  CVertexDeclaration* d = nullptr;
  // The instance buffer is handed over apart from the mesh streams and takes the number after
  // them, here stream 2.
  ASSERT_EQ(RENDERDEVICE_SUCCESS, device_->CreateVertexDeclaration(streams, inst, ib, d));
  device_->SetVertexDeclaration(d);
  device_->SetVertexBuffers(streams);
  device_->SetIndexBuffer(ib);
  // Starts at instance 2, with 5 instances and 3 repetitions. The offset is counted in instances:
  // 2 times the stride of 8 gives the 16 bytes expected for stream 2.
  device_->SetInstanceBuffer(inst, 2, 5, 3);
  EXPECT_EQ(5u, device_->GetNumInstances());
  EXPECT_EQ(3u, device_->GetNumInstanceRepetitions());
  // Sends whatever state is pending and then empties the record, so that the list below holds only
  // what the draw itself sends. Streams and indices are still sent by the draw.
  RenderDeviceTestAccess::Flush(*device_);
  rec_->Clear();
  EXPECT_EQ(RENDERDEVICE_SUCCESS, device_->DrawIndexedPrimitive(MESHPRIMITIVE_TRIANGLELIST, 0, 0, 4, 0, 2));
  // Each stream's source is followed by its frequency, then come the indices and the draw. In
  // Direct3D 9, 0x40000005 marks indexed data repeated for 5 instances and 0x80000001 marks data
  // that advances once per instance. The frequencies go back to 1 after the draw, or a later plain
  // draw would inherit the instancing.
  EXPECT_THAT(rec_->Calls(),
              ElementsAre("SetStreamSource(0," + Ref(xyz->GetNativeVertexBuffer()) + ",0,12)",
                          "SetStreamSourceFreq(0,0x40000005)",
                          "SetStreamSource(1," + Ref(n->GetNativeVertexBuffer()) + ",0,12)",
                          "SetStreamSourceFreq(1,0x40000005)",
                          "SetStreamSource(2," + Ref(inst->GetNativeVertexBuffer()) + ",16,8)",
                          "SetStreamSourceFreq(2,0x80000001)", "SetIndices(" + Ref(ib->GetNativeIndexBuffer()) + ")",
                          "DrawIndexedPrimitive(4,0,0,4,0,2)", "SetStreamSourceFreq(0,0x1)",
                          "SetStreamSourceFreq(1,0x1)", "SetStreamSourceFreq(2,0x1)"));
  // The streams stay bound after the draw; this count tells how many a smaller draw has to unbind.
  EXPECT_EQ(3u, device_->GetBoundStreamCount());

  // One stream, no instances, no indices: the two streams left over are
  // unbound, and the draw goes without indices.
  device_->SetInstanceBuffer(nullptr, 5, 7, 9);
  // A null buffer overrides the other arguments: 5, 7 and 9 become offset 0, one instance and one
  // repetition.
  EXPECT_EQ(nullptr, device_->GetInstanceBuffer());
  EXPECT_EQ(0u, device_->GetInstanceOffset());
  EXPECT_EQ(1u, device_->GetNumInstances());
  EXPECT_EQ(1u, device_->GetNumInstanceRepetitions());
  device_->SetVertexBuffers(Streams({xyz}));
  device_->SetIndexBuffer(nullptr);
  rec_->Clear();
  // Without indices the second argument, 1, becomes the start vertex and the last one the
  // primitive count, hence DrawPrimitive(6,1,1).
  EXPECT_EQ(RENDERDEVICE_SUCCESS, device_->DrawIndexedPrimitive(MESHPRIMITIVE_TRIANGLEFAN, 1, 0, 3, 0, 1));
  // Stream 0 gets no frequency call here; the draw before left it at 1.
  EXPECT_THAT(rec_->Calls(), ElementsAre("SetStreamSource(0," + Ref(xyz->GetNativeVertexBuffer()) + ",0,12)",
                                         "SetIndices(null)", "SetStreamSource(1,null,0,0)",
                                         "SetStreamSourceFreq(1,0x1)", "SetStreamSource(2,null,0,0)",
                                         "SetStreamSourceFreq(2,0x1)", "DrawPrimitive(6,1,1)"));
  EXPECT_EQ(1u, device_->GetBoundStreamCount());
  d->Release();
}

TEST_F(GeometryTest, RefusedDrawsAreReported) {
  auto streams = Streams({Buffer(CDX9VertexBufferXYZ::kClassId, 3)});
  CVertexDeclaration* d = nullptr;
  ASSERT_EQ(RENDERDEVICE_SUCCESS, device_->CreateVertexDeclaration(streams, nullptr, nullptr, d));
  device_->SetVertexDeclaration(d);
  device_->SetVertexBuffers(streams);
  // Three indices, 0 to 2, are just enough for one triangle. The draw further down that starts at
  // index 3 would need 3 to 5.
  device_->SetIndexBuffer(Indices(3));
  // The same setup draws correctly first, so the failures below come from what each call changes.
  EXPECT_EQ(RENDERDEVICE_SUCCESS, device_->DrawIndexedPrimitive(MESHPRIMITIVE_TRIANGLELIST, 0, 0, 3, 0, 1));
  rec_->FailCall("DrawIndexedPrimitive", pl::gfx::kErrInvalidCall);
  // The arguments are those of the draw that just succeeded; only the device's answer differs, and
  // it has to reach the caller.
  EXPECT_EQ(RENDERDEVICE_FAILURE, device_->DrawIndexedPrimitive(MESHPRIMITIVE_TRIANGLELIST, 0, 0, 3, 0, 1));
  // Indices past the end of the index buffer: the device refuses.
  EXPECT_EQ(RENDERDEVICE_FAILURE, device_->DrawIndexedPrimitive(MESHPRIMITIVE_TRIANGLELIST, 0, 0, 3, 3, 1));
  // Types that are not drawn.
  EXPECT_EQ(RENDERDEVICE_FAILURE, device_->DrawIndexedPrimitive(MESHPRIMITIVE_QUADS, 0, 0, 3, 0, 1));
  d->Release();
}

TEST_F(GeometryTest, PrimitiveTable) {
  EXPECT_EQ(pl::gfx::PrimitiveType::TriangleList, GetD3DPrimitiveType(MESHPRIMITIVE_TRIANGLELIST));
  EXPECT_EQ(pl::gfx::PrimitiveType::TriangleFan, GetD3DPrimitiveType(MESHPRIMITIVE_TRIANGLEFAN));
  EXPECT_EQ(pl::gfx::PrimitiveType::TriangleStrip, GetD3DPrimitiveType(MESHPRIMITIVE_TRIANGLESTRIP));
  EXPECT_EQ(pl::gfx::PrimitiveType::LineList, GetD3DPrimitiveType(MESHPRIMITIVE_LINELIST));
  EXPECT_EQ(pl::gfx::PrimitiveType::LineStrip, GetD3DPrimitiveType(MESHPRIMITIVE_LINESTRIP));
  // Zero stands for a type without a device form. Points give the same answer as no type at all.
  EXPECT_EQ(0u, static_cast<unsigned>(GetD3DPrimitiveType(MESHPRIMITIVE_NONE)));
  EXPECT_EQ(0u, static_cast<unsigned>(GetD3DPrimitiveType(MESHPRIMITIVE_POINTS)));
}

}  // namespace
}  // namespace ORV
