/*
 * Records riders' controls as runs, plays them back, and stores them as a replay file or a ghost
 * blob. SetMode chooses what StepReplay does and resets the counters; StepReplay then moves each
 * track it handles by one step. A track's m_iItemCount is the cursor for both recording and
 * playing, so the two cannot share a track at the same time. A repeat count of 0 marks an unused
 * run, which is why buffers are zeroed before they are filled. Both loaders check their input
 * before they touch the tracks.
 */
#include "gamelib/vehicles/replay/CKD_Replay.h"

#include <cstring>

#include "libs/physics/PhysicsReport.h"
#include "orv/Memory.h"

namespace {

// Items come first and the repeat counts after all 20000 of them, so an item size of 6 takes
// 120000 + 20000 bytes.
size_t ReplayTrackBytes(int32_t itemSize) {
  return static_cast<size_t>(itemSize) * CKD_Replay::kMaxItems + CKD_Replay::kMaxItems;
}

uint8_t* ReplayTrackAlloc(int32_t itemSize) {
  const size_t size = ReplayTrackBytes(itemSize);
  void* p = ORV::GMemAlignedAlloc(size, 32, __FILE__, __LINE__, __func__);
  // The zero fill is needed: RecordTrack takes a repeat count of 0 as a run not yet started.
  if (p) std::memset(p, 0, size);
  return static_cast<uint8_t*>(p);
}

void ReplayTrackFree(uint8_t*& p) {
  if (p) ORV::GMemAlignedFree(p, __FILE__, __LINE__, __func__);
  p = nullptr;
}

// A track's runs as a file or blob holds them, checked but not yet copied.
struct SKD_RunsImage {
  int32_t m_iRuns = 0;
  // Both pointers lead into the reader's block, which must stay alive until the runs are copied.
  const uint8_t* m_pItems = nullptr;
  const uint8_t* m_pRepeats = nullptr;
};

bool ReplayParseRuns(CKD_ReplayReader& reader, int32_t runs, int32_t itemSize, int32_t limit, SKD_RunsImage* out) {
  // The range is checked before the multiplication, since a negative count would turn into a huge
  // size.
  if (runs < 0 || runs > limit) return false;
  out->m_iRuns = runs;
  out->m_pItems = reader.Take(static_cast<size_t>(runs) * static_cast<size_t>(itemSize));
  out->m_pRepeats = reader.Take(static_cast<size_t>(runs));
  if (!out->m_pItems || !out->m_pRepeats) return false;
  // Every run lasts 1 to 255 steps.
  for (int32_t i = 0; i < runs; ++i)
    if (out->m_pRepeats[i] == 0) return false;
  return true;
}

}  // namespace

CKD_Replay::CKD_Replay() = default;

CKD_Replay::~CKD_Replay() { FreeTracks(); }

// Live record pointers are dropped along with the buffers, so after this each new track needs its
// record set again before playback can reach a rider.
void CKD_Replay::FreeTracks() {
  for (SKD_Track& t : m_aTracks) {
    ReplayTrackFree(t.m_pBuffer);
    t = SKD_Track();
  }
  m_iTrackCount = 0;
  m_iItemSize = 0;
  m_iGhostSource = 0;
  m_iLapId = -1;
  m_iLapStartStep = 0;
  m_iRecordedSteps = 0;
  m_iPlayPosition = 0;
  m_iGhostSteps = 0;
  m_iMode = MODE_IDLE;
  m_bFullReported = false;
}

// Clears the track's own buffer, even while its item pointers lead to another track's. m_iItemSize
// must already be the size the buffer was allocated with.
void CKD_Replay::ClearTrackBuffer(SKD_Track& t) {
  if (t.m_pBuffer) std::memset(t.m_pBuffer, 0, ReplayTrackBytes(m_iItemSize));
}

// Only borrows the source's buffer; ownership stays with m_pBuffer. This lets a ghost race
// exchange the roles of two buffers without copying them.
void CKD_Replay::PointTrackAt(SKD_Track& t, const SKD_Track& source) {
  t.m_pItems = source.m_pBuffer;
  t.m_pRepeats = source.m_pBuffer ? source.m_pBuffer + static_cast<size_t>(m_iItemSize) * kMaxItems : nullptr;
}

bool CKD_Replay::AddTrack(int32_t itemSize, uint8_t* liveRecord) {
  if (itemSize <= 0 || itemSize > kMaxItemSize || m_iTrackCount >= kMaxTracks) return false;
  if (m_iTrackCount > 0 && itemSize != m_iItemSize) return false;
  // Allocated before any field changes, so a failure leaves the existing tracks and recordings
  // alone.
  uint8_t* buffer = ReplayTrackAlloc(itemSize);
  if (!buffer) return false;
  m_iItemSize = itemSize;
  SKD_Track& t = m_aTracks[m_iTrackCount++];
  t = SKD_Track();
  t.m_pBuffer = buffer;
  if (liveRecord) t.m_pLive = liveRecord;
  m_iGhostSource = 0;
  m_iLapId = -1;
  m_iLapStartStep = m_iRecordedSteps = m_iPlayPosition = 0;
  // Earlier tracks are wiped too, so add all tracks before recording starts.
  for (int32_t i = 0; i < m_iTrackCount; ++i) {
    ClearTrackBuffer(m_aTracks[i]);
    PointTrackAt(m_aTracks[i], m_aTracks[i]);
    m_aTracks[i].m_iItemCount = 0;
    m_aTracks[i].m_uRepeat = 0;
  }
  return true;
}

void CKD_Replay::SetLiveRecord(int32_t track, uint8_t* record) {
  if (track >= 0 && track < m_iTrackCount) m_aTracks[track].m_pLive = record;
}

// MODE_IDLE erases the recordings, while MODE_REWIND only returns the cursors to the start and
// keeps the buffers and the recorded step count. Playback therefore goes through MODE_REWIND
// first. The record and play modes themselves reset nothing, and MODE_GHOST_RACE leaves
// m_iLapStartStep alone because it holds the ghost's length.
void CKD_Replay::SetMode(int32_t mode) {
  if (mode == MODE_IDLE) {
    m_iLapId = -1;
    m_iLapStartStep = m_iRecordedSteps = m_iGhostSteps = 0;
    m_bFullReported = false;
    for (int32_t i = 0; i < m_iTrackCount; ++i) ClearTrackBuffer(m_aTracks[i]);
  }
  if (mode == MODE_IDLE || mode == MODE_REWIND) {
    m_iPlayPosition = 0;
    for (int32_t i = 0; i < m_iTrackCount; ++i) {
      SKD_Track& t = m_aTracks[i];
      t.m_iItemCount = 0;
      t.m_uRepeat = 0;
      PointTrackAt(t, t);
    }
  } else if (mode == MODE_GHOST_RACE) {
    m_iRecordedSteps = m_iPlayPosition = 0;
    for (int32_t i = 0; i < m_iTrackCount; ++i) m_aTracks[i].m_iItemCount = m_aTracks[i].m_uRepeat = 0;
  }
  m_iMode = mode;
}

// A new lap id keeps the steps recorded so far as the length of the lap just finished. Call it
// before SetMode zeroes that count: after 3000 recorded steps, m_iLapStartStep becomes 3000 and
// the following ghost race plays 3000 steps. The same id again changes nothing.
bool CKD_Replay::SetLapStart(int32_t lapId) {
  if (lapId == m_iLapId) return false;
  m_iLapId = lapId;
  m_iLapStartStep = m_iRecordedSteps;
  return true;
}

// Saves the cursors only, not the recorded runs or the live records. There is one saved position,
// so a second call replaces the first.
void CKD_Replay::SavePosition() {
  m_iSavedPlayPosition = m_iPlayPosition;
  for (int32_t i = 0; i < kMaxTracks; ++i) {
    m_aSaved[i].m_iItemCount = m_aTracks[i].m_iItemCount;
    m_aSaved[i].m_uRepeat = m_aTracks[i].m_uRepeat;
  }
}

void CKD_Replay::RestorePosition() {
  m_iPlayPosition = m_iSavedPlayPosition;
  for (int32_t i = 0; i < kMaxTracks; ++i) {
    m_aTracks[i].m_iItemCount = m_aSaved[i].m_iItemCount;
    m_aTracks[i].m_uRepeat = m_aSaved[i].m_uRepeat;
  }
}

// Adds one step to the current run or opens the next. Controls A, A, B give the runs A x 2 and B x
// 1; 600 equal steps give counts of 255, 255 and 90, as a count must fit a byte.
bool CKD_Replay::RecordTrack(SKD_Track& t) {
  // A new run is written at index + 1, so the last index reached is 19999. Once there, the track
  // takes no more steps, not even equal ones.
  if (!t.m_pItems || t.m_iItemCount >= kMaxItems - 1) return false;
  const size_t size = static_cast<size_t>(m_iItemSize);
  uint8_t* item = t.m_pItems + size * static_cast<size_t>(t.m_iItemCount);
  uint8_t* repeat = t.m_pRepeats + t.m_iItemCount;
  // A track without a live record stores zeros, so it still gains a step along with the others.
  // The array's 64 bytes are the reason item sizes may not exceed kMaxItemSize.
  static const uint8_t kNoControls[kMaxItemSize] = {};
  const uint8_t* live = t.m_pLive ? t.m_pLive : kNoControls;
  // Only the first step on a cleared buffer comes here; it fills run 0 without moving the cursor.
  if (*repeat == 0) {
    std::memcpy(item, live, size);
    *repeat = 1;
  } else if (*repeat != 255 && std::memcmp(live, item, size) == 0) {
    ++*repeat;
  } else {
    ++t.m_iItemCount;
    std::memcpy(item + size, live, size);
    repeat[1] = 1;
  }
  return true;
}

void CKD_Replay::PlayTrack(SKD_Track& t) {
  if (!t.m_pItems) return;
  // With counts 2 and 1, steps one and two raise m_uRepeat to 1 and 2, and step three moves on to
  // run 1.
  if (t.m_uRepeat < t.m_pRepeats[t.m_iItemCount]) {
    ++t.m_uRepeat;
  } else if (t.m_iItemCount < kMaxItems - 1) {
    ++t.m_iItemCount;
    // Starts at 1, not 0, because this step already uses the new run once.
    t.m_uRepeat = 1;
  }
  if (t.m_pLive)
    std::memcpy(t.m_pLive, t.m_pItems + static_cast<size_t>(m_iItemSize) * static_cast<size_t>(t.m_iItemCount),
                static_cast<size_t>(m_iItemSize));
}

bool CKD_Replay::StepReplay() {
  switch (m_iMode) {
    case MODE_RECORD: {
      bool full = false;
      // Each track is tried even after one has refused. A step that some tracks took and others
      // did not is left uncounted, so playback stops before it.
      for (int32_t i = 0; i < m_iTrackCount; ++i)
        if (!RecordTrack(m_aTracks[i])) full = true;
      if (full) {
        // The race goes on; the recording (and so its playback) ends here.
        if (!m_bFullReported) Physics::Report("track not full", "CKD_Replay::StepReplay", "replay track full");
        m_bFullReported = true;
        return true;
      }
      ++m_iRecordedSteps;
      return true;
    }
    case MODE_PLAY:
    case MODE_HIGHLIGHTS:
      // Ends by the step count, not by the runs; playing further would walk into zeroed runs and
      // clear the rider's controls.
      if (m_iPlayPosition >= m_iRecordedSteps) return false;
      for (int32_t i = 0; i < m_iTrackCount; ++i) PlayTrack(m_aTracks[i]);
      ++m_iPlayPosition;
      return true;
    case MODE_RECORD_GHOST:
    case MODE_GHOST_RACE:
      // Track 0 is recorded before the ghost's end is tested, so the lap goes on being recorded
      // after the ghost has finished. With a ghost of 3000 steps, call 3001 returns false but
      // still records.
      if (m_iTrackCount > 0 && RecordTrack(m_aTracks[0]))
        ++m_iRecordedSteps;
      else
        m_bFullReported = true;  // this lap is not whole
      if (m_iMode == MODE_RECORD_GHOST) return true;
      if (m_iPlayPosition < m_iLapStartStep) {
        if (m_iTrackCount > 1) PlayTrack(m_aTracks[1]);
        ++m_iPlayPosition;
        return true;
      }
      ++m_iPlayPosition;
      return false;
    default:
      return true;
  }
}

// The cursor is an index, hence the + 1, and the first repeat count tells an empty track from one
// with a single run. The result is the whole recording only while the cursor stands on the last
// run, as it does after recording; a rewind moves it back to run 0.
int32_t CKD_Replay::GetRunCount(int32_t track) const {
  if (track < 0 || track >= m_iTrackCount || !m_aTracks[track].m_pRepeats) return 0;
  const SKD_Track& t = m_aTracks[track];
  return t.m_pRepeats[0] == 0 ? 0 : t.m_iItemCount + 1;
}

int32_t CKD_Replay::GetRunRepeat(int32_t track, int32_t run) const {
  if (run < 0 || run >= GetRunCount(track)) return 0;
  return m_aTracks[track].m_pRepeats[run];
}

const uint8_t* CKD_Replay::GetRunItem(int32_t track, int32_t run) const {
  if (run < 0 || run >= GetRunCount(track)) return nullptr;
  return m_aTracks[track].m_pItems + static_cast<size_t>(m_iItemSize) * static_cast<size_t>(run);
}

// ------------------------------------------------------------- replay file

bool CKD_Replay::AcceptsTrackLayout(int32_t trackCount, int32_t itemSize) const {
  // With no tracks the item size is not looked at, and the load stores 0 for it.
  return trackCount >= 0 && trackCount <= kMaxTracks && (trackCount == 0 || (itemSize > 0 && itemSize <= kMaxItemSize));
}

bool CKD_Replay::Save(std::vector<uint8_t>* out) const {
  CKD_Backup::Save(out);
  KD_PutReplayI32(out, m_iTrackCount);
  KD_PutReplayI32(out, m_iItemSize);
  KD_PutReplayI32(out, m_iRecordedSteps);
  for (int32_t i = 0; i < m_iTrackCount; ++i) {
    const int32_t runs = GetRunCount(i);
    KD_PutReplayI32(out, runs);
    // Written from the buffer in use, which may be another track's. Nothing is padded: three runs
    // of 6 bytes take 4 + 18 + 3 bytes.
    KD_PutReplayBytes(out, m_aTracks[i].m_pItems, static_cast<size_t>(runs) * static_cast<size_t>(m_iItemSize));
    KD_PutReplayBytes(out, m_aTracks[i].m_pRepeats, static_cast<size_t>(runs));
  }
  return true;
}

bool CKD_Replay::LoadFromMemory(const uint8_t* data, size_t size, bool create) {
  // Everything is read and checked before anything changes.
  CKD_ReplayReader reader(data, size);
  SKD_BackupImage backup;
  if (!ParseBackup(reader, create, &backup)) return false;
  int32_t tracks = 0, itemSize = 0, steps = 0;
  if (!reader.ReadI32(&tracks) || !reader.ReadI32(&itemSize) || !reader.ReadI32(&steps)) return false;
  if (steps < 0) return false;
  if (create ? !AcceptsTrackLayout(tracks, itemSize) : (tracks != m_iTrackCount || (tracks > 0 && itemSize != m_iItemSize)))
    return false;
  SKD_RunsImage runs[kMaxTracks];
  for (int32_t i = 0; i < tracks; ++i) {
    int32_t n = 0;
    if (!reader.ReadI32(&n) || !ReplayParseRuns(reader, n, itemSize, kMaxItems, &runs[i])) return false;
  }
  // New buffers are allocated while the old ones still exist, so running out of memory costs
  // nothing but the load.
  uint8_t* fresh[kMaxTracks] = {};
  if (create) {
    for (int32_t i = 0; i < tracks; ++i) {
      if (!(fresh[i] = ReplayTrackAlloc(itemSize))) {
        for (uint8_t*& f : fresh) ReplayTrackFree(f);
        return false;
      }
    }
  }
  // The last step that can fail; from here on the old tracks may be replaced.
  if (!ApplyBackup(backup)) {
    for (uint8_t*& f : fresh) ReplayTrackFree(f);
    return false;
  }
  if (create) {
    // FreeTracks also zeroes the item size and track count, so both are set after it.
    FreeTracks();
    m_iItemSize = tracks > 0 ? itemSize : 0;
    m_iTrackCount = tracks;
    for (int32_t i = 0; i < tracks; ++i) m_aTracks[i].m_pBuffer = fresh[i];
  }
  // Needs the new sizes and buffers in place: it clears each buffer, so no old runs remain behind
  // shorter new ones, and points each track at its own. It also zeroes the step count, which is
  // therefore set afterwards.
  SetMode(MODE_IDLE);
  m_iLapStartStep = 0;
  m_iRecordedSteps = steps;
  m_iGhostSource = 0;
  const size_t repeatsAt = static_cast<size_t>(m_iItemSize) * kMaxItems;
  for (int32_t i = 0; i < tracks; ++i) {
    uint8_t* b = m_aTracks[i].m_pBuffer;
    std::memcpy(b, runs[i].m_pItems, static_cast<size_t>(runs[i].m_iRuns) * static_cast<size_t>(m_iItemSize));
    std::memcpy(b + repeatsAt, runs[i].m_pRepeats, static_cast<size_t>(runs[i].m_iRuns));
  }
  return true;
}

// ------------------------------------------------------------- ghost blob

int32_t CKD_Replay::GetBlobSize() const {
  // With S 772, Z 1152 and items of 6 bytes: 772 + 1152 + 12 + 19200 + 3200 + 16 = 24352.
  return m_iStateSize + m_iSlotSize + 12 + m_iItemSize * kMaxBlobItems + kMaxBlobItems + 16;
}

bool CKD_Replay::SaveBlob(uint8_t* blob, int32_t blobSize, int32_t track, int32_t* cursor, bool fillCursor) {
  if (!blob || blobSize != GetBlobSize()) {
    Physics::Report("blob size", "GhostData", "Wrong Buffer Size");
    return false;
  }
  if (track < 0 || track >= m_iTrackCount || track >= m_iSlotCount || !m_aTracks[track].m_pBuffer) return false;
  int32_t length = m_iRecordedSteps;
  // Track 0 follows the buffer being recorded: its counters give the runs.
  int32_t runs = GetRunCount(0);
  // A cursor filled at one moment lets a later call write that same length and run count, whatever
  // the counters have become since.
  if (cursor) {
    if (fillCursor) {
      cursor[0] = length;
      cursor[1] = runs;
    } else {
      length = cursor[0];
      runs = cursor[1];
    }
  }
  if (runs < 0 || runs > kMaxBlobItems) return false;
  std::vector<uint8_t> out;
  out.reserve(static_cast<size_t>(blobSize));
  KD_PutReplayI32(&out, m_iStateSize);
  // The slot count and the track count are written as 2 although one of each follows, because
  // LoadBlob accepts no other value.
  KD_PutReplayI32(&out, 2);
  KD_PutReplayI32(&out, m_iSlotSize);
  KD_PutReplayBytes(&out, m_pState, static_cast<size_t>(m_iStateSize));
  KD_PutReplayBytes(&out, m_apSlots[track], static_cast<size_t>(m_iSlotSize));
  KD_PutReplayI32(&out, 2);
  KD_PutReplayI32(&out, m_iItemSize);
  KD_PutReplayI32(&out, length);
  KD_PutReplayI32(&out, runs);
  const uint8_t* items = m_aTracks[track].m_pBuffer;
  KD_PutReplayBytes(&out, items, static_cast<size_t>(runs) * static_cast<size_t>(m_iItemSize));
  // The counts lie behind 20000 items in the buffer but directly behind the used ones in the blob.
  KD_PutReplayBytes(&out, items + static_cast<size_t>(m_iItemSize) * kMaxItems, static_cast<size_t>(runs));
  // This only pads: the limit of 3200 runs keeps the data within the blob size.
  out.resize(static_cast<size_t>(blobSize), 0);
  std::memcpy(blob, out.data(), out.size());
  return true;
}

bool CKD_Replay::LoadBlob(const uint8_t* blob, int32_t blobSize, int32_t track, const int32_t* cursor) {
  if (!blob || blobSize != GetBlobSize()) {
    Physics::Report("blob size", "GhostData", "Wrong Buffer Size");
    return false;
  }
  if (track < 0 || track >= m_iTrackCount || track >= m_iSlotCount) return false;
  CKD_ReplayReader reader(blob, static_cast<size_t>(blobSize));
  int32_t stateSize = 0, slots = 0, slotSize = 0, tracks = 0, itemSize = 0, length = 0, runs = 0;
  if (!reader.ReadI32(&stateSize) || !reader.ReadI32(&slots) || !reader.ReadI32(&slotSize)) return false;
  if (stateSize != m_iStateSize || slots != m_iSlotCount || slots != 2 || slotSize != m_iSlotSize) return false;
  const uint8_t* state = reader.Take(static_cast<size_t>(stateSize));
  const uint8_t* slot = reader.Take(static_cast<size_t>(slotSize));
  if (!state || !slot || !reader.ReadI32(&tracks) || !reader.ReadI32(&itemSize) || !reader.ReadI32(&length) ||
      !reader.ReadI32(&runs))
    return false;
  if (tracks != 2) Physics::Report("track count 2", "GhostData", "Wrong Number of Items");
  if (tracks != m_iTrackCount || itemSize != m_iItemSize) return false;
  // The cursor's values replace the stored ones and go through the same checks.
  if (cursor) {
    length = cursor[0];
    runs = cursor[1];
  }
  SKD_RunsImage image;
  if (length < 0 || !ReplayParseRuns(reader, runs, itemSize, kMaxBlobItems, &image)) return false;
  // Wipes both tracks, not just the one being loaded.
  SetMode(MODE_IDLE);
  if (m_pState && stateSize > 0) std::memcpy(m_pState, state, static_cast<size_t>(stateSize));
  std::memcpy(m_apSlots[track], slot, static_cast<size_t>(slotSize));
  m_iRecordedSteps = 0;
  // StepReplay plays the ghost up to m_iLapStartStep, so the length goes there, while the recorded
  // steps start from 0.
  m_iLapStartStep = length;
  m_iGhostSteps = length;
  uint8_t* b = m_aTracks[track].m_pBuffer;
  std::memcpy(b, image.m_pItems, static_cast<size_t>(runs) * static_cast<size_t>(itemSize));
  std::memcpy(b + static_cast<size_t>(itemSize) * kMaxItems, image.m_pRepeats, static_cast<size_t>(runs));
  // The value 2 makes StartRecording return early and so keep this ghost.
  if (!cursor) m_iGhostSource = 2;
  return true;
}
