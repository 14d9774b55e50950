// Animations as memory images: tracks of every kind come back with their
// keys and evaluate as the originals do; the words a loaded track checks
// (rotation order, last-key index) and the animation's targets number are
// held to their records' rules.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "engine/anim/AnimImageClasses.h"
#include "engine/anim/AnimTrackConstant.h"
#include "engine/anim/AnimTrackEuler.h"
#include "engine/anim/AnimTrackQuaternion.h"
#include "engine/anim/AnimationManager.h"
#include "engine/anim/tests/AnimTestSupport.h"
#include "orv/GArchive.h"
#include "orv/SerializationRegistry.h"

namespace ORV {
namespace {

using animtest::Bytes;

// Builds a track of any key-framed kind with three keys at times 0, 1 and 2 and hands the caller
// its one reference. The key type is filled as a plain run of floats, so it must hold nothing but
// floats. With seed 1, the first float of key 2 starts as 0.1 + 0 + 0.6 = 0.7, so every key holds
// different values.
template <class Track>
IAnimTrack* AnimImageTrack(float seed) {
  using K = typename Track::KeyType;
  K keys[3];
  for (unsigned k = 0; k < 3; ++k) {
    float values[sizeof(K) / sizeof(float)];
    for (unsigned i = 0; i < sizeof(K) / sizeof(float); ++i)
      values[i] = 0.1f * seed + 0.05f * static_cast<float>(i) + 0.3f * static_cast<float>(k);
    std::memcpy(&keys[k], values, sizeof values);
    // Set after the copy, because the copy has also written a value over the time field. The times
    // must rise from key to key for the key search.
    keys[k].m_fTime = static_cast<float>(k);
  }
  auto* track = static_cast<Track*>(Track::Create());
  EXPECT_TRUE(track->SetKeyFrames(keys, 3));
  return track;
}

// Track 0 constant, then one track of each key-framed kind; the first
// Euler track in rotation order 2.
CAnimation* AnimImageAnimation() {
  CAnimation* animation = CAnimationManager::Create();
  animation->SetName(TString<char>("stoppie"));
  auto* still = static_cast<CAnimTrackConstant*>(CAnimTrackConstant::Create());
  still->SetPose(GQuaternion(0, 0, 0, 1), GVector3(4, 5, 6));
  IAnimTrack* tracks[] = {still,
                          AnimImageTrack<CAnimTrackEulerLinear>(1),
                          AnimImageTrack<CAnimTrackEulerHermiteC1>(2),
                          AnimImageTrack<CAnimTrackEulerBezierC1>(3),
                          AnimImageTrack<CAnimTrackEulerBezierC0Point3>(4),
                          AnimImageTrack<CAnimTrackQuaternionLinear>(5),
                          AnimImageTrack<CAnimTrackQuaternionCubic>(6)};
  static_cast<CAnimTrackEulerLinear*>(tracks[1])->SetRotationOrder(2);
  for (unsigned i = 0; i < 7; ++i) {
    // The tracks go in under the numbers 0 to 6, which is why the loaded animation is expected to
    // report 7 targets.
    animation->AddAnimTrack(tracks[i], i);
    // The animation's entry holds a reference of its own, so dropping the creator's leaves the
    // entry as the track's sole owner.
    tracks[i]->Release();
  }
  return animation;
}

class AnimImageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    animtest::RegisterAll();
    RegisterCoreImageClasses();
    RegisterAnimationImageClasses();
  }
  static Bytes Image(const Object* root) {
    GArchive writer("");
    CGrowableArray<uint8_t> file;
    EXPECT_TRUE(writer.BuildImage(root, file));
    return Bytes(file.begin(), file.end());
  }
  // Returns null when the load cannot start or yields no root object. The loaded objects live in
  // the caller's memory block: the tests end them with ReleaseMemory() and never Release() them,
  // so no pointer into the animation may be used after that.
  static CAnimation* LoadImage(const Bytes& bytes, GLoadArchiveMemory& memory) {
    GArchive archive("");
    if (archive.StartLoadFromMemory(bytes.data(), static_cast<unsigned>(bytes.size()), memory) != GARCHIVE_OK)
      return nullptr;
    CAnimation* animation = archive.LoadRootObject<CAnimation>();
    archive.EndLoad();
    return animation;
  }
  // The image offset of the first object of the class (its first word).
  static size_t ObjectAt(const Bytes& image, uint32_t classId) {
    // Steps word by word past the header and compares raw words, so it relies on no earlier word
    // happening to equal the class id. The bound at + 4 keeps the last copy inside the image.
    for (size_t at = GArchive::kHeaderSize; at + 4 <= image.size(); at += 4) {
      uint32_t word;
      std::memcpy(&word, &image[at], 4);
      if (word == classId) return at;
    }
    ADD_FAILURE() << "no object of class " << std::hex << classId;
    return 0;
  }
};

TEST_F(AnimImageTest, TracksComeBackWithTheirKeysAndEvaluateAlike) {
  CAnimation* original = AnimImageAnimation();
  const Bytes image = Image(original);
  GLoadArchiveMemory memory;
  CAnimation* loaded = LoadImage(image, memory);
  ASSERT_NE(loaded, nullptr);
  ASSERT_EQ(loaded->GetAnimTracksNumber(), 7u);
  EXPECT_EQ(loaded->GetTargetsNumber(), 7u);
  EXPECT_EQ(loaded->GetNameHash(), original->GetNameHash());
  for (unsigned i = 0; i < 7; ++i) {
    SCOPED_TRACE(i);
    const IAnimTrack* a = original->GetAnimTrackByIndex(i);
    const IAnimTrack* b = loaded->GetAnimTrackByIndex(i);
    ASSERT_EQ(b->GetClassId(), a->GetClassId());
    EXPECT_EQ(b->GetRefCounter(), 1) << "the entry's reference";
    EXPECT_EQ(b->GetEndTime(), a->GetEndTime());
    // Times 0 and 2 fall on the first and last key, 0.4 and 1.5 between keys. This covers both the
    // clamped ends and the interpolation of every kind.
    for (float t : {0.0f, 0.4f, 1.5f, 2.0f}) {
      SAnimSRT pa, pb;
      a->Evaluate(pa, t);
      b->Evaluate(pb, t);
      // The same keys give the same bits.
      EXPECT_EQ(std::memcmp(&pa.m_vTranslation, &pb.m_vTranslation, sizeof(GVector3)), 0) << t;
      EXPECT_EQ(std::memcmp(&pa.m_qRotation, &pb.m_qRotation, sizeof(GQuaternion)), 0) << t;
    }
  }
  EXPECT_EQ(static_cast<const CAnimTrackEulerLinear*>(loaded->GetAnimTrackByIndex(1))->GetRotationOrder(), 2u);
  // The loaded tracks are gone after this call, so the rotation order is read before it.
  memory.ReleaseMemory();
  original->Release();
}

TEST_F(AnimImageTest, LoadedWordsKeepTheirRecordsRules) {
  CAnimation* original = AnimImageAnimation();
  const Bytes image = Image(original);
  original->Release();
  struct Case {
    const char* name;
    uint32_t classId;
    unsigned offset;
    uint32_t value;
    bool loads;
  };
  // Offsets count bytes from the object's class id word, and each case overwrites one 32-bit word.
  // A rotation order above 5 refuses the whole load, while a bad last-key index or targets number
  // is replaced and the load goes on.
  const Case cases[] = {
      {"rotation order past ZYX", ClassId::CAnimTrackEulerLinear, 32, 6, false},
      {"rotation order ZYX", ClassId::CAnimTrackEulerLinear, 32, 5, true},
      {"last key past the keys", ClassId::CAnimTrackQuaternionLinear, 16, 99, true},
      {"targets number past the limit", ClassId::CAnimation, 36, 0x20000, true},
      {"targets number above the entries", ClassId::CAnimation, 36, 12, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case patches a fresh copy, so a single word differs from the good image.
    Bytes patched = image;
    const size_t at = ObjectAt(patched, c.classId) + c.offset;
    ASSERT_LE(at + 4, patched.size());
    std::memcpy(&patched[at], &c.value, 4);
    GLoadArchiveMemory memory;
    CAnimation* loaded = LoadImage(patched, memory);
    EXPECT_EQ(loaded != nullptr, c.loads);
    if (loaded && c.classId == ClassId::CAnimTrackEulerLinear) {
      EXPECT_EQ(static_cast<const CAnimTrackEulerLinear*>(loaded->GetAnimTrackByIndex(1))->GetRotationOrder(), 5u);
    }
    if (loaded && c.classId == ClassId::CAnimTrackQuaternionLinear) {
      EXPECT_EQ(static_cast<const CAnimTrackQuaternionLinear*>(loaded->GetAnimTrackByIndex(5))->GetLastKeyIndex(), 0u);
    }
    if (loaded && c.classId == ClassId::CAnimation) {
      // Up to 0x10000 the stored number is kept, even above the seven entries: 12 stays 12.
      // 0x20000 is over the limit and gives way to 7, the number the entries need.
      EXPECT_EQ(loaded->GetTargetsNumber(), c.value <= 0x10000 ? c.value : 7u);
    }
    memory.ReleaseMemory();
  }
}

}  // namespace
}  // namespace ORV
