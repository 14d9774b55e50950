#include "PlaySession.h"

#include <cstdlib>
#include <filesystem>

#include "pl/gfx/image.h"

namespace playtest {

namespace {

using Clock = std::chrono::steady_clock;

void Pause(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

// The folder the launcher lives in (it runs from there, beside its data).
std::string FolderOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string(".") : path.substr(0, slash);
}

}  // namespace

PlaySession::PlaySession(const std::string& work) : m_work(work), m_settings(work + "/data") {
  std::error_code error;
  std::filesystem::remove_all(work, error);
  if (!std::filesystem::create_directories(m_settings, error)) m_failure = "cannot make " + work;
}

PlaySession::~PlaySession() { m_window.Stop(); }

bool PlaySession::Start(const std::string& setup) {
  if (!m_failure.empty()) return false;
  const char* launcher = std::getenv("PLAYTEST_LAUNCHER");
  if (!launcher || !*launcher) {
    m_failure = "PLAYTEST_LAUNCHER is not set";
    return false;
  }
  // The stored settings the settings dialog confirms: a 640 x 480 window,
  // the cheapest picture to draw with the sanitizers' software rendering.
  std::error_code error;
  std::filesystem::create_directories(m_settings + "/Tavrigo/QRB09", error);
  std::ofstream ini(m_settings + "/Tavrigo/QRB09/Config.ini");
  ini << "[Language]\nLanguageID=9\n[Video Configuration]\nDeviceID=0\nWideScreen=0\nWindowed=1\nVSync=0\n"
         "MultisampleQuality=0\nWidth=640\nHeight=480\nRefreshRate=0\n[Audio Configuration]\nDeviceID=0\n"
         "Voices=16\nMute=0\nSpeakers=Stereo\n";
  if (!ini.flush()) {
    m_failure = "cannot write the stored settings";
    return false;
  }
  ini.close();
  const std::string script = m_work + "/setup.txt";
  if (!setup.empty()) std::ofstream(script) << setup;
  m_log.open(m_work + "/game.log");
  // A screen of that size: the dialog offers the screen's own modes and the
  // windowed sizes that fit it, so 640 x 480 is the one it confirms (on a
  // larger screen it would take the nearest wide size, 848 x 480).
  if (!m_window.StartServer(640, 480, &m_failure)) return false;
  pl::testing::WindowSession::Program game;
  game.path = launcher;
  game.folder = FolderOf(launcher);
  game.set = {{"XDG_DATA_HOME", m_settings},
              {"SDL_VIDEODRIVER", "x11"},
              {"PL_GFX_BACKEND", "window"},
              // The settings dialog takes what it shows, as a player who
              // presses OK.
              {"QRB09_SETUP_DIALOG", "confirm"},
              {"QRB09_LOG_PAGES", "1"},
              // A program that does not end is ended with SIGABRT: the
              // sanitizers then print where it stood.
              {"ASAN_OPTIONS", "handle_abort=1"}};
  game.unset = {"WAYLAND_DISPLAY", "QRB09_EXIT_AFTER_FRAMES"};
  if (setup.empty())
    game.unset.push_back("QRB09_MENU_SCRIPT");
  else
    game.set.emplace_back("QRB09_MENU_SCRIPT", script);
  if (!m_window.StartProgram(game, [this](const std::string& line) { TakeLine(line); }, &m_failure)) return false;
  return FindWindow(240.0);
}

void PlaySession::TakeLine(const std::string& line) {
  std::lock_guard<std::mutex> lock(m_lock);
  m_log << line << '\n';
  m_log.flush();
  static const std::string kPages = "qrb2009: pages taking input: ";
  const size_t at = line.find(kPages);
  if (at != std::string::npos) m_pages = line.substr(at + kPages.size());
  static const std::string kState = "qrb2009: state ";
  if (line.compare(0, kState.size(), kState) == 0) m_state = line.substr(kState.size());
  m_lines.push_back(line);
  m_changed.notify_all();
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

int PlaySession::WaitState(const std::vector<std::string>& states, double seconds, size_t from) {
  static const std::string kState = "qrb2009: state ";
  std::unique_lock<std::mutex> lock(m_lock);
  size_t seen = from;
  int found = -1;
  m_changed.wait_for(lock, std::chrono::duration<double>(seconds), [&] {
    for (; seen < m_lines.size() && found < 0; ++seen) {
      const std::string& line = m_lines[seen];
      const size_t at = line.find(kState);
      if (at == std::string::npos) continue;
      for (size_t i = 0; i < states.size() && found < 0; ++i)
        if (line.compare(at + kState.size(), std::string::npos, states[i]) == 0) found = static_cast<int>(i);
    }
    return found >= 0;
  });
  return found;
}

bool PlaySession::WaitPage(const std::string& page, double seconds) {
  std::unique_lock<std::mutex> lock(m_lock);
  return m_changed.wait_for(lock, std::chrono::duration<double>(seconds),
                            [&] { return m_pages.find(page) != std::string::npos; });
}

bool PlaySession::WaitOnlyPage(const std::string& page, double seconds) {
  std::unique_lock<std::mutex> lock(m_lock);
  return m_changed.wait_for(lock, std::chrono::duration<double>(seconds), [&] { return m_pages == page; });
}

bool PlaySession::WaitPagesChange(const std::string& pages, double seconds) {
  std::unique_lock<std::mutex> lock(m_lock);
  return m_changed.wait_for(lock, std::chrono::duration<double>(seconds), [&] { return m_pages != pages; });
}

std::string PlaySession::Pages() {
  std::lock_guard<std::mutex> lock(m_lock);
  return m_pages;
}

std::string PlaySession::State() {
  std::lock_guard<std::mutex> lock(m_lock);
  return m_state;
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

std::string PlaySession::Tail(size_t count) {
  std::lock_guard<std::mutex> lock(m_lock);
  std::vector<const std::string*> kept;
  for (auto it = m_lines.rbegin(); it != m_lines.rend() && kept.size() < count; ++it)
    if (it->find("qrb2009: pages taking input: ") == std::string::npos) kept.push_back(&*it);
  std::string out = "\nthe game's last lines:\n";
  for (auto it = kept.rbegin(); it != kept.rend(); ++it) out += **it + "\n";
  return out;
}

bool PlaySession::FindWindow(double seconds) {
  // The game's window: the largest viewable top-level window of its
  // process (the settings dialog, confirmed as it opens, comes and goes
  // first).
  if (!WaitLine("qrb2009: game flow started", seconds)) {
    m_failure = "the game flow did not start";
    return false;
  }
  if (!m_window.FindWindow(seconds)) {
    m_failure = "no window of the game";
    return false;
  }
  return true;
}

void PlaySession::Press(const char* key) {
  // The pointer rests inside the window, at its foot, out of the buttons'
  // way: the focus follows it.
  const pl::testing::WindowSession::Rect r = m_window.WindowRect();
  m_window.MovePointer(r.x + r.width / 2, r.y + r.height - 4);
  m_window.Key(key, true);
}

void PlaySession::Release(const char* key) { m_window.Key(key, false); }

void PlaySession::Tap(const char* key, int holdMs, int gapMs) {
  Press(key);
  Pause(holdMs);
  Release(key);
  Pause(gapMs);
}

void PlaySession::Click(int x, int y, int holdMs) {
  const pl::testing::WindowSession::Rect r = m_window.WindowRect();
  if (r.width <= 0 || r.height <= 0) return;
  // The page fills the window's height; a window narrower than 16:9 shows
  // the middle of its width (960 of 1280 units on 4:3).
  const double scale = r.height / 720.0;
  const double offset = (1280.0 - r.width / scale) / 2.0;
  m_window.MovePointer(r.x + static_cast<int>((x - offset) * scale), r.y + static_cast<int>(y * scale));
  Pause(30);
  m_window.Button(true);
  Pause(holdMs);
  m_window.Button(false);
}

bool PlaySession::Screenshot(const std::string& name) {
  pl::gfx::Image image;
  if (!m_window.Screenshot(&image)) return false;
  std::vector<uint8_t> png;
  if (pl::gfx::WriteImage(image, pl::gfx::ImageFileFormat::Png, &png) != pl::gfx::kOk) return false;
  std::ofstream file(m_work + "/" + name + ".png", std::ios::binary);
  file.write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
  return static_cast<bool>(file.flush());
}

bool PlaySession::CloseWindow() { return m_window.CloseWindow(); }

bool PlaySession::DestroyWindow() { return m_window.DestroyWindow(); }

void PlaySession::Signal(int signal) { m_window.Signal(signal); }

bool PlaySession::WaitExit(double seconds, int* code) { return m_window.WaitExit(seconds, code); }

}  // namespace playtest
