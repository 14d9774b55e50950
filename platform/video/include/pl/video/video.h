// The video layer: movies decoded into 32-bit pictures and 16-bit sound,
// and the movie writer that makes them. The engine's video players call
// only this; tests may install a fake of the same shape with SetLayer.
//
// A movie's bytes come through a Source the caller supplies (the engine
// serves its own file functions), so paths follow the engine's rules and
// movies may come from archives. Movies are outside input: every picture
// size is held to kMaxPictureSide before anything is allocated, and a file
// that cannot be read, holds no video or whose codec is missing answers
// null with a reason; a stream that breaks later answers Step::Error.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "pl/export.h"

namespace pl::video {

constexpr uint32_t kMaxPictureSide = 4096;

// Where a movie's bytes come from. Read answers the bytes read (0 at the
// end, negative on failure); Seek takes SEEK_SET/CUR/END origins (0, 1, 2)
// and answers the new position or a negative number; Size answers -1 when
// unknown.
class PL_API Source {
 public:
  virtual ~Source();
  virtual int Read(void* buffer, int size) = 0;
  virtual int64_t Seek(int64_t offset, int origin) = 0;
  virtual int64_t Size() = 0;
};

// A source over bytes held in memory (tests, the fuzz target).
PL_API std::unique_ptr<Source> MemorySource(std::vector<uint8_t> bytes);

struct MovieInfo {
  uint32_t width = 0, height = 0;  // pictures come at this size
  double duration = 0.0;           // seconds, 0 when unknown
  bool hasAudio = false;           // decoded sound (only when asked for)
  uint32_t sampleRate = 0;         // of the decoded sound
  uint32_t channels = 0;           // 1 or 2
};

// One picture: rows top first, 4 bytes a pixel in the byte order B, G, R,
// A (the engine's 32-bit ARGB format), pitch = 4 x width.
struct Picture {
  std::vector<uint8_t> pixels;
  uint32_t width = 0, height = 0;
  double time = 0.0;  // presentation time in seconds from the movie's start
};

// Interleaved signed 16-bit samples at the movie's rate and channel count.
struct Sound {
  std::vector<int16_t> samples;
  uint32_t frames = 0;
  double time = 0.0;
};

enum class Step { Picture, Sound, End, Error };

class PL_API IDecoder {
 public:
  virtual ~IDecoder();
  virtual const MovieInfo& Info() const = 0;
  // The next unit in stream order: a picture, a piece of sound (only when
  // sound was asked for), the end of the movie, or a broken stream.
  virtual Step Next(Picture* picture, Sound* sound) = 0;
  // Back to the movie's start; false when the stream cannot be read again
  // (the decoder then answers Step::Error).
  virtual bool Rewind() = 0;
};

class PL_API IVideoLayer {
 public:
  virtual ~IVideoLayer();
  // Null with *error set when the movie cannot be played. Without `audio`
  // the sound stream is not decoded at all.
  virtual std::unique_ptr<IDecoder> Open(std::unique_ptr<Source> source, bool audio, std::string* error) = 0;
};

// The layer in use: the library one unless a test installed another.
PL_API IVideoLayer& Layer();
// Installs `layer` (null restores the library one).
PL_API void SetLayer(IVideoLayer* layer);

// ---------------------------------------------------------------- writer
// A movie made from generated pictures or a folder of pictures, with an
// optional generated tone. Written as WMV2 video and WMA2 sound in an ASF
// container.
enum class Pattern { ColourBars, MovingBlock, FrameNumbers, Pictures };

struct MovieDescription {
  uint32_t width = 64, height = 48;  // even, at most kMaxPictureSide
  uint32_t framesPerSecond = 25;     // 1 to 120
  uint32_t frames = 25;              // 1 to 100000
  Pattern pattern = Pattern::ColourBars;
  std::string pictureFolder;  // Pattern::Pictures: its images in name order
  // The tone: none when its frequency is 0.
  double toneFrequency = 0.0;  // Hz
  double toneLevel = 0.5;      // 0 to 1 of full scale
  uint32_t sampleRate = 22050;
  uint32_t channels = 1;  // 1 or 2
};

// The colours of the bars, left to right (0xAARRGGBB): white, yellow,
// cyan, green, magenta, red, blue, black.
PL_API const uint32_t* ColourBarColours();
constexpr unsigned kColourBarCount = 8;
// Pattern::FrameNumbers draws the frame's number in binary as kNumberBits
// blocks across the picture's lower half, lowest bit on the left (white
// for 1, black for 0), over a mid-grey upper half.
constexpr unsigned kNumberBits = 8;

// The pixel at (x, y) of generated frame `index` (0xAARRGGBB); pictures
// from a folder are not generated and answer 0.
PL_API uint32_t GeneratedPixel(const MovieDescription& description, uint32_t index, uint32_t x, uint32_t y);

// Reads a description from text, one setting a line ("#" starts a comment):
//   size W H | rate FPS | frames N | pattern bars|block|numbers
//   pictures FOLDER | tone HZ [LEVEL] | audio RATE CHANNELS
// A relative picture folder is taken from `baseFolder`.
PL_API bool ParseMovieDescription(const std::string& text, const std::string& baseFolder,
                                  MovieDescription* description, std::string* error);
PL_API bool WriteMovie(const MovieDescription& description, const std::string& path, std::string* error);

}  // namespace pl::video
