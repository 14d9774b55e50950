// The window destroyed by another X client, on a virtual X server of the
// test's own: Xlib's default error handler would end the process at the
// next drawing; the platform instead stops drawing into it and reports the
// loss once as an event.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

#include "pl/gfx/framework.h"
#include "pl/gfx/window.h"

// Last: Xlib's macros (None, Bool, Status) would reach the headers above.
#include <SDL2/SDL.h>
#include <SDL2/SDL_syswm.h>
#include <X11/Xlib.h>

namespace {

// Xvfb on a free display, for the length of a test; "" when it cannot start.
class VirtualServer {
 public:
  VirtualServer() {
    int ready[2];
    if (pipe(ready) != 0) return;
    pid_ = fork();
    if (pid_ == 0) {
      close(ready[0]);
      const int quiet = open("/dev/null", O_WRONLY);
      if (quiet >= 0) dup2(quiet, 2);
      const std::string fd = std::to_string(ready[1]);
      execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "640x480x24", "-nolisten", "tcp",
             static_cast<char*>(nullptr));
      _exit(127);
    }
    close(ready[1]);
    char c;
    while (pid_ > 0 && read(ready[0], &c, 1) == 1 && c != '\n') display_ += c;
    close(ready[0]);
    if (!display_.empty()) display_ = ":" + display_;
  }
  ~VirtualServer() {
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      waitpid(pid_, nullptr, 0);
    }
  }
  const std::string& Display() const { return display_; }

 private:
  pid_t pid_ = -1;
  std::string display_;
};

// The window's life in a child process of its own: an Xlib error handler
// that ends the process shows as the child's exit code, and what the
// display libraries keep after they are unloaded stays out of this
// process's leak check. Exit codes: 0 reported once; 2 no window; 3 not
// reported; 4 reported more than once.
int RunWindowAndLoseIt(const std::string& display) {
  setenv("DISPLAY", display.c_str(), 1);
  setenv("SDL_VIDEODRIVER", "x11", 1);
  if (!pl::gfx::StartEvents()) return 2;
  pl::gfx::Framework& gfx = pl::gfx::Framework::Instance();
  gfx.SetBackend(pl::gfx::FrameworkBackend::WindowGL);
  pl::gfx::DeviceSettings settings;
  settings.width = 320;
  settings.height = 240;
  if (pl::gfx::Failed(gfx.CreateDevice(settings))) return 2;
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!SDL_GetWindowWMInfo(static_cast<SDL_Window*>(gfx.GetWindow()), &info) || info.subsystem != SDL_SYSWM_X11)
    return 2;
  // Another client takes the window away.
  Display* other = XOpenDisplay(display.c_str());
  if (!other) return 2;
  XDestroyWindow(other, info.info.x11.window);
  XSync(other, False);
  XCloseDisplay(other);
  int lost = 0;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (std::chrono::steady_clock::now() < deadline && lost == 0) {
    gfx.Present();
    pl::gfx::InputEvent e;
    while (pl::gfx::PollEvent(&e))
      if (e.kind == pl::gfx::EventKind::WindowLost) ++lost;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  // Later frames draw nothing and tell nothing more.
  for (int frame = 0; frame < 5; ++frame) {
    gfx.Present();
    pl::gfx::InputEvent e;
    while (pl::gfx::PollEvent(&e))
      if (e.kind == pl::gfx::EventKind::WindowLost) ++lost;
  }
  // The window goes in order: destroying the lost window must not end the
  // process either.
  gfx.Shutdown();
  pl::gfx::StopEvents();
  return lost == 0 ? 3 : lost == 1 ? 0 : 4;
}

TEST(WindowLost, AWindowDestroyedByAnotherClientIsReportedOnceAndNotDrawnInto) {
  VirtualServer server;
  if (server.Display().empty()) GTEST_SKIP() << "no Xvfb";
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) _exit(RunWindowAndLoseIt(server.Display()));
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status)) << "the child ended by signal " << WTERMSIG(status);
  if (WEXITSTATUS(status) == 2) GTEST_SKIP() << "no OpenGL window on the virtual server";
  EXPECT_EQ(WEXITSTATUS(status), 0) << "0: reported once; 1: Xlib ended the process; 3: not reported; 4: twice";
}

}  // namespace
