// Archive encodings of values, strings, ids, variants and arrays, in both
// byte orders.
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "orv/ArchiveEncodings.h"
#include "orvsdk/core/tests/ArchiveTestSupport.h"

using namespace ORV;
using namespace archivetest;
using Bytes = std::vector<uint8_t>;

namespace {

// Checks how values are laid out in an archive and that they read back unchanged, in both byte
// orders. A test hands a write callback to Save, which stores one Values record and returns the
// archive bytes; Body cuts out just the callback's output, while Load runs a read callback over
// the bytes. The callbacks travel through two globals because the archive itself creates the
// record on loading, so a test cannot pass anything to it. They have to be set before the archive
// call and cleared once the captured locals go away.
constexpr uint32_t kValuesId = 0x7E570030u;
std::function<void(ArchiveStream&)> g_write, g_read;

// A record whose body is whatever the test writes and reads.
struct Values : Object {
  unsigned GetClassId() const override { return kValuesId; }
  // Saves no Object base part, so the record body holds the callback's bytes and nothing else; the
  // offsets in Body depend on that. With no callback set the body is empty.
  SerializeResult Save(ArchiveStream& s) const {
    if (g_write) g_write(s);
    return {kValuesId, 0, nullptr};
  }
  // An unset reader consumes nothing, so a Values record met outside these tests still loads
  // without calling an empty std::function, which would throw.
  SerializeResult Load(ArchiveStream& s, unsigned) {
    if (g_read) g_read(s);
    return {kValuesId, 0, nullptr};
  }
};

class Encodings : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    RegisterTestTypes();
    TypeRegistry::Instance().Register(MakeCountedTypeInfo<Values>(kValuesId, 1));
  }

  // The whole archive of one Values record.
  static Bytes Save(std::function<void(ArchiveStream&)> write, bool swap = false) {
    g_write = std::move(write);
    Values* v = GMemNew<Values>(gmem, "", 0, "");
    MemoryOutput out;
    ByteSwapOutputStream swapped(out, 16);
    Archive archive;
    // The cast gives both branches the common type OutputStream; the two stream classes would not
    // otherwise agree on a type for the conditional.
    archive.BeginSave(swap ? static_cast<OutputStream&>(swapped) : out);
    archive.SaveObject(v, kValuesId);
    EXPECT_EQ(archive.EndSave(), eARCHIVE_OK);
    v->Release();
    g_write = nullptr;  // the writer captures the test's locals
    return out.data;
  }
  static Bytes Body(std::function<void(ArchiveStream&)> write, bool swap = false) {
    Bytes all = Save(std::move(write), swap);
    // With the default Config 40 bytes precede the body and 3 follow it. A change to the Config,
    // such as leaving out record sizes, moves the body and breaks these fixed offsets.
    return Bytes(all.begin() + 40, all.end() - 3);
  }
  static eArchiveResult Load(const Bytes& archive, std::function<void(ArchiveStream&)> read, bool swap = false) {
    g_read = std::move(read);
    MemoryInputStream memory(archive.data(), static_cast<unsigned>(archive.size()));
    ByteSwapInputStream swapped(memory);
    Archive reader;
    reader.BeginLoad(swap ? static_cast<InputStream&>(swapped) : memory);
    // A complete read ends with eARCHIVE_END rather than eARCHIVE_OK, so that is the value the
    // round-trip tests expect.
    const eArchiveResult result = reader.LoadAll();
    // The reader captures the test's locals; other suites may meet this
    // record type in damaged archives later.
    g_read = nullptr;
    return result;
  }
};

}  // namespace

TEST_F(Encodings, ByteLayoutsOfTheDocumentedCases) {
  EXPECT_EQ(Body([](ArchiveStream& s) { s << 1; }), (Bytes{1, 0, 0, 0}));
  EXPECT_EQ(Body([](ArchiveStream& s) { s << 1; }, true), (Bytes{0, 0, 0, 1}));
  // Only the 32-bit count is swapped; the characters keep their order. The count includes the
  // terminator, so "ab" is stored as 3.
  EXPECT_EQ(Body([](ArchiveStream& s) { s << TString<char>("ab"); }, true), (Bytes{0, 0, 0, 3, 0x61, 0x62, 0}));
  EXPECT_EQ(Body([](ArchiveStream& s) { s << TString<char>("ab"); }), (Bytes{3, 0, 0, 0, 0x61, 0x62, 0}));
  // An empty string still stores its terminator, hence a count of 1 and not 0.
  EXPECT_EQ(Body([](ArchiveStream& s) { s << TString<char>(); }), (Bytes{1, 0, 0, 0, 0}));
  // A colour is its bytes in memory order, whatever the stream.
  EXPECT_EQ(Body([](ArchiveStream& s) { s << GColor(0x80FF4020u); }, true), (Bytes{0x20, 0x40, 0xFF, 0x80}));
  // A pointer variant is its code alone.
  EXPECT_EQ(Body([](ArchiveStream& s) { s << GVariant(static_cast<void*>(&g_read)); }), (Bytes{8, 0, 0, 0}));
  // The variant is a 4-byte type code, here 1, followed by a single byte for the bool. The int16_t
  // -2 is 0xFFFE, so its low byte FE comes first, and the char takes one byte.
  EXPECT_EQ(Body([](ArchiveStream& s) { s << GVariant(true) << int16_t(-2) << 'c'; }),
            (Bytes{1, 0, 0, 0, 1, 0xFE, 0xFF, 'c'}));
  // Widths: 32-bit integers and enumerations 4 bytes, 64-bit integers (and
  // so `long` here, which is int64_t) 8 bytes.
  enum class Small : uint8_t { A = 1 };
  // The enumeration takes 4 bytes although its underlying type is a uint8_t.
  EXPECT_EQ(Body([](ArchiveStream& s) { s << int32_t(-1) << uint32_t(1) << Small::A; }),
            (Bytes{0xFF, 0xFF, 0xFF, 0xFF, 1, 0, 0, 0, 1, 0, 0, 0}));
  EXPECT_EQ(Body([](ArchiveStream& s) { s << int64_t(1) << uint64_t(2) << 3LL << 4ULL; }).size(), 32u);
  // 2 + 4 + 8 bytes: no padding is added between values of different widths.
  EXPECT_EQ(Body([](ArchiveStream& s) { s << uint16_t(1) << 1.0f << 1.0; }).size(), 14u);
  CObjectId id(TString<char>("Wheel"));
  Bytes withName = Body([&](ArchiveStream& s) { s << id; });
  // 8 bytes of hash, a flag byte at index 8 saying that a name follows, a 4-byte count, and
  // "Wheel" with its terminator as 6 bytes, 19 in total.
  ASSERT_EQ(withName.size(), 8u + 1 + 4 + 6);
  EXPECT_EQ(withName[8], 1);
}

TEST_F(Encodings, EveryValueRoundTripsInBothByteOrders) {
  // Several values are picked to expose a wrong width or sign: -1 shifted by 40 does not fit 32
  // bits, and 1 shifted by 63 sets only the top bit of an unsigned value.
  const GVariant variants[] = {
      GVariant(true),          GVariant(-5),        GVariant(int64_t(-1) << 40), GVariant(7u),
      GVariant(uint64_t(1) << 63), GVariant(1.25f), GVariant(-2.5),             GVariant("text"),
      GVariant(GColor(0x01020304u)), GVariant(GVector2(1, 2)), GVariant(GVector3(1, 2, 3)),
      GVariant(GVector4(1, 2, 3, 4)), GVariant(GMatrix::IDENTITY), GVariant(static_cast<void*>(&g_read)),
      GVariant()};
  // The components are exact binary fractions, so they can be compared with == after the round
  // trip.
  const GQuaternion q(0.5f, 0.25f, 0.125f, 1);
  CObjectId named(TString<char>("Wheel")), hashOnly, unnamed;
  // This id carries a hash but no name text, the case between a named and an unnamed id.
  hashOnly.SetNameHashOnly(0x1122334455667788ull);
  for (bool swap : {false, true}) {
    const Bytes archive = Save(
        [&](ArchiveStream& s) {
          for (const GVariant& v : variants) s << v;
          s << q << named << hashOnly << unnamed << uint64_t(0x0102030405060708ull) << 3.5 << int8_t(-1);
        },
        swap);
    std::vector<GVariant> got(std::size(variants));
    GQuaternion q2(0, 0, 0, 0);
    // Two of the targets start out named "old", so a load that left the previous name in place
    // would fail the checks below.
    CObjectId named2, hashOnly2(TString<char>("old")), unnamed2(TString<char>("old"));
    uint64_t wide = 0;
    double d = 0;
    int8_t small = 0;
    const eArchiveResult result = Load(
        archive,
        [&](ArchiveStream& s) {
          for (GVariant& v : got) s >> v;
          s >> q2 >> named2 >> hashOnly2 >> unnamed2 >> wide >> d >> small;
        },
        swap);
    EXPECT_EQ(result, eARCHIVE_END);
    for (size_t i = 0; i < got.size(); ++i) {
      // Only the type code of a pointer variant is stored, so it comes back as a pointer holding
      // null, and comparing its text with the original would be wrong.
      if (variants[i].IsPointer()) {
        EXPECT_TRUE(got[i].IsPointer());
        EXPECT_EQ(got[i].GetPointer(), nullptr);
        continue;
      }
      EXPECT_EQ(got[i].GetType(), variants[i].GetType()) << i;
      EXPECT_EQ(got[i].ToString(), variants[i].ToString()) << i << " swap " << swap;
    }
    EXPECT_EQ(q2.x, 0.5f);
    EXPECT_EQ(q2.w, 1.0f);
    EXPECT_TRUE(named2 == named);
    EXPECT_TRUE(named2.HasOwnName());
    EXPECT_EQ(hashOnly2.GetNameHash(), 0x1122334455667788ull);
    EXPECT_EQ(unnamed2.GetNameHash(), 0u) << "an unnamed id loads back unnamed";
    EXPECT_TRUE(unnamed2 == unnamed);
    EXPECT_EQ(unnamed2.DebugGetName().Length(), 0u);
    EXPECT_FALSE(hashOnly2.HasOwnName());
    EXPECT_EQ(wide, 0x0102030405060708ull);
    EXPECT_EQ(d, 3.5);
    EXPECT_EQ(small, -1);
  }
}

// The same node is stored twice with a null between. Loading has to give one object for both
// entries, not two equal copies, and keep the null in its place.
TEST_F(Encodings, ArraysOfValuesAndOfSharedObjects) {
  Node* shared = GMemNew<Node>(gmem, "", 0, "");
  shared->value = 11;
  CGrowableArray<Node*> nodes;
  nodes.push_back(shared);
  nodes.push_back(nullptr);
  nodes.push_back(shared);
  CGrowableArray<GVector3> points;
  points.push_back(GVector3(1, 2, 3));
  points.push_back(GVector3(4, 5, 6));
  CGrowableArray<char> bytes;
  for (char c : {'x', 'y'}) bytes.push_back(c);
  const Bytes archive = Save([&](ArchiveStream& s) { s << nodes << points << bytes; });
  shared->Release();

  CGrowableArray<Node*> nodes2;
  CGrowableArray<GVector3> points2;
  CGrowableArray<char> bytes2;
  bool same = false;
  int value = 0;
  // The Archive inside Load is gone when Load returns, so the nodes are looked at only in the
  // callback; afterwards the test uses the copied results and the arrays that hold plain values.
  EXPECT_EQ(Load(archive,
                 [&](ArchiveStream& s) {
                   s >> nodes2 >> points2 >> bytes2;
                   // Checked while the archive still holds the objects.
                   same = nodes2.size() == 3 && nodes2[0] == nodes2[2] && nodes2[0] && !nodes2[1];
                   value = nodes2.size() ? nodes2[0]->value : 0;
                 }),
            eARCHIVE_END);
  EXPECT_TRUE(same);
  EXPECT_EQ(value, 11);
  ASSERT_EQ(points2.size(), 2u);
  EXPECT_EQ(points2[1], GVector3(4, 5, 6));
  ASSERT_EQ(bytes2.size(), 2u);
  EXPECT_EQ(bytes2[1], 'y');
}

TEST_F(Encodings, ReadsAfterAFailureChangeNothing) {
  const Bytes archive = Save([](ArchiveStream& s) { s << GVector3(1, 2, 3); });
  GVector3 v(7, 8, 9);
  CGrowableArray<uint32_t> words;
  words.push_back(5);
  TString<char> text("kept");
  Load(archive, [&](ArchiveStream& s) {
    // The error is set before the first read, so the valid GVector3 in the record must not reach v
    // either.
    s.SetError(eARCHIVE_LOAD_FAILED);
    s >> v >> text;
    s >> words;
  });
  EXPECT_EQ(v, GVector3(7, 8, 9));
  EXPECT_STREQ(text.c_str(), "kept");
  EXPECT_EQ(words.size(), 0u);  // arrays come back empty
}

TEST_F(Encodings, DamagedStringsAndCounts) {
  // A string stored without its terminator keeps its bytes and is
  // terminated; an impossible count is refused before any allocation.
  Bytes archive = Save([](ArchiveStream& s) { s << uint32_t(2) << 'o' << 'k' << uint32_t(0xFFFFFFF0u); });
  TString<char> text, huge("before");
  EXPECT_EQ(Load(archive, [&](ArchiveStream& s) { s >> text >> huge; }), eARCHIVE_RECORD_OVERREAD);
  EXPECT_STREQ(text.c_str(), "ok");
  EXPECT_STREQ(huge.c_str(), "before");

  // The same through a stream that tells nothing: a bounded allocation, then
  // the end of the data.
  const Bytes unsized = [] {
    Archive archive;
    archive.GetConfig().m_bRecordSizes = false;
    archive.GetConfig().m_bBaseRecordSizes = false;
    g_write = [](ArchiveStream& s) { s << uint32_t(0xFFFFFFF0u) << 'a'; };
    Values* v = GMemNew<Values>(gmem, "", 0, "");
    MemoryOutput out;
    archive.BeginSave(out);
    archive.SaveObject(v, kValuesId);
    archive.EndSave();
    v->Release();
    g_write = nullptr;  // the writer captures the test's locals
    return out.data;
  }();
  // Set directly because Load reads from memory, whereas this case needs a PipeInput. The failed
  // read must leave the old text in huge.
  g_read = [&](ArchiveStream& s) { s >> huge; };
  PipeInput pipe(unsized);
  Archive reader;
  reader.BeginLoad(pipe);
  EXPECT_EQ(reader.LoadAll(), eARCHIVE_RECORD_OVERREAD);
  EXPECT_STREQ(huge.c_str(), "before");
}
