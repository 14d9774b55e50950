#include "MovieSource.h"

#include <cstdlib>
#include <map>
#include <memory>
#include <sstream>

#include "libs/plyxplayer/MwfButtonWriter.h"
#include "libs/plyxplayer/MwfFormat.h"
#include "libs/plyxplayer/MwfTextWriter.h"
#include "libs/plyxplayer/MwfTimelineWriter.h"
#include "libs/plyxplayer/MwfWriter.h"

namespace mwfbuild {
namespace {

bool ParseFloats(const std::string& text, float* out, int n) {
  std::stringstream s(text);
  std::string part;
  for (int i = 0; i < n; ++i) {
    if (!std::getline(s, part, ',')) return false;
    char* end = nullptr;
    out[i] = std::strtof(part.c_str(), &end);
    if (end == part.c_str() || *end) return false;
  }
  return !std::getline(s, part, ',');
}

bool ParseUInt(const std::string& text, unsigned long max, unsigned long* out) {
  if (text.empty()) return false;
  char* end = nullptr;
  const unsigned long v = std::strtoul(text.c_str(), &end, 0);
  if (*end || v > max) return false;
  *out = v;
  return true;
}

class Compiler {
 public:
  bool Line(const std::string& raw, std::string& error) {
    std::string line = raw;
    const size_t hash = line.find('#');
    if (hash != std::string::npos) line.resize(hash);
    std::istringstream s(line);
    std::string word;
    if (!(s >> word)) return true;
    std::vector<std::string> args;
    for (std::string a; s >> a;) args.push_back(a);
    CMwfTimelineWriter& t = m_sprite ? *m_sprite : m_main;
    if (word == "stage") return Need(args, 2, error) && Int(args[0], &m_header.width, error) &&
                                Int(args[1], &m_header.height, error);
    if (word == "slots") {
      unsigned long v;
      if (!Need(args, 1, error) || !ParseUInt(args[0], 0xffff, &v)) return Fail("bad slot count", error);
      m_slots = static_cast<int>(v);
      return true;
    }
    if (word == "values") {
      if (!Need(args, 6, error)) return false;
      for (int i = 0; i < 6; ++i) {
        unsigned long v;
        if (!ParseUInt(args[i], 0xffff, &v)) return Fail("bad header value", error);
        m_header.values[i] = static_cast<uint16_t>(v);
      }
      return true;
    }
    if (word == "background") {
      if (args.size() != 3 && args.size() != 4) return Fail("background needs r g b [a]", error);
      unsigned long c[4] = {0, 0, 0, 255};
      for (size_t i = 0; i < args.size(); ++i)
        if (!ParseUInt(args[i], 255, &c[i])) return Fail("bad colour", error);
      t.SetBackgroundColor(uint8_t(c[0]), uint8_t(c[1]), uint8_t(c[2]), uint8_t(c[3]));
      return true;
    }
    if (word == "sprite") {
      if (m_sprite) return Fail("sprites are defined at the top level", error);
      if (!Need(args, 1, error) || !Define(args[0], &m_spriteId, error)) return false;
      m_sprite.reset(new CMwfTimelineWriter);
      return true;
    }
    if (word == "end") {
      if (!m_sprite) return Fail("end without sprite", error);
      m_main.DefineSprite(m_spriteId, *m_sprite);
      m_sprite.reset();
      return true;
    }
    if (word == "shape") {
      // A placeholder definition until shapes have their own statements.
      uint16_t id;
      if (!Need(args, 1, error) || !Define(args[0], &id, error)) return false;
      std::vector<uint8_t> body;
      CMwfTimelineWriter::PutU16(body, id);
      t.Raw(kTagDefineShape, body);
      return true;
    }
    if (word == "field" || word == "text") return Text(word, args, t, error);
    if (word == "button") return Button(args, t, error);
    if (word == "buttonsound") {
      uint16_t id;
      if (!Need(args, 5, error) || !Character(args[0], &id, error)) return false;
      uint16_t sounds[4];
      for (int i = 0; i < 4; ++i) {
        unsigned long v;
        if (!ParseUInt(args[1 + i], 0xffff, &v)) return Fail("bad sound identifier", error);
        sounds[i] = static_cast<uint16_t>(v);
      }
      t.Raw(kTagDefineButtonSound, CMwfButtonWriter::DefineButtonSound(id, sounds));
      return true;
    }
    if (word == "export") {
      uint16_t id;
      if (!Need(args, 2, error) || !Character(args[0], &id, error)) return false;
      t.ExportAssets({{id, args[1]}});
      return true;
    }
    if (word == "record") {
      unsigned long tag;
      if (args.empty() || !ParseUInt(args[0], 0xffff, &tag)) return Fail("record needs a tag", error);
      std::vector<uint8_t> body;
      for (size_t i = 1; i < args.size(); ++i) {
        unsigned long b;
        if (!ParseUInt("0x" + args[i], 255, &b)) return Fail("record bytes are hexadecimal pairs", error);
        body.push_back(static_cast<uint8_t>(b));
      }
      t.Raw(static_cast<uint16_t>(tag), body);
      return true;
    }
    if (word == "frame") {
      unsigned long n = 1;
      if (!args.empty() && !ParseUInt(args[0], 0xffff, &n)) return Fail("bad frame count", error);
      for (unsigned long i = 0; i < n; ++i) t.ShowFrame();
      return true;
    }
    if (word == "label") {
      if (!Need(args, 1, error)) return false;
      t.FrameLabel(args[0]);
      return true;
    }
    if (word == "remove") {
      unsigned long depth;
      if (!Need(args, 1, error) || !ParseUInt(args[0], 0xffff, &depth)) return Fail("bad depth", error);
      t.RemoveObject2(static_cast<uint16_t>(depth));
      return true;
    }
    if (word == "place" || word == "move" || word == "replace" || word == "place1") return Place(word, args, t, error);
    return Fail("unknown statement '" + word + "'", error);
  }

  bool Finish(std::vector<uint8_t>& out, std::string& error) {
    if (m_sprite) return Fail("sprite without end", error);
    m_header.characterSlots = static_cast<uint16_t>(m_slots >= 0 ? m_slots : m_nextId - 1);
    out = CMwfWriter::Movie(m_header, m_main);
    return true;
  }

 private:
  static bool Fail(const std::string& why, std::string& error) {
    error = why;
    return false;
  }
  static bool Need(const std::vector<std::string>& args, size_t n, std::string& error) {
    return args.size() >= n || Fail("missing arguments", error);
  }
  static bool Int(const std::string& text, int32_t* out, std::string& error) {
    char* end = nullptr;
    const long v = std::strtol(text.c_str(), &end, 0);
    if (text.empty() || *end) return Fail("bad number '" + text + "'", error);
    *out = static_cast<int32_t>(v);
    return true;
  }
  bool Define(const std::string& name, uint16_t* id, std::string& error) {
    if (m_ids.count(name)) return Fail("character '" + name + "' defined twice", error);
    if (m_nextId > 0xffff) return Fail("too many characters", error);
    *id = static_cast<uint16_t>(m_nextId++);
    m_ids[name] = *id;
    return true;
  }
  bool Character(const std::string& ref, uint16_t* id, std::string& error) {
    unsigned long v;
    if (ref.size() > 1 && ref[0] == '#' && ParseUInt(ref.substr(1), 0xffff, &v)) {
      *id = static_cast<uint16_t>(v);
      return true;
    }
    auto it = m_ids.find(ref);
    if (it == m_ids.end()) return Fail("unknown character '" + ref + "'", error);
    *id = it->second;
    return true;
  }

  bool Place(const std::string& word, const std::vector<std::string>& args, CMwfTimelineWriter& t,
             std::string& error) {
    const bool withCharacter = word != "move";
    if (!Need(args, withCharacter ? 2 : 1, error)) return false;
    SMwfPlace2 p;
    unsigned long depth;
    if (!ParseUInt(args[0], 0xffff, &depth)) return Fail("bad depth", error);
    p.depth = static_cast<uint16_t>(depth);
    p.move = word != "place" && word != "place1";
    if (withCharacter) {
      p.hasCharacter = true;
      if (!Character(args[1], &p.character, error)) return false;
    }
    float at[2] = {0, 0}, scale[2] = {1, 1}, rotate = 0;
    bool matrix = false;
    for (size_t i = withCharacter ? 2 : 1; i < args.size(); ++i) {
      const std::string& a = args[i];
      const size_t eq = a.find('=');
      if (eq == std::string::npos) return Fail("options are key=value", error);
      const std::string key = a.substr(0, eq), value = a.substr(eq + 1);
      unsigned long v;
      if (key == "name") {
        p.hasName = true;
        p.name = value;
      } else if (key == "at") {
        if (!ParseFloats(value, at, 2)) return Fail("at=x,y", error);
        matrix = true;
      } else if (key == "scale") {
        if (!ParseFloats(value, scale, 2)) return Fail("scale=sx,sy", error);
        matrix = true;
      } else if (key == "rotate") {
        if (!ParseFloats(value, &rotate, 1)) return Fail("rotate=degrees", error);
        matrix = true;
      } else if (key == "color") {
        float c[8];
        if (!ParseFloats(value, c, 8)) return Fail("color=mr,mg,mb,ma,ar,ag,ab,aa", error);
        p.hasColor = true;
        for (int k = 0; k < 8; ++k) p.color.v[k] = static_cast<int16_t>(c[k]);
      } else if (key == "ratio" && ParseUInt(value, 0xffff, &v)) {
        p.hasRatio = true;
        p.ratio = static_cast<uint16_t>(v);
      } else if (key == "clip" && ParseUInt(value, 0xffff, &v)) {
        p.hasClipDepth = true;
        p.clipDepth = static_cast<uint16_t>(v);
      } else {
        return Fail("unknown option '" + a + "'", error);
      }
    }
    if (matrix) {
      p.hasMatrix = true;
      p.matrix = SMwfMatrix::Make(at[0], at[1], scale[0], scale[1], rotate);
    }
    if (word == "place1") {
      t.PlaceObject(p.character, p.depth, p.matrix, p.hasColor ? &p.color : nullptr);
      return true;
    }
    t.PlaceObject2(p);
    return true;
  }

  // button <name> <states>=<character>[,<depth>] ..., states joined by '+'
  // from up, over, down and hit.
  bool Button(const std::vector<std::string>& args, CMwfTimelineWriter& t, std::string& error) {
    if (args.size() < 2) return Fail("button needs a name and at least one record", error);
    uint16_t id;
    if (!Define(args[0], &id, error)) return false;
    std::vector<SMwfButtonRecord> records;
    for (size_t i = 1; i < args.size(); ++i) {
      const size_t eq = args[i].find('=');
      if (eq == std::string::npos) return Fail("button records are <states>=<character>[,<depth>]", error);
      SMwfButtonRecord r;
      r.flags = 0;
      std::stringstream states(args[i].substr(0, eq));
      for (std::string st; std::getline(states, st, '+');) {
        if (st == "up") r.flags |= 0x01;
        else if (st == "over") r.flags |= 0x02;
        else if (st == "down") r.flags |= 0x04;
        else if (st == "hit") r.flags |= 0x08;
        else return Fail("unknown button state '" + st + "'", error);
      }
      std::string target = args[i].substr(eq + 1);
      const size_t comma = target.find(',');
      if (comma != std::string::npos) {
        unsigned long depth;
        if (!ParseUInt(target.substr(comma + 1), 0xffff, &depth)) return Fail("bad record depth", error);
        r.depth = static_cast<uint16_t>(depth);
        target.resize(comma);
      }
      if (!Character(target, &r.character, error)) return false;
      records.push_back(r);
    }
    t.Raw(kTagDefineButton2, CMwfButtonWriter::DefineButton2(id, records));
    return true;
  }

  // field <name> <x0> <y0> <x1> <y1> [options] | text <name> <x0> <y0> <x1> <y1> [options]
  bool Text(const std::string& word, const std::vector<std::string>& args, CMwfTimelineWriter& t,
            std::string& error) {
    if (args.size() < 5) return Fail(word + " needs a name and a box x0 y0 x1 y1", error);
    uint16_t id;
    if (!Define(args[0], &id, error)) return false;
    int32_t box[4];
    for (int i = 0; i < 4; ++i)
      if (!Int(args[1 + i], &box[i], error)) return false;
    SMwfEditText f;
    f.id = id;
    f.x0 = box[0], f.y0 = box[1], f.x1 = box[2], f.y1 = box[3];
    for (size_t i = 5; i < args.size(); ++i) {
      const std::string& a = args[i];
      const size_t eq = a.find('=');
      const std::string key = a.substr(0, eq), value = eq == std::string::npos ? "" : a.substr(eq + 1);
      unsigned long v;
      float c[4];
      if (key == "font" && !value.empty()) {
        f.hasFont = true;
        f.font = value;
        if (!f.fontHeight) f.fontHeight = 400;
      } else if (key == "height" && ParseUInt(value, 0xffff, &v)) {
        f.fontHeight = static_cast<uint16_t>(v);
      } else if (key == "color" && ParseFloats(value, c, 4)) {
        f.hasColour = true;
        f.colour = (uint32_t(c[3]) & 255u) << 24 | (uint32_t(c[0]) & 255u) << 16 | (uint32_t(c[1]) & 255u) << 8 |
                   (uint32_t(c[2]) & 255u);
      } else if (key == "align" && (value == "left" || value == "right" || value == "centre")) {
        f.hasLayout = true;
        f.align = value == "right" ? 1 : value == "centre" ? 2 : 0;
      } else if (key == "key" && !value.empty()) {
        f.hasKey = true;
        f.key = value;
      } else if (a == "multiline") {
        f.flags |= 0x2000;
      } else if (a == "wordwrap") {
        f.flags |= 0x4000;
      } else {
        return Fail("unknown " + word + " option '" + a + "'", error);
      }
    }
    if (word == "field") {
      t.Raw(kTagDefineEditText, CMwfTextWriter::DefineEditText(f));
      return true;
    }
    if (!f.hasKey) return Fail("text needs key=<KEY>", error);
    SMwfTextRecord r;
    r.hasFont = f.hasFont;
    r.font = f.font;
    r.height = f.fontHeight;
    r.hasColour = f.hasColour;
    r.colour = f.colour;
    r.key = f.key;
    t.Raw(kTagDefineText, CMwfTextWriter::DefineText(id, f.x0, f.y0, f.x1, f.y1, SMwfMatrix(), {r}));
    return true;
  }

  SMwfHeader m_header;
  CMwfTimelineWriter m_main;
  std::unique_ptr<CMwfTimelineWriter> m_sprite;
  uint16_t m_spriteId = 0;
  std::map<std::string, uint16_t> m_ids;
  uint32_t m_nextId = 1;
  int m_slots = -1;
};

}  // namespace

bool CompileMovieSource(std::istream& in, std::vector<uint8_t>& out, std::string& error) {
  Compiler compiler;
  std::string line;
  for (int number = 1; std::getline(in, line); ++number) {
    std::string why;
    if (!compiler.Line(line, why)) {
      error = "line " + std::to_string(number) + ": " + why;
      return false;
    }
  }
  return compiler.Finish(out, error);
}

}  // namespace mwfbuild
