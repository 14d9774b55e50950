/*
 * Compiles the line-based text source of a menu movie into the bytes of a movie file.
 * CompileMovieSource feeds one Compiler line by line; a statement either sets header data or
 * appends records to the open timeline, which is the sprite being defined or else the main one.
 * Names receive numeric identifiers in the order of their definitions, so a line can name only
 * what an earlier line defined. Finish then joins the header and the main timeline into the
 * output. The first failing line ends the compile, its message handed back through the error
 * strings.
 */
#include "MovieSource.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <memory>
#include <sstream>

#include "libs/plyxplayer/MwfButtonWriter.h"
#include "libs/plyxplayer/MwfFormat.h"
#include "libs/plyxplayer/MwfShapeWriter.h"
#include "libs/plyxplayer/MwfTextWriter.h"
#include "libs/plyxplayer/MwfTimelineWriter.h"
#include "libs/plyxplayer/MwfWriter.h"
#include "libs/plyxplayer/ZButton.h"
#include "libs/plyxplayer/ZID.h"

namespace mwfbuild {
namespace {

// Reads n finite numbers separated by commas. With n = 2, "3,4.5" passes, "3" runs out of parts
// and "3,4,5" has one left over, so both fail. On failure out may already hold the first numbers.
bool ParseFloats(const std::string& text, float* out, int n) {
  std::stringstream s(text);
  std::string part;
  for (int i = 0; i < n; ++i) {
    if (!std::getline(s, part, ',')) return false;
    char* end = nullptr;
    out[i] = std::strtof(part.c_str(), &end);
    if (end == part.c_str() || *end || !std::isfinite(out[i])) return false;
  }
  return !std::getline(s, part, ',');
}

// Out-of-range numbers are refused, never wrapped: strtoul would take
// "-1" or a number past its range as another value.
bool ParseUInt(const std::string& text, unsigned long max, unsigned long* out) {
  // The empty text needs its own test: strtoul returns 0 for it and leaves end at the terminator,
  // which looks like a good number.
  if (text.empty() || text.find('-') != std::string::npos) return false;
  char* end = nullptr;
  // strtoul sets errno on overflow but does not clear it on success, so an old ERANGE would make a
  // good number fail.
  errno = 0;
  // Base 0 follows the C prefixes: "16" and "0x10" are both 16, while "010" is 8.
  const unsigned long v = std::strtoul(text.c_str(), &end, 0);
  if (*end || errno == ERANGE || v > max) return false;
  *out = v;
  return true;
}

// Holds what must last from one line to the next: header, timelines, names and the identifier
// counter. Use one object per source and drop it after a failure, because a failing statement may
// already have taken an identifier.
class Compiler {
 public:
  // Runs one statement. The first word picks the branch and the rest become args, split at
  // whitespace, so no argument can contain a space.
  bool Line(const std::string& raw, std::string& error) {
    std::string line = raw;
    const size_t hash = line.find('#');
    if (hash != std::string::npos) line.resize(hash);
    std::istringstream s(line);
    std::string word;
    // A blank line, or one with only a comment, is a success that writes nothing.
    if (!(s >> word)) return true;
    std::vector<std::string> args;
    for (std::string a; s >> a;) args.push_back(a);
    // Chosen once per line: between "sprite" and "end" the records go to the sprite's timeline,
    // otherwise to the main one.
    CMwfTimelineWriter& t = m_sprite ? *m_sprite : m_main;
    if (word == "stage") return Need(args, 2, error) && Int(args[0], &m_header.width, error) &&
                                Int(args[1], &m_header.height, error);
    // Overrides the slot count that Finish would work out; 0 is a valid value here, since only a
    // negative m_slots means "not given".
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
      // Alpha starts at 255, so a colour of three numbers is opaque.
      unsigned long c[4] = {0, 0, 0, 255};
      for (size_t i = 0; i < args.size(); ++i)
        if (!ParseUInt(args[i], 255, &c[i])) return Fail("bad colour", error);
      t.SetBackgroundColor(uint8_t(c[0]), uint8_t(c[1]), uint8_t(c[2]), uint8_t(c[3]));
      return true;
    }
    // There is room for one open sprite, so nesting is refused. The identifier is taken here,
    // before the contents, and characters defined inside get higher ones.
    if (word == "sprite") {
      if (m_sprite) return Fail("sprites are defined at the top level", error);
      if (!Need(args, 1, error) || !Define(args[0], &m_spriteId, error)) return false;
      m_sprite.reset(new CMwfTimelineWriter);
      return true;
    }
    if (word == "end") {
      if (!m_sprite) return Fail("end without sprite", error);
      m_main.DefineSprite(m_spriteId, *m_sprite);
      // In this branch t refers to the sprite destroyed here, so nothing may use t after the
      // reset.
      m_sprite.reset();
      return true;
    }
    if (word == "shape") return Shape(args, t, error);
    if (word == "bitmap") {
      // bitmap <name> <picture name> <width> <height>
      uint16_t id;
      unsigned long w, h;
      if (!Need(args, 4, error) || !ParseUInt(args[2], 0xffff, &w) || !ParseUInt(args[3], 0xffff, &h))
        return Fail("bitmap <name> <picture> <width> <height>", error);
      if (!Define(args[0], &id, error)) return false;
      // The size is kept by name because a later fill=bitmap needs it to stretch the picture over
      // its outline.
      m_bitmaps[args[0]] = {float(w), float(h)};
      // The picture's name is not passed on as text, only the identifier computed from it.
      MwfRecords::DefineBits(t, id, CKD_ZID::Compute(args[1].c_str()), uint16_t(w), uint16_t(h));
      return true;
    }
    if (word == "action") return Action(args, t, error);
    if (word == "sound") {
      uint16_t id;
      if (!Need(args, 2, error) || !Define(args[0], &id, error)) return false;
      MwfRecords::DefineSound(t, id, args[1]);
      return true;
    }
    if (word == "startsound") {
      uint16_t id;
      if (!Need(args, 1, error) || !Character(args[0], &id, error)) return false;
      MwfRecords::StartSound(t, id);
      return true;
    }
    if (word == "field" || word == "text") return Text(word, args, t, error);
    if (word == "button") return Button(args, t, error);
    // The four sounds are plain numbers up to 65535; names from "sound" statements are not looked
    // up here.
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
    // Writes a record with any tag and body, with no check that the two fit. A tag alone gives an
    // empty body.
    if (word == "record") {
      unsigned long tag;
      if (args.empty() || !ParseUInt(args[0], 0xffff, &tag)) return Fail("record needs a tag", error);
      std::vector<uint8_t> body;
      for (size_t i = 1; i < args.size(); ++i) {
        unsigned long b;
        // The prefix makes each argument hexadecimal: "10" is 16 and "ff" is 255. An argument that
        // brings its own "0x" fails, as parsing stops at the second x.
        if (!ParseUInt("0x" + args[i], 255, &b)) return Fail("record bytes are hexadecimal pairs", error);
        body.push_back(static_cast<uint8_t>(b));
      }
      t.Raw(static_cast<uint16_t>(tag), body);
      return true;
    }
    if (word == "frame") {
      // "frame" alone ends one frame, "frame 3" ends three and "frame 0" writes nothing.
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
    // Identifiers start at 1, so m_nextId - 1 is the last one given out: after three definitions
    // m_nextId is 4 and the count is 3. A count from "slots" is taken as it stands.
    m_header.characterSlots = static_cast<uint16_t>(m_slots >= 0 ? m_slots : m_nextId - 1);
    out = CMwfWriter::Movie(m_header, m_main);
    return true;
  }

 private:
  // Returns false so that a caller can set the message and leave in one return statement.
  static bool Fail(const std::string& why, std::string& error) {
    error = why;
    return false;
  }
  // Checks a minimum only; arguments beyond n pass without an error.
  static bool Need(const std::vector<std::string>& args, size_t n, std::string& error) {
    return args.size() >= n || Fail("missing arguments", error);
  }
  static bool Int(const std::string& text, int32_t* out, std::string& error) {
    char* end = nullptr;
    errno = 0;
    // long may be wider than 32 bits, so the range is tested separately from ERANGE. Negative
    // numbers are allowed here, unlike in ParseUInt.
    const long v = std::strtol(text.c_str(), &end, 0);
    if (text.empty() || *end || errno == ERANGE || v < INT32_MIN || v > INT32_MAX)
      return Fail("bad number '" + text + "'", error);
    *out = static_cast<int32_t>(v);
    return true;
  }
  // Gives a new name the next identifier. Sprites, shapes, bitmaps, sounds, buttons and texts
  // share one set of names, and a name defined inside a sprite stays known after its "end".
  bool Define(const std::string& name, uint16_t* id, std::string& error) {
    if (m_ids.count(name)) return Fail("character '" + name + "' defined twice", error);
    // The counter is wider than an identifier, so after 65535 it reaches 65536 and is caught here
    // instead of wrapping to 0.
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
    // Lines are compiled in order, so a name defined further down is still unknown here.
    auto it = m_ids.find(ref);
    if (it == m_ids.end()) return Fail("unknown character '" + ref + "'", error);
    *id = it->second;
    return true;
  }

  static bool Color(const std::string& text, SMwfRgba* out) {
    float c[4];
    // All four parts are required, alpha included. Fractions within 0 to 255 are accepted and cut
    // off: 127.9 becomes 127.
    if (!ParseFloats(text, c, 4)) return false;
    for (float v : c)
      if (v < 0 || v > 255) return false;
    *out = SMwfRgba{uint8_t(c[0]), uint8_t(c[1]), uint8_t(c[2]), uint8_t(c[3])};
    return true;
  }

  // fill=solid:r,g,b,a | linear:r,g,b,a:r,g,b,a | radial:... | bitmap:<name>,
  // laid over the box (x, y, w, h) of the outline.
  bool Fill(const std::string& spec, const float box[4], SMwfFillStyle* f, std::string& error) {
    const size_t colon = spec.find(':');
    // Without a colon, substr(0, npos) takes the whole spec as the kind and the rest is empty, so
    // "solid" alone fails in Color.
    const std::string kind = spec.substr(0, colon), rest = colon == std::string::npos ? "" : spec.substr(colon + 1);
    if (kind == "solid") {
      f->type = 0;
      return Color(rest, &f->color) || Fail("fill=solid:r,g,b,a", error);
    }
    if (kind == "linear" || kind == "radial") {
      const size_t split = rest.find(':');
      SMwfRgba a, b;
      if (split == std::string::npos || !Color(rest.substr(0, split), &a) || !Color(rest.substr(split + 1), &b))
        return Fail("fill=" + kind + ":r,g,b,a:r,g,b,a", error);
      // Shape's radius option recognises a radial fill by the 18 set here, so the two must change
      // together.
      f->type = kind == "linear" ? 16 : 18;
      f->gradient = {{0, a}, {255, b}};
      // Gradient space: u from -16384 to 16384 across the box (linear), or
      // a radius of 32768 to the box's nearer edge (radial).
      const float scale = kind == "linear" ? box[2] / 32768.0f : std::min(box[2], box[3]) / 2.0f / 32768.0f;
      f->matrix = SMwfMatrix();
      f->matrix.scaleX = scale;
      f->matrix.scaleY = kind == "linear" ? box[3] / 32768.0f : scale;
      // The gradient's zero point lies at the box's centre. For a linear fill with x = 100 and w =
      // 200 the scale is 200/32768, so u = -16384 lands on 200 - 100 = 100 and u = 16384 on 300,
      // the box's two sides.
      f->matrix.translateX = box[0] + box[2] / 2;
      f->matrix.translateY = box[1] + box[3] / 2;
      return true;
    }
    if (kind == "bitmap") {
      uint16_t id;
      if (!Character(rest, &id, error)) return false;
      // Character accepts a name of any kind; this second lookup refuses one that was not defined
      // by "bitmap".
      auto it = m_bitmaps.find(rest);
      if (it == m_bitmaps.end()) return Fail("'" + rest + "' is not a bitmap", error);
      f->type = 65;
      f->bitmap = id;
      f->matrix = SMwfMatrix();
      // A 64 pixel wide picture over a box 128 wide gets scale 2. A size of 0 gets scale 1, which
      // avoids a division by zero. The origin is the box's top left corner, not its centre as with
      // gradients.
      f->matrix.scaleX = it->second.first ? box[2] / it->second.first : 1;
      f->matrix.scaleY = it->second.second ? box[3] / it->second.second : 1;
      f->matrix.translateX = box[0];
      f->matrix.translateY = box[1];
      return true;
    }
    return Fail("unknown fill '" + spec + "'", error);
  }

  // shape <name> [rect x,y,w,h | poly x,y x,y ...] [fill=...] [line=width:r,g,b,a]
  bool Shape(const std::vector<std::string>& args, CMwfTimelineWriter& t, std::string& error) {
    SMwfShape shape;
    // The name is taken before the outline is read. A shape with no outline is accepted and still
    // written, only without a polygon.
    if (!Need(args, 1, error) || !Define(args[0], &shape.id, error)) return false;
    std::vector<std::pair<float, float>> points;
    size_t i = 1;
    if (i < args.size() && args[i] == "rect") {
      float r[4];
      if (i + 1 >= args.size() || !ParseFloats(args[i + 1], r, 4)) return Fail("rect x,y,w,h", error);
      // The corners run around the rectangle from (x, y), so from here on it is handled like any
      // other polygon.
      points = {{r[0], r[1]}, {r[0] + r[2], r[1]}, {r[0] + r[2], r[1] + r[3]}, {r[0], r[1] + r[3]}};
      i += 2;
    } else if (i < args.size() && args[i] == "poly") {
      // Points end at the first argument containing '=', which is where the options begin.
      for (++i; i < args.size() && args[i].find('=') == std::string::npos; ++i) {
        float p[2];
        if (!ParseFloats(args[i], p, 2)) return Fail("poly x,y x,y ...", error);
        points.push_back({p[0], p[1]});
      }
    }
    float box[4] = {0, 0, 0, 0};
    if (!points.empty()) {
      float x0 = points[0].first, y0 = points[0].second, x1 = x0, y1 = y0;
      for (const auto& p : points) {
        x0 = std::min(x0, p.first), y0 = std::min(y0, p.second);
        x1 = std::max(x1, p.first), y1 = std::max(y1, p.second);
      }
      // box holds position and size, as Fill wants it, while bounds holds two opposite corners in
      // whole numbers.
      box[0] = x0, box[1] = y0, box[2] = x1 - x0, box[3] = y1 - y0;
      shape.bounds[0] = int32_t(x0), shape.bounds[1] = int32_t(y0);
      shape.bounds[2] = int32_t(x1), shape.bounds[3] = int32_t(y1);
    }
    // Options work in the order written: origin and radius change the fill added last, so they
    // must follow it.
    for (; i < args.size(); ++i) {
      const std::string& a = args[i];
      if (a.rfind("fill=", 0) == 0) {
        SMwfFillStyle f;
        if (!Fill(a.substr(5), box, &f, error)) return false;
        shape.fills.push_back(f);
      } else if (a.rfind("origin=", 0) == 0) {
        // The centre of the last gradient fill (a radial glow around a corner).
        float o[2];
        if (shape.fills.empty() || !ParseFloats(a.substr(7), o, 2)) return Fail("origin=x,y after a fill", error);
        // Replaces the translation that Fill derived from the box; the scale stays as it was.
        shape.fills.back().matrix.translateX = o[0];
        shape.fills.back().matrix.translateY = o[1];
      } else if (a.rfind("radius=", 0) == 0) {
        // The radius of the last radial fill, in movie pixels.
        float r;
        if (shape.fills.empty() || shape.fills.back().type != 18 || !ParseFloats(a.substr(7), &r, 1) || r <= 0)
          return Fail("radius=r after a radial fill", error);
        // The same rule as in Fill, with the radius given directly: radius=64 makes the scale
        // 64/32768 = 1/512.
        shape.fills.back().matrix.scaleX = shape.fills.back().matrix.scaleY = r / 32768.0f;
      } else if (a.rfind("line=", 0) == 0) {
        const std::string v = a.substr(5);
        const size_t colon = v.find(':');
        unsigned long w;
        SMwfLineStyle l;
        if (colon == std::string::npos || !ParseUInt(v.substr(0, colon), 0xffff, &w) || !Color(v.substr(colon + 1), &l.color))
          return Fail("line=width:r,g,b,a", error);
        l.width = uint16_t(w);
        shape.lines.push_back(l);
      } else {
        return Fail("unknown shape option '" + a + "'", error);
      }
    }
    // Style numbers count from 1 and 0 means none. The outline uses the first fill and the first
    // line, however many were listed.
    if (!points.empty()) shape.AddPolygon(points, shape.fills.empty() ? 0 : 1, shape.lines.empty() ? 0 : 1);
    MwfRecords::DefineShape(t, shape);
    return true;
  }

  // action play | stop | next | prev | stopsounds | goto=N | label=L | url=U | call=<instance>:<label> ...
  bool Action(const std::vector<std::string>& args, CMwfTimelineWriter& t, std::string& error) {
    // All words of the line go into one writer and so into a single record, in the order given.
    CMwfActionWriter w;
    if (!Actions(args, w, error)) return false;
    MwfRecords::DoAction(t, w);
    return true;
  }

  // Turns action words into codes, for "action" lines and for a button's press option alike. A
  // goto whose number does not parse matches no branch and is reported as an unknown action.
  static bool Actions(const std::vector<std::string>& args, CMwfActionWriter& w, std::string& error) {
    for (const std::string& a : args) {
      unsigned long v;
      if (a == "play") w.Code(0x06);
      else if (a == "stop") w.Code(0x07);
      else if (a == "next") w.Code(0x04);
      else if (a == "prev") w.Code(0x05);
      else if (a == "stopsounds") w.Code(0x09);
      else if (a.rfind("goto=", 0) == 0 && ParseUInt(a.substr(5), 0xffff, &v)) w.GoToFrame(uint16_t(v));
      else if (a.rfind("label=", 0) == 0) w.GoToLabel(a.substr(6));
      else if (a.rfind("url=", 0) == 0) w.GetURL(a.substr(4), "");
      else if (a.rfind("call=", 0) == 0) {
        // gotoAndPlay (label) on the instance found by name.
        const size_t colon = a.find(':', 5);
        // The search starts behind "call=". In "call=menu:open" the colon is at 9, giving instance
        // "menu" and label "open". A colon at 5 means no instance, one at the end means no label.
        if (colon == std::string::npos || colon == 5 || colon + 1 == a.size())
          return Fail("call=<instance>:<label>", error);
        // The writer appends, so the order of these calls is the order of execution: the label is
        // pushed first and the method name last.
        w.PushString(a.substr(colon + 1)).PushInt(1).PushString(a.substr(5, colon - 5)).Code(0x1C);
        w.PushString("gotoAndPlay").Code(0x52).Code(0x17);
      } else {
        return Fail("unknown action '" + a + "'", error);
      }
    }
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
    // "place" has a character and no move flag, "move" the flag and no character, "replace" both.
    p.move = word != "place" && word != "place1";
    if (withCharacter) {
      p.hasCharacter = true;
      if (!Character(args[1], &p.character, error)) return false;
    }
    // Options left out keep these neutral values, so "at" alone moves without scaling or turning.
    float at[2] = {0, 0}, scale[2] = {1, 1}, rotate = 0;
    bool matrix = false;
    for (size_t i = withCharacter ? 2 : 1; i < args.size(); ++i) {
      const std::string& a = args[i];
      const size_t eq = a.find('=');
      if (eq == std::string::npos) return Fail("options are key=value", error);
      // Only the first '=' splits, so a name may itself contain one: "name=a=b" gives "a=b".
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
        // A ratio or clip whose number does not parse also ends here, since the parse is part of
        // its branch condition.
        return Fail("unknown option '" + a + "'", error);
      }
    }
    // The matrix is built once, after the loop, so the order of at, scale and rotate on the line
    // does not matter. It is marked present only if one of them was given.
    if (matrix) {
      p.hasMatrix = true;
      p.matrix = SMwfMatrix::Make(at[0], at[1], scale[0], scale[1], rotate);
    }
    if (word == "place1") {
      // This form takes just character, depth, matrix and colour; a name, ratio or clip depth is
      // not passed on.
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
    std::vector<SMwfButtonCondAction> actions;
    for (size_t i = 1; i < args.size(); ++i) {
      if (args[i].rfind("press=", 0) == 0) {
        // Actions run when the button goes down, from the pointer or the pad.
        std::vector<std::string> words;
        std::stringstream list(args[i].substr(6));
        // Commas separate the actions because the line was already split at spaces:
        // "press=stop,label=go" gives two. A label with a comma in it therefore cannot be written
        // here.
        for (std::string word; std::getline(list, word, ',');) words.push_back(word);
        CMwfActionWriter w;
        if (words.empty()) return Fail("press=<action>,...", error);
        if (!Actions(words, w, error)) return false;
        actions.push_back({uint16_t(SKD_ZButtonCondAction::kOverUpToOverDown), w.Bytes()});
        continue;
      }
      const size_t eq = args[i].find('=');
      if (eq == std::string::npos) return Fail("button records are <states>=<character>[,<depth>]", error);
      SMwfButtonRecord r;
      r.flags = 0;
      // Each state adds its bit, so "up+over" gives 0x01 | 0x02 = 0x03 and one record serves both
      // states.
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
        // The depth is cut off before the lookup: "hit=area,5" sets depth 5 and leaves "area" as
        // the name. Without a comma the record keeps its default depth.
        target.resize(comma);
      }
      if (!Character(target, &r.character, error)) return false;
      records.push_back(r);
    }
    t.Raw(kTagDefineButton2, CMwfButtonWriter::DefineButton2(id, records, actions));
    return true;
  }

  // field <name> <x0> <y0> <x1> <y1> [options] | text <name> <x0> <y0> <x1> <y1> [options]
  bool Text(const std::string& word, const std::vector<std::string>& args, CMwfTimelineWriter& t,
            std::string& error) {
    // "field" and "text" share the box and the options and part only at the end, where each writes
    // its own kind of record.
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
        // A font needs a height, so 400 is filled in if it is still 0. A height given after the
        // font replaces it.
        if (!f.fontHeight) f.fontHeight = 400;
      } else if (key == "height" && ParseUInt(value, 0xffff, &v)) {
        f.fontHeight = static_cast<uint16_t>(v);
      } else if (key == "color" && ParseFloats(value, c, 4)) {
        f.hasColour = true;
        // Packed with alpha in the top byte, then red, green and blue: 255,128,0,255 becomes
        // 0xFFFF8000.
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
    // A text record takes its box, font, height, colour and key from the options; alignment and
    // the two flags reach only a field.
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
  // Set exactly between "sprite" and "end"; m_spriteId has a meaning only during that time.
  std::unique_ptr<CMwfTimelineWriter> m_sprite;
  uint16_t m_spriteId = 0;
  std::map<std::string, uint16_t> m_ids;
  std::map<std::string, std::pair<float, float>> m_bitmaps;
  uint32_t m_nextId = 1;
  int m_slots = -1;
};

}  // namespace

// Numbers count from 1 and include blank and comment lines, so they match a text editor. An error
// from Finish has no line number, as it concerns the whole source. out is written only on success.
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
