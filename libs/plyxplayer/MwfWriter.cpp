#include "libs/plyxplayer/MwfWriter.h"

#include "libs/plyxplayer/MwfFormat.h"
#include "pl/file.h"

std::vector<uint8_t> CMwfWriter::Header(const SMwfHeader& h, uint16_t frameCount) {
  std::vector<uint8_t> out = {'P', 'X', kMwfVersion, 0, 0, 0, 0, 0, 0};
  CMwfTimelineWriter::PutU32(out, static_cast<uint32_t>(h.x));
  CMwfTimelineWriter::PutU32(out, static_cast<uint32_t>(h.y));
  CMwfTimelineWriter::PutU32(out, static_cast<uint32_t>(h.width));
  CMwfTimelineWriter::PutU32(out, static_cast<uint32_t>(h.height));
  CMwfTimelineWriter::PutU32(out, 30);  // the frame rate; the player always plays at 30
  CMwfTimelineWriter::PutU16(out, frameCount);
  for (uint16_t v : h.values) CMwfTimelineWriter::PutU16(out, v);
  CMwfTimelineWriter::PutU16(out, h.characterSlots);
  out.insert(out.end(), 8, 0);
  return out;
}

std::vector<uint8_t> CMwfWriter::Movie(const SMwfHeader& header, const CMwfTimelineWriter& main) {
  std::vector<uint8_t> out = Header(header, main.Frames());
  out.insert(out.end(), main.Bytes().begin(), main.Bytes().end());
  CMwfTimelineWriter tail;
  tail.End();
  // The closing frame carries the number after the last frame.
  std::vector<uint8_t> number;
  CMwfTimelineWriter::PutU32(number, main.Frames() + 1u);
  tail.Raw(kTagShowFrame, number);
  tail.End();
  out.insert(out.end(), tail.Bytes().begin(), tail.Bytes().end());
  return out;
}

bool CMwfWriter::Save(const std::string& path, const std::vector<uint8_t>& bytes) {
  // Through a scratch file renamed over the movie: a failed write (a full
  // disk) leaves the movie that was there whole.
  return pl::ReplaceFile(path.c_str(), bytes.data(), bytes.size());
}
