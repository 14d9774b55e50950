// Movies made by the writer and read back by the decoder: pictures, their
// times and colours, the tone, rewinding, and movies that are damaged or
// not movies at all.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <random>

#include "../../os/tests/scratch_folder.h"
#include "pl/gfx/image.h"
#include "pl/video/video.h"

namespace {

using pl::video::MovieDescription;
using pl::video::Pattern;
using pl::video::Step;

// Checks writer and decoder against each other: a description becomes a file, the file's bytes go
// into a memory source and the decoded output is compared with what the description says. Expected
// colours come from the same pixel function the writer draws with, and tolerances allow for the
// lossy codecs. The remaining cases feed in foreign or damaged bytes, read descriptions from text
// and ask for movies the writer must refuse. A file that cannot be read gives an empty vector
// here, which shows up later as a movie that does not open.
std::vector<uint8_t> ReadBytes(const std::string& path) {
  std::vector<uint8_t> out;
  FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return out;
  uint8_t buf[65536];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) out.insert(out.end(), buf, buf + n);
  std::fclose(f);
  return out;
}

// Channel distance of two 0xAARRGGBB colours, alpha left out.
int Distance(uint32_t a, uint32_t b) {
  int worst = 0;
  // The largest difference of any one channel, not the sum: 0xFFFF0000 against 0xFFF00810 differs
  // by 15, 8 and 16, which gives 16.
  for (int shift : {0, 8, 16}) worst = std::max(worst, std::abs(int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF)));
  return worst;
}

uint32_t PixelAt(const pl::video::Picture& p, uint32_t x, uint32_t y) {
  uint32_t c;
  // The bytes lie as B, G, R, A, so on a little-endian machine they load as 0xAARRGGBB and compare
  // directly with GeneratedPixel.
  std::memcpy(&c, p.pixels.data() + (size_t(y) * p.width + x) * 4, 4);
  return c;
}

class MovieTest : public ScratchFolderTest {
 protected:
  // Writes the movie and opens it from memory. A failed write is only recorded, as a function that
  // returns a value cannot use ASSERT; callers therefore check the decoder for null before using
  // it.
  std::unique_ptr<pl::video::IDecoder> Make(const MovieDescription& d, bool audio, std::string* error = nullptr) {
    std::string why;
    EXPECT_TRUE(pl::video::WriteMovie(d, At("m.wmv"), &why)) << why;
    return pl::video::Layer().Open(pl::video::MemorySource(ReadBytes(At("m.wmv"))), audio, error ? error : &why);
  }
};

// Every picture comes back in order at its time, with the pattern's
// colours: the bars' centres, the frame number's blocks.
TEST_F(MovieTest, PicturesComeBackInOrderWithTheirColours) {
  struct Case {
    Pattern pattern;
    uint32_t w, h, fps, frames;
  } cases[] = {
      {Pattern::ColourBars, 128, 64, 25, 10},
      {Pattern::FrameNumbers, 128, 32, 10, 20},
      {Pattern::MovingBlock, 96, 96, 30, 8},
  };
  for (const Case& c : cases) {
    MovieDescription d;
    d.pattern = c.pattern;
    d.width = c.w;
    d.height = c.h;
    d.framesPerSecond = c.fps;
    d.frames = c.frames;
    // Opened without sound, so a picture is the only step that keeps the loop below going.
    auto decoder = Make(d, false);
    ASSERT_NE(nullptr, decoder) << c.w;
    EXPECT_EQ(c.w, decoder->Info().width);
    EXPECT_EQ(c.h, decoder->Info().height);
    EXPECT_FALSE(decoder->Info().hasAudio);
    pl::video::Picture p;
    pl::video::Sound s;
    uint32_t count = 0;
    Step step;
    while ((step = decoder->Next(&p, &s)) == Step::Picture) {
      ASSERT_EQ(c.w, p.width);
      ASSERT_EQ(size_t(c.w) * c.h * 4, p.pixels.size());
      // Half a frame of tolerance: at 25 a second, picture 3 must lie within 0.02 s of 0.12 s,
      // which a neighbouring picture would miss.
      EXPECT_NEAR(double(count) / c.fps, p.time, 0.5 / c.fps) << count;
      // Away from edges, where the codec's blocks blur neighbouring colours.
      for (uint32_t y = 4; y < c.h; y += c.h / 4) {
        for (uint32_t x = 0; x < c.w; ++x) {
          // The width of one flat area, of which only the middle column is compared. The moving
          // block has no such grid, so for that pattern the cell is 0 and only size, time, alpha
          // and count are checked.
          const uint32_t cell = c.pattern == Pattern::ColourBars ? c.w / pl::video::kColourBarCount
                                : c.pattern == Pattern::FrameNumbers ? c.w / pl::video::kNumberBits
                                                                      : 0;
          // In the numbers pattern only rows well inside the lower half count: at a height of 32
          // the loop visits 4, 12, 20 and 28, and 20 and 28 are compared.
          if (!cell || x % cell != cell / 2 || (c.pattern == Pattern::FrameNumbers && y < c.h / 2 + 4)) continue;
          EXPECT_LE(Distance(pl::video::GeneratedPixel(d, count, x, y), PixelAt(p, x, y)), 24)
              << "frame " << count << " at " << x << "," << y;
        }
      }
      // Byte 3 is the first pixel's alpha, which the decoder sets itself because the video format
      // carries none.
      EXPECT_EQ(255, p.pixels[3]);
      ++count;
    }
    EXPECT_EQ(Step::End, step);
    EXPECT_EQ(c.frames, count);
    EXPECT_EQ(Step::End, decoder->Next(&p, &s));  // and stays there
  }
}

TEST_F(MovieTest, RewindShowsTheFirstPictureAgain) {
  MovieDescription d;
  d.pattern = Pattern::FrameNumbers;
  d.width = 64;
  d.height = 16;
  d.frames = 6;
  // Sound is asked for although no tone is set. A step other than a picture would end the loop
  // below early and spoil the count.
  auto decoder = Make(d, true);
  ASSERT_NE(nullptr, decoder);
  pl::video::Picture p;
  pl::video::Sound s;
  for (int pass = 0; pass < 2; ++pass) {
    int pictures = 0;
    while (decoder->Next(&p, &s) == Step::Picture) {
      if (pictures == 0) {
        // Exact, since the stream's start time is subtracted and the first picture lies right on
        // it.
        EXPECT_EQ(0.0, p.time);
      }
      ++pictures;
    }
    EXPECT_EQ(6, pictures);
    // Called when the decoder has already reached its end, so the rewind must clear that state as
    // well; the second pass proves it did.
    ASSERT_TRUE(decoder->Rewind());
  }
}

// The tone comes back at its frequency and level when sound is wanted, and
// the sound stream is not even decoded when it is not.
TEST_F(MovieTest, ToneComesBackOnlyWhenSoundIsWanted) {
  MovieDescription d;
  d.frames = 25;
  // 441 Hz at 22050 samples a second makes a period of exactly 50 samples.
  d.toneFrequency = 441;
  d.toneLevel = 0.5;
  d.sampleRate = 22050;
  d.channels = 2;
  for (bool audio : {true, false}) {
    auto decoder = Make(d, audio);
    ASSERT_NE(nullptr, decoder);
    EXPECT_EQ(audio, decoder->Info().hasAudio);
    pl::video::Picture p;
    pl::video::Sound s;
    std::vector<int16_t> all;
    Step step;
    int pictures = 0;
    // Pictures and sound arrive mixed, in the order the decoder yields them, so both kinds keep
    // the loop going.
    while ((step = decoder->Next(&p, &s)) == Step::Picture || step == Step::Sound) {
      if (step == Step::Picture) {
        ++pictures;
      } else {
        all.insert(all.end(), s.samples.begin(), s.samples.end());
      }
    }
    EXPECT_EQ(Step::End, step);
    EXPECT_EQ(25, pictures);
    if (!audio) {
      EXPECT_TRUE(all.empty());
      continue;
    }
    EXPECT_EQ(22050u, decoder->Info().sampleRate);
    EXPECT_EQ(2u, decoder->Info().channels);
    // The samples are interleaved in two channels, so a frame is a pair and the left channel is at
    // the even places.
    const size_t frames = all.size() / 2;
    // A tenth of a second either way, because the sound codec works in whole blocks and may add
    // some silence.
    EXPECT_NEAR(22050.0, double(frames), 22050.0 * 0.1);
    // Level: RMS of the middle half of the left channel, 0.5 / sqrt 2 of full scale.
    double sum = 0;
    size_t n = 0, crossings = 0;
    // The first and last quarter are left out, where the codec's start and the padding at the end
    // would disturb the measurement.
    for (size_t i = frames / 4; i < frames * 3 / 4; ++i) {
      // Multiplied and summed as doubles, as the squares of thousands of samples would overflow a
      // 32-bit integer.
      sum += double(all[i * 2]) * all[i * 2];
      ++n;
      // A change of sign from one sample to the next, with zero counted as positive. The first
      // sample has no predecessor inside the range and is skipped.
      if (i > frames / 4 && (all[i * 2] >= 0) != (all[(i - 1) * 2] >= 0)) ++crossings;
    }
    EXPECT_NEAR(0.5 / std::sqrt(2.0), std::sqrt(sum / n) / 32768.0, 0.05);
    // Two crossings a period over half a second.
    EXPECT_NEAR(441.0, crossings, 20.0);
  }
}

// Files that are not movies, or broken ones, fail when opened or end the
// movie early; none crashes or reads past its bytes (the sanitizers watch).
TEST_F(MovieTest, DamagedAndForeignFilesFailCleanly) {
  MovieDescription d;
  d.frames = 8;
  d.toneFrequency = 300;
  ASSERT_TRUE(pl::video::WriteMovie(d, At("good.wmv"), nullptr));
  const std::vector<uint8_t> good = ReadBytes(At("good.wmv"));
  // The cuts and flips below start at byte 600, so the movie must be comfortably longer than that.
  ASSERT_GT(good.size(), 1000u);

  pl::gfx::Image image;
  pl::gfx::InitImage(&image, pl::gfx::ResourceType::Texture, pl::gfx::Format::A8R8G8B8, 8, 8, 1, 1);
  std::vector<uint8_t> bmp;
  ASSERT_EQ(pl::gfx::kOk, pl::gfx::WriteImage(image, pl::gfx::ImageFileFormat::Bmp, &bmp));

  // A fixed seed gives the same noise on every run, so a failure can be repeated.
  std::mt19937 random(7);
  std::vector<uint8_t> noise(good.size());
  for (auto& b : noise) b = static_cast<uint8_t>(random());

  // A picture size beyond the bound, written into the stream's header.
  std::vector<uint8_t> huge = good;
  bool patched = false;
  for (size_t i = 0; i + 8 <= huge.size(); ++i) {
    const uint32_t w = 64, h = 48;
    // Looks for width 64 followed by height 48 as 32-bit numbers and overwrites the width. The
    // search goes on after a hit, so each such pair in the file is changed.
    if (!std::memcmp(&huge[i], &w, 4) && !std::memcmp(&huge[i + 4], &h, 4)) {
      const uint32_t big = 5000;
      std::memcpy(&huge[i], &big, 4);
      patched = true;
    }
  }
  // Guards the case itself: if the default size or the header's layout changed, nothing would be
  // patched and "oversized" would be an ordinary movie.
  EXPECT_TRUE(patched);

  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
    // False means the layer must refuse the bytes. True allows both outcomes, as a shortened movie
    // may or may not keep enough of its header.
    bool mayOpen;
  } cases[] = {
      {"empty", {}, false},
      {"bitmap", bmp, false},
      {"text", std::vector<uint8_t>{'n', 'o', 't', ' ', 'a', ' ', 'm', 'o', 'v', 'i', 'e'}, false},
      {"noise", noise, false},
      {"oversized", huge, false},
      {"header only", std::vector<uint8_t>(good.begin(), good.begin() + 600), true},
      {"half", std::vector<uint8_t>(good.begin(), good.begin() + good.size() / 2), true},
      {"short by one", std::vector<uint8_t>(good.begin(), good.end() - 1), true},
  };
  for (const Case& c : cases) {
    for (bool audio : {false, true}) {
      std::string error;
      auto decoder = pl::video::Layer().Open(pl::video::MemorySource(c.bytes), audio, &error);
      if (!decoder) {
        // A refusal has to come with a reason.
        EXPECT_FALSE(error.empty()) << c.name;
        continue;
      }
      EXPECT_TRUE(c.mayOpen) << c.name;
      EXPECT_LE(decoder->Info().width, pl::video::kMaxPictureSide);
      pl::video::Picture p;
      pl::video::Sound s;
      Step step;
      int units = 0;
      while ((step = decoder->Next(&p, &s)) == Step::Picture || step == Step::Sound) {
        if (step == Step::Picture) {
          ASSERT_EQ(size_t(p.width) * p.height * 4, p.pixels.size()) << c.name;
        }
        // A bound on the steps turns a decoder that never ends into a failed test instead of one
        // that hangs.
        ASSERT_LT(++units, 10000) << c.name;
      }
    }
  }
  // Flipping bytes through the stream's data never crashes either.
  for (size_t at = 600; at < good.size(); at += 97) {
    // A fresh copy each time, so exactly one byte is wrong in every round.
    std::vector<uint8_t> bytes = good;
    bytes[at] ^= 0x5A;
    auto decoder = pl::video::Layer().Open(pl::video::MemorySource(bytes), true, nullptr);
    // Refusing the movie is as good an outcome as decoding part of it; the round only has to
    // finish.
    if (!decoder) continue;
    pl::video::Picture p;
    pl::video::Sound s;
    Step step;
    int units = 0;
    while ((step = decoder->Next(&p, &s)) == Step::Picture || step == Step::Sound) ASSERT_LT(++units, 10000);
  }
}

TEST_F(MovieTest, DescriptionsAreReadOrRefusedByLine) {
  MovieDescription d;
  std::string error;
  // Covers a line that is all comment, a comment after a value and each setting that takes
  // numbers.
  ASSERT_TRUE(pl::video::ParseMovieDescription(
      "# intro\nsize 320 240\nrate 30  # per second\nframes 90\npattern block\ntone 440 0.25\naudio 44100 2\n", "/base",
      &d, &error))
      << error;
  EXPECT_EQ(320u, d.width);
  EXPECT_EQ(240u, d.height);
  EXPECT_EQ(30u, d.framesPerSecond);
  EXPECT_EQ(90u, d.frames);
  EXPECT_EQ(Pattern::MovingBlock, d.pattern);
  EXPECT_EQ(440.0, d.toneFrequency);
  EXPECT_EQ(0.25, d.toneLevel);
  EXPECT_EQ(44100u, d.sampleRate);
  EXPECT_EQ(2u, d.channels);
  // The same description is reused: parsing replaces it as a whole, so nothing of the first text
  // remains.
  ASSERT_TRUE(pl::video::ParseMovieDescription("pictures shots\n", "/base", &d, &error));
  EXPECT_EQ("/base/shots", d.pictureFolder);
  EXPECT_EQ(Pattern::Pictures, d.pattern);

  // One kind of mistake each: a missing second number, an unknown pattern, an unknown setting and
  // a word in place of a number. The blank lines before "pattern stripes" show that they count
  // towards the line number.
  struct Bad {
    const char* text;
    const char* says;
  } bad[] = {{"size 10\n", "line 1: bad value for \"size\""},
             {"\n\npattern stripes\n", "line 3: bad value for \"pattern\""},
             {"speed 3\n", "line 1: unknown setting \"speed\""},
             {"rate x\n", "line 1: bad value for \"rate\""}};
  for (const Bad& b : bad) {
    EXPECT_FALSE(pl::video::ParseMovieDescription(b.text, "", &d, &error)) << b.text;
    EXPECT_EQ(b.says, error);
  }
}

TEST_F(MovieTest, WriterRefusesImpossibleMoviesAndLeavesNoFile) {
  struct Bad {
    uint32_t w, h, fps, frames;
    double tone;
  } bad[] = {{63, 48, 25, 1, 0}, {5000, 48, 25, 1, 0}, {64, 48, 0, 1, 0}, {64, 48, 25, 0, 0}, {64, 48, 25, 1, 30000}};
  for (const Bad& b : bad) {
    MovieDescription d;
    d.width = b.w;
    d.height = b.h;
    d.framesPerSecond = b.fps;
    d.frames = b.frames;
    d.toneFrequency = b.tone;
    std::string error;
    EXPECT_FALSE(pl::video::WriteMovie(d, At("bad.wmv"), &error));
    EXPECT_FALSE(error.empty());
    // The limits are checked before anything is written, so the target must not exist afterwards.
    EXPECT_EQ("<missing>", Read("bad.wmv"));
  }
  MovieDescription folder;
  folder.pattern = Pattern::Pictures;
  folder.pictureFolder = At("nothing-here");
  // A folder that is not there stops the writer before it encodes; the null error pointer has to
  // be accepted on the way.
  EXPECT_FALSE(pl::video::WriteMovie(folder, At("bad.wmv"), nullptr));
}

// A folder of pictures becomes the movie's frames in name order.
TEST_F(MovieTest, PicturesFromAFolderInNameOrder) {
  ASSERT_EQ(0, std::system(("mkdir -p " + At("shots")).c_str()));
  const uint32_t colours[2] = {0xFFFF0000u, 0xFF0000FFu};
  for (int i = 0; i < 2; ++i) {
    pl::gfx::Image image;
    pl::gfx::InitImage(&image, pl::gfx::ResourceType::Texture, pl::gfx::Format::A8R8G8B8, 32, 32, 1, 1);
    // Fills the 32 x 32 picture with one solid colour, so scaling it to the movie's size cannot
    // change what is compared.
    for (size_t p = 0; p < 32 * 32; ++p) std::memcpy(image.At(0, 0).data.data() + p * 4, &colours[i], 4);
    std::vector<uint8_t> png;
    ASSERT_EQ(pl::gfx::kOk, pl::gfx::WriteImage(image, pl::gfx::ImageFileFormat::Png, &png));
    Write("shots/" + std::to_string(i) + ".png", std::string(png.begin(), png.end()));
  }
  // Sorts after the pictures and does not decode, so it must be passed over without failing the
  // folder or taking up a frame.
  Write("shots/readme.txt", "not a picture");
  MovieDescription d;
  d.pattern = Pattern::Pictures;
  d.pictureFolder = At("shots");
  // Twice as many frames as pictures, so the folder has to start over: red, blue, red, blue.
  d.frames = 4;
  auto decoder = Make(d, false);
  ASSERT_NE(nullptr, decoder);
  pl::video::Picture p;
  pl::video::Sound s;
  for (int i = 0; i < 4; ++i) {
    ASSERT_EQ(Step::Picture, decoder->Next(&p, &s));
    // A point well inside the picture, away from the borders.
    EXPECT_LE(Distance(colours[i % 2], PixelAt(p, 32, 24)), 24) << i;
  }
}

}  // namespace
