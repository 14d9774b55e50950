/*
 * Parses curve graphs from text, keeps them in memory and writes them back. A small reader hands
 * Load words, quoted strings and numbers; Load fills the dictionary first, because its types
 * decide how each node's values are read, then creates the nodes, then joins them. The graph owns
 * its dictionary and nodes, and a node owns its outgoing adjacencies. The writer emits words in
 * the sequence Load consumes them, so the two must change together.
 */
#include "gamelib/vehicles/ai/CKD_HermiteCurveGraph.h"

#include <charconv>
#include <cmath>
#include <cstring>

#include "gamelib/files/EnFile.h"
#include "orv/Memory.h"

using ORV::GVector3;

namespace {

const char kCurveBlanks[] = "\n\r\t ";

// Compares without regard to ASCII case, independent of the locale. A shorter word meets its
// terminator against a letter and fails there, so neither string is read past its end.
bool CurveWordIs(const char* a, const char* b) {
  for (;; ++a, ++b) {
    const unsigned char x = static_cast<unsigned char>(*a), y = static_cast<unsigned char>(*b);
    const unsigned char lx = (x >= 'A' && x <= 'Z') ? x + 32 : x, ly = (y >= 'A' && y <= 'Z') ? y + 32 : y;
    if (lx != ly) return false;
    if (!x) return true;
  }
}

void CurveCopyName(char* out, size_t capacity, const char* in) {
  size_t n = in ? std::strlen(in) : 0;
  if (n >= capacity) n = capacity - 1;
  if (n) std::memcpy(out, in, n);
  out[n] = '\0';
}

// The text readers of the graph: a word and the whitespace after it; text
// up to a stop character (an overlong text is cut, the rest consumed).
class CurveTextReader {
 public:
  explicit CurveTextReader(CEnFile& f) : m_f(f) {}
  void Word(char* buf, int n) {
    buf[0] = '\0';
    m_f.ReadWord(buf, n);
    m_f.ReadText(nullptr, 0, kCurveBlanks, false, true);
    m_f.Skip(kCurveBlanks, true);
  }
  void Word() {
    char scratch[64];
    Word(scratch, sizeof scratch);
  }
  void UpTo(char stop, char* buf, int n) {
    const char set[2] = {stop, '\0'};
    buf[0] = '\0';
    m_f.ReadText(buf, n, set, false, false);
    m_f.ReadText(nullptr, 0, set, false, true);
  }
  int Char() { return m_f.GetChar(); }
  // Looks at the next character by reading it and stepping back one; -1 at the end of the file,
  // where there is nothing to step back over.
  int Peek() {
    if (m_f.IsEOF()) return -1;
    const int c = m_f.GetChar();
    m_f.Seek(-1, 1);
    return c;
  }
  int32_t Int() {
    int32_t v = 0;
    if (!m_f.ReadInt(&v)) v = 0;
    return v;
  }
  float Float() {
    float v = 0.0f;
    if (!m_f.ReadFloat(&v)) v = 0.0f;
    return v;
  }
  GVector3 Vector() {
    // Separate declarators are evaluated left to right; as constructor arguments the three reads
    // could run in any order and mix up the axes.
    const float x = Float(), y = Float(), z = Float();
    return GVector3(x, y, z);
  }
  int32_t Hex() {
    int32_t v = 0;
    if (!m_f.ReadHex(&v)) v = 0;
    return v;
  }
  bool AtEnd() {
    m_f.Skip(kCurveBlanks, true);
    return m_f.IsEOF();
  }

 private:
  CEnFile& m_f;
};

void AppendCurveFloat(std::string& out, float v) {
  char buf[64];
  // Fixed notation with the fewest digits that still identify the float, whatever the locale: 0.1f
  // gives 0.1. Long cases, such as 1e-45 with 47 characters, fit the buffer; on an error nothing
  // is appended.
  auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed);
  out.append(buf, r.ec == std::errc() ? r.ptr : buf);
}

}  // namespace

uint16_t KD_CurveValueTypeFromName(const char* word) {
  if (CurveWordIs(word, "Float")) return kCurveFloat;
  if (CurveWordIs(word, "Bool")) return kCurveBool;
  return kCurveInt;
}

const char* KD_CurveValueTypeName(uint16_t type) {
  return type == kCurveBool ? "Bool" : type == kCurveFloat ? "Float" : "Int";
}

// ------------------------------------------------------------- node data

void CKD_HermiteCurveGraphNodeData::SetBool(int i, bool v) {
  if (i < 0 || i >= kSlots) return;
  m_aValues[i] = v ? 1u : 0u;
  m_aTypes[i] = kCurveBool;
}
void CKD_HermiteCurveGraphNodeData::SetInt(int i, int32_t v) {
  if (i < 0 || i >= kSlots) return;
  m_aValues[i] = static_cast<uint32_t>(v);
  m_aTypes[i] = kCurveInt;
}
void CKD_HermiteCurveGraphNodeData::SetFloat(int i, float v) {
  if (i < 0 || i >= kSlots) return;
  // Copies the bit pattern without converting: 1.0f is stored as 0x3F800000, so GetInt on this
  // slot would return 1065353216.
  std::memcpy(&m_aValues[i], &v, 4);
  m_aTypes[i] = kCurveFloat;
}
void CKD_HermiteCurveGraphNodeData::SetType(int i, uint16_t type) {
  if (i >= 0 && i < kSlots) m_aTypes[i] = type;
}
float CKD_HermiteCurveGraphNodeData::GetFloat(int i) const {
  const uint32_t u = GetBits(i);
  float f;
  std::memcpy(&f, &u, 4);
  return f;
}

// ------------------------------------------------------------- dictionary

void CKD_HermiteCurveGraphNodeDataNameDictionary::SetName(int i, const char* name) {
  if (i >= 0 && i < kEntries) CurveCopyName(m_aEntries[i].name, sizeof m_aEntries[i].name, name);
}
int CKD_HermiteCurveGraphNodeDataNameDictionary::Find(const char* name) const {
  // Stops at the count, since entries beyond it may still hold names from a graph loaded earlier.
  for (int i = 0; i < m_iCount; ++i)
    if (name && CurveWordIs(m_aEntries[i].name, name)) return i;
  return -1;
}
void CKD_HermiteCurveGraphNodeDataNameDictionary::SetGraphName(const char* name) {
  CurveCopyName(m_szGraphName, sizeof m_szGraphName, name);
}

// ------------------------------------------------------------- nodes

CKD_HermiteCurveGraphNode::~CKD_HermiteCurveGraphNode() {
  // Frees the outgoing adjacencies only. The incoming ones belong to the nodes they start from,
  // and freeing them here too would delete them twice.
  for (int i = 0; i < m_iOut; ++i) ORV::GMemDelete(ORV::gmem, m_apOut[i]);
}

bool CKD_HermiteCurveGraphNode::AddAdjacency(CKD_HermiteCurveGraphNode* to) {
  if (!to || to == this || m_iOut >= kMaxAdjacencies || to->m_iIn >= kMaxAdjacencies) return false;
  for (int i = 0; i < m_iOut; ++i)
    if (m_apOut[i]->m_pTo == to) return false;
  auto* a = ORV::GMemNew<CKD_HermiteCurveGraphAdjacency>(ORV::gmem, __FILE__, __LINE__, __func__);
  if (!a) return false;
  a->m_pFrom = this;
  a->m_pTo = to;
  m_apOut[m_iOut++] = a;
  to->m_apIn[to->m_iIn++] = a;
  return true;
}

// ------------------------------------------------------------- graph

CKD_HermiteCurveGraph::CKD_HermiteCurveGraph() {
  m_pDictionary = ORV::GMemNew<CKD_HermiteCurveGraphNodeDataNameDictionary>(ORV::gmem, __FILE__, __LINE__, __func__);
}

CKD_HermiteCurveGraph::~CKD_HermiteCurveGraph() {
  Clear();
  ORV::GMemDelete(ORV::gmem, m_pDictionary);
}

void CKD_HermiteCurveGraph::SetName(const char* name) {
  CurveCopyName(m_szName, sizeof m_szName, name);
  m_pDictionary->SetGraphName(name);
}

bool CKD_HermiteCurveGraph::AddNode(CKD_HermiteCurveGraphNode* node) {
  if (!node || m_iNodes >= kMaxNodes) return false;
  // A node listed twice would be deleted twice by Clear.
  for (int i = 0; i < m_iNodes; ++i)
    if (m_apNodes[i] == node) return false;
  // Stamps the dictionary's types on the node's slots, so the dictionary has to be filled before
  // nodes are added; later changes to it do not reach them.
  for (int i = 0; i < m_pDictionary->GetCount(); ++i) node->m_oData.SetType(i, m_pDictionary->GetType(i));
  m_apNodes[m_iNodes++] = node;
  return true;
}

// Drops the nodes but keeps the name and the dictionary. Node destructors do not look at other
// nodes, so the order of deletion does not matter.
void CKD_HermiteCurveGraph::Clear() {
  for (int i = 0; i < m_iNodes; ++i) {
    ORV::GMemDelete(ORV::gmem, m_apNodes[i]);
    m_apNodes[i] = nullptr;
  }
  m_iNodes = 0;
}

// Works by position: labels are read and thrown away, except that Version, DictionaryNames, Normal
// and the type words are compared. Each in.Word() without arguments therefore stands for one word
// that must be present in the text.
bool CKD_HermiteCurveGraph::Load(CEnFile& file) {
  CurveTextReader in(file);
  if (in.AtEnd()) return false;
  char word[256];
  char name[kNameChars + 1];
  in.Word();                       // the graph's heading
  in.UpTo(' ', word, sizeof word);  // its name label
  in.Char();                        // the space
  in.Char();                        // the opening quote
  in.UpTo('"', name, sizeof name);
  in.Char();
  file.Skip(kCurveBlanks, true);
  SetName(name);

  in.Word(word, sizeof word);
  int32_t version = 0;
  if (CurveWordIs(word, "Version")) {
    version = in.Hex();
    in.Word(word, sizeof word);
    // Versions above 255 carry two more words before the dictionary's heading; after them word
    // holds that heading.
    if (version > 255) {
      in.Word(word, sizeof word);
      in.Word(word, sizeof word);
    }
  }
  const bool oldForm = CurveWordIs(word, "DictionaryNames");
  int32_t entries = 6;
  if (!oldForm) {
    entries = in.Int();
    in.Word();
  }
  // The dictionary holds 31 entries; a longer list is read no further.
  if (entries < 0) entries = 0;
  if (entries >= CKD_HermiteCurveGraphNodeDataNameDictionary::kEntries)
    entries = CKD_HermiteCurveGraphNodeDataNameDictionary::kEntries - 1;
  CKD_HermiteCurveGraphNodeDataNameDictionary& dict = *m_pDictionary;
  // SetCount ignores 32 and above and would keep the previous graph's count, hence the clamp
  // before it.
  dict.SetCount(entries);
  for (int e = 0; e < entries; ++e) {
    char entry[CKD_HermiteCurveGraphNodeDataNameDictionary::kNameChars + 1];
    in.UpTo(' ', word, sizeof word);
    file.Skip(" ", true);
    in.Char();
    in.UpTo('"', entry, sizeof entry);
    in.Char();
    dict.SetName(e, entry);
    const int next = in.Peek();
    uint16_t type;
    // A type may follow the closing quote, as in "x" / Bool. Without one the position decides:
    // entries 0, 1 and 3 are Bool, 4 is Int, the others Float.
    if (next == '/' || next == ' ') {
      file.Skip(" /", true);
      in.Word(word, sizeof word);
      type = KD_CurveValueTypeFromName(word);
    } else {
      type = (e == 0 || e == 1 || e == 3) ? kCurveBool : e == 4 ? kCurveInt : kCurveFloat;
    }
    dict.SetType(e, type);
    file.Skip(kCurveBlanks, true);
  }

  in.Word();
  int32_t count = in.Int();
  if (count < 0) count = 0;
  Clear();
  const int made = count < kMaxNodes ? count : kMaxNodes;
  // The nodes are made before their data is read, because an adjacency can point forward: node 0
  // may name node 5.
  for (int i = 0; i < made; ++i) {
    auto* node = ORV::GMemNew<CKD_HermiteCurveGraphNode>(ORV::gmem, __FILE__, __LINE__, __func__);
    if (!node || !AddNode(node)) {
      ORV::GMemDelete(ORV::gmem, node);
      break;
    }
  }
  // Nodes past the limit are read into a scratch node and dropped.
  CKD_HermiteCurveGraphNode scratch;
  // The end-of-file test keeps a count larger than the text from looping on. With 350 nodes, 0 to
  // 299 fill the graph and the other 50 go through scratch.
  for (int32_t i = 0; i < count && !file.IsEOF(); ++i) {
    CKD_HermiteCurveGraphNode* node = i < m_iNodes ? m_apNodes[i] : &scratch;
    in.Word();
    in.Word();
    node->m_vPosition = in.Vector();
    in.Word();
    node->m_vTangent = in.Vector();
    in.Word(word, sizeof word);
    // The normal is optional: without it the word just read is already the values' heading, and
    // the node keeps its default of (0, 1, 0).
    if (CurveWordIs(word, "Normal")) {
      node->m_vNormal = in.Vector();
      in.Word();
    }
    for (int e = 0; e < entries; ++e) {
      in.Word();
      const uint16_t type = dict.GetType(e);
      if (oldForm) {
        const float v = in.Float();
        // Old-form values are floats: 0.5 and above is true. For an Int, 2.9 becomes 2, while NaN
        // or a magnitude of 2.0e9 and more becomes 0, which keeps the cast inside the int32 range.
        if (type == kCurveBool) node->m_oData.SetBool(e, v >= 0.5f);
        else if (type == kCurveInt) node->m_oData.SetInt(e, std::fabs(v) < 2.0e9f ? static_cast<int32_t>(v) : 0);
        else node->m_oData.SetFloat(e, v);
      } else if (type == kCurveFloat) {
        node->m_oData.SetFloat(e, in.Float());
      } else if (type == kCurveBool) {
        node->m_oData.SetBool(e, in.Int() != 0);
      } else {
        node->m_oData.SetInt(e, in.Int());
      }
    }
    in.Word();
    const int32_t adjacencies = in.Int();
    for (int32_t k = 0; k < adjacencies && !file.IsEOF(); ++k) {
      in.Word();
      // The index is the target's place in the text. AddAdjacency refuses duplicates and
      // self-joins and its result is ignored, so a node can end with fewer adjacencies than
      // listed.
      const int32_t to = in.Int();
      // Adjacencies to nodes the graph does not hold are dropped.
      if (node != &scratch && to >= 0 && to < m_iNodes) node->AddAdjacency(m_apNodes[to]);
    }
    in.Word();
  }
  // Takes the graph's closing word and the blanks after it, leaving the file at the next graph or
  // at its end for AtEnd.
  in.Word();
  file.Skip(kCurveBlanks, true);
  return true;
}

bool CKD_HermiteCurveGraph::LoadNamed(CEnFile& file, const char* name) {
  while (true) {
    Clear();
    const int64_t before = file.Tell();
    if (!Load(file)) break;
    if (!name || CurveWordIs(m_szName, name)) return true;
    if (file.Tell() <= before) break;  // nothing consumed: no further graph
  }
  Clear();
  return false;
}

bool CKD_HermiteCurveGraph::LoadFromFile(const char* path, const char* name) {
  CEnFile file;
  if (!path || !file.Open(path, "rt")) return false;
  const bool ok = LoadNamed(file, name);
  file.Close();
  return ok;
}

std::string WriteHermiteCurveGraph(const CKD_HermiteCurveGraph& graph) {
  const CKD_HermiteCurveGraphNodeDataNameDictionary& dict = graph.Dictionary();
  // One space and one quote must follow the label, as Load takes exactly two characters there.
  // Version 0x1 is not above 255, so Load expects no extra words.
  std::string out = "HermiteCurveGraph Name: \"";
  out += graph.GetName();
  out += "\"\nVersion 0x1\nDictionary ";
  out += std::to_string(dict.GetCount());
  out += " Entries:\n";
  for (int e = 0; e < dict.GetCount(); ++e) {
    out += "Entry" + std::to_string(e) + " \"" + dict.GetName(e) + "\" / " + KD_CurveValueTypeName(dict.GetType(e)) +
           "\n";
  }
  out += "Nodes " + std::to_string(graph.GetNodeCount()) + "\n";
  auto vec = [&out](const GVector3& v) {
    AppendCurveFloat(out, v.x);
    out += ' ';
    AppendCurveFloat(out, v.y);
    out += ' ';
    AppendCurveFloat(out, v.z);
  };
  for (int i = 0; i < graph.GetNodeCount(); ++i) {
    const CKD_HermiteCurveGraphNode& n = *graph.GetNode(i);
    out += "Node" + std::to_string(i) + " Position ";
    vec(n.m_vPosition);
    out += " Tangent ";
    vec(n.m_vTangent);
    out += " Normal ";
    vec(n.m_vNormal);
    out += " Values";
    for (int e = 0; e < dict.GetCount(); ++e) {
      out += ' ';
      out += 'V';
      // The label is skipped on reading, so an unnamed entry's bare V only has to keep the word
      // count right.
      if (dict.GetName(e)[0]) out += std::to_string(e);
      out += ' ';
      const uint16_t type = dict.GetType(e);
      if (type == kCurveFloat) AppendCurveFloat(out, n.m_oData.GetFloat(e));
      else out += std::to_string(type == kCurveBool ? (n.m_oData.GetBool(e) ? 1 : 0) : n.m_oData.GetInt(e));
    }
    out += " Adjacencies " + std::to_string(n.GetOutCount());
    for (int k = 0; k < n.GetOutCount(); ++k) {
      const CKD_HermiteCurveGraphNode* to = n.GetOut(k);
      int index = 0;
      for (int j = 0; j < graph.GetNodeCount(); ++j)
        if (graph.GetNode(j) == to) index = j;
      out += " To " + std::to_string(index);
    }
    out += " EndNode\n";
  }
  out += "EndGraph\n";
  return out;
}
