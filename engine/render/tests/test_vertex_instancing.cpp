// Instance buffers from the instance builder, and the vertex-colour painter.
#include <gtest/gtest.h>

#include <cstring>

#include "BufferTestSupport.h"
#include "engine/render/ColorPainter.h"
#include "engine/render/InstanceBuffer.h"
#include "engine/render/VertexBuffer.h"

namespace ORV {
namespace {

using InstanceBufferTest = BufferDeviceTest;

// Builds per-instance vertices from transforms, colours and UV shifts, then repaints vertex
// colours around a centre, and locks the resulting buffers to check them. InstanceBufferMaker
// collects instances, and the mask given to CreateInstanceBuffer picks the parts that each vertex
// carries; the caller releases the returned buffer. PainterTest fills separate position, normal
// and colour streams and unlocks them, because ProcessSoftware takes its own locks. Its tests then
// vary params_ and read colours back through the Colour helper.
GMatrix ScaledTranslation(float s, float tx, float ty, float tz) {
  return GMatrix(s, 0, 0, 0, 0, s, 0, 0, 0, 0, s, 0, tx, ty, tz, 1);
}

// The mask 0x0C selects scale and colour, 12 + 4 bytes. AddInstance returns the new instance's
// index, which is also its vertex position in the buffer.
TEST_F(InstanceBufferTest, ScaleAndColourMakeASixteenByteVertex) {
  InstanceBufferMaker maker;
  EXPECT_EQ(0u, maker.AddInstance(ScaledTranslation(2, 1, 2, 3), GColor(0x80FF4000u), GVector2(0.5f, 0.25f)));
  EXPECT_EQ(1u, maker.AddInstance(ScaledTranslation(1, 0, 0, 0), GColor(0xFF0000FFu), GVector2(0, 0)));
  IVertexBuffer* b = maker.CreateInstanceBuffer(CDX9VertexBuffer::kClassId, 0x0C);
  ASSERT_NE(nullptr, b);
  EXPECT_EQ(16u, b->GetElementSize());
  EXPECT_EQ(2u, b->GetNumElements());
  const SVertexElement* e = b->GetVertexElements();
  EXPECT_EQ((SVertexElement{0, DECLTYPE_FLOAT3, DECLUSAGE_POSITION, 4}), e[0]);
  EXPECT_EQ((SVertexElement{12, DECLTYPE_D3DCOLOR, DECLUSAGE_COLOR, 1}), e[1]);
  EXPECT_TRUE(e[2].IsEnd());
  const auto* data = static_cast<const uint8_t*>(b->Lock(BUFFERLOCK_READONLY));
  ASSERT_NE(nullptr, data);
  float scale[3];
  std::memcpy(scale, data, 12);
  // The scale is recovered from the matrix; the translation of 1, 2, 3 must not leak into it.
  EXPECT_FLOAT_EQ(2.0f, scale[1]);
  uint32_t colour0, colour1;
  std::memcpy(&colour0, data + 12, 4);
  // The second instance starts at byte 16 and its colour lies 12 bytes further on.
  std::memcpy(&colour1, data + 16 + 12, 4);
  EXPECT_EQ(0x80FF4000u, colour0);
  EXPECT_EQ(0xFF0000FFu, colour1);
  b->Unlock();
  b->Release();
}

TEST_F(InstanceBufferTest, EveryPartInItsPlace) {
  InstanceBufferMaker maker;
  // These first values are all replaced by the setters below, so finding one of them in the buffer
  // would mean a setter had no effect.
  maker.AddInstance(ScaledTranslation(1, 0, 0, 0), GColor(0u), GVector2(0, 0));
  maker.SetTransform(0, ScaledTranslation(3, 4, 5, 6));
  maker.SetUVShift(0, GVector2(0.5f, 0.75f));
  maker.SetColor(0, GColor(0x01020304u));
  // The buffer is built from the copy, which shows that copying a maker carries its instances
  // along.
  InstanceBufferMaker copy(maker);
  IVertexBuffer* b = copy.CreateInstanceBuffer(CDX9VertexBuffer::kClassId, 0x7F);
  ASSERT_NE(nullptr, b);
  // scale 12 + rotation 16 + translation 12 + rows 48 + shift 8 + reserved 4 + colour 4
  EXPECT_EQ(104u, b->GetElementSize());
  // Viewed as floats, the 104-byte vertex has 26 slots: scale 0 to 2, rotation 3 to 6, translation
  // 7 to 9, rows 10 to 21, shift 22 and 23, reserved 24 and colour 25.
  const auto* f = static_cast<const float*>(b->Lock(BUFFERLOCK_READONLY));
  ASSERT_NE(nullptr, f);
  EXPECT_FLOAT_EQ(3.0f, f[0]);    // scale x
  // The factor of 3 is taken out before the rotation is derived, so a scaled but unrotated matrix
  // still gives the identity.
  EXPECT_FLOAT_EQ(1.0f, f[6]);    // rotation w (identity)
  EXPECT_FLOAT_EQ(6.0f, f[9]);    // translation z
  // Transposing moves the translation from the last row to the end of each row, which lets three
  // rows of four floats hold the whole transform.
  EXPECT_FLOAT_EQ(3.0f, f[10]);   // row 0 of the transpose: (3, 0, 0, 4)
  EXPECT_FLOAT_EQ(4.0f, f[13]);
  EXPECT_FLOAT_EQ(5.0f, f[17]);   // row 1 ends with ty
  EXPECT_FLOAT_EQ(0.75f, f[23]);  // shift v
  EXPECT_EQ(0.0f, f[24]);         // reserved
  uint32_t colour;
  std::memcpy(&colour, f + 25, 4);
  EXPECT_EQ(0x01020304u, colour);
  b->Unlock();
  b->Release();

  EXPECT_EQ(nullptr, copy.CreateInstanceBuffer(0xDEADBEEFu, 0x0C));  // unknown class
  // A maker without instances yields null, not an empty buffer.
  EXPECT_EQ(nullptr, InstanceBufferMaker().CreateInstanceBuffer(CDX9VertexBuffer::kClassId, 0x0C));
}

// ---------------------------------------------------------------- painter

class PainterTest : public BufferDeviceTest {
 protected:
  void SetUp() override {
    // The base fixture goes first because the buffers created next need its device.
    BufferDeviceTest::SetUp();
    position_ = CVertexBufferManager::Create(CDX9VertexBufferXYZ::kClassId, 3, nullptr, MEMPOOL_MANAGED);
    normal_ = CVertexBufferManager::Create(CDX9VertexBufferN::kClassId, 3, nullptr, MEMPOOL_MANAGED);
    colour_ = CVertexBufferManager::Create(CDX9VertexBufferC::kClassId, 3, nullptr, MEMPOOL_MANAGED);
    position_->Lock(BUFFERLOCK_WRITE);
    normal_->Lock(BUFFERLOCK_WRITE);
    colour_->Lock(BUFFERLOCK_WRITE);
    // At the centre, half the radius away, and outside.
    position_->SetXYZ(0, 0, 0, 0);
    position_->SetXYZ(1, 1, 0, 0);
    position_->SetXYZ(2, 3, 0, 0);
    for (unsigned i = 0; i < 3; ++i) {
      normal_->SetN(i, 0, 1, 0);
      colour_->SetC(i, 0.4f, 0.2f, 0.8f, 1.0f);
    }
    position_->Unlock();
    normal_->Unlock();
    colour_->Unlock();
    // Clearing everything leaves destColor null and the flags at zero, in which case the painter
    // writes its result back into sourceColor.
    params_ = {};
    for (float& m : params_.multiplier) m = 2.0f;
    // Alpha keeps a multiplier of 1, so painting doubles the colour but not the opacity.
    params_.multiplier[3] = 1.0f;
    params_.centre = GVector3(0, 0, 0);
    params_.radius = 2.0f;
    params_.position = position_;
    params_.normal = normal_;
    params_.sourceColor = colour_;
  }
  // The buffers are released before the base fixture is torn down, the reverse of SetUp.
  void TearDown() override {
    position_->Release();
    normal_->Release();
    colour_->Release();
    BufferDeviceTest::TearDown();
  }
  // ASSERT can only return from a void function, hence the output array. It leaves this helper and
  // not the calling test, so after a failed lock out is not filled.
  void Colour(IVertexBuffer* b, unsigned i, float out[4]) {
    ASSERT_NE(nullptr, b->Lock(BUFFERLOCK_READONLY));
    b->GetC(i, out[0], out[1], out[2], out[3]);
    b->Unlock();
  }
  IVertexBuffer *position_, *normal_, *colour_;
  CColorVBPainter::SParams params_;
};

// Vertex 0 gets the full multiplied colour, and the effect fades linearly to nothing at the
// radius. The tolerance of 1/255 covers the rounding of colours stored as bytes.
TEST_F(PainterTest, FadesFromTheMultipliedColourAtTheCentre) {
  CColorVBPainter painter;
  ASSERT_TRUE(painter.ProcessSoftware(params_));
  float c[4];
  Colour(colour_, 0, c);  // the colour x multiplier
  EXPECT_NEAR(0.8f, c[0], 1.0f / 255);
  EXPECT_NEAR(0.4f, c[1], 1.0f / 255);
  EXPECT_NEAR(1.0f, c[2], 1.0f / 255);  // 1.6 saturates
  Colour(colour_, 1, c);  // half way: the average of both
  // At distance 1 of radius 2, red is halfway between 0.8 and 0.4, and green halfway between 0.4
  // and 0.2.
  EXPECT_NEAR(0.6f, c[0], 1.0f / 255);
  EXPECT_NEAR(0.3f, c[1], 1.0f / 255);
  Colour(colour_, 2, c);  // outside: unchanged
  EXPECT_NEAR(0.4f, c[0], 1.0f / 255);
  // The painter must release its locks, or later locks of the same streams would be refused.
  EXPECT_EQ(nullptr, colour_->GetLockedData());
  EXPECT_EQ(nullptr, position_->GetLockedData());
}

TEST_F(PainterTest, ResetWhitensAndFacingAndClampApply) {
  IVertexBuffer* dest = CVertexBufferManager::Create(CDX9VertexBufferC::kClassId, 3, nullptr, MEMPOOL_MANAGED);
  CColorVBPainter painter;
  // With a separate destination the source stays at its original colour, so every run below starts
  // from red 0.4.
  params_.destColor = dest;
  params_.flags = CColorVBPainter::FLAG_RESET;
  ASSERT_TRUE(painter.ProcessSoftware(params_));
  float c[4];
  for (unsigned i = 0; i < 3; ++i) {
    Colour(dest, i, c);
    // No channel can exceed 1, so the product is 1 only when all four are. This includes vertex 2,
    // which lies outside the radius.
    EXPECT_EQ(1.0f, c[0] * c[1] * c[2] * c[3]);
  }
  EXPECT_EQ(nullptr, dest->GetLockedData());

  // centre . normal < 0: nothing painted.
  params_.flags = CColorVBPainter::FLAG_FACING;
  params_.centre = GVector3(0, -0.5f, 0);
  // A red multiplier of 0 would visibly darken vertex 0 if it were painted, so red staying at 1
  // proves that it was skipped.
  params_.multiplier[0] = 0.0f;
  ASSERT_TRUE(painter.ProcessSoftware(params_));
  Colour(dest, 0, c);
  EXPECT_EQ(1.0f, c[0]);

  // Replacing the flags turns the facing test off, so vertex 0 is painted although the centre is
  // still behind its normal. Its distance of 0.5 over the radius of 2 gives d = 0.25, which brings
  // red a quarter of the way from 0 back to 0.4.
  params_.flags = CColorVBPainter::FLAG_CLAMP;
  params_.minimum[0] = 0.25f;
  ASSERT_TRUE(painter.ProcessSoftware(params_));
  Colour(dest, 0, c);  // 0.4 x 0 at d = 0.25: 0.1, raised to 0.25
  EXPECT_NEAR(0.25f, c[0], 1.0f / 255);
  dest->Release();

  // A missing source colour paints nothing.
  params_.sourceColor = nullptr;
  params_.destColor = nullptr;
  EXPECT_FALSE(painter.ProcessSoftware(params_));
}

// The device refuses a second lock on a locked buffer, so a painter that locked position, normal
// and colour separately would fail when all three are the same buffer.
TEST_F(PainterTest, OneInterleavedBufferIsLockedOnce) {
  IVertexBuffer* b = CVertexBufferManager::Create(CDX9VertexBufferUVCNXYZ::kClassId, 1, nullptr, MEMPOOL_MANAGED);
  b->Lock(BUFFERLOCK_WRITE);
  b->SetXYZ(0, 0, 0, 0);
  b->SetC(0, 0.5f, 0.5f, 0.5f, 0.5f);
  b->Unlock();
  CColorVBPainter::SParams p = params_;
  p.position = p.normal = p.sourceColor = b;
  CColorVBPainter painter;
  ASSERT_TRUE(painter.ProcessSoftware(p));
  float c[4];
  Colour(b, 0, c);
  // 0.5 x 2 reaches full red at the centre, while the alpha multiplier of 1 leaves 0.5.
  EXPECT_NEAR(1.0f, c[0], 1.0f / 255);
  EXPECT_NEAR(0.5f, c[3], 1.0f / 255);
  b->Release();
}

}  // namespace
}  // namespace ORV
