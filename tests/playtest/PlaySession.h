// PlaySession: the game as a player meets it, for the play-tests. A virtual
// X server of its own (Xvfb), the built Launcher started in a window on it
// with a settings folder of the test's, and an X client that types and
// clicks through XTest at human speed, closes the window as a window
// manager would, destroys it, or sends the program a signal. The game's log
// (stderr) is read line by line: the flow's states ("qrb2009: state ...")
// and the pages that take input ("qrb2009: pages taking input: ...", with
// QRB09_LOG_PAGES) are what the tests wait on, each with a deadline.
#pragma once

#include <chrono>
#include <condition_variable>
#include <fstream>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "pl/testing/window_session.h"

namespace playtest {

class PlaySession {
 public:
  // work: the test's own folder (settings, log, screenshots).
  explicit PlaySession(const std::string& work);
  ~PlaySession();  // ends whatever is still running

  // The X server, then the game in its window. False (with a reason in
  // Failure()) when either cannot start. The stored settings are those of
  // a small window (640 x 480); setup names menu-script steps that only
  // set stored race options (the quick race's riders and length), no keys.
  bool Start(const std::string& setup = "");
  const std::string& Failure() const { return m_failure; }

  // Waits until a log line holds text; false after the deadline.
  bool WaitLine(const std::string& text, double seconds);
  // Waits until the game flow enters one of states ("qrb2009: state X"),
  // counting the log's lines from line from on; the index of the state
  // entered first, or -1 after the deadline.
  int WaitState(const std::vector<std::string>& states, double seconds, size_t from = 0);
  // Waits until the pages taking input include page (a file name such as
  // "Menu\\main_menu.mwf"); false after the deadline.
  bool WaitPage(const std::string& page, double seconds);
  // Waits until page is the only one taking input (a page under a
  // question, or a loading page still up, would take keys too).
  bool WaitOnlyPage(const std::string& page, double seconds);
  // Waits until the pages taking input are no longer pages; false after
  // the deadline.
  bool WaitPagesChange(const std::string& pages, double seconds);
  // The pages that took input last ("none" between pages).
  std::string Pages();
  // The game flow's state entered last ("" before the first).
  std::string State();
  // Whether a log line held text so far.
  bool Saw(const std::string& text);
  // Lines logged so far.
  size_t LineCount();
  // The last count lines of the log but the page lines, one per line: what
  // a failure shows of where the game stood.
  std::string Tail(size_t count = 30);

  // Keys by X keysym name ("Return", "Escape", "Right", ...): a tap held
  // for holdMs, then a pause of gapMs as a player's fingers leave between
  // keys.
  void Tap(const char* key, int holdMs = 40, int gapMs = 250);
  void Press(const char* key);
  void Release(const char* key);
  // A click of the left button at a point of the page, in its 1280 x 720
  // units, as the window shows the page.
  void Click(int x, int y, int holdMs = 60);
  // Saves the screen as <work>/<name>.png; false when it cannot be read.
  bool Screenshot(const std::string& name);

  // The window manager's close (WM_DELETE_WINDOW), the X window destroyed
  // by another client, a signal to the program.
  bool CloseWindow();
  bool DestroyWindow();
  void Signal(int signal);

  // Waits for the program's end; false after the deadline. *code: its exit
  // code, or 128 + the signal that ended it.
  bool WaitExit(double seconds, int* code);
  const std::string& Work() const { return m_work; }
  const std::string& SettingsFolder() const { return m_settings; }

 private:
  bool FindWindow(double seconds);
  void TakeLine(const std::string& line);

  std::string m_work, m_settings, m_failure;
  pl::testing::WindowSession m_window;
  std::ofstream m_log;
  std::mutex m_lock;
  std::condition_variable m_changed;
  std::vector<std::string> m_lines;
  std::string m_pages = "none";
  std::string m_state;
};

}  // namespace playtest
