// Curve graphs read from hand-written texts in both dictionary forms,
// several graphs in one file, the limits of the format, and the writer's
// text read back.
#include <gtest/gtest.h>

#include <string>

#include "gamelib/files/EnFile.h"
#include "gamelib/vehicles/ai/CKD_HermiteCurveGraph.h"
#include "orv/Memory.h"

namespace {

class CurveGraphText : public ::testing::Test {
 protected:
  // Parses a graph from memory. Without a name the file's first graph is taken; false means that
  // either the buffer did not open or no graph was loaded.
  bool Read(CKD_HermiteCurveGraph& g, const std::string& text, const char* name = nullptr) {
    m_text = text;
    CEnFile f;
    if (!f.OpenFromBuffer(m_text.data(), static_cast<int64_t>(m_text.size()))) return false;
    return g.LoadNamed(f, name);
  }
  std::string m_text;
};

// The old form: six entries, values written as floats, types from the
// entry's place unless a slash names one.
const char* kOldForm =
    "Graph Name: \"Grid\"\n"
    "DictionaryNames\n"
    "N0: \"Pit\"\nN1: \"Open\"\nN2: \"Width\"\nN3: \"Flag\"\nN4: \"Slot\"\nN5: \"Speed\"/Float\n"
    "Nodes 3\n"
    "Node 0 1.5 0 -2 Tangent 0 0 1 V0 0.4 V1 0.5 V2 7.25 V3 1 V4 3.9 V5 12.5 Adj 3 To 1 To 0 To 1 End\n"
    "Node 1 2 0 3 Tangent 1 0 0 Normal 0 0.8 0.6 D V0 0 V1 0 V2 0 V3 0 V4 -2.7 V5 0 Adj 1 To 7 End\n"
    "Node 2 4 0 5 Tangent 1 0 0 D V0 0 V1 0 V2 0 V3 0 V4 0 V5 0 Adj 0 End\n"
    "EndGraph\n";

TEST_F(CurveGraphText, ReadsTheOldForm) {
  CKD_HermiteCurveGraph g;
  ASSERT_TRUE(Read(g, kOldForm));
  EXPECT_STREQ(g.GetName(), "Grid");
  const auto& d = g.Dictionary();
  ASSERT_EQ(d.GetCount(), 6);
  // Only the last entry names its type with a slash. The others get theirs from their place, so
  // the third is a float and the fifth an int whatever they are called.
  const uint16_t types[] = {kCurveBool, kCurveBool, kCurveFloat, kCurveBool, kCurveInt, kCurveFloat};
  for (int i = 0; i < 6; ++i) EXPECT_EQ(d.GetType(i), types[i]) << i;
  // Names are found without regard to case, and an unknown one gives -1.
  EXPECT_EQ(d.Find("slot"), 4);
  EXPECT_EQ(d.Find("Missing"), -1);
  ASSERT_EQ(g.GetNodeCount(), 3);
  const CKD_HermiteCurveGraphNode& n0 = *g.GetNode(0);
  EXPECT_FLOAT_EQ(n0.m_vPosition.x, 1.5f);
  EXPECT_FLOAT_EQ(n0.m_vPosition.z, -2.0f);
  EXPECT_FLOAT_EQ(n0.m_vNormal.y, 1.0f);  // no "Normal": the default
  EXPECT_FALSE(n0.m_oData.GetBool(0));    // 0.4
  EXPECT_TRUE(n0.m_oData.GetBool(1));     // 0.5
  EXPECT_FLOAT_EQ(n0.m_oData.GetFloat(2), 7.25f);
  EXPECT_EQ(n0.m_oData.GetInt(4), 3);     // truncated
  EXPECT_FLOAT_EQ(n0.m_oData.GetFloat(5), 12.5f);
  // To 1, to itself, to 1 again: one adjacency.
  ASSERT_EQ(n0.GetOutCount(), 1);
  // Node 0 links to node 1 before the text has reached it, so the reader has to cope with links to
  // nodes that come later.
  EXPECT_EQ(n0.GetOut(0), g.GetNode(1));
  // Adding a link also enters it at its target, and the repeated link did not enter it twice.
  EXPECT_EQ(g.GetNode(1)->GetInCount(), 1);
  // To a node the graph lacks: none.
  EXPECT_EQ(g.GetNode(1)->GetOutCount(), 0);
  EXPECT_FLOAT_EQ(g.GetNode(1)->m_vNormal.z, 0.6f);
  // -2.7 becomes -2: the fraction is dropped towards zero, not rounded down.
  EXPECT_EQ(g.GetNode(1)->m_oData.GetInt(4), -2);
  EXPECT_EQ(g.GetNode(3), nullptr);
}

TEST_F(CurveGraphText, FindsANamedGraphAmongSeveral) {
  // The first graph must be passed over, though it is complete and valid. The Version line is
  // optional, as only the second graph has one. Values are matched by their order in the
  // dictionary; the labels C and R before them are not entry names.
  const std::string text =
      "Graph Name: \"Spline 0\"\nDictionary 0 Entries:\nNodes 1\n"
      "Node0 Position 1 2 3 Tangent 0 0 1 Values Adj 0 End\nEndGraph\n"
      "Graph Name: \"AIGuidanceSpline\"\nVersion 0x2\nDictionary 2 Entries:\n"
      "E0 \"CheckPoint\" / Int\nE1 \"Room\" / Float\nNodes 2\n"
      "Node0 Position 10 0 0 Tangent 0 0 1 Values C 4 R 2.5 Adj 1 To 1 End\n"
      "Node1 Position 10 0 10 Tangent 0 0 1 Values C 5 R 3 Adj 1 To 0 End\nEndGraph\n";
  CKD_HermiteCurveGraph g;
  // The name is given in lower case and still matches.
  ASSERT_TRUE(Read(g, text, "aiguidancespline"));
  ASSERT_EQ(g.GetNodeCount(), 2);
  const int cp = g.Dictionary().Find("CheckPoint");
  ASSERT_EQ(cp, 0);
  EXPECT_EQ(g.GetNode(0)->m_oData.GetInt(cp), 4);
  EXPECT_EQ(g.GetNode(1)->m_oData.GetInt(cp), 5);
  EXPECT_FLOAT_EQ(g.GetNode(1)->m_oData.GetFloat(1), 3.0f);
  // The two nodes link to each other, so both a forward and a backward link have to resolve.
  EXPECT_EQ(g.GetNode(1)->GetOut(0), g.GetNode(0));
  // A name that is not there: false and empty.
  CKD_HermiteCurveGraph none;
  EXPECT_FALSE(Read(none, text, "Pit"));
  EXPECT_EQ(none.GetNodeCount(), 0);
}

TEST_F(CurveGraphText, StopsAtItsLimits) {
  // The header promises 99 entries but 31 follow, so the count kept must not be the promised one.
  std::string text = "G Name: \"Big\"\nDictionary 99 Entries:\n";
  for (int i = 0; i < 31; ++i) text += "E \"" + std::string(300, 'n') + "\" / Int\n";
  text += "Nodes 400\n";
  for (int i = 0; i < 400; ++i) {
    text += "Node" + std::to_string(i) + " Position " + std::to_string(i) + " 0 0 Tangent 0 0 1 Values";
    for (int e = 0; e < 31; ++e) text += " v 1";
    text += " Adj 25";
    // Each node links to the 25 that follow it, wrapping at the end: node 399 links to 0 up to 24.
    // Before any limit applies, every node thus has 25 links out and 25 in.
    for (int k = 0; k < 25; ++k) text += " To " + std::to_string((i + k + 1) % 400);
    text += " End\n";
  }
  text += "EndGraph\n";
  CKD_HermiteCurveGraph g;
  ASSERT_TRUE(Read(g, text));
  EXPECT_EQ(g.Dictionary().GetCount(), 31);
  // The names have 300 characters in the text and are cut to 255.
  EXPECT_EQ(std::string(g.Dictionary().GetName(0)).size(), 255u);
  ASSERT_EQ(g.GetNodeCount(), CKD_HermiteCurveGraph::kMaxNodes);
  // The nodes kept are the first ones in order, not the last: node 299 still has its own position.
  EXPECT_FLOAT_EQ(g.GetNode(299)->m_vPosition.x, 299.0f);
  // Only upper bounds are checked, because nodes near the end also lose their links to nodes that
  // were not kept.
  for (int i = 0; i < g.GetNodeCount(); ++i) {
    EXPECT_LE(g.GetNode(i)->GetOutCount(), CKD_HermiteCurveGraphNode::kMaxAdjacencies);
    EXPECT_LE(g.GetNode(i)->GetInCount(), CKD_HermiteCurveGraphNode::kMaxAdjacencies);
  }
  // Truncated texts read without harm.
  for (size_t cut = 0; cut < 600; cut += 7) {
    CKD_HermiteCurveGraph t;
    // The text is cut after 0, 7, 14 and so on up to 595 characters, so the end falls inside
    // words, numbers and names. The result is ignored, since either answer is fine for a cut text;
    // the graph must just never hold more than the three nodes written.
    Read(t, std::string(kOldForm).substr(0, cut));
    EXPECT_LE(t.GetNodeCount(), 3);
  }
}

TEST_F(CurveGraphText, WriterTextReadsBack) {
  CKD_HermiteCurveGraph g;
  g.SetName("StartingGrid");
  // The count comes first, as it makes the two entries that the names and types are then set on.
  g.Dictionary().SetCount(2);
  g.Dictionary().SetName(0, "Slot");
  g.Dictionary().SetType(0, kCurveInt);
  g.Dictionary().SetName(1, "Offset");
  g.Dictionary().SetType(1, kCurveFloat);
  for (int i = 0; i < 4; ++i) {
    auto* n = ORV::GMemNew<CKD_HermiteCurveGraphNode>(ORV::gmem, __FILE__, __LINE__, __func__);
    // Values such as 0.1f and 1234.5678f have no exact short decimal form, so the exact comparison
    // below fails if the writer prints too few digits.
    n->m_vPosition = ORV::GVector3(0.1f * static_cast<float>(i), -3.25f, 1234.5678f);
    n->m_vTangent = ORV::GVector3(0.0f, 0.0f, 1.0f);
    ASSERT_TRUE(g.AddNode(n));
    // The values are set after AddNode, when the node belongs to a graph whose dictionary has the
    // two entries. The first value is -1, which also tests a negative int.
    n->m_oData.SetInt(0, i - 1);
    n->m_oData.SetFloat(1, 0.375f * static_cast<float>(i));
  }
  g.GetNode(0)->AddAdjacency(g.GetNode(1));
  // A node that is already in the graph is refused, so the count stays at 4.
  EXPECT_FALSE(g.AddNode(g.GetNode(0)));
  CKD_HermiteCurveGraph back;
  ASSERT_TRUE(Read(back, WriteHermiteCurveGraph(g)));
  EXPECT_STREQ(back.GetName(), "StartingGrid");
  ASSERT_EQ(back.GetNodeCount(), 4);
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(back.GetNode(i)->m_vPosition, g.GetNode(i)->m_vPosition);
    EXPECT_EQ(back.GetNode(i)->m_oData.GetInt(0), i - 1);
    EXPECT_EQ(back.GetNode(i)->m_oData.GetFloat(1), 0.375f * static_cast<float>(i));
  }
  // The link must lead to the new graph's own node, not to the one it was written from.
  EXPECT_EQ(back.GetNode(0)->GetOut(0), back.GetNode(1));
}

}  // namespace
