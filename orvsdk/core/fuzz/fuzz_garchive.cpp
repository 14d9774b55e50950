// libFuzzer target: "GARCHIVE" stream archives from outside. Reads the input
// through a seekable memory stream and through a stream that can neither
// seek nor tell its size, with the core types (property collections among
// them) and graph-forming test types registered.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "orv/ArchiveEncodings.h"
#include "orv/PropertyCollection.h"
#include "orvsdk/core/fuzz/FuzzSeeds.h"
#include "orvsdk/core/tests/ArchiveTestSupport.h"

using namespace ORV;
using namespace archivetest;

namespace {

constexpr uint32_t kValuesId = 0x7E570050u;

// A record with one of every value encoding and arrays.
struct Values : Object {
  unsigned GetClassId() const override { return kValuesId; }
  SerializeResult Save(ArchiveStream& s) const {
    s.GetOwner()->SaveBase(static_cast<const Object*>(this), ClassId::Object);
    s << variant << text << id << matrix << color << words << points << bytes << nodes;
    return {kValuesId, 0, nullptr};
  }
  SerializeResult Load(ArchiveStream& s, unsigned) {
    s.GetOwner()->LoadBase(static_cast<Object*>(this), ClassId::Object);
    s >> variant >> text >> id >> matrix >> color >> words >> points >> bytes >> nodes;
    return {kValuesId, 0, nullptr};
  }
  GVariant variant;
  TString<char> text;
  CObjectId id;
  GMatrix matrix = GMatrix::IDENTITY;
  GColor color{0u};
  CGrowableArray<uint32_t> words;
  CGrowableArray<GVector3> points;
  CGrowableArray<char> bytes;
  CGrowableArray<Node*> nodes;  // not owned
};

void Load(InputStream& in) {
  Archive reader;
  if (reader.BeginLoad(in) != eARCHIVE_OK) return;
  Node* node = nullptr;
  reader.LoadObject(node, kNodeId);
  PropertyCollection* properties = nullptr;
  reader.LoadObject(properties, ClassId::PropertyCollection);
  if (properties) {
    // Use what came back.
    for (unsigned i = 0; i < properties->GetNumProperties(); ++i) {
      properties->GetValueByIndex(i).ToString();
      properties->GetIndexByHash(properties->GetHashByIndex(i));
    }
  }
  NodeManager* manager = nullptr;
  reader.LoadObject(manager, kNodeManagerId);
  if (manager) GMemDelete(gmem, manager);
  reader.SkipObjects(1);
  reader.LoadAll();
  reader.EndLoad();
}

// Archives from the archive writer, on a seekable and a non-seekable
// output: a cycle of two nodes, and a record of every value encoding.
void WriteSeeds(const char* dir) {
  Node* a = GMemNew<Node>(gmem, "", 0, "");
  Node* b = GMemNew<Node>(gmem, "", 0, "");
  Values* values = GMemNew<Values>(gmem, "", 0, "");
  a->value = 7;
  a->link = b;
  b->value = -3;
  b->link = a;
  values->text = "grid";
  values->words.push_back(0xDEADBEEFu);
  values->points.push_back(GVector3(1.0f, 2.0f, 3.0f));
  values->bytes.push_back('x');
  values->nodes.push_back(a);
  int n = 0;
  for (bool seekable : {true, false}) {
    {
      MemoryOutput out(seekable);
      Archive archive;
      archive.BeginSave(out);
      archive.SaveObject(a, kNodeId);
      archive.EndSave();
      fuzzseeds::Write(dir, "nodes" + std::to_string(n), out.data);
    }
    {
      MemoryOutput out(seekable);
      Archive archive;
      archive.BeginSave(out);
      archive.SaveObject(b, kNodeId);
      archive.SaveObject(values, kValuesId);
      archive.EndSave();
      fuzzseeds::Write(dir, "values" + std::to_string(n), out.data);
    }
    ++n;
  }
  GMemDelete(gmem, values);
  GMemDelete(gmem, a);
  GMemDelete(gmem, b);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  RegisterTestTypes();
  TypeRegistry::Instance().Register(MakeCountedTypeInfo<Values>(kValuesId, 1));
  return fuzzseeds::Run(WriteSeeds);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1u << 20)) return 0;
  // Own copies of exactly the input's length, so overreads are caught.
  const std::vector<uint8_t> bytes(data, data + size);
  MemoryInputStream memory(bytes.data(), static_cast<unsigned>(bytes.size()));
  Load(memory);
  PipeInput pipe(bytes);
  Load(pipe);
  return 0;
}
