/*
 * Runs a program on a private Xvfb server and drives it from outside as an X client. The calls
 * build on each other: StartServer opens the display, StartProgram forks the program onto it, and
 * FindWindow picks the window that the focus, close and destroy requests then use. A reader thread
 * turns the program's output into lines for the sink, while the other work happens on the calling
 * thread. Process ids, the X connection, the window and the exit result live in State, which Stop
 * takes down in a fixed order.
 */
#include "pl/testing/window_session.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <thread>

// Last: Xlib's macros (None, Bool, Status) would reach the headers above.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

namespace pl::testing {

namespace {

using Clock = std::chrono::steady_clock;

void Pause(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

// Xlib's default error handler ends the test's process: a window the
// program took away while the session still looked at it is no failure.
int IgnoreXError(Display*, XErrorEvent*) { return 0; }

}  // namespace

// A pid above 0 means a started process, and window 0 means none found. The program's pid is kept
// after its end, so exited must be checked before signalling or waiting on it.
struct WindowSession::State {
  pid_t server = -1, program = -1;
  std::string display;
  Display* x = nullptr;
  Window window = 0;
  Rect rect;
  bool exited = false;
  int exitCode = -1;
  std::thread reader;
};

WindowSession::WindowSession() : m_state(std::make_unique<State>()) {}

WindowSession::~WindowSession() { Stop(); }

bool WindowSession::StartServer(int width, int height, std::string* failure) {
  // The handler is global to the process, so it also covers any other X connection the test holds.
  XSetErrorHandler(&IgnoreXError);
  int ready[2];
  if (pipe(ready) != 0) {
    *failure = "no pipe";
    return false;
  }
  // Depth 24 gives the 8 bits a colour that Screenshot unpacks; 640 by 480 becomes "640x480x24".
  const std::string screen = std::to_string(width) + "x" + std::to_string(height) + "x24";
  m_state->server = fork();
  if (m_state->server == 0) {
    close(ready[0]);
    const int quiet = open("/dev/null", O_WRONLY);
    if (quiet >= 0) {
      dup2(quiet, 1);
      dup2(quiet, 2);
    }
    const std::string fd = std::to_string(ready[1]);
    // With -displayfd the server picks a free display number itself and writes it to the pipe, so
    // sessions running side by side do not collide. -noreset keeps it from resetting when its last
    // client leaves.
    execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", screen.c_str(), "-nolisten", "tcp", "-noreset",
           static_cast<char*>(nullptr));
    // _exit skips the exit handlers and buffered output copied from the test process.
    _exit(127);
  }
  // While this process held the write end, the read below would not see the end of the pipe if
  // Xvfb failed to start.
  close(ready[1]);
  // Xvfb writes its display number once it takes clients.
  std::string number;
  char c;
  while (read(ready[0], &c, 1) == 1 && c != '\n') number += c;
  close(ready[0]);
  if (m_state->server < 0 || number.empty()) {
    *failure = "Xvfb did not start";
    return false;
  }
  // Reading "99" and a line end from the pipe gives ":99".
  m_state->display = ":" + number;
  m_state->x = XOpenDisplay(m_state->display.c_str());
  if (!m_state->x) {
    *failure = "cannot open display " + m_state->display;
    return false;
  }
  return true;
}

bool WindowSession::StartProgram(const Program& program, LineSink sink, std::string* failure) {
  if (!m_state->x) {
    *failure = "no X server";
    return false;
  }
  int log[2];
  if (pipe(log) != 0) {
    *failure = "no pipe";
    return false;
  }
  m_state->program = fork();
  if (m_state->program == 0) {
    close(log[0]);
    // Output and errors share one pipe, so their lines arrive in the order written.
    dup2(log[1], 1);
    dup2(log[1], 2);
    close(log[1]);
    // The fork has already succeeded by now, so StartProgram still answers true; WaitExit reports
    // 126 for a bad folder and 127 for a program that could not be run.
    if (!program.folder.empty() && chdir(program.folder.c_str()) != 0) _exit(126);
    // As started from a terminal: a test runner started in the background
    // may pass SIGINT on ignored, and the program keeps what it inherits.
    signal(SIGINT, SIG_DFL);
    signal(SIGTERM, SIG_DFL);
    setenv("DISPLAY", m_state->display.c_str(), 1);
    // Applied after DISPLAY, so the test can replace it; a name both set and unset ends up unset.
    for (const auto& [name, value] : program.set) setenv(name.c_str(), value.c_str(), 1);
    for (const std::string& name : program.unset) unsetenv(name.c_str());
    execl(program.path.c_str(), program.path.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  // The reader stops at the end of the pipe, which comes only when all write ends are closed;
  // keeping this one would hang the join in Stop.
  close(log[1]);
  if (m_state->program < 0) {
    close(log[0]);
    *failure = "cannot start " + program.path;
    return false;
  }
  // The sink runs on this thread, so whatever it shares with the test needs its own locking.
  m_state->reader = std::thread([fd = log[0], sink = std::move(sink)] {
    std::string line;
    char buffer[4096];
    for (;;) {
      const ssize_t n = read(fd, buffer, sizeof buffer);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      // A line may span reads: "ab" followed by "c\nd" yields "abc", and "d" waits for its line
      // end or the end of the output.
      for (ssize_t i = 0; i < n; ++i) {
        if (buffer[i] != '\n') {
          line += buffer[i];
          continue;
        }
        sink(line);
        line.clear();
      }
    }
    if (!line.empty()) sink(line);
    close(fd);
  });
  return true;
}

// Looks through the root's children every 50 ms until one matches. With seconds at 0 the deadline
// has already passed and no look is taken.
bool WindowSession::FindWindow(double seconds) {
  Display* d = m_state->x;
  if (!d) return false;
  const Atom pidAtom = XInternAtom(d, "_NET_WM_PID", False);
  const auto deadline = Clock::now() + std::chrono::duration<double>(seconds);
  while (Clock::now() < deadline) {
    Window root = 0, parent = 0, *children = nullptr;
    unsigned count = 0;
    long best = 0;
    if (XQueryTree(d, DefaultRootWindow(d), &root, &parent, &children, &count)) {
      for (unsigned i = 0; i < count; ++i) {
        Atom type = 0;
        int format = 0;
        unsigned long items = 0, after = 0;
        unsigned char* data = nullptr;
        if (XGetWindowProperty(d, children[i], pidAtom, 0, 1, False, XA_CARDINAL, &type, &format, &items, &after,
                               &data) != Success ||
            !data)
          continue;
        // Xlib returns 32-bit property items as an array of long, even where long is 64 bits wide.
        const long pid = items ? *reinterpret_cast<long*>(data) : -1;
        XFree(data);
        XWindowAttributes a;
        if (pid != m_state->program || !XGetWindowAttributes(d, children[i], &a) || a.map_state != IsViewable)
          continue;
        // Only a strictly larger area wins: 800x600 (480000) replaces 200x100 (20000), and a tie
        // keeps the earlier window.
        if (static_cast<long>(a.width) * a.height <= best) continue;
        best = static_cast<long>(a.width) * a.height;
        m_state->window = children[i];
        m_state->rect = Rect{a.x, a.y, a.width, a.height};
      }
      if (children) XFree(children);
    }
    if (m_state->window) return true;
    Pause(50);
  }
  return false;
}

WindowSession::Rect WindowSession::WindowRect() const { return m_state->rect; }

void WindowSession::Key(const char* keysym, bool down) {
  Display* d = m_state->x;
  if (!d) return;
  // StartServer runs no window manager that would hand out the focus, so it is set here, on the
  // press only.
  if (down && m_state->window) XSetInputFocus(d, m_state->window, RevertToPointerRoot, CurrentTime);
  // An unknown name gives code 0 and sends nothing. Only the key itself is pressed, with no Shift
  // added, so "A" and "a" press the same key.
  const KeyCode code = XKeysymToKeycode(d, XStringToKeysym(keysym));
  if (!code) return;
  XTestFakeKeyEvent(d, code, down ? True : False, CurrentTime);
  // Without the flush the request could sit in Xlib's buffer, as no event loop runs here.
  XFlush(d);
}

void WindowSession::MovePointer(int x, int y) {
  Display* d = m_state->x;
  if (!d) return;
  if (m_state->window) XSetInputFocus(d, m_state->window, RevertToPointerRoot, CurrentTime);
  XTestFakeMotionEvent(d, DefaultScreen(d), x, y, CurrentTime);
  XFlush(d);
}

void WindowSession::Button(bool down) {
  Display* d = m_state->x;
  if (!d) return;
  XTestFakeButtonEvent(d, 1, down ? True : False, CurrentTime);
  XFlush(d);
}

bool WindowSession::Screenshot(pl::gfx::Image* image) {
  Display* d = m_state->x;
  if (!d || !image) return false;
  const int w = DisplayWidth(d, DefaultScreen(d)), h = DisplayHeight(d, DefaultScreen(d));
  XImage* shot = XGetImage(d, DefaultRootWindow(d), 0, 0, static_cast<unsigned>(w), static_cast<unsigned>(h),
                           AllPlanes, ZPixmap);
  if (!shot) return false;
  pl::gfx::InitImage(image, pl::gfx::ResourceType::Texture, pl::gfx::Format::A8R8G8B8, static_cast<uint32_t>(w),
                     static_cast<uint32_t>(h), 1, 1);
  pl::gfx::Image::Level& level = image->At(0, 0);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const unsigned long p = XGetPixel(shot, x, y);
      uint8_t* out = &level.data[static_cast<size_t>(y) * level.pitch + static_cast<size_t>(x) * 4];
      // A pixel of 0x336699 is stored as 99 66 33 FF: blue first, with alpha filled in because the
      // screen has none.
      out[0] = static_cast<uint8_t>(p & 0xFF);
      out[1] = static_cast<uint8_t>((p >> 8) & 0xFF);
      out[2] = static_cast<uint8_t>((p >> 16) & 0xFF);
      out[3] = 0xFF;
    }
  XDestroyImage(shot);
  return true;
}

bool WindowSession::CloseWindow() {
  Display* d = m_state->x;
  if (!d || !m_state->window) return false;
  XEvent e;
  std::memset(&e, 0, sizeof e);
  e.xclient.type = ClientMessage;
  e.xclient.window = m_state->window;
  e.xclient.message_type = XInternAtom(d, "WM_PROTOCOLS", False);
  e.xclient.format = 32;
  e.xclient.data.l[0] = static_cast<long>(XInternAtom(d, "WM_DELETE_WINDOW", False));
  e.xclient.data.l[1] = CurrentTime;
  // True means the request was sent; the program may still ignore it or close later.
  const bool sent = XSendEvent(d, m_state->window, False, NoEventMask, &e) != 0;
  XFlush(d);
  return sent;
}

bool WindowSession::DestroyWindow() {
  Display* d = m_state->x;
  if (!d || !m_state->window) return false;
  XDestroyWindow(d, m_state->window);
  // Waits until the server has handled the request, so the window is gone on return. Clearing it
  // lets FindWindow look for another.
  XSync(d, False);
  m_state->window = 0;
  return true;
}

void WindowSession::Signal(int number) {
  if (m_state->program > 0 && !m_state->exited) kill(m_state->program, number);
}

bool WindowSession::WaitExit(double seconds, int* code) {
  const auto deadline = Clock::now() + std::chrono::duration<double>(seconds);
  while (!m_state->exited) {
    if (m_state->program <= 0) return false;
    int status = 0;
    // Polls without blocking, and at least once even with seconds at 0. The result is kept, since
    // a process can be reaped only once.
    const pid_t done = waitpid(m_state->program, &status, WNOHANG);
    if (done == m_state->program) {
      m_state->exited = true;
      // A program ended by SIGTERM (15) gives 143.
      m_state->exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
      break;
    }
    if (Clock::now() > deadline) return false;
    Pause(20);
  }
  if (code) *code = m_state->exitCode;
  return true;
}

void WindowSession::Stop() {
  if (!m_state) return;
  if (m_state->program > 0 && !m_state->exited) {
    kill(m_state->program, SIGKILL);
    waitpid(m_state->program, nullptr, 0);
    m_state->exited = true;
  }
  // Joined after the program's end, which closes its side of the pipe and lets the reader finish.
  if (m_state->reader.joinable()) m_state->reader.join();
  if (m_state->x) {
    // Closed before the server goes, because Xlib ends the whole process when it finds its
    // connection broken.
    XCloseDisplay(m_state->x);
    m_state->x = nullptr;
  }
  if (m_state->server > 0) {
    kill(m_state->server, SIGTERM);
    waitpid(m_state->server, nullptr, 0);
    m_state->server = -1;
  }
}

}  // namespace pl::testing
