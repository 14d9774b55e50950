#include "PlaySession.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>

#include "pl/gfx/image.h"

// Last: Xlib's macros (None, Bool, Status) would reach the headers above.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

namespace playtest {

namespace {

using Clock = std::chrono::steady_clock;

Display* X(void* display) { return static_cast<Display*>(display); }

void Pause(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

// The folder the launcher lives in (it runs from there, beside its data).
std::string FolderOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string(".") : path.substr(0, slash);
}

// Xlib's default error handler ends the test's process: a window the game
// took away while the test still looked at it is no failure of the test.
int IgnoreXError(Display*, XErrorEvent*) { return 0; }

}  // namespace

PlaySession::PlaySession(const std::string& work) : m_work(work), m_settings(work + "/data") {
  std::string command = "rm -rf '" + work + "' && mkdir -p '" + m_settings + "'";
  if (std::system(command.c_str()) != 0) m_failure = "cannot make " + work;
}

PlaySession::~PlaySession() { Stop(); }

bool PlaySession::Start() {
  if (!m_failure.empty()) return false;
  XSetErrorHandler(&IgnoreXError);
  return StartServer() && StartGame() && FindWindow(240.0);
}

bool PlaySession::StartServer() {
  int ready[2];
  if (pipe(ready) != 0) {
    m_failure = "no pipe";
    return false;
  }
  m_server = fork();
  if (m_server == 0) {
    close(ready[0]);
    const int quiet = open("/dev/null", O_WRONLY);
    if (quiet >= 0) {
      dup2(quiet, 1);
      dup2(quiet, 2);
    }
    const std::string fd = std::to_string(ready[1]);
    execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1024x768x24", "-nolisten", "tcp", "-noreset",
           static_cast<char*>(nullptr));
    _exit(127);
  }
  close(ready[1]);
  // Xvfb writes its display number once it takes clients.
  std::string number;
  char c;
  while (read(ready[0], &c, 1) == 1 && c != '\n') number += c;
  close(ready[0]);
  if (m_server < 0 || number.empty()) {
    m_failure = "Xvfb did not start";
    return false;
  }
  m_display = std::atoi(number.c_str());
  const std::string name = ":" + number;
  m_x = XOpenDisplay(name.c_str());
  if (!m_x) {
    m_failure = "cannot open display " + name;
    return false;
  }
  return true;
}

bool PlaySession::StartGame() {
  const char* launcher = std::getenv("PLAYTEST_LAUNCHER");
  if (!launcher || !*launcher) {
    m_failure = "PLAYTEST_LAUNCHER is not set";
    return false;
  }
  int log[2];
  if (pipe(log) != 0) {
    m_failure = "no pipe";
    return false;
  }
  m_game = fork();
  if (m_game == 0) {
    close(log[0]);
    dup2(log[1], 1);
    dup2(log[1], 2);
    close(log[1]);
    if (chdir(FolderOf(launcher).c_str()) != 0) _exit(126);
    // As started from a terminal: a test runner started in the background
    // may pass SIGINT on ignored, and the game keeps what it inherits.
    signal(SIGINT, SIG_DFL);
    signal(SIGTERM, SIG_DFL);
    const std::string display = ":" + std::to_string(m_display);
    setenv("DISPLAY", display.c_str(), 1);
    setenv("XDG_DATA_HOME", m_settings.c_str(), 1);
    setenv("SDL_VIDEODRIVER", "x11", 1);
    setenv("PL_GFX_BACKEND", "window", 1);
    // The settings dialog takes what it shows, as a player who presses OK.
    setenv("QRB09_SETUP_DIALOG", "confirm", 1);
    setenv("QRB09_LOG_PAGES", "1", 1);
    unsetenv("WAYLAND_DISPLAY");
    unsetenv("QRB09_MENU_SCRIPT");
    unsetenv("QRB09_EXIT_AFTER_FRAMES");
    execl(launcher, launcher, static_cast<char*>(nullptr));
    _exit(127);
  }
  close(log[1]);
  if (m_game < 0) {
    m_failure = "cannot start the launcher";
    return false;
  }
  m_reader = std::thread([this, fd = log[0]] { ReadLog(fd); });
  return true;
}

void PlaySession::ReadLog(int fd) {
  std::ofstream file(m_work + "/game.log");
  std::string line;
  char buffer[4096];
  for (;;) {
    const ssize_t n = read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    for (ssize_t i = 0; i < n; ++i) {
      if (buffer[i] != '\n') {
        line += buffer[i];
        continue;
      }
      file << line << '\n';
      std::lock_guard<std::mutex> lock(m_lock);
      static const std::string kPages = "qrb2009: pages taking input: ";
      const size_t at = line.find(kPages);
      if (at != std::string::npos) m_pages = line.substr(at + kPages.size());
      m_lines.push_back(line);
      line.clear();
      m_changed.notify_all();
    }
    file.flush();
  }
  close(fd);
}

bool PlaySession::WaitLine(const std::string& text, double seconds) {
  std::unique_lock<std::mutex> lock(m_lock);
  size_t seen = 0;
  return m_changed.wait_for(lock, std::chrono::duration<double>(seconds), [&] {
    for (; seen < m_lines.size(); ++seen)
      if (m_lines[seen].find(text) != std::string::npos) return true;
    return false;
  });
}

bool PlaySession::WaitPage(const std::string& page, double seconds) {
  std::unique_lock<std::mutex> lock(m_lock);
  return m_changed.wait_for(lock, std::chrono::duration<double>(seconds),
                            [&] { return m_pages.find(page) != std::string::npos; });
}

std::string PlaySession::Pages() {
  std::lock_guard<std::mutex> lock(m_lock);
  return m_pages;
}

bool PlaySession::Saw(const std::string& text) {
  std::lock_guard<std::mutex> lock(m_lock);
  for (const std::string& line : m_lines)
    if (line.find(text) != std::string::npos) return true;
  return false;
}

size_t PlaySession::LineCount() {
  std::lock_guard<std::mutex> lock(m_lock);
  return m_lines.size();
}

bool PlaySession::FindWindow(double seconds) {
  // The game's window: the largest viewable top-level window of its
  // process (the settings dialog, confirmed as it opens, comes and goes
  // first).
  if (!WaitLine("qrb2009: game flow started", seconds)) {
    m_failure = "the game flow did not start";
    return false;
  }
  Display* d = X(m_x);
  const Atom pidAtom = XInternAtom(d, "_NET_WM_PID", False);
  const auto deadline = Clock::now() + std::chrono::duration<double>(seconds);
  while (Clock::now() < deadline) {
    Window root = 0, parent = 0, *children = nullptr;
    unsigned count = 0;
    int best = 0;
    if (XQueryTree(d, DefaultRootWindow(d), &root, &parent, &children, &count)) {
      for (unsigned i = 0; i < count; ++i) {
        Atom type = 0;
        int format = 0;
        unsigned long items = 0, after = 0;
        unsigned char* data = nullptr;
        if (XGetWindowProperty(d, children[i], pidAtom, 0, 1, False, XA_CARDINAL, &type, &format, &items, &after,
                               &data) != Success || !data)
          continue;
        const long pid = items ? *reinterpret_cast<long*>(data) : -1;
        XFree(data);
        XWindowAttributes a;
        if (pid != m_game || !XGetWindowAttributes(d, children[i], &a) || a.map_state != IsViewable) continue;
        if (a.width * a.height <= best) continue;
        best = a.width * a.height;
        m_window = children[i];
        m_windowX = a.x;
        m_windowY = a.y;
        m_windowW = a.width;
        m_windowH = a.height;
      }
      if (children) XFree(children);
    }
    if (m_window) return true;
    Pause(50);
  }
  m_failure = "no window of the game";
  return false;
}

void PlaySession::MovePointerInside() {
  Display* d = X(m_x);
  XTestFakeMotionEvent(d, DefaultScreen(d), m_windowX + m_windowW / 2, m_windowY + m_windowH - 4, CurrentTime);
  XSetInputFocus(d, m_window, RevertToPointerRoot, CurrentTime);
  XFlush(d);
}

void PlaySession::Press(const char* key) {
  Display* d = X(m_x);
  if (!d) return;
  MovePointerInside();
  const KeyCode code = XKeysymToKeycode(d, XStringToKeysym(key));
  if (!code) return;
  XTestFakeKeyEvent(d, code, True, CurrentTime);
  XFlush(d);
}

void PlaySession::Release(const char* key) {
  Display* d = X(m_x);
  if (!d) return;
  const KeyCode code = XKeysymToKeycode(d, XStringToKeysym(key));
  if (!code) return;
  XTestFakeKeyEvent(d, code, False, CurrentTime);
  XFlush(d);
}

void PlaySession::Tap(const char* key, int holdMs, int gapMs) {
  Press(key);
  Pause(holdMs);
  Release(key);
  Pause(gapMs);
}

void PlaySession::Click(int x, int y, int holdMs) {
  Display* d = X(m_x);
  if (!d || !m_window) return;
  // The page fills the window's height; a window narrower than 16:9 shows
  // the middle of its width (960 of 1280 units on 4:3).
  const double scale = m_windowH / 720.0;
  const double offset = (1280.0 - m_windowW / scale) / 2.0;
  const int px = m_windowX + static_cast<int>((x - offset) * scale);
  const int py = m_windowY + static_cast<int>(y * scale);
  XSetInputFocus(d, m_window, RevertToPointerRoot, CurrentTime);
  XTestFakeMotionEvent(d, DefaultScreen(d), px, py, CurrentTime);
  XFlush(d);
  Pause(30);
  XTestFakeButtonEvent(d, 1, True, CurrentTime);
  XFlush(d);
  Pause(holdMs);
  XTestFakeButtonEvent(d, 1, False, CurrentTime);
  XFlush(d);
}

bool PlaySession::Screenshot(const std::string& name) {
  Display* d = X(m_x);
  if (!d) return false;
  const int w = DisplayWidth(d, DefaultScreen(d)), h = DisplayHeight(d, DefaultScreen(d));
  XImage* shot = XGetImage(d, DefaultRootWindow(d), 0, 0, static_cast<unsigned>(w), static_cast<unsigned>(h),
                           AllPlanes, ZPixmap);
  if (!shot) return false;
  pl::gfx::Image image;
  pl::gfx::InitImage(&image, pl::gfx::ResourceType::Texture, pl::gfx::Format::A8R8G8B8, static_cast<uint32_t>(w),
                     static_cast<uint32_t>(h), 1, 1);
  pl::gfx::Image::Level& level = image.At(0, 0);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const unsigned long p = XGetPixel(shot, x, y);
      uint8_t* out = &level.data[static_cast<size_t>(y) * level.pitch + static_cast<size_t>(x) * 4];
      out[0] = static_cast<uint8_t>(p & 0xFF);
      out[1] = static_cast<uint8_t>((p >> 8) & 0xFF);
      out[2] = static_cast<uint8_t>((p >> 16) & 0xFF);
      out[3] = 0xFF;
    }
  XDestroyImage(shot);
  std::vector<uint8_t> png;
  if (pl::gfx::WriteImage(image, pl::gfx::ImageFileFormat::Png, &png) != pl::gfx::kOk) return false;
  std::ofstream(m_work + "/" + name + ".png", std::ios::binary)
      .write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
  return true;
}

bool PlaySession::CloseWindow() {
  Display* d = X(m_x);
  if (!d || !m_window) return false;
  XEvent e;
  std::memset(&e, 0, sizeof e);
  e.xclient.type = ClientMessage;
  e.xclient.window = m_window;
  e.xclient.message_type = XInternAtom(d, "WM_PROTOCOLS", False);
  e.xclient.format = 32;
  e.xclient.data.l[0] = static_cast<long>(XInternAtom(d, "WM_DELETE_WINDOW", False));
  e.xclient.data.l[1] = CurrentTime;
  const bool sent = XSendEvent(d, m_window, False, NoEventMask, &e) != 0;
  XFlush(d);
  return sent;
}

bool PlaySession::DestroyWindow() {
  Display* d = X(m_x);
  if (!d || !m_window) return false;
  XDestroyWindow(d, m_window);
  XSync(d, False);
  m_window = 0;
  return true;
}

void PlaySession::Signal(int signal) {
  if (m_game > 0 && !m_exited) kill(m_game, signal);
}

bool PlaySession::WaitExit(double seconds, int* code) {
  const auto deadline = Clock::now() + std::chrono::duration<double>(seconds);
  while (!m_exited) {
    int status = 0;
    const pid_t done = waitpid(m_game, &status, WNOHANG);
    if (done == m_game) {
      m_exited = true;
      m_exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
      break;
    }
    if (Clock::now() > deadline) return false;
    Pause(20);
  }
  if (code) *code = m_exitCode;
  return true;
}

void PlaySession::Stop() {
  if (m_game > 0 && !m_exited) {
    kill(m_game, SIGKILL);
    waitpid(m_game, nullptr, 0);
    m_exited = true;
  }
  if (m_reader.joinable()) m_reader.join();
  if (m_x) {
    XCloseDisplay(X(m_x));
    m_x = nullptr;
  }
  if (m_server > 0) {
    kill(m_server, SIGTERM);
    waitpid(m_server, nullptr, 0);
    m_server = -1;
  }
}

}  // namespace playtest
