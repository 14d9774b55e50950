// Whole-vertex operations of the vertex-buffer editor over plain memory:
// partitions by a float key (NaN keys last), reorders by remap tables and
// the per-vertex walk.
#include <gmock/gmock.h>

#include <cmath>
#include <cstddef>
#include <cstring>
#include <limits>
#include <vector>

#include "engine/render/VertexBufferEditor.h"

namespace ORV {
namespace {

// A vertex: an id, then the key, then padding to 12 bytes.
struct EditorVertex {
  // Equals the vertex's starting index, so the tests can look up where a moved vertex came from.
  uint32_t id;
  float key;
  // The same value in all vertices; a move that copied fewer than the full 12 bytes could leave it
  // wrong.
  uint32_t pad;
};

std::vector<EditorVertex> Vertices(std::initializer_list<float> keys) {
  std::vector<EditorVertex> v;
  uint32_t id = 0;
  for (float k : keys) v.push_back({id++, k, 0xABCDu});
  return v;
}

TEST(VertexBufferEditor, PartitionPutsKeysBelowTheThresholdFirst) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  struct Case {
    const char* what;
    std::vector<EditorVertex> vertices;
    // The range is half open: end itself is not part of it.
    unsigned first, end;
    float threshold;
    // An index into the whole buffer, not a count. In the sub-range case the range 2 to 4 holds 5
    // and 1; one key is below 3, so the split is 2 + 1 = 3. An empty range answers its first
    // index.
    unsigned split;
  } cases[] = {
      {"mixed", Vertices({5, 1, 7, 2, 9, 0}), 0, 6, 3, 3},
      {"all below", Vertices({1, 2, 0}), 0, 3, 3, 3},
      {"none below", Vertices({4, 5, 6}), 0, 3, 3, 0},
      {"equal is not below", Vertices({3, 3, 2}), 0, 3, 3, 1},
      {"not a number goes last", Vertices({nan, 1, nan, 2}), 0, 4, 3, 2},
      {"sub-range", Vertices({9, 9, 5, 1, 9}), 2, 4, 3, 3},
      {"empty range", Vertices({1, 2}), 1, 1, 3, 1},
      {"end past the vertices", Vertices({4, 1}), 0, 9, 3, 1},
  };
  for (Case& c : cases) {
    // The partition works in place, so the starting order has to be kept for the comparisons.
    const std::vector<EditorVertex> before = c.vertices;
    CVertexBufferEditor editor(c.vertices.data(), static_cast<unsigned>(c.vertices.size()), sizeof(EditorVertex));
    const unsigned split = editor.PartitionByKey(c.first, c.end, c.threshold, offsetof(EditorVertex, key));
    EXPECT_EQ(c.split, split) << c.what;
    // An end past the vertices is expected to act like the vertex count: 9 becomes 2 in the last
    // case.
    const unsigned end = c.end < c.vertices.size() ? c.end : static_cast<unsigned>(c.vertices.size());
    for (unsigned i = c.first; i < end; ++i)
      EXPECT_EQ(i < split, c.vertices[i].key < c.threshold) << c.what << " at " << i;
    // Whole vertices move: each id keeps its key; outside the range nothing moves.
    for (const EditorVertex& v : c.vertices) {
      EXPECT_EQ(0xABCDu, v.pad);
      const float k = before[v.id].key;
      // NaN is not equal to itself, so such keys need a test of their own. The order within either
      // side of the split is not checked.
      EXPECT_TRUE(std::isnan(k) ? std::isnan(v.key) : k == v.key) << c.what;
    }
    for (unsigned i = 0; i < c.vertices.size(); ++i)
      if (i < c.first || i >= end) {
        EXPECT_EQ(before[i].id, c.vertices[i].id) << c.what;
      }
  }
}

TEST(VertexBufferEditor, ReorderMovesVertexIToRemapI) {
  std::vector<EditorVertex> v = Vertices({10, 11, 12, 13});
  CVertexBufferEditor editor(v.data(), 4, sizeof(EditorVertex));
  // Vertex 0 goes to slot 2 and vertex 1 to slot 0. Vertex 2 is aimed past the end and vertex 3
  // has no entry, so slots 1 and 3 keep their bytes. The ids end as 1, 1, 0, 3: id 1 appears twice
  // and id 2 is gone.
  const uint32_t remap[] = {2, 0, 99};  // the third entry targets nothing
  ASSERT_TRUE(editor.Reorder(remap, 3));
  std::vector<uint32_t> ids;
  for (const EditorVertex& x : v) ids.push_back(x.id);
  EXPECT_THAT(ids, ::testing::ElementsAre(1, 1, 0, 3)) << "vertex 1 untargeted keeps its bytes";
}

TEST(VertexBufferEditor, ForEachVisitsEveryVertexInOrder) {
  std::vector<EditorVertex> v = Vertices({1, 2, 3});
  CVertexBufferEditor editor(v.data(), 3, sizeof(EditorVertex));
  std::vector<uint32_t> seen;
  // The callback gets its pointers in the order of the offsets passed after it, here key, id and
  // pad, not in the order of the fields.
  editor.ForEach(
      [&](uint8_t* key, uint8_t* id, uint8_t*) {
        uint32_t i;
        std::memcpy(&i, id, 4);
        seen.push_back(i);
        const float doubled = static_cast<float>(i) * 2.0f;
        std::memcpy(key, &doubled, 4);
      },
      offsetof(EditorVertex, key), offsetof(EditorVertex, id), offsetof(EditorVertex, pad));
  EXPECT_THAT(seen, ::testing::ElementsAre(0, 1, 2));
  // The pointers lead into the vertices themselves: the key of id 2 was 3 and is now 2 x 2 = 4.
  EXPECT_EQ(4.0f, v[2].key);
}

}  // namespace
}  // namespace ORV
