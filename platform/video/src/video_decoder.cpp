// The library video layer: libavformat demuxes through an I/O context over
// the caller's Source, libavcodec decodes, libswscale turns pictures into
// 32-bit BGRA at the movie's size and libswresample turns the sound into
// interleaved 16-bit samples. Rewinding opens the stream again from byte 0,
// which works for every container whether or not it can seek by time.
extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/imgutils.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

#include <cstring>

#include "pl/video/video.h"

namespace pl::video {

// Takes a movie apart one picture or one block of sound at a time. A layer takes ownership of a
// byte source and hands back a decoder, or null with a reason. The decoder reads the source
// through two C callbacks, sends each packet to the codec its stream belongs to and converts what
// comes out. Next asks the codecs for finished output first and reads on only when they have none;
// at the end of the data it flushes them before it gives End. Close frees whatever is held, so
// rewinding is a second Open on the same source, and it is also the way out of the lasting Error
// state.
Source::~Source() {}
IDecoder::~IDecoder() {}
IVideoLayer::~IVideoLayer() {}

namespace {

// A source over bytes it owns. m_at never passes the end of the bytes: Read advances by at most
// what is left and Seek refuses positions outside, so the subtraction in Read cannot wrap.
class MemorySourceImpl : public Source {
 public:
  explicit MemorySourceImpl(std::vector<uint8_t> bytes) : m_bytes(std::move(bytes)) {}
  int Read(void* buffer, int size) override {
    // Tested before the cast below, where a negative size would turn into a huge unsigned one.
    if (size <= 0) return 0;
    const size_t left = m_bytes.size() - m_at;
    const size_t n = std::min(left, static_cast<size_t>(size));
    // An empty vector may give a null data pointer, which memcpy must not get even for a length of
    // zero.
    if (n) std::memcpy(buffer, m_bytes.data() + m_at, n);
    m_at += n;
    return static_cast<int>(n);
  }
  int64_t Seek(int64_t offset, int origin) override {
    // A wrong origin takes the end as its base here, but the range test below refuses it before
    // the position changes. With 100 bytes and m_at at 90, Seek(-10, 2) gives 90, while Seek(20,
    // 1) would reach 110, so it gives -1 and stays at 90. Seeking to exactly 100 is allowed, and
    // the next Read then gives 0.
    int64_t base = origin == 0 ? 0 : origin == 1 ? static_cast<int64_t>(m_at) : static_cast<int64_t>(m_bytes.size());
    const int64_t to = base + offset;
    if (origin < 0 || origin > 2 || to < 0 || to > static_cast<int64_t>(m_bytes.size())) return -1;
    m_at = static_cast<size_t>(to);
    return to;
  }
  int64_t Size() override { return static_cast<int64_t>(m_bytes.size()); }

 private:
  std::vector<uint8_t> m_bytes;
  size_t m_at = 0;
};

constexpr int kIoBufferSize = 32768;

// The read callback of the I/O context; opaque is the Source given to avio_alloc_context. A Source
// reports its end as 0 bytes, which libavformat has to be told as AVERROR_EOF.
int VideoIoRead(void* opaque, uint8_t* buffer, int size) {
  const int n = static_cast<Source*>(opaque)->Read(buffer, size);
  if (n < 0) return AVERROR(EIO);
  return n == 0 ? AVERROR_EOF : n;
}

int64_t VideoIoSeek(void* opaque, int64_t offset, int whence) {
  auto* source = static_cast<Source*>(opaque);
  // With AVSEEK_SIZE libavformat asks for the length and wants no move, so the position stays as
  // it is.
  if (whence & AVSEEK_SIZE) {
    const int64_t size = source->Size();
    return size < 0 ? AVERROR(ENOSYS) : size;
  }
  // AVSEEK_FORCE is a hint carried in the same integer; without it a Source sees the plain origins
  // 0, 1 and 2.
  const int64_t at = source->Seek(offset, whence & ~AVSEEK_FORCE);
  return at < 0 ? AVERROR(EIO) : at;
}

bool SizeAllowed(int w, int h) {
  // The signs are tested first, so the casts only ever see positive numbers.
  return w > 0 && h > 0 && static_cast<uint32_t>(w) <= kMaxPictureSide && static_cast<uint32_t>(h) <= kMaxPictureSide;
}

class LibavDecoder : public IDecoder {
 public:
  LibavDecoder(std::unique_ptr<Source> source, bool audio) : m_source(std::move(source)), m_wantAudio(audio) {}
  ~LibavDecoder() override { Close(); }

  // Builds the whole chain from the source's first byte: I/O context, demuxer, picture codec, then
  // sound if wanted. It serves the first opening and Rewind alike, hence the Close at the start.
  // Each failure goes through Fail, which frees what was built so far.
  bool Open(std::string* error) {
    Close();
    if (m_source->Seek(0, 0) != 0) return Fail(error, "the movie cannot be read from its start");
    auto* buffer = static_cast<uint8_t*>(av_malloc(kIoBufferSize));
    if (!buffer) return Fail(error, "out of memory");
    m_io = avio_alloc_context(buffer, kIoBufferSize, 0, m_source.get(), &VideoIoRead, nullptr, &VideoIoSeek);
    if (!m_io) {
      // The context was not made, so nothing else owns the buffer yet; from here on Close frees it
      // through m_io.
      av_free(buffer);
      return Fail(error, "out of memory");
    }
    m_format = avformat_alloc_context();
    if (!m_format) return Fail(error, "out of memory");
    m_format->pb = m_io;
    // Tells libavformat that the I/O context belongs to the caller, so closing the demuxer leaves
    // m_io for Close to free.
    m_format->flags |= AVFMT_FLAG_CUSTOM_IO;
    // Bounded probing: a hostile file cannot make the opening read forever.
    m_format->probesize = 1 << 20;
    m_format->max_analyze_duration = 5 * AV_TIME_BASE;
    if (avformat_open_input(&m_format, nullptr, nullptr, nullptr) < 0) {
      m_format = nullptr;  // freed by the failed call
      return Fail(error, "not a movie this layer can read");
    }
    // Still pictures have demuxers of their own; they are not movies.
    const char* kind = m_format->iformat ? m_format->iformat->name : "";
    // Names such as "bmp_pipe" belong to the single-picture demuxers.
    if (std::strstr(kind, "_pipe") || std::strcmp(kind, "image2") == 0)
      return Fail(error, "a still picture, not a movie");
    if (avformat_find_stream_info(m_format, nullptr) < 0) return Fail(error, "the movie's streams cannot be read");
    const AVCodec* videoCodec = nullptr;
    m_videoStream = av_find_best_stream(m_format, AVMEDIA_TYPE_VIDEO, -1, -1, &videoCodec, 0);
    // This error is negative too, so it has to be tested before the general case to give its own
    // message.
    if (m_videoStream == AVERROR_DECODER_NOT_FOUND) return Fail(error, "no decoder for the movie's pictures");
    if (m_videoStream < 0 || !videoCodec) return Fail(error, "the movie holds no pictures");
    const AVCodecParameters* vp = m_format->streams[m_videoStream]->codecpar;
    // Checked against the stream before anything of its size is allocated.
    if (!SizeAllowed(vp->width, vp->height)) return Fail(error, "picture size out of bounds");
    m_video = avcodec_alloc_context3(videoCodec);
    if (!m_video || avcodec_parameters_to_context(m_video, vp) < 0) return Fail(error, "out of memory");
    // The size test above covers only what the container says; this limit holds for sizes the
    // codec meets later in its own data.
    m_video->max_pixels = static_cast<int64_t>(kMaxPictureSide) * kMaxPictureSide;
    m_video->thread_count = 1;
    if (avcodec_open2(m_video, videoCodec, nullptr) < 0) return Fail(error, "the picture decoder refused the movie");
    // Seconds per tick of the picture stream. The sound stream has its own time base, which
    // ConvertSound reads.
    m_timeBase = av_q2d(m_format->streams[m_videoStream]->time_base);
    m_info = MovieInfo{};
    m_info.width = static_cast<uint32_t>(vp->width);
    m_info.height = static_cast<uint32_t>(vp->height);
    // The container's duration counts in AV_TIME_BASE units, so 2000000 becomes 2.0 seconds.
    // Without a known duration the field keeps its default.
    if (m_format->duration > 0) m_info.duration = static_cast<double>(m_format->duration) / AV_TIME_BASE;
    if (m_wantAudio) OpenAudio();
    // Runs after OpenAudio, because only then is it settled whether a sound stream is used. The
    // demuxer can drop the packets of the others.
    for (unsigned i = 0; i < m_format->nb_streams; ++i)
      if (static_cast<int>(i) != m_videoStream && static_cast<int>(i) != m_audioStream)
        m_format->streams[i]->discard = AVDISCARD_ALL;
    m_packet = av_packet_alloc();
    m_frame = av_frame_alloc();
    if (!m_packet || !m_frame) return Fail(error, "out of memory");
    // Cleared only once everything stands, which is what lets a successful Rewind lift an earlier
    // Error or End.
    m_ended = m_broken = m_draining = false;
    return true;
  }

  const MovieInfo& Info() const override { return m_info; }

  // Fills either the picture or the sound, as the returned step tells. The loop goes round until a
  // codec yields something, the movie ends or an error comes; one packet may yield no output, or
  // several outputs over several calls.
  Step Next(Picture* picture, Sound* sound) override {
    if (m_broken || !m_format) return Step::Error;
    for (;;) {
      // Whatever the decoders hold comes out before more is read.
      const Step held = Receive(picture, sound);
      if (held != Step::End) return held;
      if (m_ended) return Step::End;
      // Receive had nothing more to give after the flush, so the movie is over and later calls
      // reach End without reading.
      if (m_draining) {
        m_ended = true;
        continue;
      }
      const int r = av_read_frame(m_format, m_packet);
      // A failed read at the end of the data counts as the end as well, so a file that was cut
      // short still gives the pictures its codecs hold.
      if (r == AVERROR_EOF || (r < 0 && avio_feof(m_io))) {
        m_draining = true;
        // A null packet starts the flush: the codec gives out the frames it kept back and then
        // reports AVERROR_EOF.
        avcodec_send_packet(m_video, nullptr);
        if (m_audio) avcodec_send_packet(m_audio, nullptr);
        continue;
      }
      if (r < 0) return Broken();
      // Packets of other streams get no codec and are dropped. Without sound m_audioStream is -1,
      // which no packet's index equals.
      AVCodecContext* codec = m_packet->stream_index == m_videoStream ? m_video
                              : m_packet->stream_index == m_audioStream ? m_audio
                                                                        : nullptr;
      if (codec) {
        const int s = avcodec_send_packet(codec, m_packet);
        // A damaged packet is skipped as a decoder would on a broadcast;
        // only a decoder that no longer answers ends the movie.
        if (s < 0 && s != AVERROR_INVALIDDATA && s != AVERROR(EAGAIN)) {
          av_packet_unref(m_packet);
          return Broken();
        }
      }
      av_packet_unref(m_packet);
    }
  }

  // A failed reopening leaves nothing to decode; m_broken then makes Next give Error until a later
  // Rewind works.
  bool Rewind() override {
    std::string ignored;
    if (Open(&ignored)) return true;
    Close();
    m_broken = true;
    return false;
  }

 private:
  // A decoded picture or sound, or End when both decoders want input.
  Step Receive(Picture* picture, Sound* sound) {
    if (m_video && m_videoPending) {
      const int r = avcodec_receive_frame(m_video, m_frame);
      if (r == 0) return ConvertPicture(picture);
      if (r != AVERROR(EAGAIN) && r != AVERROR_EOF && r != AVERROR_INVALIDDATA) return Broken();
      // End of file from a codec is final after a flush, so it is not asked again. EAGAIN keeps
      // the flag, as more packets may follow.
      if (r == AVERROR_EOF) m_videoPending = false;
      if (r == AVERROR(EAGAIN) && !m_draining) {
        // Wants input: fall through to audio, then read.
      }
    }
    if (m_audio && m_audioPending) {
      const int r = avcodec_receive_frame(m_audio, m_frame);
      if (r == 0) return ConvertSound(sound);
      if (r == AVERROR_EOF) m_audioPending = false;
      else if (r != AVERROR(EAGAIN) && r != AVERROR_INVALIDDATA) return Broken();
    }
    return Step::End;
  }

  Step ConvertPicture(Picture* out) {
    const int w = m_frame->width, h = m_frame->height;
    // Tested again for each frame, since a stream can change its picture size after the header was
    // checked.
    if (!SizeAllowed(w, h) || m_frame->format < 0) {
      av_frame_unref(m_frame);
      return Broken();
    }
    // Pictures whose size changes mid-stream are scaled to the movie's size.
    m_scaler = sws_getCachedContext(m_scaler, w, h, static_cast<AVPixelFormat>(m_frame->format),
                                    static_cast<int>(m_info.width), static_cast<int>(m_info.height), AV_PIX_FMT_BGRA,
                                    SWS_POINT, nullptr, nullptr, nullptr);
    if (!m_scaler) {
      av_frame_unref(m_frame);
      return Broken();
    }
    out->width = m_info.width;
    out->height = m_info.height;
    // Rows are packed without padding: 128 x 64 pixels take 128 * 4 = 512 bytes a row and 32768 in
    // all.
    out->pixels.resize(static_cast<size_t>(m_info.width) * m_info.height * 4);
    uint8_t* planes[4] = {out->pixels.data(), nullptr, nullptr, nullptr};
    int pitches[4] = {static_cast<int>(m_info.width * 4), 0, 0, 0};
    const int rows = sws_scale(m_scaler, m_frame->data, m_frame->linesize, 0, h, planes, pitches);
    int64_t pts = m_frame->best_effort_timestamp;
    if (pts == AV_NOPTS_VALUE) pts = m_frame->pts;
    // Time runs from the picture stream's start. With ticks of 1/1000 s, a start of 2000 and a
    // timestamp of 2040, the picture is due at 0.04 s. A picture without a timestamp takes the
    // time of the one before it.
    out->time = pts == AV_NOPTS_VALUE ? m_lastPictureTime : static_cast<double>(pts) * m_timeBase - StartTime();
    if (out->time < 0) out->time = 0;
    m_lastPictureTime = out->time;
    av_frame_unref(m_frame);
    if (rows != static_cast<int>(m_info.height)) return Broken();
    // Alpha as the engine's format wants it, whatever the source carried.
    for (size_t i = 3; i < out->pixels.size(); i += 4) out->pixels[i] = 255;
    return Step::Picture;
  }

  Step ConvertSound(Sound* out) {
    const int frames = m_frame->nb_samples;
    if (frames <= 0 || frames > (1 << 20)) {
      av_frame_unref(m_frame);
      // An empty frame is no error: End makes Next carry on as if the codec had nothing ready.
      return frames == 0 ? Step::End : Broken();
    }
    // An upper bound, which may count samples the resampler still holds; the vector is cut to the
    // real number after the conversion.
    const int capacity = swr_get_out_samples(m_resampler, frames);
    if (capacity < 0) {
      av_frame_unref(m_frame);
      return Broken();
    }
    out->samples.resize(static_cast<size_t>(capacity) * m_info.channels);
    uint8_t* dst[1] = {reinterpret_cast<uint8_t*>(out->samples.data())};
    const int got = swr_convert(m_resampler, dst, capacity, const_cast<const uint8_t**>(m_frame->extended_data),
                                frames);
    // The timestamp must be taken before the frame is unreferenced, which resets its fields.
    const int64_t pts = m_frame->best_effort_timestamp;
    const double base = av_q2d(m_format->streams[m_audioStream]->time_base);
    av_frame_unref(m_frame);
    if (got < 0) return Broken();
    out->frames = static_cast<uint32_t>(got);
    out->samples.resize(static_cast<size_t>(got) * m_info.channels);
    // The picture stream's start is subtracted here too, so sound and pictures share one clock.
    out->time = pts == AV_NOPTS_VALUE ? 0.0 : std::max(0.0, static_cast<double>(pts) * base - StartTime());
    return Step::Sound;
  }

  double StartTime() const {
    const AVStream* s = m_format->streams[m_videoStream];
    return s->start_time == AV_NOPTS_VALUE ? 0.0 : static_cast<double>(s->start_time) * m_timeBase;
  }

  // Works on local objects and sets the members only at the end, so any failure leaves m_audio
  // null and the movie opens without sound.
  void OpenAudio() {
    const AVCodec* codec = nullptr;
    const int stream = av_find_best_stream(m_format, AVMEDIA_TYPE_AUDIO, -1, m_videoStream, &codec, 0);
    if (stream < 0 || !codec) return;  // a movie without sound plays silently
    const AVCodecParameters* ap = m_format->streams[stream]->codecpar;
    if (ap->sample_rate < 8000 || ap->sample_rate > 192000 || ap->ch_layout.nb_channels < 1 ||
        ap->ch_layout.nb_channels > 8)
      return;
    AVCodecContext* ctx = avcodec_alloc_context3(codec);
    if (!ctx || avcodec_parameters_to_context(ctx, ap) < 0 || avcodec_open2(ctx, codec, nullptr) < 0) {
      avcodec_free_context(&ctx);
      return;
    }
    // One channel stays one; anything wider is mixed down to two, so six channels come out as
    // stereo. The sample rate is kept.
    const int channels = std::min(2, ctx->ch_layout.nb_channels);
    AVChannelLayout outLayout;
    av_channel_layout_default(&outLayout, channels);
    SwrContext* swr = nullptr;
    if (swr_alloc_set_opts2(&swr, &outLayout, AV_SAMPLE_FMT_S16, ctx->sample_rate, &ctx->ch_layout, ctx->sample_fmt,
                            ctx->sample_rate, 0, nullptr) < 0 ||
        swr_init(swr) < 0) {
      swr_free(&swr);
      avcodec_free_context(&ctx);
      return;
    }
    m_audio = ctx;
    m_resampler = swr;
    m_audioStream = stream;
    m_info.hasAudio = true;
    m_info.sampleRate = static_cast<uint32_t>(ctx->sample_rate);
    m_info.channels = static_cast<uint32_t>(channels);
  }

  Step Broken() {
    m_broken = true;
    return Step::Error;
  }
  bool Fail(std::string* error, const char* why) {
    if (error) *error = why;
    Close();
    return false;
  }
  // Usable at any stage of a half-finished Open, as the members start null and are null again
  // afterwards. m_info is left alone.
  void Close() {
    av_packet_free(&m_packet);
    av_frame_free(&m_frame);
    avcodec_free_context(&m_video);
    avcodec_free_context(&m_audio);
    swr_free(&m_resampler);
    sws_freeContext(m_scaler);
    m_scaler = nullptr;
    // The demuxer goes before the I/O context it reads through.
    if (m_format) avformat_close_input(&m_format);
    if (m_io) {
      // libavformat may have replaced the buffer given at the start, so the one to free is the one
      // the context holds now.
      av_freep(&m_io->buffer);
      avio_context_free(&m_io);
    }
    m_videoStream = m_audioStream = -1;
    m_videoPending = m_audioPending = true;
    m_lastPictureTime = 0.0;
  }

  // Members are destroyed after the destructor's body, so the source outlives the I/O context that
  // points to it.
  std::unique_ptr<Source> m_source;
  bool m_wantAudio;
  MovieInfo m_info;
  AVIOContext* m_io = nullptr;
  AVFormatContext* m_format = nullptr;
  AVCodecContext* m_video = nullptr;
  AVCodecContext* m_audio = nullptr;
  SwsContext* m_scaler = nullptr;
  SwrContext* m_resampler = nullptr;
  AVPacket* m_packet = nullptr;
  // Shared by both codecs; each conversion empties it before returning.
  AVFrame* m_frame = nullptr;
  int m_videoStream = -1, m_audioStream = -1;
  double m_timeBase = 0.0;
  double m_lastPictureTime = 0.0;
  // Whether a codec may still have output; cleared when it reports its end.
  bool m_videoPending = true, m_audioPending = true;
  bool m_ended = false, m_broken = false, m_draining = false;
};

class LibavLayer : public IVideoLayer {
 public:
  // Takes the source over in any case: when opening fails, the decoder is destroyed and the source
  // with it.
  std::unique_ptr<IDecoder> Open(std::unique_ptr<Source> source, bool audio, std::string* error) override {
    if (!source) {
      if (error) *error = "no source";
      return nullptr;
    }
    // Silences libav for the whole process, not just for this decoder.
    av_log_set_level(AV_LOG_QUIET);
    auto decoder = std::make_unique<LibavDecoder>(std::move(source), audio);
    if (!decoder->Open(error)) return nullptr;
    return decoder;
  }
};

LibavLayer g_libavLayer;
IVideoLayer* g_layer = &g_libavLayer;

}  // namespace

std::unique_ptr<Source> MemorySource(std::vector<uint8_t> bytes) {
  return std::make_unique<MemorySourceImpl>(std::move(bytes));
}

IVideoLayer& Layer() { return *g_layer; }
// The layer is not owned and must outlive its use here; null brings the library layer back.
void SetLayer(IVideoLayer* layer) { g_layer = layer ? layer : &g_libavLayer; }

}  // namespace pl::video
