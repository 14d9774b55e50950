// CKD_MenuScript: automation of the menus for tests and engineers. A file
// named by QRB09_MENU_SCRIPT holds steps, one a line ("#" starts a
// comment), each waiting until a page has taken input for some frames:
//
//   <page> <frames> key <KEY>     press and release a key (the key table's
//                                 name, "RETURN", "DOWN", ...)
//   <page> <frames> hold <KEY> <n>  press a key and keep it down for n
//                                 frames (the race's throttle, say); the
//                                 next steps run meanwhile
//   <page> <frames> png <file>    write the next drawn frame as a PNG
//   <page> <frames> texts         log the texts the page shows
//   <page> <frames> race          log the running race: its state and
//                                 clock, each bike's way from its grid
//                                 place, speed, laps and place, and the
//                                 frames drawn and wall seconds so far
//                                 (with QRB09_FRAME_STATS=N, also the
//                                 render side's work per frame since the
//                                 last race step, per pipeline section)
//   <page> <frames> opponents <n> set the quick race's computer riders
//                                 (0 to 26) for the races to come, as its
//                                 set-up keeps them (a short test race)
//   <page> <frames> idle <s>      the start page posts the attract demo
//                                 after s seconds without input (1 to
//                                 120), once
//   <page> <frames> attract <n>   the attract demos to come draw their
//                                 track and weather from seed n (0 to
//                                 2147483647): a test knows its demo
//   <page> <frames> distance <p>  set the quick race's distance, in per
//                                 cent of the track's full race (1 to 100)
//   <page> <frames> click <button>  press the page's button of that name
//                                 as a pointer's click would ("PCBTN_CONFIRM")
//   <page> <frames> sign <file>   make an empty file: a sign another copy
//                                 of the game waits for ("file:" below)
//   <page> <frames> autopilot     hand this machine's riders of the running
//                                 race to the race's autopilot (a race
//                                 whose peers steer too: online)
//   <page> <frames> limit <n>     the program's frame limit: it ends n
//                                 application frames from here (1 to
//                                 216000), as QRB09_EXIT_AFTER_FRAMES ends it
//   <page> <frames> quit          end the program as the quit dialog does
//   <page> <frames> deadline <s>  from here on, a step not taken within s
//                                 seconds of wall time ends the run: the
//                                 log says "gave up" and which step it was
//
// A page written "?<page>" makes its step optional: the page may not come
// (the podium when the player finished lower), and the step is dropped
// once the page of the next step that is not optional is ready.
// A key is held for a few frames, so that the window system's events are
// pumped and read while it is down, and let go before it repeats.
// The page is a movie's file name as the game loads it ("Menu\main_menu.mwf",
// letter case aside), "state:<name>" for the frames while the game flow
// rests in the state of that name ("state:Game"), "race:<n>" for the
// frames while the live race is in its state n ("race:7", racing; not
// while a recording of it plays back, as the highlights do), "lap:<n>"
// for the frames once some bike of the race has completed n laps (1 to
// 999), "file:<path>"
// for the frames while that file exists (two copies racing each other wait
// on each other's signs this way), or "-" for
// any frame whatever is shown (a wait of that many application frames).
// Keys go into the window system's event queue through
// the platform layer, so they take the whole input path; the frame is read
// back on the render side after the menus are drawn. Steps run in order;
// each log line starts "qrb2009: menu script". Without the variable
// nothing of this exists.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "engine/render/FrameWorkStats.h"

class CKD_ZPlayer;
class CKD_ZFlashFile;

namespace ORV {
class CRenderDevice;
}

class CKD_MenuScript {
 public:
  enum eKind { kKey, kPng, kTexts, kQuit, kHold, kRace, kOpponents, kSign, kClick, kDeadline, kDistance, kAutopilot, kIdle, kAttractSeed, kFrameLimit, kTelemetry };
  static constexpr int kMaxOpponents = 26;
  static constexpr int kMaxDeadlineSeconds = 3600;
  static constexpr char kOptionalMark = '?';
  static constexpr const char* kStatePrefix = "state:";
  static constexpr const char* kRacePrefix = "race:";
  static constexpr const char* kLapPrefix = "lap:";
  static constexpr const char* kMovedPrefix = "moved:";
  static constexpr const char* kFilePrefix = "file:";
  // The name of the state the game flow rests in ("" for none).
  using StateSource = std::string (*)(void* user);
  // A pressed key is let go at the end of the next frame, and no sooner
  // than a person's quickest tap after it went down: the input poll in
  // between sees it down and the menus take one press, as from a person's
  // hand. Held any longer, a slow frame lets the menus' key repeat fire
  // and the second press lands on the page the first one opened.
  static constexpr int kKeyHoldFrames = 1;
  static constexpr double kKeyTapSeconds = 0.04;
  struct SStep {
    std::string page;
    int frames = 0;
    eKind kind = kKey;
    std::string argument;
    int holdFrames = 0;  // hold: the frames the key stays down; opponents: the count;
                         // deadline: the seconds; distance: the per cent;
                         // idle: the seconds; attract: the seed; limit: the frames
    bool optional = false;
  };

  // Null without the variable, or when the file cannot be read (reported).
  static CKD_MenuScript* FromEnvironment(CKD_ZPlayer* player);
  // Steps from a script's text; false (with the line number in error) on
  // the first malformed line.
  static bool Parse(const std::string& text, std::vector<SStep>* steps, std::string* error);

  CKD_MenuScript(CKD_ZPlayer* player, std::vector<SStep> steps);
  ~CKD_MenuScript();
  CKD_MenuScript(const CKD_MenuScript&) = delete;
  CKD_MenuScript& operator=(const CKD_MenuScript&) = delete;

  // Where "state:" steps read the game flow's state; without one they never
  // match.
  void SetStateSource(StateSource source, void* user) {
    m_pfnState = source;
    m_pStateUser = user;
  }

  // Once per application frame, after the menus' frame. True when a quit
  // step asks the program to end, or a step missed its deadline.
  bool Frame();
  size_t GetStepIndex() const { return m_uStep; }
  // The frame limit a limit step asked for (frames from now), once; 0 when
  // none is pending.
  int TakeFrameLimit() {
    const int n = m_iFrameLimit;
    m_iFrameLimit = 0;
    return n;
  }
  bool HasGivenUp() const { return m_bGaveUp; }
  bool IsDone() const {
    return m_uStep >= m_oSteps.size() && m_oReleases.empty() && m_oHeld.empty() && !m_bPngPending.load();
  }

  // The texts of a movie's display list, in drawing order ("name: text").
  static std::vector<std::string> PageTexts(CKD_ZFlashFile* movie);
  // The running race as the race step logs it ("none" without a race).
  static std::vector<std::string> RaceLines();
  // The movies the player holds, each with whether it takes input and its
  // view is ready: what a step that gives up waited for.
  std::vector<std::string> MovieLines() const;
  // The most laps any bike of the running race has completed (0 without a
  // race).
  static int32_t LeadersLaps();
  // The shortest way any bike of the live race (not a recording played
  // back) has come from its grid place while the race runs (race state 7),
  // in metres; -1 without such a race.
  static float LeastWayFromGrid();
  // A step's deadline on a machine that has drawn `drawnFrames` in
  // `elapsedSeconds` since the script began: the script's deadlines hold at
  // kDeadlineReferenceFps and grow, up to four-fold, on a slower machine,
  // so a loaded machine is not taken for a page that never comes.
  static constexpr double kDeadlineReferenceFps = 5.0;
  static double ScaledDeadlineSeconds(int deadlineSeconds, uint32_t drawnFrames, double elapsedSeconds);

 private:
  static void AfterDraw(void* user, ORV::CRenderDevice* device);
  CKD_ZFlashFile* FindInputPage(const std::string& page) const;
  // Whether the step's page is on show now; *page is the input page a
  // movie step found (null for state, race, lap, file and "-" steps).
  bool IsStepPageReady(const SStep& step, CKD_ZFlashFile** page) const;
  void StartStep(size_t index);

  CKD_ZPlayer* m_poPlayer;
  StateSource m_pfnState = nullptr;
  void* m_pStateUser = nullptr;
  void (*m_pfnPreviousReport)(const char*) = nullptr;
  std::vector<SStep> m_oSteps;
  size_t m_uStep = 0;
  int m_iFramesOnPage = 0;
  // The deadline of each step's wait (0: none) and when the current step
  // began waiting (performance-counter ticks).
  int m_iDeadlineSeconds = 0;
  int64_t m_iStepStart = 0;
  int64_t m_iScriptStart = 0;
  bool m_bGaveUp = false;
  int m_iFrameLimit = 0;
  // A key held down: the frames left and the time (performance-counter
  // ticks) before it is let go.
  struct SHeldKey {
    std::string key;
    int frames = 0;
    int64_t until = 0;
  };
  std::vector<SHeldKey> m_oReleases;
  // Keys of hold steps: the steps after them do not wait for their release.
  std::vector<SHeldKey> m_oHeld;
  std::string m_strPngFile;
  std::atomic<bool> m_bPngPending{false};
  // Frames the menus drew (render side) and the count the last step saw: a
  // step's frames are drawn frames, since the update side may run passes
  // of its own while a loading screen is still on show.
  std::atomic<uint32_t> m_uDrawnFrames{0};
  uint32_t m_uSeenDrawnFrames = 0;
  // The render side's work totals at the last race step.
  ORV::CFrameWorkStats::SSnapshot m_oLastWork;
};
