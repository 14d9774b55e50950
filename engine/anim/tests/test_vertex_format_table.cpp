// The fixed-format vertex buffers that skinning data and meshes create by
// class id: each keeps its own declaration whatever list Init is given, and
// reports its own class id. Also the normalised 16-bit conversion of
// compressed components.
#include <gtest/gtest.h>

#include "engine/render/FloatToShortNorm.h"
#include "engine/render/VertexBuffer.h"
#include "engine/render/tests/RenderTestSupport.h"

namespace ORV {
namespace {

struct FormatRow {
  uint32_t classId;
  SVertexElement elements[4];
  unsigned count;
};

using VertexFormatTableTest = RenderDeviceTest;

TEST_F(VertexFormatTableTest, EveryFormatKeepsItsOwnDeclaration) {
  auto one = [](uint8_t type, uint8_t usage, uint8_t index) { return SVertexElement{0, type, usage, index}; };
  const FormatRow rows[] = {
      {0x0E13C001u, {one(83, 8, 0)}, 1}, {0x0E14C002u, {one(83, 8, 1)}, 1}, {0x0E15C003u, {one(83, 8, 2)}, 1},
      {0x0E16C004u, {one(83, 8, 3)}, 1}, {0xC19D7E82u, {one(91, 5, 0)}, 1}, {0x40DEB7DBu, {one(11, 2, 0)}, 1},
      {0x01A2C001u, {one(82, 3, 0)}, 1}, {0x01B3C002u, {one(83, 7, 0)}, 1}, {0x01B4C003u, {one(83, 7, 1)}, 1},
      {0x01B5C004u, {one(83, 7, 2)}, 1}, {0x01B6C005u, {one(83, 7, 3)}, 1}, {0xC9E09ED1u, {one(81, 6, 0)}, 1},
      {0xD5BD2991u, {one(81, 6, 1)}, 1}, {0x614936E8u, {one(81, 6, 2)}, 1}, {0x625A18F6u, {one(81, 6, 3)}, 1},
      {0x625A18F7u, {one(81, 6, 4)}, 1}, {0x625A18F8u, {one(81, 6, 5)}, 1}, {0x625A18F9u, {one(81, 6, 6)}, 1},
      {0x625A18FAu, {one(81, 6, 7)}, 1}, {0x2385C76Bu, {one(83, 1, 0)}, 1}, {0x1476B85Cu, {one(82, 0, 0)}, 1},
      {0xF8750DD9u, {one(83, 0, 0)}, 1},
      {0xCF472D29u, {{0, 81, 6, 0}, {8, 91, 5, 0}, {12, 82, 3, 0}, {24, 82, 0, 0}}, 4},
  };
  RegisterVertexBufferClasses();
  // A list of normals handed to every format: each keeps its own.
  const SVertexElement normals[] = {{0, 82, 3, 0}, kVertexElementEnd};
  for (const FormatRow& row : rows) {
    IVertexBuffer* buffer = CVertexBufferManager::Create(row.classId, 4, normals, MEMPOOL_MANAGED);
    ASSERT_NE(nullptr, buffer) << std::hex << row.classId;
    EXPECT_EQ(row.classId, buffer->GetClassId());
    ASSERT_EQ(row.count, buffer->GetNumVertexElements()) << std::hex << row.classId;
    const SVertexElement* got = buffer->GetVertexElements();
    for (unsigned i = 0; i < row.count; ++i) EXPECT_EQ(row.elements[i], got[i]) << std::hex << row.classId << " " << i;
    EXPECT_EQ(kVertexElementEnd, got[row.count]);
    buffer->Release();
  }
}

TEST(FloatToShortNormTest, IsSixteenBitTwosComplementAndSaturates) {
  const struct {
    float value;
    uint16_t word;
  } table[] = {{0.0f, 0x0000}, {0.5f, 0x4000}, {-0.5f, 0xC000}, {-1.0f, 0x8000}, {1.0f, 0x7FFF},
               {4.0f, 0x7FFF}, {-7.0f, 0x8000}, {0.25f / 32768.0f, 0x0000}, {-1.0f / 32768.0f, 0xFFFF}};
  for (const auto& row : table) EXPECT_EQ(row.word, FloatToShortNorm(row.value)) << row.value;
}

}  // namespace
}  // namespace ORV
