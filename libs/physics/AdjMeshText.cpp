/*
 * Turns mesh text into a Mesh, and a Mesh into a map file on disk. ReadMeshTextFile loads the
 * whole file and hands it to ParseMeshText, which splits each line into words and lets
 * ParseStatement append to the mesh. Numbers that refer to vertices, terrains or materials are
 * only checked for sign here, so a face may come before what it refers to; BuildRawMap checks them
 * against the tables when WriteAdjMapFile builds the map. The mesh fills up line by line, so after
 * a failure it still holds the statements before the bad line.
 */
#include "libs/physics/AdjMeshText.h"

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <sstream>
#include <vector>

#include "pl/file.h"

namespace adjbuild {

namespace {

// The whole word must be the number: from_chars takes no leading blank or plus sign, and the end
// test refuses "12x". An overflow shows up in ec, and *out keeps its old value on failure.
bool ToInt(const std::string& word, int min, int max, int* out) {
  int v = 0;
  const char* end = word.data() + word.size();
  auto [at, ec] = std::from_chars(word.data(), end, v);
  if (ec != std::errc() || at != end || v < min || v > max) return false;
  *out = v;
  return true;
}

// strtof would read an empty word as 0 with nothing left over, hence the first test. It also
// accepts "inf" and "nan", which isfinite turns away.
bool ToFloat(const std::string& word, float* out) {
  if (word.empty()) return false;
  char* end = nullptr;
  // strtof sets errno on a range error but does not clear it on success, so an old value would
  // refuse a good number.
  errno = 0;
  const float v = std::strtof(word.c_str(), &end);
  if (errno != 0 || *end != 0 || !std::isfinite(v)) return false;
  *out = v;
  return true;
}

// "g0,g1,g2", each a 5-bit grey.
bool ToGreys(const std::string& text, uint8_t grey[3]) {
  std::vector<std::string> parts;
  size_t start = 0;
  for (size_t comma; (comma = text.find(',', start)) != std::string::npos; start = comma + 1)
    parts.push_back(text.substr(start, comma - start));
  // The piece after the last comma. "1,,2" thus gives three parts, and ToInt refuses the empty
  // one.
  parts.push_back(text.substr(start));
  if (parts.size() != 3) return false;
  for (int i = 0; i < 3; ++i) {
    int g;
    if (!ToInt(parts[i], 0, 31, &g)) return false;
    grey[i] = static_cast<uint8_t>(g);
  }
  return true;
}

// One statement's words; false with the reason when they are malformed.
bool ParseStatement(const std::vector<std::string>& w, Mesh& mesh, std::string* why) {
  // Needs at least one word; ParseMeshText skips lines without any.
  const std::string& word = w[0];
  auto words = [&](size_t n) {
    if (w.size() == n) return true;
    *why = w.size() < n ? "missing values" : "unexpected \"" + w[n] + "\"";
    return false;
  };
  if (word == "format") {
    if (!words(2)) return false;
    if (!ToInt(w[1], 20, 21, &mesh.format)) return *why = "format must be 20 or 21", false;
    return true;
  }
  // Names are single words, and the order of the statements gives the numbers that faces use.
  if (word == "terrain" || word == "material") {
    if (!words(2)) return false;
    (word == "terrain" ? mesh.terrainNames : mesh.materialNames).push_back(w[1]);
    return true;
  }
  if (word == "v") {
    if (!words(4)) return false;
    Vertex v;
    if (!ToFloat(w[1], &v.x) || !ToFloat(w[2], &v.y) || !ToFloat(w[3], &v.z)) return *why = "bad coordinate", false;
    mesh.vertices.push_back(v);
    return true;
  }
  if (word == "f") {
    if (w.size() < 6) return *why = "missing values", false;
    Face f;
    for (int i = 0; i < 3; ++i)
      if (!ToInt(w[1 + i], 0, 0x7FFFFFFF, &f.v[i])) return *why = "bad vertex number \"" + w[1 + i] + "\"", false;
    if (!ToInt(w[4], 0, 0x7FFFFFFF, &f.terrain)) return *why = "bad terrain number \"" + w[4] + "\"", false;
    if (!ToInt(w[5], 0, 0x7FFFFFFF, &f.material)) return *why = "bad material number \"" + w[5] + "\"", false;
    // Options may come in any order; when one is repeated the last wins.
    for (size_t i = 6; i < w.size(); ++i) {
      const std::string& opt = w[i];
      if (opt == "mark") {
        f.mark = true;
      } else if (opt == "nohull") {
        f.noHull = true;
      } else if (opt.rfind("border=", 0) == 0) {
        // The minimum of 0 keeps -1, the face's own terrain, as the meaning of leaving the option
        // out.
        if (!ToInt(opt.substr(7), 0, 0x7FFFFFFF, &f.borderTerrain)) return *why = "bad \"" + opt + "\"", false;
      } else if (opt.rfind("grey=", 0) == 0) {
        if (!ToGreys(opt.substr(5), f.grey)) return *why = "bad \"" + opt + "\" (three greys of 0 to 31)", false;
      } else {
        return *why = "unknown option \"" + opt + "\"", false;
      }
    }
    // Reached only when every word was good, so a refused line adds no face.
    mesh.faces.push_back(f);
    return true;
  }
  *why = "unknown statement \"" + word + "\"";
  return false;
}

}  // namespace

bool ParseMeshText(std::istream& in, Mesh& mesh, std::string& error) {
  std::string line;
  int lineNo = 0;
  while (std::getline(in, line)) {
    ++lineNo;
    const size_t hash = line.find('#');
    if (hash != std::string::npos) line.resize(hash);
    std::istringstream s(line);
    std::vector<std::string> words;
    for (std::string word; s >> word;) words.push_back(word);
    if (words.empty()) continue;
    std::string why;
    if (!ParseStatement(words, mesh, &why)) {
      error = "line " + std::to_string(lineNo) + ": " + why;
      return false;
    }
  }
  // getline ends the loop alike at the end of the text and on a read error; only bad() tells them
  // apart.
  if (in.bad()) {
    error = "cannot read the mesh text";
    return false;
  }
  return true;
}

bool ReadMeshTextFile(const std::string& path, Mesh& mesh, std::string& error) {
  pl::FileStatus status;
  if (!pl::GetFileStatus(path.c_str(), &status)) return error = "cannot open " + path, false;
  if (!status.isRegular) return error = path + " is not a regular file", false;
  FILE* f = pl::FileOpen(path.c_str(), "rb");
  if (!f) return error = "cannot open " + path, false;
  std::string text;
  char buffer[65536];
  size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) text.append(buffer, n);
  // fread returns 0 both at the end and on an error, so the error mark must be read before the
  // file is closed.
  const bool failed = std::ferror(f) != 0;
  pl::FileClose(f);
  if (failed) return error = "cannot read " + path, false;
  std::istringstream in(text);
  if (!ParseMeshText(in, mesh, error)) return error = path + ": " + error, false;
  return true;
}

bool WriteAdjMapFile(const Mesh& mesh, const std::string& path, size_t* size, std::string& error) {
  std::vector<uint8_t> bytes;
  // Building comes first, so a mesh that is refused never touches the file at path.
  if (!BuildAdjMapFile(mesh, bytes, error)) return false;
  if (!pl::ReplaceFile(path.c_str(), bytes.data(), bytes.size())) return error = "cannot write " + path, false;
  if (size) *size = bytes.size();
  return true;
}

}  // namespace adjbuild
