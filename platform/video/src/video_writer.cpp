// The movie writer: generated pictures (colour bars, a moving block, frame
// numbers as blocks) or a folder of pictures, with an optional tone,
// encoded as WMV2 and WMA2 in an ASF container. Tests build their movies
// with it, and so does the build for the game's own movies.
extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
#include <libswscale/swscale.h>
}

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <sstream>

#include "pl/file.h"
#include "pl/gfx/image.h"
#include "pl/video/video.h"

namespace pl::video {

namespace {

// Makes a movie file from a description, whose pixels are either computed from frame number and
// position or taken from a folder of pictures. WriteMovie checks the limits, loads the pictures,
// lets a single-use encoder write a scratch file and then puts its bytes in place of the target.
// Within the encoder each picture is drawn as BGRA, converted, encoded and muxed, and the tone is
// topped up to the end of that picture before the next one is drawn. ParseMovieDescription only
// turns text into a description; the ranges are judged when the movie is written.
const uint32_t kBars[kColourBarCount] = {0xFFFFFFFFu, 0xFFFFFF00u, 0xFF00FFFFu, 0xFF00FF00u,
                                         0xFFFF00FFu, 0xFFFF0000u, 0xFF0000FFu, 0xFF000000u};

// Returns false so that callers can report and leave in one statement; the error pointer may be
// null.
bool WriterFail(std::string* error, const std::string& why) {
  if (error) *error = why;
  return false;
}

// The pictures of a folder, in name order, converted to 32-bit ARGB.
bool LoadFolderPictures(const std::string& folder, std::vector<pl::gfx::Image>* out, std::string* error) {
  std::vector<DirectoryEntry> entries;
  if (!ListDirectory(folder.c_str(), &entries)) return WriterFail(error, "cannot list " + folder);
  std::vector<std::string> names;
  for (const DirectoryEntry& e : entries)
    if (!e.isDirectory) names.push_back(e.name);
  // Plain byte order, not numeric: "10.png" comes before "2.png", so numbered pictures need
  // leading zeros.
  std::sort(names.begin(), names.end());
  for (const std::string& name : names) {
    const std::string path = folder + "/" + name;
    FILE* f = std::fopen(path.c_str(), "rb");
    // A file that cannot be opened fails the whole folder, unlike one that opens but does not
    // decode, which is passed over.
    if (!f) return WriterFail(error, "cannot open " + path);
    std::vector<uint8_t> bytes;
    uint8_t buf[65536];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) bytes.insert(bytes.end(), buf, buf + n);
    std::fclose(f);
    pl::gfx::Image image, argb;
    if (pl::gfx::Failed(pl::gfx::ReadImage(bytes.data(), bytes.size(), &image, nullptr)) ||
        pl::gfx::Failed(pl::gfx::ConvertImage(image, pl::gfx::Format::A8R8G8B8, &argb)))
      continue;  // not a picture: other files may sit beside them
    out->push_back(std::move(argb));
  }
  // FillFrame takes the frame index modulo the number of pictures, so an empty list must not get
  // past this point.
  if (out->empty()) return WriterFail(error, "no pictures in " + folder);
  return true;
}

// Fills a BGRA frame (pitch 4 x width) from the description.
void FillFrame(const MovieDescription& d, uint32_t index, const std::vector<pl::gfx::Image>& pictures,
               std::vector<uint8_t>* bgra) {
  for (uint32_t y = 0; y < d.height; ++y) {
    for (uint32_t x = 0; x < d.width; ++x) {
      uint32_t c = 0xFF000000u;
      if (d.pattern == Pattern::Pictures) {
        // The pictures repeat when the movie is longer: with two of them, frames 0 to 3 show 0, 1,
        // 0, 1.
        const pl::gfx::Image& img = pictures[index % pictures.size()];
        // Nearest pixel of the picture scaled to the movie's size.
        const uint32_t sx = static_cast<uint32_t>(uint64_t(x) * img.width / d.width);
        // The product is formed in 64 bits and rounds down, so the row stays below the picture's
        // height. A 32-row picture in a movie 48 high gives row 24 * 32 / 48 = 16 for y = 24.
        const uint32_t sy = static_cast<uint32_t>(uint64_t(y) * img.height / d.height);
        const auto& level = img.At(0, 0);
        // Rows are stepped by the level's own pitch, which need not equal width times four.
        std::memcpy(&c, level.data.data() + size_t(sy) * level.pitch + size_t(sx) * 4, 4);
      } else {
        c = GeneratedPixel(d, index, x, y);
      }
      std::memcpy(bgra->data() + (size_t(y) * d.width + x) * 4, &c, 4);  // little-endian ARGB = B, G, R, A
    }
  }
}

// Good for one Run. The members start null and are filled along the way, so the destructor can
// clean up after a failure at any step.
class Encoder {
 public:
  ~Encoder() {
    av_frame_free(&m_frame);
    av_frame_free(&m_soundFrame);
    av_packet_free(&m_packet);
    avcodec_free_context(&m_video);
    avcodec_free_context(&m_audio);
    sws_freeContext(m_scaler);
    if (m_format) {
      // Still open only when Run stopped early, as its own avio_closep sets the pointer to null.
      // It has to happen before the context holding the pointer is freed.
      if (m_format->pb) avio_closep(&m_format->pb);
      avformat_free_context(m_format);
    }
  }

  bool Run(const MovieDescription& d, const std::vector<pl::gfx::Image>& pictures, const std::string& path,
           std::string* error) {
    av_log_set_level(AV_LOG_QUIET);
    if (avformat_alloc_output_context2(&m_format, nullptr, "asf", path.c_str()) < 0 || !m_format)
      return WriterFail(error, "no ASF muxer");
    // Both streams are added before the file is opened, so refused settings create no file, and
    // before the header is written, because the header describes them.
    if (!AddVideo(d)) return WriterFail(error, "the WMV2 encoder refused the movie's settings");
    if (d.toneFrequency > 0 && !AddAudio(d)) return WriterFail(error, "the WMA2 encoder refused the sound settings");
    if (avio_open(&m_format->pb, path.c_str(), AVIO_FLAG_WRITE) < 0) return WriterFail(error, "cannot write " + path);
    if (avformat_write_header(m_format, nullptr) < 0) return WriterFail(error, "cannot write the movie's header");

    std::vector<uint8_t> bgra(size_t(d.width) * d.height * 4);
    // Same size on both sides: only the pixel layout changes, from BGRA to YUV with colour at half
    // the width and height.
    m_scaler = sws_getContext(d.width, d.height, AV_PIX_FMT_BGRA, d.width, d.height, AV_PIX_FMT_YUV420P,
                              SWS_POINT, nullptr, nullptr, nullptr);
    if (!m_scaler) return WriterFail(error, "no picture converter");
    const double seconds = static_cast<double>(d.frames) / d.framesPerSecond;
    // The tone lasts as long as the pictures: 25 frames at 25 a second and 22050 Hz make 22050
    // samples. Without a tone m_audio is null and the total is 0.
    const int64_t soundFrames = m_audio ? static_cast<int64_t>(std::llround(seconds * d.sampleRate)) : 0;
    for (uint32_t i = 0; i < d.frames; ++i) {
      FillFrame(d, i, pictures, &bgra);
      // The encoder may still hold a reference to the frame it was last sent; this gives the frame
      // a buffer of its own before it is drawn over.
      if (av_frame_make_writable(m_frame) < 0) return WriterFail(error, "out of memory");
      const uint8_t* src[1] = {bgra.data()};
      const int pitch[1] = {static_cast<int>(d.width * 4)};
      sws_scale(m_scaler, src, pitch, 0, d.height, m_frame->data, m_frame->linesize);
      // The codec's time base is one frame, so the index serves as the timestamp.
      m_frame->pts = i;
      if (!Send(m_video, m_videoStream, m_frame)) return WriterFail(error, "picture encoding failed");
      // Sound up to the end of this picture, interleaved with the pictures.
      const int64_t until = std::min<int64_t>(soundFrames, std::llround((i + 1) * double(d.sampleRate) / d.framesPerSecond));
      while (m_audio && m_soundAt < until)
        if (!SendSound(d, soundFrames)) return WriterFail(error, "sound encoding failed");
    }
    // The total and the goals in the loop are rounded separately; this sends whatever such a
    // difference would leave over.
    while (m_audio && m_soundAt < soundFrames)
      if (!SendSound(d, soundFrames)) return WriterFail(error, "sound encoding failed");
    // A null frame flushes an encoder. Both have to be emptied before the trailer, after which no
    // packet may be written.
    if (!Send(m_video, m_videoStream, nullptr) || (m_audio && !Send(m_audio, m_audioStream, nullptr)))
      return WriterFail(error, "encoding failed at the end");
    if (av_write_trailer(m_format) < 0) return WriterFail(error, "cannot finish " + path);
    // Buffered bytes may reach the disk only now, so closing can fail like any other write.
    if (avio_closep(&m_format->pb) < 0) return WriterFail(error, "cannot close " + path);
    return true;
  }

 private:
  // Sets up the picture stream and also the packet that Send uses for both streams, so it has to
  // come before any sound is sent.
  bool AddVideo(const MovieDescription& d) {
    const AVCodec* codec = avcodec_find_encoder(AV_CODEC_ID_WMV2);
    if (!codec) return false;
    AVStream* stream = avformat_new_stream(m_format, nullptr);
    m_video = avcodec_alloc_context3(codec);
    if (!stream || !m_video) return false;
    m_video->width = static_cast<int>(d.width);
    m_video->height = static_cast<int>(d.height);
    m_video->time_base = AVRational{1, static_cast<int>(d.framesPerSecond)};
    m_video->framerate = AVRational{static_cast<int>(d.framesPerSecond), 1};
    m_video->pix_fmt = AV_PIX_FMT_YUV420P;
    // At most 12 pictures from one key frame to the next.
    m_video->gop_size = 12;
    // A fine fixed quantiser: test movies are read back pixel by pixel.
    m_video->flags |= AV_CODEC_FLAG_QSCALE;
    // libav keeps quality in lambda units; this stands for a quantiser of 2.
    m_video->global_quality = FF_QP2LAMBDA * 2;
    // Some containers keep the codec's header data in the stream header instead of the packets.
    // The flag only has an effect when set before avcodec_open2.
    if (m_format->oformat->flags & AVFMT_GLOBALHEADER) m_video->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    if (avcodec_open2(m_video, codec, nullptr) < 0) return false;
    // Copied after the opening, because the encoder fills in its header data and final settings
    // there.
    if (avcodec_parameters_from_context(stream->codecpar, m_video) < 0) return false;
    stream->time_base = m_video->time_base;
    m_videoStream = stream->index;
    m_frame = av_frame_alloc();
    m_packet = av_packet_alloc();
    if (!m_frame || !m_packet) return false;
    m_frame->format = AV_PIX_FMT_YUV420P;
    m_frame->width = m_video->width;
    m_frame->height = m_video->height;
    // Format and size must be set by now, since the buffer is laid out from them.
    return av_frame_get_buffer(m_frame, 0) >= 0;
  }

  bool AddAudio(const MovieDescription& d) {
    const AVCodec* codec = avcodec_find_encoder(AV_CODEC_ID_WMAV2);
    if (!codec) return false;
    AVStream* stream = avformat_new_stream(m_format, nullptr);
    m_audio = avcodec_alloc_context3(codec);
    if (!stream || !m_audio) return false;
    m_audio->sample_fmt = AV_SAMPLE_FMT_FLTP;
    m_audio->sample_rate = static_cast<int>(d.sampleRate);
    av_channel_layout_default(&m_audio->ch_layout, static_cast<int>(d.channels));
    // 64000 bits a second for each channel, so stereo gets 128000.
    m_audio->bit_rate = 64000 * d.channels;
    m_audio->time_base = AVRational{1, static_cast<int>(d.sampleRate)};
    if (m_format->oformat->flags & AVFMT_GLOBALHEADER) m_audio->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    if (avcodec_open2(m_audio, codec, nullptr) < 0) return false;
    if (avcodec_parameters_from_context(stream->codecpar, m_audio) < 0) return false;
    stream->time_base = m_audio->time_base;
    m_audioStream = stream->index;
    m_soundFrame = av_frame_alloc();
    if (!m_soundFrame) return false;
    m_soundFrame->format = AV_SAMPLE_FMT_FLTP;
    m_soundFrame->sample_rate = m_audio->sample_rate;
    // The encoder fixes its block size when it is opened; 0 means it takes any, and then 1024 is
    // used.
    m_soundFrame->nb_samples = m_audio->frame_size > 0 ? m_audio->frame_size : 1024;
    if (av_channel_layout_copy(&m_soundFrame->ch_layout, &m_audio->ch_layout) < 0) return false;
    return av_frame_get_buffer(m_soundFrame, 0) >= 0;
  }

  // Sends one full block, the same tone in every channel, and moves m_soundAt past it. What lies
  // beyond the total is silence: with 22050 samples and blocks of 1024, block 22 starts at 21504
  // and holds 546 samples of tone and 478 zeros.
  bool SendSound(const MovieDescription& d, int64_t total) {
    if (av_frame_make_writable(m_soundFrame) < 0) return false;
    const int n = m_soundFrame->nb_samples;
    for (int c = 0; c < m_audio->ch_layout.nb_channels; ++c) {
      // The format is planar, so each channel has a plane of its own.
      auto* out = reinterpret_cast<float*>(m_soundFrame->data[c]);
      for (int i = 0; i < n; ++i) {
        const int64_t at = m_soundAt + i;
        // The time comes from the sample's number in the whole movie, so the wave runs on across
        // blocks without a jump.
        const double t = static_cast<double>(at) / d.sampleRate;
        out[i] = at < total ? static_cast<float>(d.toneLevel * std::sin(2.0 * M_PI * d.toneFrequency * t)) : 0.0f;
      }
    }
    m_soundFrame->pts = m_soundAt;
    m_soundAt += n;
    return Send(m_audio, m_audioStream, m_soundFrame);
  }

  // Hands over one frame, or null to flush, and writes every packet that is ready. EAGAIN means
  // the encoder wants more frames, AVERROR_EOF that a flush is complete; both are the normal way
  // out.
  bool Send(AVCodecContext* codec, int stream, AVFrame* frame) {
    if (avcodec_send_frame(codec, frame) < 0) return false;
    for (;;) {
      const int r = avcodec_receive_packet(codec, m_packet);
      if (r == AVERROR(EAGAIN) || r == AVERROR_EOF) return true;
      if (r < 0) return false;
      // Writing the header may change the stream's time base, so the packet is converted from the
      // codec's. Picture 3 at 25 a second becomes 120 in a stream that counts milliseconds.
      av_packet_rescale_ts(m_packet, codec->time_base, m_format->streams[stream]->time_base);
      m_packet->stream_index = stream;
      // The muxer takes the packet's data over and leaves m_packet blank, ready for the next
      // round.
      if (av_interleaved_write_frame(m_format, m_packet) < 0) return false;
    }
  }

  AVFormatContext* m_format = nullptr;
  AVCodecContext* m_video = nullptr;
  AVCodecContext* m_audio = nullptr;
  SwsContext* m_scaler = nullptr;
  AVFrame* m_frame = nullptr;
  AVFrame* m_soundFrame = nullptr;
  AVPacket* m_packet = nullptr;
  int m_videoStream = -1, m_audioStream = -1;
  int64_t m_soundAt = 0;
};

}  // namespace

const uint32_t* ColourBarColours() { return kBars; }

// A pure function of its arguments, so a reader of the movie can work out the colour expected at
// any spot. Colours are 0xAARRGGBB.
uint32_t GeneratedPixel(const MovieDescription& d, uint32_t index, uint32_t x, uint32_t y) {
  if (d.width == 0 || d.height == 0) return 0;
  switch (d.pattern) {
    case Pattern::ColourBars:
      // With 8 bars over 128 pixels, x = 40 falls in bar 40 * 8 / 128 = 2, which is cyan.
      return kBars[std::min<uint32_t>(kColourBarCount - 1, static_cast<uint32_t>(uint64_t(x) * kColourBarCount / d.width))];
    case Pattern::MovingBlock: {
      // A white block a quarter of the picture wide crossing a blue ground,
      // one step a frame.
      const uint32_t side = std::max<uint32_t>(2, std::min(d.width, d.height) / 4);
      // Never 0, since it is the divisor of the modulo below; a picture no wider than the block
      // keeps it at the left edge.
      const uint32_t span = d.width > side ? d.width - side : 1;
      // The block moves two pixels a frame. At 96 x 96 its side is 24 and the span 72, so it
      // starts again from the left at frame 36.
      const uint32_t left = (index * 2) % span;
      const uint32_t top = (d.height - std::min(side, d.height)) / 2;
      const bool inside = x >= left && x < left + side && y >= top && y < top + side;
      return inside ? 0xFFFFFFFFu : 0xFF0000FFu;
    }
    case Pattern::FrameNumbers: {
      // The upper half is plain grey; only the lower half carries the number.
      if (y < d.height / 2) return 0xFF808080u;
      // The lowest bit stands at the left. Frame 5 is binary 101, so cells 0 and 2 are white and
      // the others black.
      const uint32_t bit = static_cast<uint32_t>(uint64_t(x) * kNumberBits / d.width);
      return (index >> bit) & 1 ? 0xFFFFFFFFu : 0xFF000000u;
    }
    case Pattern::Pictures:
      // FillFrame reads pictures itself and does not call this function for them.
      return 0;
  }
  return 0;
}

bool ParseMovieDescription(const std::string& text, const std::string& baseFolder, MovieDescription* out,
                           std::string* error) {
  // Filled apart from *out, which is only written once every line has been accepted.
  MovieDescription d;
  std::istringstream lines(text);
  std::string line;
  unsigned number = 0;
  while (std::getline(lines, line)) {
    // Counted before blank and comment lines are skipped, so messages name the line as an editor
    // shows it.
    ++number;
    const size_t hash = line.find('#');
    if (hash != std::string::npos) line.erase(hash);
    std::istringstream words(line);
    std::string key;
    if (!(words >> key)) continue;
    const std::string where = "line " + std::to_string(number) + ": ";
    bool ok = true;
    if (key == "size") {
      ok = static_cast<bool>(words >> d.width >> d.height);
    } else if (key == "rate") {
      ok = static_cast<bool>(words >> d.framesPerSecond);
    } else if (key == "frames") {
      ok = static_cast<bool>(words >> d.frames);
    } else if (key == "pattern") {
      std::string p;
      ok = static_cast<bool>(words >> p);
      if (p == "bars") d.pattern = Pattern::ColourBars;
      else if (p == "block") d.pattern = Pattern::MovingBlock;
      else if (p == "numbers") d.pattern = Pattern::FrameNumbers;
      else ok = false;
    } else if (key == "pictures") {
      ok = static_cast<bool>(words >> d.pictureFolder);
      // A relative folder is taken from baseFolder; one that starts with a slash stays as given.
      if (ok && d.pictureFolder[0] != '/' && !baseFolder.empty()) d.pictureFolder = baseFolder + "/" + d.pictureFolder;
      d.pattern = Pattern::Pictures;
    } else if (key == "tone") {
      ok = static_cast<bool>(words >> d.toneFrequency);
      // Read into a variable of its own, because a failed extraction can store 0 and the level is
      // optional: "tone 440" must keep the default.
      double level;
      if (ok && words >> level) d.toneLevel = level;
    } else if (key == "audio") {
      ok = static_cast<bool>(words >> d.sampleRate >> d.channels);
    } else {
      return WriterFail(error, where + "unknown setting \"" + key + "\"");
    }
    if (!ok) return WriterFail(error, where + "bad value for \"" + key + "\"");
  }
  *out = d;
  return true;
}

bool WriteMovie(const MovieDescription& d, const std::string& path, std::string* error) {
  // Even sizes, because the encoder's pixel format has one colour sample for every 2 x 2 pixels.
  if (d.width < 2 || d.height < 2 || d.width % 2 || d.height % 2 || d.width > kMaxPictureSide ||
      d.height > kMaxPictureSide)
    return WriterFail(error, "the size must be even, from 2 to 4096");
  if (d.framesPerSecond < 1 || d.framesPerSecond > 120) return WriterFail(error, "the rate must be 1 to 120");
  if (d.frames < 1 || d.frames > 100000) return WriterFail(error, "the frame count must be 1 to 100000");
  // The level's test is written as a negated range so that a NaN is refused too.
  if (d.toneFrequency < 0 || d.toneFrequency > 20000 || !(d.toneLevel >= 0 && d.toneLevel <= 1))
    return WriterFail(error, "the tone must be 0 to 20000 Hz at a level of 0 to 1");
  // Rate and channels matter only with a tone, so a silent movie is not refused for them.
  if (d.toneFrequency > 0 && (d.sampleRate < 8000 || d.sampleRate > 48000 || d.channels < 1 || d.channels > 2))
    return WriterFail(error, "the sound must be 8000 to 48000 Hz in 1 or 2 channels");
  std::vector<pl::gfx::Image> pictures;
  if (d.pattern == Pattern::Pictures && !LoadFolderPictures(d.pictureFolder, &pictures, error)) return false;
  // Encoded beside the file, then swapped in whole: a failed write leaves
  // the movie that was there.
  const std::string scratch = path + ".encoding";
  bool ok;
  {
    // In a block of its own: the destructor closes the scratch file, also after a failure, before
    // it is read and removed below.
    Encoder encoder;
    ok = encoder.Run(d, pictures, scratch, error);
  }
  std::vector<uint8_t> bytes;
  if (ok) {
    FILE* f = std::fopen(scratch.c_str(), "rb");
    uint8_t buf[65536];
    size_t n;
    while (f && (n = std::fread(buf, 1, sizeof buf, f)) > 0) bytes.insert(bytes.end(), buf, buf + n);
    // A read error ends the loop just like the end of the file does, so only ferror tells a
    // complete copy from a partial one.
    ok = f && !std::ferror(f);
    if (f) std::fclose(f);
    if (!ok) WriterFail(error, "cannot read back " + scratch);
  }
  // Removed whether or not the encoding worked; by now the movie is held in memory.
  std::remove(scratch.c_str());
  if (ok && !ReplaceFile(path.c_str(), bytes.data(), bytes.size())) ok = WriterFail(error, "cannot write " + path);
  return ok;
}

}  // namespace pl::video
