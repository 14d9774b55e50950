// CKD_Replay: a backup (the race's starting state) with up to two recorded
// tracks. A track is one rider's control record, taken once per fixed step
// from its live record and kept as runs of equal records: an item buffer of
// 20000 records and a buffer of 20000 repeat counts (1 to 255). Playing a
// track writes the runs back into the live record step by step. Because the
// race is deterministic at its fixed step, the starting state plus these
// records replay the whole race; computer riders need no track.
//
// The replay file continues the backup file (CKD_Backup.h):
//   track count T, item size I, recorded steps, then per track the run
//   count N, the N items and the N repeat counts.
// The ghost blob is the fixed-size block the save system keeps (24352
// bytes with the game's sizes): S, 2, Z, the state block, one slot, 2, I,
// the ghost length, N, the N items and N repeat counts, zeros to the end.
#pragma once

#include <cstdint>

#include "gamelib/vehicles/replay/CKD_Backup.h"

class CKD_Replay : public CKD_Backup {
 public:
  static constexpr int32_t kMaxTracks = 2;
  static constexpr int32_t kMaxItems = 20000;
  static constexpr int32_t kMaxBlobItems = 3200;
  static constexpr int32_t kMaxItemSize = 64;
  enum EMode : int32_t {
    MODE_RECORD = 1,        // record every track
    MODE_PLAY = 2,          // play every track
    MODE_HIGHLIGHTS = 3,    // play, jumping between highlight segments
    MODE_RECORD_GHOST = 4,  // record track 0 (a ghost lap)
    MODE_GHOST_RACE = 5,    // record track 0, play track 1
    MODE_REWIND = 6,        // (set only)
    MODE_IDLE = 7,          // (set only)
  };

  CKD_Replay();
  ~CKD_Replay() override;

  bool Save(std::vector<uint8_t>* out) const override;
  int32_t GetBlobSize() const override;
  // Without create the file's T and I must equal this replay's. A run count
  // above 20000, or more runs than the bytes there hold, fails the load;
  // a failed load leaves the replay as it was.
  bool LoadFromMemory(const uint8_t* data, size_t size, bool create) override;
  // The ghost blob of track `track` (0 or 1). With a cursor, fillCursor
  // stores (length, runs) into it, else it supplies them. False, with
  // nothing written, for a blob of the wrong size, more than 3200 runs or
  // no such track.
  bool SaveBlob(uint8_t* blob, int32_t blobSize, int32_t track, int32_t* cursor, bool fillCursor);
  // Loads a ghost blob into track `track` (its slot into slot `track`).
  // The blob must match this replay's sizes (two slots, two tracks); false,
  // with the replay unchanged, otherwise.
  bool LoadBlob(const uint8_t* blob, int32_t blobSize, int32_t track, const int32_t* cursor);

  // Refused for an item size of 0 or less (or above 64), a size other than
  // the first track's, or when two tracks exist. Clears the counters and
  // every track.
  bool AddTrack(int32_t itemSize, uint8_t* liveRecord);
  void SetLiveRecord(int32_t track, uint8_t* record);
  void SetMode(int32_t mode);
  int32_t GetMode() const { return m_iMode; }
  void FreeTracks();
  bool SetLapStart(int32_t lapId);
  void SavePosition();
  void RestorePosition();
  // One fixed step in the current mode; false when a playback has ended.
  bool StepReplay();

  int32_t GetTrackCount() const { return m_iTrackCount; }
  int32_t GetItemSize() const { return m_iItemSize; }
  int32_t GetRecordedSteps() const { return m_iRecordedSteps; }
  int32_t GetPlayPosition() const { return m_iPlayPosition; }
  int32_t GetLapStartStep() const { return m_iLapStartStep; }
  int32_t GetGhostSource() const { return m_iGhostSource; }
  // Runs recorded on a track (the current one included); 0 when none.
  int32_t GetRunCount(int32_t track) const;
  // The repeat count of run `run` of a track (0 outside).
  int32_t GetRunRepeat(int32_t track, int32_t run) const;
  const uint8_t* GetRunItem(int32_t track, int32_t run) const;
  // Whether a full track has stopped the recording.
  bool IsTrackFull() const { return m_bFullReported; }
  // The length in steps of the ghost lap in track 1 (a loaded ghost's or
  // one kept from track 0).
  int32_t GetGhostSteps() const { return m_iGhostSteps; }

 protected:
  struct SKD_Track {
    int32_t m_iItemCount = 0;     // index of the current run
    uint8_t m_uRepeat = 0;        // repeat counter while playing
    uint8_t* m_pLive = nullptr;   // bytes recorded or overwritten each step
    uint8_t* m_pBuffer = nullptr; // own: items (I x 20000) then repeats (20000)
    uint8_t* m_pItems = nullptr;  // the items in use (own or another track's)
    uint8_t* m_pRepeats = nullptr;
  };
  struct SKD_TrackPosition {
    int32_t m_iItemCount = 0;
    uint8_t m_uRepeat = 0;
  };
  bool RecordTrack(SKD_Track& t);
  void PlayTrack(SKD_Track& t);
  void ClearTrackBuffer(SKD_Track& t);
  void PointTrackAt(SKD_Track& t, const SKD_Track& source);
  virtual bool AcceptsTrackLayout(int32_t trackCount, int32_t itemSize) const;

  int32_t m_iGhostSource = 0;
  int32_t m_iLapId = -1;
  int32_t m_iLapStartStep = 0;
  int32_t m_iRecordedSteps = 0;
  int32_t m_iPlayPosition = 0;
  int32_t m_iTrackCount = 0;
  int32_t m_iItemSize = 0;
  SKD_Track m_aTracks[kMaxTracks];
  int32_t m_iSavedPlayPosition = 0;
  SKD_TrackPosition m_aSaved[kMaxTracks];
  int32_t m_iMode = MODE_IDLE;
  int32_t m_iGhostSteps = 0;
  bool m_bFullReported = false;
};
