// A program driven through its window, for the tests that play the game as
// a person does (built only with the tests, and only where X11, XTest and
// Xvfb exist): a virtual X server of the session's own, the program started
// on it with an environment of the test's, its output read line by line,
// and an X client that presses keys and the pointer's button through XTest,
// closes the window as a window manager would, destroys it as another
// client could, reads the screen back, and signals and reaps the program.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "pl/gfx/image.h"

namespace pl::testing {

class WindowSession {
 public:
  struct Program {
    std::string path;    // the executable
    std::string folder;  // where it runs
    std::vector<std::pair<std::string, std::string>> set;
    std::vector<std::string> unset;
  };
  struct Rect {
    int x = 0, y = 0, width = 0, height = 0;
  };
  // Each line the program writes (its output and its errors, one stream),
  // without the line end, on a thread of the session's.
  using LineSink = std::function<void(const std::string& line)>;

  WindowSession();
  ~WindowSession();  // ends the program (SIGKILL) and the server if still up
  WindowSession(const WindowSession&) = delete;
  WindowSession& operator=(const WindowSession&) = delete;

  // The virtual X server with one screen of that size. False with a reason.
  bool StartServer(int width, int height, std::string* failure);
  // The program on that server. False with a reason.
  bool StartProgram(const Program& program, LineSink sink, std::string* failure);
  // The program's largest viewable top-level window (by _NET_WM_PID),
  // waited for up to seconds.
  bool FindWindow(double seconds);
  Rect WindowRect() const;

  // A key by its X keysym name ("Return", "Escape", "Up", "x"), down or up;
  // the window gets the focus first.
  void Key(const char* keysym, bool down);
  // The pointer to a point of the screen; the left button down or up.
  void MovePointer(int x, int y);
  void Button(bool down);
  // The whole screen, 32-bit A8R8G8B8.
  bool Screenshot(pl::gfx::Image* image);

  // The window manager's close (WM_DELETE_WINDOW); the window destroyed by
  // this client.
  bool CloseWindow();
  bool DestroyWindow();

  // A signal to the program (SIGINT, SIGTERM, ...), while it runs.
  void Signal(int signal);
  // Waits for the program's end; false after the deadline. *code: its exit
  // code, or 128 + the signal that ended it.
  bool WaitExit(double seconds, int* code);
  // The program (SIGKILL), the output's reader and the server, in order.
  void Stop();

 private:
  struct State;
  std::unique_ptr<State> m_state;
};

}  // namespace pl::testing
