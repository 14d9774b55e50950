/*
 * Turns lists of entries into the complete text of a file and returns it as a string; writing it
 * to disk is left to the caller. The two XML writers pass their strings through WriterEscape,
 * while the album text takes them as they are. Floats in all three go through WriterNumber.
 */
#include "libs/sound/SoundDataWriter.h"

#include <cstdio>

namespace SoundLib {

namespace {
// Keeps six significant digits and drops trailing zeros: 0.5 gives "0.5", 1000 gives "1000" and
// 1234567 gives "1.23457e+06".
std::string WriterNumber(float v) {
  char text[32];
  std::snprintf(text, sizeof text, "%g", static_cast<double>(v));
  return text;
}

// Works in one pass over the source, so the ampersands it inserts are not escaped again. Quotes
// can stay because the values are element text, not attributes.
std::string WriterEscape(const std::string& s) {
  std::string out;
  for (char c : s) {
    if (c == '&') out += "&amp;";
    else if (c == '<') out += "&lt;";
    else if (c == '>') out += "&gt;";
    else out += c;
  }
  return out;
}
}  // namespace

std::string WriteWavePackXml(const std::vector<WavePackEntry>& waves) {
  std::string x = "<?xml version=\"1.0\"?>\n<WavePack>\n";
  for (const WavePackEntry& w : waves) {
    x += "  <Wave>\n";
    // CWavePack reads these children by position, so reordering them makes it refuse the wave.
    x += "    <szResourceName>" + WriterEscape(w.resource) + "</szResourceName>\n";
    x += "    <szFileName>" + WriterEscape(w.file) + "</szFileName>\n";
    x += "    <fAttenuator>" + WriterNumber(w.attenuator) + "</fAttenuator>\n";
    x += "    <iCategory>" + std::to_string(w.category) + "</iCategory>\n";
    x += std::string("    <bIs3D>") + (w.is3D ? "true" : "false") + "</bIs3D>\n";
    // Must stay last, as the reader looks for it in the sixth place and takes one channel when it
    // is absent.
    if (w.channels > 0) x += "    <uiChannelsCount>" + std::to_string(w.channels) + "</uiChannelsCount>\n";
    x += "  </Wave>\n";
  }
  return x + "</WavePack>\n";
}

std::string WriteAlbumText(float gain, const std::vector<AlbumEntry>& songs) {
  // The header is a struct of its own, closed by EndStruct, and carries the number of song structs
  // that follow.
  std::string t = "szSongs " + std::to_string(songs.size()) + "\nfGain " + WriterNumber(gain) + "\nszFormat PCM\nEndStruct\n";
  for (const AlbumEntry& s : songs) {
    // Strings go in unescaped with one key per line, so they must not contain line breaks.
    t += "szTitle " + s.title + "\n";
    t += "szAuthor " + s.author + "\n";
    t += "fLenght " + WriterNumber(s.length) + "\n";
    t += "szFile " + s.file + "\n";
    if (!s.fileAlt.empty()) t += "szFileAlt " + s.fileAlt + "\n";
    t += "fGain " + WriterNumber(s.gain) + "\n";
    t += "fLoopPoint1 " + WriterNumber(s.loopStart) + "\n";
    t += "fLoopPoint2 " + WriterNumber(s.loopEnd) + "\n";
    t += "iLoopsNumber " + std::to_string(s.loops) + "\n";
    t += "EndStruct\n";
  }
  return t;
}

std::string WriteJukeBoxXml(const std::vector<JukeBoxEntry>& presets) {
  std::string x = "<?xml version=\"1.0\"?>\n<JukeBox>\n";
  for (const JukeBoxEntry& p : presets) {
    x += "  <Preset>\n";
    x += "    <szAlbumName>" + WriterEscape(p.album) + "</szAlbumName>\n";
    x += "    <Usage>" + WriterEscape(p.usage) + "</Usage>\n";
    x += "    <fGain>" + WriterNumber(p.gain) + "</fGain>\n";
    x += "    <iPlayStyle>" + std::to_string(p.playStyle) + "</iPlayStyle>\n";
    x += std::string("    <bPreload>") + (p.preload ? "true" : "false") + "</bPreload>\n";
    x += "    <iCategory>" + std::to_string(p.category) + "</iCategory>\n";
    x += "  </Preset>\n";
  }
  return x + "</JukeBox>\n";
}

}  // namespace SoundLib
