// The adjacency-map builder's mesh text: good text becomes the mesh, and a
// malformed value is refused with its line number, never read as zero.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <sstream>
#include <string>

#include "libs/physics/AdjMeshText.h"

namespace {

// The face line carries border, grey, mark and nohull together, so one parse covers all four
// options. The remark after the format number must be skipped for that line to count as valid.
const char kGood[] =
    "format 21   # marks allowed\n"
    "terrain ASPHALT\n"
    "terrain GRASS\n"
    "material tarmac\n"
    "v 0 0 0\n"
    "v 1 0 0\n"
    "v 0 0 1.5\n"
    "f 0 1 2 0 0 border=1 grey=0,15,31 mark nohull\n";

TEST(AdjMeshText, ReadsEveryStatement) {
  std::istringstream in(kGood);
  adjbuild::Mesh mesh;
  std::string error;
  ASSERT_TRUE(adjbuild::ParseMeshText(in, mesh, error)) << error;
  EXPECT_EQ(mesh.format, 21);
  EXPECT_EQ(mesh.terrainNames.size(), 2u);
  // Both sizes are asserted rather than expected, because the code indexes into the vectors next.
  // A short vector ends the test here instead of being read past its end.
  ASSERT_EQ(mesh.vertices.size(), 3u);
  EXPECT_FLOAT_EQ(mesh.vertices[2].z, 1.5f);
  ASSERT_EQ(mesh.faces.size(), 1u);
  const adjbuild::Face& f = mesh.faces[0];
  EXPECT_EQ(f.borderTerrain, 1);
  EXPECT_EQ(f.grey[0], 0);
  EXPECT_EQ(f.grey[1], 15);
  EXPECT_EQ(f.grey[2], 31);
  EXPECT_TRUE(f.mark);
  EXPECT_TRUE(f.noHull);
}

TEST(AdjMeshText, RefusesMalformedValuesWithTheLineNumber) {
  const char* bad[] = {
      "format 21 junk", "format 22",       "format 2x",         "terrain",           "terrain A B",
      "v 1 2",          "v 1 x 3",         "v 1 2 3 4",         "v 1 2 nan",         "f 0 1 2 0",
      "f 0 1 two 0 0",  "f 0 1 -2 0 0",    "f 0 1 2 0 0 border=abc", "f 0 1 2 0 0 border=", "f 0 1 2 0 0 border=-1",
      "f 0 1 2 0 0 grey=999,0,0", "f 0 1 2 0 0 grey=1,2", "f 0 1 2 0 0 grey=1,2,3,4", "f 0 1 2 0 0 grey=a,b,c",
      "f 0 1 2 0 0 shiny", "f 0 1 99999999999 0 0", "polygon 1 2 3",
  };
  for (const char* line : bad) {
    std::istringstream in(std::string("format 20\n# comment\n\n") + line + "\n");
    adjbuild::Mesh mesh;
    std::string error;
    EXPECT_FALSE(adjbuild::ParseMeshText(in, mesh, error)) << line;
    // rfind with start position 0 can match only at the beginning, so this demands the prefix and
    // not just its presence somewhere in the message.
    EXPECT_EQ(error.rfind("line 4: ", 0), 0u) << line << " -> " << error;
  }
}

TEST(AdjMeshText, FileThatIsNoRegularFileIsRefused) {
  // mkdtemp writes the final name into this array, so it must be writable. The folder itself then
  // serves as the path that exists but is no file.
  char folder[] = "/tmp/orv_adjtext_XXXXXX";
  ASSERT_NE(mkdtemp(folder), nullptr);
  adjbuild::Mesh mesh;
  std::string error;
  EXPECT_FALSE(adjbuild::ReadMeshTextFile(folder, mesh, error));
  EXPECT_NE(error.find("not a regular file"), std::string::npos) << error;
  EXPECT_FALSE(adjbuild::ReadMeshTextFile(std::string(folder) + "/missing.txt", mesh, error));
  rmdir(folder);
}

}  // namespace
