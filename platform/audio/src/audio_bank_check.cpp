// The bank checker. It walks each bank exactly as the audio library's
// reader will, with every read bounded by the data, every offset required to
// be where the walk arrives, and every count and reference in range. It
// accepts the subset of the layouts this project writes and plays (PCM
// waves; sounds with tracks of play and stop events; cues without
// variations or transitions) and refuses the rest.
#include "audio_bank_check.h"

#include <algorithm>

#include "audio_bytes.h"
#include "pl/audio/bank.h"

namespace pl::audio {

namespace {

// Decides whether a settings, sound or wave bank may be used, stopping with false at the first
// field that does not fit. Settings and sound banks are read front to back: each section must
// start where the previous one ended, and no byte may be left over. Wave banks are instead read by
// jumping to their five segments, each first checked against the file size. The two walkers also
// gather facts for their caller, such as the waves and curve codes a sound bank refers to, since
// those point into other banks and cannot be judged from one file. Facts may be partly filled when
// a walker returns false.
bool SupportedContent(uint32_t v) { return v == 46 || v == 45 || v == 44; }
bool SupportedWaveBankHeader(uint32_t v) { return v == 44 || v == 43 || v == 42; }

// A name in a fixed field of `width` bytes, terminated inside it.
bool FixedName(ByteReader& r, size_t width, std::string* out) {
  // The whole field is read whatever the name's length, so the cursor ends up width bytes further
  // on. A 64-byte field holds at most 63 characters, because the terminator must lie inside it.
  std::vector<char> buf(width);
  if (!r.bytes(buf.data(), width)) return false;
  auto end = std::find(buf.begin(), buf.end(), '\0');
  if (end == buf.end()) return false;
  if (out) out->assign(buf.begin(), end);
  return true;
}

// Demanding equality, and not just an offset inside the file, rules out gaps and overlaps between
// sections.
bool At(const ByteReader& r, uint32_t offset) { return r.pos() == offset; }

}  // namespace

bool WalkGlobalSettings(const uint8_t* data, size_t size, SettingsFacts* facts) {
  if (!data) return false;
  ByteReader r(data, size);
  uint32_t magic = 0;
  uint16_t content = 0, tool = 0, unused = 0;
  uint8_t version = 0;
  // The chain reads the fields in file order and stops at the first failure, so each value is
  // tested only after it has been read. Reordering the terms would shift every later field.
  if (!r.u32(&magic) || magic != 0x46534758 || !r.u16(&content) || !SupportedContent(content) || !r.u16(&tool) ||
      tool != 42 || !r.u16(&unused) || !r.skip(8) || !r.u8(&version) || (version != 3 && version != 7))
    return false;
  uint16_t categories, variables, blob1, blob2, rpcs, presets, parameters;
  if (!r.u16(&categories) || !r.u16(&variables) || !r.u16(&blob1) || !r.u16(&blob2) || !r.u16(&rpcs) ||
      !r.u16(&presets) || !r.u16(&parameters))
    return false;
  uint32_t off[11];
  for (uint32_t& o : off) if (!r.u32(&o)) return false;
  // These values are positions in the offset table, so their order must match the file. The
  // table's order is not the order in which the sections are stored.
  enum { kCategory, kVariable, kBlob1, kCategoryNameIndex, kBlob2, kVariableNameIndex, kCategoryName, kVariableName, kRpc };
  if (presets != 0) return false;  // effects presets need a reverb this project does not build
  if (!At(r, off[kCategory])) return false;
  for (uint16_t i = 0; i < categories; ++i) {
    uint8_t limit, behaviour, volume, visibility;
    uint16_t fadeIn, fadeOut, parent;
    if (!r.u8(&limit) || !r.u16(&fadeIn) || !r.u16(&fadeOut) || !r.u8(&behaviour) || !r.u16(&parent) ||
        !r.u8(&volume) || !r.u8(&visibility))
      return false;
    // 0xFFFF stands for no parent; any other value must be an index into the categories of this
    // file.
    if (parent != 0xFFFF && parent >= categories) return false;
  }
  // Each variable takes 13 bytes, so four variables move the cursor by 52. Even 65535 of them stay
  // well inside 32 bits.
  if (!At(r, off[kVariable]) || !r.skip(13u * variables)) return false;
  if (rpcs > 0) {
    if (!At(r, off[kRpc])) return false;
    for (uint16_t i = 0; i < rpcs; ++i) {
      // A curve is known by the offset of its first byte, so this must be taken before the reads
      // below move the cursor.
      const uint32_t code = static_cast<uint32_t>(r.pos());
      uint16_t variable, parameter;
      uint8_t points;
      if (!r.u16(&variable) || !r.u8(&points) || !r.u16(&parameter)) return false;
      if (variable >= variables || points == 0 || parameter > 4) return false;
      for (uint8_t p = 0; p < points; ++p) {
        float x, y;
        uint8_t type;
        if (!r.f32(&x) || !r.f32(&y) || !r.u8(&type) || type > 3) return false;
      }
      if (facts) facts->rpcCodes.push_back(code);
    }
  }
  // From here the sections follow their place in the file: the category names come before the
  // second blob, although their offset stands later in the table. Changing the order of these
  // steps would make the position checks fail on valid files.
  if (!At(r, off[kBlob1]) || !r.skip(2u * blob1)) return false;
  if (!At(r, off[kCategoryNameIndex]) || !r.skip(6u * categories)) return false;
  if (!At(r, off[kCategoryName])) return false;
  for (uint16_t i = 0; i < categories; ++i) if (!r.cstr(nullptr)) return false;
  if (!At(r, off[kBlob2]) || !r.skip(2u * blob2)) return false;
  if (!At(r, off[kVariableNameIndex]) || !r.skip(6u * variables)) return false;
  if (!At(r, off[kVariableName])) return false;
  for (uint16_t i = 0; i < variables; ++i) if (!r.cstr(nullptr)) return false;
  if (r.left() != 0) return false;
  if (facts) facts->categories = categories;
  return true;
}

bool WalkSoundBank(const uint8_t* data, size_t size, SoundBankFacts* facts) {
  if (!data) return false;
  SoundBankFacts local;
  // With no facts wanted, a local object takes their place, so the code below can record without
  // testing for null.
  SoundBankFacts& f = facts ? *facts : local;
  ByteReader r(data, size);
  uint32_t magic = 0;
  uint16_t content, tool, crc;
  uint8_t platform;
  if (!r.u32(&magic) || magic != 0x4B424453 || !r.u16(&content) || !SupportedContent(content) || !r.u16(&tool) ||
      tool != 43 || !r.u16(&crc) || !r.skip(8) || !r.u8(&platform) || (platform != 0 && platform != 1 && platform != 3))
    return false;
  uint16_t simpleCount, complexCount, unknown, hashAlign, soundCount, nameLength, unknown2;
  uint8_t waveBankCount;
  if (!r.u16(&simpleCount) || !r.u16(&complexCount) || !r.u16(&unknown) || !r.u16(&hashAlign) ||
      !r.u8(&waveBankCount) || !r.u16(&soundCount) || !r.u16(&nameLength) || !r.u16(&unknown2))
    return false;
  uint32_t off[10];
  for (uint32_t& o : off) if (!r.u32(&o)) return false;
  enum { kSimple, kComplex, kName, kUnknown, kVariation, kTransition, kWaveBankName, kHash, kNameIndex, kSound };
  if (!FixedName(r, 64, nullptr)) return false;
  if (!At(r, off[kWaveBankName])) return false;
  for (uint8_t i = 0; i < waveBankCount; ++i) {
    std::string name;
    if (!FixedName(r, 64, &name)) return false;
    f.waveBanks.push_back(name);
  }
  // The offset of an empty section is not compared, since there is nothing to find there.
  if (soundCount > 0 && !At(r, off[kSound])) return false;
  std::vector<uint32_t> soundCodes;
  for (uint16_t i = 0; i < soundCount; ++i) {
    // The start offset serves as the sound's code; the cues further down must name one of these
    // exactly.
    soundCodes.push_back(static_cast<uint32_t>(r.pos()));
    // The count of one stands for a sound without a track list, so the per-track curve lists below
    // work for both forms.
    uint8_t flags, volume, priority, trackCount = 1;
    uint16_t category, pitch, length;
    if (!r.u8(&flags) || !r.u16(&category) || !r.u8(&volume) || !r.u16(&pitch) || !r.u8(&priority) || !r.u16(&length))
      return false;
    if (flags & ~0x0Fu) return false;  // effects presets and unknown bits
    if (category != 0xFFFF) f.categories.push_back(category);
    // Bit 0 chooses the form: set, a track count follows and the tracks come later; clear, a
    // single wave reference follows directly.
    if (flags & 0x01) {
      if (!r.u8(&trackCount)) return false;
    } else {
      uint16_t track;
      uint8_t bank;
      if (!r.u16(&track) || !r.u8(&bank) || bank >= waveBankCount) return false;
      f.waves.emplace_back(bank, track);
    }
    if (flags & 0x0E) {
      // The position is taken before the length field, so the stored length includes its own two
      // bytes. One list of two codes gives 2 + 1 + 2 x 4 = 11.
      const size_t bookmark = r.pos();
      uint16_t blockLength;
      if (!r.u16(&blockLength)) return false;
      // Reads one list: a count byte, then that many 32-bit codes. The sound's own list comes
      // first, then one for each track.
      auto codes = [&]() {
        uint8_t n;
        if (!r.u8(&n)) return false;
        for (uint8_t k = 0; k < n; ++k) {
          uint32_t code;
          if (!r.u32(&code)) return false;
          f.rpcCodes.push_back(code);
        }
        return true;
      };
      if ((flags & 0x02) && !codes()) return false;
      if (flags & 0x04)
        for (uint8_t t = 0; t < trackCount; ++t) if (!codes()) return false;
      if (r.pos() - bookmark != blockLength) return false;
    }
    if (flags & 0x01) {
      // The track headers stand together ahead of the events, so their event offsets are kept
      // until the second loop reaches them.
      std::vector<uint32_t> eventCodes;
      for (uint8_t t = 0; t < trackCount; ++t) {
        uint8_t volumeByte, filter, q;
        uint32_t code;
        uint16_t frequency;
        if (!r.u8(&volumeByte) || !r.u32(&code) || !r.u8(&filter) || !r.u8(&q) || !r.u16(&frequency)) return false;
        eventCodes.push_back(code);
      }
      for (uint8_t t = 0; t < trackCount; ++t) {
        if (!At(r, eventCodes[t])) return false;
        uint8_t events;
        if (!r.u8(&events)) return false;
        for (uint8_t e = 0; e < events; ++e) {
          uint32_t info;
          uint16_t randomOffset;
          uint8_t separator, eventFlags;
          if (!r.u32(&info) || !r.u16(&randomOffset) || !r.u8(&separator) || separator != 0xFF || !r.u8(&eventFlags))
            return false;
          // The low five bits give the event type: 0x21 & 0x1F is 1. The other bits are not
          // examined.
          const uint32_t type = info & 0x1F;
          // A play event adds 8 bytes after the common part and a stop event (type 0) adds none.
          // Any other type is refused, because its length is not known here and the walk would
          // lose its place.
          if (type == 1) {
            uint16_t track, position, angle;
            uint8_t bank, loops;
            if (!r.u16(&track) || !r.u8(&bank) || !r.u8(&loops) || !r.u16(&position) || !r.u16(&angle) ||
                bank >= waveBankCount)
              return false;
            f.waves.emplace_back(bank, track);
          } else if (type != 0) {
            return false;
          }
        }
      }
    }
  }
  // Only the exact start of a sound matches, so a code pointing into the middle of one is refused.
  auto knownSound = [&](uint32_t code) { return std::find(soundCodes.begin(), soundCodes.end(), code) != soundCodes.end(); };
  if (simpleCount > 0 && !At(r, off[kSimple])) return false;
  for (uint16_t i = 0; i < simpleCount; ++i) {
    uint8_t flags;
    uint32_t code;
    if (!r.u8(&flags) || !r.u32(&code) || !(flags & 0x04) || !knownSound(code)) return false;
  }
  if (complexCount > 0 && !At(r, off[kComplex])) return false;
  for (uint16_t i = 0; i < complexCount; ++i) {
    uint8_t flags, limit, behaviour;
    uint32_t code, transition;
    uint16_t fadeIn, fadeOut;
    if (!r.u8(&flags) || !r.u32(&code) || !r.u32(&transition) || !r.u8(&limit) || !r.u16(&fadeIn) ||
        !r.u16(&fadeOut) || !r.u8(&behaviour))
      return false;
    if (!(flags & 0x04) || !knownSound(code) || (transition != 0 && transition != 0xFFFFFFFFu)) return false;
  }
  // The sum can reach 131070, more than 16 bits hold.
  const uint32_t cues = static_cast<uint32_t>(simpleCount) + complexCount;
  // An offset of all ones marks the table as absent; the cursor then stays put and the next
  // section must start right there.
  if (off[kHash] != 0xFFFFFFFFu && (!At(r, off[kHash]) || !r.skip(2u * hashAlign))) return false;
  if (off[kNameIndex] != 0xFFFFFFFFu && (!At(r, off[kNameIndex]) || !r.skip(6u * cues))) return false;
  // The library looks cues up by name, so a bank without names is refused.
  if (off[kName] == 0xFFFFFFFFu || !At(r, off[kName])) return false;
  for (uint32_t i = 0; i < cues; ++i) if (!r.cstr(nullptr)) return false;
  return r.left() == 0;
}

// The public checks want only the verdict, so they pass no facts.
bool CheckGlobalSettings(const uint8_t* data, size_t size) { return WalkGlobalSettings(data, size, nullptr); }
bool CheckSoundBank(const uint8_t* data, size_t size) { return WalkSoundBank(data, size, nullptr); }

bool CheckWaveBank(const uint8_t* data, size_t size, bool streaming, std::vector<std::string>* names) {
  if (!data) return false;
  ByteReader r(data, size);
  uint32_t magic, content, header;
  if (!r.u32(&magic) || magic != 0x444E4257 || !r.u32(&content) || !SupportedContent(content) || !r.u32(&header) ||
      !SupportedWaveBankHeader(header))
    return false;
  uint32_t seg[5][2];
  for (auto& s : seg) {
    if (!r.u32(&s[0]) || !r.u32(&s[1])) return false;
    // The sum is made in 64 bits: offset 0xFFFFFFF0 with length 0x20 would wrap to 0x10 in 32 bits
    // and pass.
    if (static_cast<uint64_t>(s[0]) + s[1] > size) return false;
  }
  // The fields read below add up to 96 bytes: two numbers, the 64-byte name, four numbers and 8
  // skipped bytes.
  if (seg[0][1] < 96 || !r.seek(seg[0][0])) return false;
  uint32_t flags, count, metaSize, nameSize, alignment, compact;
  if (!r.u32(&flags) || !r.u32(&count) || !FixedName(r, 64, nullptr) || !r.u32(&metaSize) || !r.u32(&nameSize) ||
      !r.u32(&alignment) || !r.u32(&compact) || !r.skip(8))
    return false;
  // The layout named in the file must be the one the caller is about to open it as.
  if (((flags & 1) != 0) != streaming) return false;
  if (flags & (0x00020000u | 0x00080000u)) return false;  // compact entries, seek tables
  // An entry is six 32-bit numbers, hence 24 bytes. This also bounds count by the file's size
  // before the loops and the name list use it.
  if (metaSize != 24 || static_cast<uint64_t>(count) * 24 > seg[1][1]) return false;
  const bool hasNames = (flags & 0x00010000u) != 0;
  if (hasNames && (nameSize == 0 || static_cast<uint64_t>(count) * nameSize > seg[3][1])) return false;
  if (!r.seek(seg[1][0])) return false;
  for (uint32_t i = 0; i < count; ++i) {
    uint32_t flagsDuration, format, offset, length, loopStart, loopTotal;
    if (!r.u32(&flagsDuration) || !r.u32(&format) || !r.u32(&offset) || !r.u32(&length) || !r.u32(&loopStart) ||
        !r.u32(&loopTotal))
      return false;
    // From the low end the word holds 2 bits of tag, 3 of channels, 18 of rate, 8 of block size
    // and 1 of sample width. Mono 16-bit at 8000 Hz is 0x8103E804: tag 0, one channel, rate 8000,
    // block size 2.
    const uint32_t tag = format & 3, channels = (format >> 2) & 7, rate = (format >> 5) & 0x3FFFF,
                   blockAlign = (format >> 23) & 0xFF, bytes = (format >> 31) ? 2 : 1;
    // Channels of at least one make the block size at least one too, so the remainder and division
    // below cannot be by zero.
    if (tag != 0 || channels == 0 || rate == 0 || blockAlign != channels * bytes) return false;
    // Wave offsets count from the start of the data segment, so they are held against its length
    // and not the file's.
    if (static_cast<uint64_t>(offset) + length > seg[4][1] || length % blockAlign != 0) return false;
    const uint64_t frames = length / blockAlign;
    // Loop points count frames, not bytes: 320 bytes of 16-bit stereo are 80 frames, so a loop
    // from 10 may run for at most 70.
    if (static_cast<uint64_t>(loopStart) + loopTotal > frames) return false;
  }
  if (names) {
    // The list gets one entry per wave, replacing what it held; without a name table the entries
    // stay empty.
    names->assign(count, std::string());
    if (hasNames) {
      for (uint32_t i = 0; i < count; ++i) {
        if (!r.seek(seg[3][0] + static_cast<size_t>(i) * nameSize) || !FixedName(r, nameSize, &(*names)[i])) return false;
      }
    }
  }
  return true;
}

}  // namespace pl::audio
