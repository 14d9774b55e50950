// libFuzzer target: curve-graph texts from untrusted bytes, read graph after
// graph through the game's file object.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "gamelib/files/EnFile.h"
#include "gamelib/vehicles/ai/CKD_HermiteCurveGraph.h"
#include "orvsdk/core/fuzz/FuzzSeeds.h"

namespace {

void WriteCurveSeeds(const char* dir) {
  // Two nodes link to each other, node 0 to 1 and node 1 back to 0. Node 1 also has the Normal and
  // D entries that node 0 leaves out, so one text covers both node shapes.
  const std::string old =
      "Graph Name: \"Grid\"\nDictionaryNames\nN0: \"A\"\nN1: \"B\"\nN2: \"C\"\nN3: \"D\"\nN4: \"E\"\n"
      "N5: \"F\"/Float\nNodes 2\nNode 0 1 0 2 Tangent 0 0 1 V0 0.4 V1 1 V2 2 V3 0 V4 3 V5 1.5 Adj 1 To 1 End\n"
      "Node 1 2 0 3 Tangent 1 0 0 Normal 0 1 0 D V0 0 V1 0 V2 0 V3 0 V4 0 V5 0 Adj 1 To 0 End\nEndGraph\n";
  fuzzseeds::Write(dir, "old_form", std::vector<uint8_t>(old.begin(), old.end()));
  const std::string typed =
      "G Name: \"AIGuidanceSpline\"\nVersion 0x101 a b Dictionary 1 E:\nE0 \"CheckPoint\" / Int\nNodes 1\n"
      "Node0 Position 1 2 3 Tangent 0 0 1 Values C 4 Adj 0 End\nEndGraph\n";
  fuzzseeds::Write(dir, "typed", std::vector<uint8_t>(typed.begin(), typed.end()));
}

}  // namespace

ORV_FUZZ_SEED_WRITER(WriteCurveSeeds)

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  CEnFile file;
  if (!file.OpenFromBuffer(data, static_cast<int64_t>(size))) return 0;
  CKD_HermiteCurveGraph graph;
  // Only the typed seed names its graph AIGuidanceSpline; the old one is called Grid. The outcome
  // is not looked at, so the loop below walks whatever nodes the graph then holds, and a count of
  // 0 skips it.
  graph.LoadNamed(file, "AIGuidanceSpline");
  for (int i = 0; i < graph.GetNodeCount(); ++i) graph.GetNode(i)->GetOut(0);
  return 0;
}
