// The replay's data: runs of equal control records, the replay file and the
// ghost blob, written by the replay itself and read back, whole, damaged
// and out of bounds.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "gamelib/vehicles/replay/CKD_Replay.h"

namespace {

constexpr int32_t kItem = 6;

// A replay laid out as the game's: a 772-byte state, `slots` slots of 1152
// bytes and `tracks` tracks of 6-byte records fed from live[].
struct ReplayRig {
  explicit ReplayRig(int slots = 2, int tracks = 2) {
    for (int i = 0; i < tracks; ++i) EXPECT_TRUE(replay.AddTrack(kItem, live[i]));
    std::vector<uint8_t> slot(1152);
    for (int i = 0; i < slots; ++i) {
      slot.assign(1152, static_cast<uint8_t>(0x40 + i));
      EXPECT_TRUE(replay.AddSlot(1152, slot.data()));
    }
    std::vector<uint8_t> state(772, 0x5a);
    EXPECT_TRUE(replay.SetState(772, state.data()));
  }
  // Records `steps` steps; control(step, track) gives the live bytes.
  template <class F>
  std::vector<std::vector<uint8_t>> Record(int steps, F control) {
    std::vector<std::vector<uint8_t>> fed;
    replay.SetMode(CKD_Replay::MODE_IDLE);
    replay.SetMode(CKD_Replay::MODE_RECORD);
    for (int s = 0; s < steps; ++s) {
      for (int t = 0; t < 2; ++t) control(s, t, live[t]);
      fed.emplace_back(live[0], live[0] + kItem * 2);
      EXPECT_TRUE(replay.StepReplay());
    }
    return fed;
  }
  // Plays back every step; what each step put in the live records.
  std::vector<std::vector<uint8_t>> Play() {
    std::vector<std::vector<uint8_t>> got;
    replay.SetMode(CKD_Replay::MODE_REWIND);
    replay.SetMode(CKD_Replay::MODE_PLAY);
    std::memset(live, 0xee, sizeof live);
    while (replay.StepReplay()) got.emplace_back(live[0], live[0] + kItem * 2);
    return got;
  }
  std::vector<uint8_t> File() const {
    std::vector<uint8_t> out;
    replay.Save(&out);
    return out;
  }

  uint8_t live[2][kItem] = {};
  CKD_Replay replay;
};

// Steering that changes every few steps, throttle steady: runs of varied
// lengths on both tracks.
void Varied(int step, int track, uint8_t* out) {
  std::memset(out, 0, kItem);
  out[0] = 127;
  out[3] = static_cast<uint8_t>((step / (3 + track)) % 7);
  out[5] = static_cast<uint8_t>(step > 500 ? 1 : 0);
}

void PutI32(std::vector<uint8_t>& b, int32_t v) {
  for (int i = 0; i < 4; ++i) b.push_back(static_cast<uint8_t>(static_cast<uint32_t>(v) >> (8 * i)));
}

// A replay file with one track of `runs` runs of one step each.
std::vector<uint8_t> FileWithRuns(int32_t runs) {
  std::vector<uint8_t> b;
  PutI32(b, 772);
  PutI32(b, 2);
  PutI32(b, 1152);
  b.resize(b.size() + 772 + 2 * 1152, 0);
  PutI32(b, 1);
  PutI32(b, kItem);
  PutI32(b, runs);
  PutI32(b, runs);
  for (int32_t i = 0; i < runs; ++i)
    for (int k = 0; k < kItem; ++k) b.push_back(static_cast<uint8_t>(i >> (k % 3 * 8)));
  b.resize(b.size() + static_cast<size_t>(runs), 1);
  return b;
}

TEST(ReplayData, EqualControlsMakeRunsOfAtMost255) {
  ReplayRig rig(2, 1);
  rig.Record(300, [](int, int, uint8_t* out) { std::memset(out, 9, kItem); });
  ASSERT_EQ(rig.replay.GetRunCount(0), 2);
  EXPECT_EQ(rig.replay.GetRunRepeat(0, 0), 255);
  EXPECT_EQ(rig.replay.GetRunRepeat(0, 1), 45);
  EXPECT_EQ(rig.replay.GetRecordedSteps(), 300);
}

TEST(ReplayData, FileRoundTripPlaysTheSameRecordsAtEveryStep) {
  ReplayRig rig;
  const auto fed = rig.Record(1200, Varied);
  const auto inMemory = rig.Play();
  ASSERT_EQ(inMemory, fed);

  ReplayRig loaded;
  const std::vector<uint8_t> file = rig.File();
  ASSERT_TRUE(loaded.replay.LoadFromMemory(file.data(), file.size(), false));
  EXPECT_EQ(loaded.Play(), fed);  // the last run included
  EXPECT_EQ(loaded.File(), file);

  // With create the layout comes from the file.
  CKD_Replay fresh;
  ASSERT_TRUE(fresh.LoadFromMemory(file.data(), file.size(), true));
  EXPECT_EQ(fresh.GetTrackCount(), 2);
  EXPECT_EQ(fresh.GetSlotCount(), 2);
  EXPECT_EQ(fresh.GetRecordedSteps(), 1200);
}

TEST(ReplayData, RunCountsAreBoundedByTheBufferAndTheFile) {
  struct Case {
    int32_t runs;
    bool loads;
  };
  for (const Case c : {Case{20000, true}, Case{20001, false}, Case{-1, false}}) {
    ReplayRig rig(2, 1);
    std::vector<uint8_t> file = FileWithRuns(c.runs < 0 ? 0 : c.runs);
    if (c.runs < 0) std::memcpy(file.data() + 12 + 772 + 2 * 1152 + 12, "\xff\xff\xff\xff", 4);
    EXPECT_EQ(rig.replay.LoadFromMemory(file.data(), file.size(), false), c.loads) << c.runs;
    EXPECT_EQ(rig.replay.LoadFromMemory(file.data(), file.size(), true), c.loads) << c.runs;
  }
  // A count the bytes there do not hold.
  ReplayRig rig(2, 1);
  std::vector<uint8_t> file = FileWithRuns(10);
  file.pop_back();
  EXPECT_FALSE(rig.replay.LoadFromMemory(file.data(), file.size(), true));
}

TEST(ReplayData, DamagedFilesFailAndLeaveTheReplayAsItWas) {
  ReplayRig source;
  source.Record(700, Varied);
  const std::vector<uint8_t> good = source.File();

  ReplayRig target;
  const auto before = target.Record(90, [](int s, int, uint8_t* out) { std::memset(out, s & 3, kItem); });
  const std::vector<uint8_t> kept = target.File();
  auto unchanged = [&] { return target.File() == kept; };

  for (size_t cut = 0; cut < good.size(); cut += (cut < 3300 ? 1 : 97)) {
    ASSERT_FALSE(target.replay.LoadFromMemory(good.data(), cut, false)) << cut;
    ASSERT_FALSE(target.replay.LoadFromMemory(good.data(), cut, true)) << cut;
  }
  ASSERT_TRUE(unchanged());

  struct Patch {
    size_t at;
    int32_t value;
  };
  const size_t tracksAt = 12 + 772 + 2 * 1152;
  for (const Patch p : {Patch{0, 773}, Patch{0, -4}, Patch{4, 28}, Patch{4, 3}, Patch{8, 1151}, Patch{8, 0x7fffffff},
                        Patch{tracksAt, 3}, Patch{tracksAt, 1}, Patch{tracksAt + 4, 7}, Patch{tracksAt + 4, 0},
                        Patch{tracksAt + 8, -1}, Patch{tracksAt + 12, 20001}}) {
    std::vector<uint8_t> bad = good;
    for (int i = 0; i < 4; ++i) bad[p.at + i] = static_cast<uint8_t>(static_cast<uint32_t>(p.value) >> (8 * i));
    EXPECT_FALSE(target.replay.LoadFromMemory(bad.data(), bad.size(), false)) << p.at << " " << p.value;
  }
  // A run of no steps is not a run.
  std::vector<uint8_t> zeroRun = good;
  const int32_t runs = source.replay.GetRunCount(0);
  zeroRun[tracksAt + 16 + static_cast<size_t>(runs) * kItem] = 0;
  EXPECT_FALSE(target.replay.LoadFromMemory(zeroRun.data(), zeroRun.size(), false));
  EXPECT_TRUE(unchanged());
  EXPECT_EQ(target.Play(), before);
}

TEST(ReplayData, TracksAndSlotsAreRefusedBeyondTheirLimits) {
  CKD_Replay replay;
  uint8_t live[kItem] = {};
  EXPECT_FALSE(replay.AddTrack(0, live));
  EXPECT_TRUE(replay.AddTrack(kItem, live));
  EXPECT_FALSE(replay.AddTrack(kItem + 1, live));
  EXPECT_TRUE(replay.AddTrack(kItem, live));
  EXPECT_FALSE(replay.AddTrack(kItem, live));
  EXPECT_EQ(replay.GetTrackCount(), 2);
  EXPECT_FALSE(replay.AddSlot(0, nullptr));
  for (int i = 0; i < CKD_Backup::kMaxSlots; ++i) ASSERT_TRUE(replay.AddSlot(16, nullptr));
  EXPECT_FALSE(replay.AddSlot(16, nullptr));
  EXPECT_EQ(replay.GetSlot(CKD_Backup::kMaxSlots), nullptr);
  EXPECT_EQ(replay.GetSlot(-1), nullptr);
  EXPECT_EQ(replay.GetSnapshotSlot(27), nullptr);
}

TEST(ReplayData, AFullTrackStopsTheRecordingButNotTheRace) {
  ReplayRig rig(2, 1);
  // A new run every step: the buffer holds 20000 runs.
  rig.Record(20100, [](int s, int, uint8_t* out) {
    std::memset(out, 0, kItem);
    std::memcpy(out, &s, sizeof s);
  });
  EXPECT_TRUE(rig.replay.IsTrackFull());
  EXPECT_EQ(rig.replay.GetRunCount(0), 20000);
  EXPECT_EQ(rig.replay.GetRecordedSteps(), 20000);
  EXPECT_EQ(rig.Play().size(), 20000u);  // the playback ends where the recording did
}

TEST(ReplayData, GhostBlobRoundTripAndLimits) {
  ReplayRig rig;
  ASSERT_EQ(rig.replay.GetBlobSize(), 24352);
  std::vector<uint8_t> blob(24352, 0xcc), saved;
  struct Case {
    int runs;
    bool saved;
  };
  for (const Case c : {Case{3200, true}, Case{3201, false}}) {
    rig.Record(c.runs, [](int s, int t, uint8_t* out) {
      std::memset(out, t, kItem);
      std::memcpy(out, &s, sizeof s);
    });
    ASSERT_EQ(rig.replay.GetRunCount(0), c.runs);
    std::fill(blob.begin(), blob.end(), 0xcc);
    EXPECT_EQ(rig.replay.SaveBlob(blob.data(), 24352, 0, nullptr, false), c.saved) << c.runs;
    if (!c.saved) {
      EXPECT_EQ(blob, std::vector<uint8_t>(24352, 0xcc));
      continue;
    }
    saved = blob;
    ReplayRig ghost;
    ASSERT_TRUE(ghost.replay.LoadBlob(blob.data(), 24352, 1, nullptr));
    EXPECT_EQ(ghost.replay.GetGhostSource(), 2);
    EXPECT_EQ(ghost.replay.GetLapStartStep(), c.runs);
    // Played as the ghost track of a race against it.
    ghost.replay.SetMode(CKD_Replay::MODE_GHOST_RACE);
    for (int s = 0; s < c.runs; ++s) {
      ASSERT_TRUE(ghost.replay.StepReplay()) << s;
      int played;
      std::memcpy(&played, ghost.live[1], sizeof played);
      ASSERT_EQ(played, s);
    }
    EXPECT_FALSE(ghost.replay.StepReplay());  // the ghost has ended
  }
  // A blob of 3201 runs does not load either.
  std::vector<uint8_t> big = saved;
  const size_t runsAt = 12 + 772 + 1152 + 12;
  const int32_t n = 3201;
  std::memcpy(big.data() + runsAt, &n, 4);
  ReplayRig ghost;
  EXPECT_FALSE(ghost.replay.LoadBlob(big.data(), 24352, 0, nullptr));
}

TEST(ReplayData, GhostBlobsOfTheWrongShapeTouchNothing) {
  ReplayRig rig;
  rig.Record(50, Varied);
  std::vector<uint8_t> blob(24352 + 64, 0xcc);
  // The wrong size: no effect at all, also past a smaller buffer.
  EXPECT_FALSE(rig.replay.SaveBlob(blob.data(), 24351, 0, nullptr, false));
  EXPECT_FALSE(rig.replay.SaveBlob(blob.data(), 24353, 0, nullptr, false));
  EXPECT_EQ(blob, std::vector<uint8_t>(24352 + 64, 0xcc));
  ASSERT_TRUE(rig.replay.SaveBlob(blob.data(), 24352, 0, nullptr, false));
  EXPECT_EQ(blob[24352], 0xcc);

  ReplayRig three(3, 2);  // a backup without exactly two slots
  EXPECT_FALSE(three.replay.LoadBlob(blob.data(), 24352, 0, nullptr));
  ReplayRig one(2, 1);  // a replay without two tracks
  EXPECT_FALSE(one.replay.LoadBlob(blob.data(), 24352, 0, nullptr));
  ReplayRig target;
  EXPECT_FALSE(target.replay.LoadBlob(blob.data(), 24351, 0, nullptr));
  EXPECT_FALSE(target.replay.LoadBlob(blob.data(), 24352, 2, nullptr));
  std::vector<uint8_t> wrongItem = blob;
  wrongItem[12 + 772 + 1152 + 4] = 7;
  EXPECT_FALSE(target.replay.LoadBlob(wrongItem.data(), 24352, 0, nullptr));
  EXPECT_EQ(target.replay.GetGhostSource(), 0);

  // A cursor carries the length and the run count instead of the blob.
  int32_t cursor[2] = {};
  ASSERT_TRUE(rig.replay.SaveBlob(blob.data(), 24352, 0, cursor, true));
  EXPECT_EQ(cursor[0], 50);
  EXPECT_EQ(cursor[1], rig.replay.GetRunCount(0));
  const int32_t bad[2] = {50, 3201};
  EXPECT_FALSE(target.replay.LoadBlob(blob.data(), 24352, 0, bad));
  ASSERT_TRUE(target.replay.LoadBlob(blob.data(), 24352, 0, cursor));
  EXPECT_EQ(target.replay.GetGhostSource(), 0);
  EXPECT_EQ(target.replay.GetLapStartStep(), 50);
}

}  // namespace
