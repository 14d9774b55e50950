// The audio renderer as a user runs it: three renders of the sample bike
// through the real audio device (SDL's disk driver), heard by their
// spectrum: the engine's pitch rises with the revs, each up-shift plays a
// shift sample, gravel under the rear wheel adds its layer, and a second
// bike 20 m away adds its own, quieter engine.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace {

struct Wav {
  uint32_t rate = 0;
  std::vector<float> left;
  bool Load(const std::string& path) {
    left.clear();
    rate = 0;
    std::ifstream in(path, std::ios::binary);
    std::vector<char> d((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (d.size() < 44 || std::memcmp(d.data(), "RIFF", 4) != 0 || std::memcmp(d.data() + 8, "WAVE", 4) != 0) return false;
    uint16_t channels = 0, bits = 0;
    std::memcpy(&channels, d.data() + 22, 2);
    std::memcpy(&rate, d.data() + 24, 4);
    std::memcpy(&bits, d.data() + 34, 2);
    if (channels != 2 || bits != 16 || rate == 0) return false;
    for (size_t i = 44; i + 4 <= d.size(); i += 4) {
      int16_t s;
      std::memcpy(&s, d.data() + i, 2);
      left.push_back(static_cast<float>(s) / 32768.0f);
    }
    return true;
  }
  // Magnitude of one frequency over [t0, t1) seconds (Goertzel).
  double Magnitude(double hz, double t0, double t1) const {
    const size_t a = static_cast<size_t>(std::max(0.0, t0) * rate);
    const size_t b = std::min(left.size(), static_cast<size_t>(t1 * rate));
    if (b <= a) return 0.0;
    const double k = 2.0 * std::cos(2.0 * M_PI * hz / rate);
    double s1 = 0.0, s2 = 0.0;
    for (size_t i = a; i < b; ++i) {
      const double s0 = left[i] + k * s1 - s2;
      s2 = s1;
      s1 = s0;
    }
    return std::sqrt(std::max(0.0, s1 * s1 + s2 * s2 - k * s1 * s2)) / static_cast<double>(b - a);
  }
  // The strongest frequency of [lo, hi] Hz (5 Hz steps) and its magnitude.
  std::pair<double, double> Dominant(double lo, double hi, double t0, double t1) const {
    std::pair<double, double> best{0.0, 0.0};
    for (double f = lo; f <= hi; f += 5.0) {
      const double m = Magnitude(f, t0, t1);
      if (m > best.second) best = {f, m};
    }
    return best;
  }
  // Time of the first audible sample: on a loaded machine the capture may
  // start with a little silence before the first mixed buffer.
  double Onset() const {
    for (size_t i = 0; i < left.size(); ++i)
      if (std::fabs(left[i]) > 1e-3f) return static_cast<double>(i) / rate;
    return 0.0;
  }
  double Band(double lo, double hi, double t0, double t1) const {
    double sum = 0.0;
    for (double f = lo; f <= hi; f += 10.0) sum += Magnitude(f, t0, t1);
    return sum;
  }
};

class AudioRenderTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    const char* bin = std::getenv("ORV_TEST_BIN");
    ASSERT_NE(bin, nullptr) << "ORV_TEST_BIN is set by CTest";
    char dir[] = "/tmp/orv_audiorender_XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    s_dir = dir;
    // The three renders run side by side; each waits on its child with a deadline.
    const char* names[3] = {"sweep", "gravel", "two_bikes"};
    pid_t pids[3];
    for (int i = 0; i < 3; ++i) {
      pids[i] = fork();
      ASSERT_GE(pids[i], 0);
      if (pids[i] == 0) {
        const std::string script = std::string(RENDER_SCRIPTS) + names[i] + ".txt";
        const std::string out = s_dir + "/" + names[i] + ".wav";
        std::string tool = TOOL_AUDIORENDER;
        char* argv[] = {tool.data(), const_cast<char*>(script.c_str()), const_cast<char*>(out.c_str()),
                        const_cast<char*>(bin), nullptr};
        execv(argv[0], argv);
        _exit(127);
      }
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    for (int i = 0; i < 3; ++i) {
      int status = -1;
      while (waitpid(pids[i], &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > deadline) {
          kill(pids[i], SIGKILL);
          waitpid(pids[i], &status, 0);
          break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
      }
      s_exit[i] = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
      s_loaded[i] = s_wav[i].Load(s_dir + "/" + names[i] + ".wav");
    }
  }
  static void TearDownTestSuite() { std::filesystem::remove_all(s_dir); }
  void SetUp() override {
    for (int i = 0; i < 3; ++i) {
      ASSERT_EQ(s_exit[i], 0) << "render " << i;
      ASSERT_TRUE(s_loaded[i]) << "render " << i;
    }
  }
  static inline std::string s_dir;
  static inline int s_exit[3] = {-1, -1, -1};
  static inline bool s_loaded[3] = {};
  static inline Wav s_wav[3];
};

TEST_F(AudioRenderTest, EnginePitchRisesWithTheRevs) {
  const Wav& w = s_wav[0];
  EXPECT_NEAR(static_cast<double>(w.left.size()) / w.rate, 4.5, 0.2);
  const auto first = w.Dominant(80, 450, 0.0, 0.5);
  const auto last = w.Dominant(80, 450, 4.0, 4.5);
  EXPECT_GT(last.first, first.first * 1.5) << first.first << " Hz, then " << last.first << " Hz";
  // Within a gear it rises too; after an up-shift it falls back.
  EXPECT_GT(w.Dominant(80, 450, 1.1, 1.4).first, w.Dominant(80, 450, 1.55, 1.8).first);
}

TEST_F(AudioRenderTest, EachUpShiftPlaysAShiftSample) {
  const Wav& w = s_wav[0];
  for (double shift : {1.5, 3.0}) {
    SCOPED_TRACE(shift);
    const double before = w.Band(2350, 2650, shift - 0.45, shift - 0.15);
    const double at = w.Band(2350, 2650, shift - 0.05, shift + 0.25);
    EXPECT_GT(at, before * 4.0);
  }
}

TEST_F(AudioRenderTest, GravelAddsItsLayer) {
  const double tarmac = s_wav[0].Band(1500, 2100, 0.5, 4.0);
  const double gravel = s_wav[1].Band(1500, 2100, 0.5, 4.0);
  EXPECT_GT(gravel, tarmac * 2.5);
}

TEST_F(AudioRenderTest, ASecondBikeAddsAQuieterEngine) {
  // The second bike runs steadily at its own pitch: its low harmonic lies
  // near 326 Hz, its high one near 652 Hz, both absent from the sweep alone.
  const auto other = s_wav[2].Dominant(600, 700, 0.0, 1.0);
  const double alone = s_wav[0].Magnitude(other.first, 0.0, 1.0);
  EXPECT_GT(other.second, alone * 4.0) << other.first << " Hz";
  // In the first 0.1 s of sound the listener's low harmonic stays below 200 Hz.
  const double t0 = s_wav[2].Onset();
  const auto listener = s_wav[2].Dominant(80, 200, t0, t0 + 0.1);
  const auto second = s_wav[2].Dominant(315, 340, t0, t0 + 0.1);
  EXPECT_LT(second.second, listener.second) << listener.first << " Hz against " << second.first << " Hz";
}

}  // namespace
