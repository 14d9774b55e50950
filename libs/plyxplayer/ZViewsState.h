// CKD_ZViewsState: what dialog screens save of the other movies around a
// dialog: for up to 15 movies, their input, navigation lock, visibility,
// running state and view-update suspension. AddFile saves a movie's state
// and then applies the flags (1 input off, 2 navigation locked, 4 hidden,
// 8 paused, 0x10 view updates suspended); Restore puts it back.
#pragma once

class CKD_ZFlashFile;

class CKD_ZViewsState {
 public:
  static constexpr int kMaxEntries = 15;
  enum : int { kInputOff = 1, kNavigationLocked = 2, kHidden = 4, kPaused = 8, kViewUpdatesSuspended = 0x10 };

  // False (reported) when all 15 entries are taken: nothing is stored and
  // the movie is left as it is.
  bool AddFile(CKD_ZFlashFile* movie, int flags);
  void Restore(CKD_ZFlashFile* movie);
  void Clear();
  int GetCount() const;

 private:
  struct SEntry {
    CKD_ZFlashFile* movie;
    bool inputEnabled;
    bool navigationLocked;
    bool visible;
    bool wasRunning;
    bool viewUpdatesSuspended;
  };
  SEntry m_aEntries[kMaxEntries] = {};
};
