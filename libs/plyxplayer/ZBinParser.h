// CKD_ZBinParser: owns the bytes of one open menu movie and plays its
// timelines record by record: the main timeline, and the nested timeline of
// each placed sprite instance (whose position lives in its
// SKD_ZSpriteState). Records are read in place from the one file buffer;
// every record header, length and string is checked against the bytes of
// its timeline before use, and a record that does not fit ends the
// timeline as its end record would.
#pragma once

#include <cstdint>

#include "libs/plyxplayer/ZBinAction.h"
#include "libs/plyxplayer/ZBinButton.h"
#include "libs/plyxplayer/ZBinControl.h"
#include "libs/plyxplayer/ZBinDisplayList.h"
#include "libs/plyxplayer/ZBinShape.h"
#include "libs/plyxplayer/ZBinSound.h"
#include "libs/plyxplayer/ZBinSprite.h"
#include "libs/plyxplayer/ZBinText.h"

class CKD_ZFlashFile;
struct SKD_ZSpriteState;
struct SKD_ZTagRecord;

class CKD_ZBinParser {
 public:
  explicit CKD_ZBinParser(CKD_ZFlashFile* movie);
  ~CKD_ZBinParser();
  CKD_ZBinParser(const CKD_ZBinParser&) = delete;
  CKD_ZBinParser& operator=(const CKD_ZBinParser&) = delete;

  // Reads the file through the engine's file functions (the game's file
  // system once installed) and checks its header.
  bool Open(const char* path);
  // The same over bytes in memory (copied into the parser's own buffer).
  bool OpenBytes(const void* data, uint32_t size);
  void Close();
  // Runs the next frame of a timeline (null: the main timeline); answers
  // its frame counter, or -1 when it stands at its end.
  int Parse(SKD_ZSpriteState* timeline);
  void GoToFrame(unsigned frame, SKD_ZSpriteState* timeline);
  int FindLabel(const char* name, SKD_ZSpriteState* timeline);
  void GoToLabel(const char* name, SKD_ZSpriteState* timeline);
  void Rewind();
  void OnFrameLabel(const char* name);

  // For the record readers.
  SKD_ZSpriteState* GetCurrentTimeline() const { return m_poCurrent; }
  // Buttons read their action lists through it.
  CKD_ZBinAction& GetActionReader() { return m_oAction; }
  bool IsSeeking() const { return m_bSeeking != 0; }
  void SetFrameCounter(uint16_t counter);
  void MarkBroken(const char* why);
  const uint8_t* GetData() const { return m_pData; }
  uint32_t GetSize() const { return m_uSize; }
  CKD_ZFlashFile* GetMovie() const { return m_poMovie; }
  float GetFrameRate() const;

  uint16_t GetMainFrameCounter() const { return m_uMainFrame; }
  bool IsMainStopped() const { return m_bMainStopped != 0; }
  void SetMainStopped(bool stopped) { m_bMainStopped = stopped ? 1 : 0; }
  bool IsOpen() const { return m_pData != nullptr; }
  // The movie's records do not hold together: its main timeline is cut
  // short (no end record) or a record runs past its timeline, found when
  // the movie was opened or while it played. Each is reported once found;
  // what can be read still plays.
  bool IsDamaged() const { return m_bDamaged; }

  // Reads the record header at pos within [pos, end): 1 a record, 0 the end
  // of the timeline (an end record, or no bytes left), -1 a record that
  // does not fit.
  static int ReadRecord(const uint8_t* pos, const uint8_t* end, SKD_ZTagRecord* record);

 private:
  struct STimeline {
    const uint8_t** readPosition;
    uint16_t* frameCounter;
    bool* stopped;
    const uint8_t* first;
    const uint8_t* end;
  };
  bool Timeline(SKD_ZSpriteState* timeline, STimeline* out);
  bool CheckHeader();
  void RegisterAfterSeek();

  CKD_ZFlashFile* m_poMovie;
  uint16_t m_uMainFrame = 0;
  bool m_bMainStopped = false;
  uint8_t m_bSeeking = 0;
  SKD_ZSpriteState* m_poCurrent = nullptr;
  uint8_t* m_pData = nullptr;
  uint32_t m_uSize = 0;
  CKD_ZBinDisplayList m_oDisplayList;
  CKD_ZBinControl m_oControl;
  CKD_ZBinSprite m_oSprite;
  CKD_ZBinShape m_oShape;
  CKD_ZBinAction m_oAction;
  CKD_ZBinSound m_oSound;
  CKD_ZBinText m_oText;
  CKD_ZBinButton m_oButton;
  const uint8_t* m_pMainRead = nullptr;
  const uint8_t* m_pMainFirst = nullptr;
  // Set by readers during one record: the timeline ends, or reads on at a
  // new position (the closing frame).
  bool m_bBroken = false;
  const uint8_t* m_pJump = nullptr;
  bool m_bDamaged = false;
};
