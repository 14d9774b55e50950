#include "gamelib/files/StructScript.h"

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

#include "gamelib/files/FilesCommon.h"
#include "pl/file.h"

namespace {

const char kBlanks[] = " \r\n\t";
const char kLineBreaks[] = "\r\n\t";
const char kDigits[] = "0123456789";
const char kHexDigits[] = "0123456789ABCDEFabcdef";

// Words are kept to this many bytes with the terminator; longer ones are
// consumed whole and kept cut.
constexpr int kWordSize = 200;
// Nested structures deeper than this are not followed (descriptors that
// point back at themselves would otherwise recurse for ever).
constexpr int kMaxDepth = 32;

bool InSet(char c, const char* set) { return c == 0 || strchr(set, c) != nullptr; }

CRWStruct::EPromptAnswer DefaultPrompt(const char* text, const char* title) {
  fprintf(stderr, "%s: %s\n", title, text);
  return CRWStruct::PROMPT_IGNORE;
}

std::atomic<CRWStruct::PromptHook> g_prompt{nullptr};

size_t ElementSize(const SStructField& f) {
  switch (f.m_iType) {
    case SFT_HEX:
    case SFT_INT:
    case SFT_FLOAT:
      return 4;
    case SFT_BOOL:
    case SFT_CHAR:
    case SFT_BYTE:
      return 1;
    case SFT_SHORT:
      return 2;
    case SFT_VECTOR3:
      return 12;
    case SFT_VECTOR4:
      return 16;
    case SFT_STRUCT:
      return f.m_oNested.m_iSize > 0 ? static_cast<size_t>(f.m_oNested.m_iSize) : 0;
    case SFT_POINTER:
      return sizeof(void*);
    default:
      return 0;
  }
}

}  // namespace

// ---------------------------------------------------------------- text reader

bool CScriptTextFile::Open(const char* path, bool textMode) {
  Close();
  // Files are read through the platform layer until the game's file objects
  // take this over.
  FILE* f = pl::FileOpen(path, "rb");
  if (!f) return false;
  int64_t size = pl::FileLength(f);
  bool ok = size >= 0;
  if (ok) {
    m_oData.resize(static_cast<size_t>(size));
    ok = size == 0 || fread(m_oData.data(), 1, m_oData.size(), f) == m_oData.size();
  }
  pl::FileClose(f);
  if (!ok) {
    m_oData.clear();
    return false;
  }
  m_bText = textMode;
  m_uPos = 0;
  m_bOpen = true;
  return true;
}

void CScriptTextFile::OpenFromMemory(const void* data, size_t size, bool textMode) {
  Close();
  m_oData.assign(static_cast<const char*>(data), static_cast<const char*>(data) + size);
  m_bText = textMode;
  m_bOpen = true;
}

void CScriptTextFile::Close() {
  m_oData.clear();
  m_uPos = 0;
  m_bOpen = false;
}

size_t CScriptTextFile::Read(void* buffer, size_t size, size_t count) {
  if (size == 0 || count == 0 || count > SIZE_MAX / size) return 0;
  // What is there is delivered; the answer counts whole items.
  size_t left = m_oData.size() - m_uPos;
  size_t bytes = size * count < left ? size * count : left;
  memcpy(buffer, m_oData.data() + m_uPos, bytes);
  m_uPos += bytes;
  return bytes / size;
}

int CScriptTextFile::ReadByte(char* out) {
  if (m_uPos >= m_oData.size()) return 0;
  char c = m_oData[m_uPos++];
  if (m_bText && c == '\r' && m_uPos < m_oData.size() && m_oData[m_uPos] == '\n') {
    ++m_uPos;
    *out = '\n';
    return 2;
  }
  *out = c;
  return 1;
}

size_t CScriptTextFile::ReadText(char* buffer, int n, const char* set, bool accept) {
  size_t i = 0;
  bool bounded = buffer && n >= 1;
  while (!bounded || i < static_cast<size_t>(n - 1)) {
    size_t at = m_uPos;
    char c;
    if (!ReadByte(&c)) break;
    bool member = InSet(c, set);
    if (accept ? !member : member) {
      m_uPos = at;
      break;
    }
    if (buffer) buffer[i] = c;
    ++i;
  }
  if (buffer && n >= 1) buffer[i] = 0;
  return i;
}

char* CScriptTextFile::GetString(char* buffer, int n) {
  if (!buffer || n < 2) return nullptr;
  int i = 0;
  while (i < n - 1) {
    char c;
    if (!ReadByte(&c)) break;
    buffer[i++] = c;
    if (c == '\n') break;
    if (c == '\r') {
      if (i < n - 1 && ReadByte(&c)) buffer[i++] = c;
      break;
    }
  }
  if (i == 0) return nullptr;
  buffer[i] = 0;
  return buffer;
}

bool CScriptTextFile::ReadWord(char* buffer, int n) {
  Skip(kBlanks, true);
  return ReadText(buffer, n, kBlanks, false) > 0;
}

bool CScriptTextFile::ReadInt(int32_t* out) {
  Skip(kBlanks, true);
  size_t at = m_uPos;
  char c;
  if (!ReadByte(&c)) return false;
  if (c == '-' || c == '+' || (c >= '0' && c <= '9')) {
    char text[128];
    text[0] = c;
    ReadText(text + 1, 127, kDigits, true);
    int v = 0;
    sscanf(text, "%d", &v);
    *out = v;
  } else {
    m_uPos = at;
    *out = 0;
  }
  return true;
}

bool CScriptTextFile::ReadHex(int32_t* out) {
  Skip(kBlanks, true);
  size_t at = m_uPos;
  char c;
  if (!ReadByte(&c)) return false;
  *out = 0;
  if (c == '0') {
    size_t second = m_uPos;
    char x;
    if (!ReadByte(&x)) return true;
    if (x == 'x' || x == 'X') {
      char text[128];
      if (ReadText(text, 128, kHexDigits, true)) {
        unsigned v = 0;
        sscanf(text, "%x", &v);
        *out = static_cast<int32_t>(v);
      }
    } else {
      m_uPos = second;
    }
  } else {
    m_uPos = at;
  }
  return true;
}

bool CScriptTextFile::ReadFloat(float* out) {
  Skip(kBlanks, true);
  size_t at = m_uPos;
  char c;
  if (!ReadByte(&c)) return false;
  if (c == '-' || c == '+' || (c >= '0' && c <= '9')) {
    char text[128];
    text[0] = c;
    size_t n = 1 + ReadText(text + 1, 127, kDigits, true);
    size_t before = m_uPos;
    char dot;
    if (n < 127 && ReadByte(&dot) && dot == '.') {
      text[n++] = '.';
      ReadText(text + n, static_cast<int>(128 - n), kDigits, true);
    } else {
      m_uPos = before;
      text[n] = 0;
    }
    *out = static_cast<float>(strtod(text, nullptr));
  } else {
    m_uPos = at;
    *out = 0.0f;
  }
  return true;
}

bool CScriptTextFile::ReadCharNB(char* out) {
  Skip(kLineBreaks, true);
  return ReadByte(out) == 1;
}

// ---------------------------------------------------------------- struct reader

CRWStruct::CRWStruct() = default;

CRWStruct::~CRWStruct() {
  for (int i = 0; i < kChannels; ++i) Close(i);
}

CRWStruct::PromptHook CRWStruct::SetPromptHook(PromptHook hook) { return g_prompt.exchange(hook); }

void CRWStruct::FreeBlock(void* block) {
  GameFiles::FreeAligned(block);
}

int CRWStruct::GetForm(int channel) const {
  if (channel < 0 || channel >= kChannels || !m_aChannels[channel].m_poFile) return -2;
  return m_aChannels[channel].m_iForm;
}

int CRWStruct::Open(const char* path, bool ask) {
  int channel = -1;
  for (int i = 0; i < kChannels && channel < 0; ++i)
    if (!m_aChannels[i].m_poFile) channel = i;
  if (channel < 0) return -1;
  for (;;) {
    auto* file = new (std::nothrow) CScriptTextFile();
    if (file && file->Open(path, false)) {
      Channel& c = m_aChannels[channel];
      c.m_poFile = file;
      c.m_iForm = -1;
      char tag[5] = {};
      static const char* const kTags[4] = {"TXT0", "BIN0", "TXT1", "BIN1"};
      bool found = false;
      if (file->Read(tag, 4, 1) == 1) {
        for (int t = 0; t < 4 && !found; ++t)
          if (strcmp(tag, kTags[t]) == 0) {
            c.m_iForm = t;
            found = true;
          }
      }
      if (!found) file->SeekTo(0);
      return channel;
    }
    delete file;
    if (!ask) return -2;
    PromptHook hook = g_prompt.load();
    EPromptAnswer answer = (hook ? hook : DefaultPrompt)(path, "File not found");
    if (answer == PROMPT_ABORT) exit(-1);
    if (answer != PROMPT_RETRY) return -2;
  }
}

void CRWStruct::Close(int channel) {
  if (channel < 0 || channel >= kChannels) return;
  delete m_aChannels[channel].m_poFile;
  m_aChannels[channel] = Channel();
}

int32_t CRWStruct::ReadInt(int channel) {
  if (GetForm(channel) == -2) return 0;
  Channel& c = m_aChannels[channel];
  int32_t v = 0;
  if (c.m_iForm == 2) {
    c.m_poFile->ReadInt(&v);
  } else {
    unsigned char b[4] = {};
    c.m_poFile->Read(b, 1, 4);
    v = static_cast<int32_t>(b[0] | (b[1] << 8) | (b[2] << 16) | (static_cast<uint32_t>(b[3]) << 24));
  }
  return v;
}

int CRWStruct::ReadLine(int channel, char* buffer) {
  if (GetForm(channel) == -2 || !buffer) return 0;
  Channel& c = m_aChannels[channel];
  if (c.m_iForm == 2) {
    if (!c.m_poFile->GetString(buffer, 2000)) {
      buffer[0] = 0;
      return 0;
    }
    size_t n = strlen(buffer);
    while (n && (buffer[n - 1] == '\n' || buffer[n - 1] == '\r')) buffer[--n] = 0;
    return static_cast<int>(n);
  }
  return static_cast<int>(c.m_poFile->Read(buffer, 1, 261));
}

bool CRWStruct::FindLine(int channel, const char* text) {
  if (GetForm(channel) == -2 || !text) return false;
  CScriptTextFile& f = *m_aChannels[channel].m_poFile;
  // Lines of any length are compared whole.
  for (;;) {
    std::string line;
    char piece[261];
    bool any = false;
    while (f.GetString(piece, sizeof piece)) {
      any = true;
      line += piece;
      if (!line.empty() && (line.back() == '\n' || (line.size() >= 2 && line[line.size() - 2] == '\r'))) break;
      if (!line.empty() && line.back() == '\r') break;
    }
    if (!any) return false;
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
    if (line == text) return true;
  }
}

void CRWStruct::Read(int channel, void* destination, const SStructDesc* descriptor, bool keepPosition) {
  if (GetForm(channel) == -2 || !destination || !descriptor) return;
  Channel& c = m_aChannels[channel];
  CScriptTextFile& f = *c.m_poFile;
  bool binary = c.m_iForm == 3;
  if (c.m_iForm < 2) {
    char ch;
    for (;;) {
      if (!f.ReadByte(&ch)) return;
      if (ch >= '0' && ch <= '9') break;
    }
    c.m_iForm = ch - '0';
    binary = ch == '1';
  }
  auto* dst = static_cast<unsigned char*>(destination);
  if (binary)
    ReadBinaryStruct(f, dst, descriptor, 0);
  else
    ReadTextStruct(f, dst, descriptor, keepPosition, 0);
}

size_t CRWStruct::TextCapacity(const SStructDesc* desc, const SStructField& field) {
  size_t end = desc->m_iSize > field.m_iOffset ? static_cast<size_t>(desc->m_iSize) : 0;
  for (int i = 0; i < desc->m_iFieldCount; ++i) {
    int32_t o = desc->m_pFields[i].m_iOffset;
    if (o > field.m_iOffset && static_cast<size_t>(o) < end) end = static_cast<size_t>(o);
  }
  return end > static_cast<size_t>(field.m_iOffset) ? end - static_cast<size_t>(field.m_iOffset) : 0;
}

unsigned char* CRWStruct::PointerTarget(unsigned char* slot, const SStructDesc& nested) {
  void* block;
  memcpy(&block, slot, sizeof block);
  if (!block && nested.m_iSize > 0) {
    block = GameFiles::AllocAligned(static_cast<size_t>(nested.m_iSize), 32);
    if (block) memset(block, 0, static_cast<size_t>(nested.m_iSize));
    memcpy(slot, &block, sizeof block);
  }
  return static_cast<unsigned char*>(block);
}

namespace {
// Consumes the character after a word, and the LF after a CR.
void ConsumeAfterWord(CScriptTextFile& f) {
  char c;
  if (f.ReadByte(&c) && c == '\r') {
    size_t at = f.Tell();
    if (!f.ReadByte(&c) || c != '\n') f.SeekTo(at);
  }
}

// Reads a word into a kWordSize buffer; a longer one is consumed whole.
void ReadWordBounded(CScriptTextFile& f, char* word, const char* stops) {
  if (f.ReadText(word, kWordSize, stops, false) == static_cast<size_t>(kWordSize - 1)) f.Skip(stops, false);
}

void SkipLine(CScriptTextFile& f) {
  f.Skip("\n", false);
  char c;
  f.ReadByte(&c);
}
}  // namespace

void CRWStruct::ReadTextStruct(CScriptTextFile& f, unsigned char* dst, const SStructDesc* desc, bool keep,
                               int depth) {
  if (depth > kMaxDepth) return;
  size_t start = f.Tell();
  char word[kWordSize];
  f.Skip(kBlanks, true);
  ReadWordBounded(f, word, kBlanks);
  while ((word[0] == '/' && word[1] == '/') || (word[0] == '@' && word[1] == '@')) {
    SkipLine(f);
    f.Skip(kBlanks, true);
    ReadWordBounded(f, word, kBlanks);
  }
  ConsumeAfterWord(f);
  while (word[0] && strcmp(word, "EndStruct") != 0) {
    const SStructField* field = nullptr;
    for (int i = 0; i < desc->m_iFieldCount && !field; ++i)
      if (strncmp(desc->m_pFields[i].m_szName, word, sizeof desc->m_pFields[i].m_szName) == 0 &&
          strlen(word) < sizeof desc->m_pFields[i].m_szName)
        field = &desc->m_pFields[i];
    if (field) {
      f.Skip(" \t", true);
      ReadTextField(f, dst, desc, *field, depth);
    } else {
      SkipLine(f);
    }
    f.Skip(kBlanks, true);
    // Words end at a space, tab, CR or LF (LF-only files included).
    ReadWordBounded(f, word, kBlanks);
    ConsumeAfterWord(f);
  }
  if (keep) f.SeekTo(start);
}

void CRWStruct::ReadTextField(CScriptTextFile& f, unsigned char* base, const SStructDesc* desc,
                              const SStructField& field, int depth) {
  if (field.m_iOffset < 0 || (desc->m_iSize > 0 && field.m_iOffset >= desc->m_iSize)) return;
  unsigned char* at = base + field.m_iOffset;
  size_t size = ElementSize(field);
  int count = field.m_iCount > 0 ? field.m_iCount : 1;
  if (field.m_iType == SFT_TEXT) {
    // The rest of the line, CRs dropped, cut to the room before the next field.
    size_t cap = TextCapacity(desc, field);
    size_t n = 0;
    char c;
    while (f.ReadByte(&c) && c != '\n') {
      if (c == '\r') continue;
      if (n + 1 < cap) at[n++] = static_cast<unsigned char>(c);
    }
    if (cap) at[n] = 0;
    return;
  }
  for (int k = 0; k < count; ++k) {
    unsigned char* e = at + k * size;
    switch (field.m_iType) {
      case SFT_HEX: {
        int32_t v;
        if (f.ReadHex(&v)) memcpy(e, &v, 4);
        break;
      }
      case SFT_INT: {
        int32_t v;
        if (f.ReadInt(&v)) memcpy(e, &v, 4);
        break;
      }
      case SFT_FLOAT: {
        float v;
        if (f.ReadFloat(&v)) memcpy(e, &v, 4);
        break;
      }
      case SFT_BOOL: {
        char c;
        if (f.ReadCharNB(&c)) *e = c != '0';
        break;
      }
      case SFT_CHAR: {
        char c;
        if (f.ReadCharNB(&c)) *e = static_cast<unsigned char>(c);
        break;
      }
      case SFT_SHORT: {
        int32_t v;
        if (f.ReadInt(&v)) {
          int16_t s = static_cast<int16_t>(v);
          memcpy(e, &s, 2);
        }
        break;
      }
      case SFT_BYTE: {
        int32_t v;
        if (f.ReadInt(&v)) *e = static_cast<unsigned char>(v);
        break;
      }
      case SFT_VECTOR3:
      case SFT_VECTOR4: {
        int n = field.m_iType == SFT_VECTOR3 ? 3 : 4;
        for (int i = 0; i < n; ++i) {
          float v;
          if (f.ReadFloat(&v)) memcpy(e + 4 * i, &v, 4);
        }
        break;
      }
      case SFT_STRUCT:
        ReadTextStruct(f, e, &field.m_oNested, false, depth + 1);
        break;
      case SFT_POINTER: {
        size_t here = f.Tell();
        char word[kWordSize];
        f.Skip(kBlanks, true);
        ReadWordBounded(f, word, kBlanks);
        if (strcmp(word, "NULL") == 0) {
          void* none = nullptr;
          memcpy(e, &none, sizeof none);
        } else {
          f.SeekTo(here);
          if (unsigned char* target = PointerTarget(e, field.m_oNested))
            ReadTextStruct(f, target, &field.m_oNested, false, depth + 1);
        }
        break;
      }
      default:
        break;
    }
  }
}

void CRWStruct::ReadBinaryStruct(CScriptTextFile& f, unsigned char* dst, const SStructDesc* desc, int depth) {
  if (depth > kMaxDepth) return;
  for (int i = 0; i < desc->m_iFieldCount; ++i) ReadBinaryField(f, dst, desc, desc->m_pFields[i], depth);
}

void CRWStruct::ReadBinaryField(CScriptTextFile& f, unsigned char* base, const SStructDesc* desc,
                                const SStructField& field, int depth) {
  if (field.m_iType < 0 || field.m_iType > SFT_POINTER) return;
  if (field.m_iOffset < 0 || (desc->m_iSize > 0 && field.m_iOffset >= desc->m_iSize)) return;
  unsigned char* at = base + field.m_iOffset;
  if (field.m_iType == SFT_TEXT) {
    // Bytes up to and including a zero, kept to the room before the next field.
    size_t cap = TextCapacity(desc, field);
    size_t n = 0;
    unsigned char c;
    while (f.Read(&c, 1, 1) == 1 && c != 0)
      if (n + 1 < cap) at[n++] = c;
    if (cap) at[n] = 0;
    return;
  }
  size_t size = ElementSize(field);
  int count = field.m_iCount > 0 ? field.m_iCount : 1;
  for (int k = 0; k < count; ++k) {
    unsigned char* e = at + k * size;
    switch (field.m_iType) {
      case SFT_BOOL: {
        unsigned char c;
        if (f.Read(&c, 1, 1) == 1) *e = c != 0;
        break;
      }
      case SFT_STRUCT:
        ReadBinaryStruct(f, e, &field.m_oNested, depth + 1);
        break;
      case SFT_POINTER: {
        unsigned char flag = 0;
        if (f.Read(&flag, 1, 1) != 1) break;
        if (!flag) {
          void* none = nullptr;
          memcpy(e, &none, sizeof none);
        } else if (unsigned char* target = PointerTarget(e, field.m_oNested)) {
          ReadBinaryStruct(f, target, &field.m_oNested, depth + 1);
        }
        break;
      }
      default: {
        unsigned char tmp[16];
        if (f.Read(tmp, size, 1) == 1) memcpy(e, tmp, size);
        break;
      }
    }
  }
}
