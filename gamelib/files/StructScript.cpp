/*
 * Fills C++ structures from text or binary files, guided by descriptors that give each field's
 * name, type, offset and count. Open puts a file on a free channel and notes its form from a
 * four-byte tag; Read then settles on text or binary and hands over to one of two recursive
 * readers. The text reader finds fields by name in whatever order they come, while the binary
 * reader takes them strictly in descriptor order. Both descend into nested and pointed-to
 * structures, allocating missing pointer targets. The channel table is shared by the methods, so
 * the file position left by one call is where the next begins.
 */
#include "gamelib/files/StructScript.h"

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "gamelib/files/EnFile.h"
#include "gamelib/files/FilesCommon.h"

namespace {

const char kScriptBlanks[] = " \r\n\t";

// Words are kept to this many bytes with the terminator; longer ones are
// consumed whole and kept cut.
constexpr int kWordSize = 200;
// Nested structures deeper than this are not followed (descriptors that
// point back at themselves would otherwise recurse for ever).
constexpr int kMaxDepth = 32;

// Channel files are opened in binary mode: a byte is a character, CR and
// LF included.
bool ReadChar(CEnFile& f, char* out) { return f.Read(out, 1, 1) == 1; }

// Answers ignore, so without a hook Open prints the message and gives up instead of retrying for
// ever.
CRWStruct::EPromptAnswer DefaultPrompt(const char* text, const char* title) {
  fprintf(stderr, "%s: %s\n", title, text);
  return CRWStruct::PROMPT_IGNORE;
}

std::atomic<CRWStruct::PromptHook> g_prompt{nullptr};

// Also the distance between array elements: three SFT_SHORT at offset 10 land at 10, 12 and 14.
// Text falls to the default because its readers measure their own room.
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

// ---------------------------------------------------------------- struct reader

CRWStruct::CRWStruct() = default;

CRWStruct::~CRWStruct() {
  for (int i = 0; i < kChannels; ++i) Close(i);
}

// Answers the hook that was set before, so a caller can put it back. Null brings back
// DefaultPrompt.
CRWStruct::PromptHook CRWStruct::SetPromptHook(PromptHook hook) { return g_prompt.exchange(hook); }

// Pairs with the AllocAligned in PointerTarget; blocks made there must be given back through this
// aligned free.
void CRWStruct::FreeBlock(void* block) {
  GameFiles::FreeAligned(block);
}

// Answers -2 for a bad or closed channel, which the other methods use as their validity test. An
// open file without a known tag gives -1.
int CRWStruct::GetForm(int channel) const {
  if (channel < 0 || channel >= kChannels || !m_aChannels[channel].m_poFile) return -2;
  return m_aChannels[channel].m_iForm;
}

// Answers the lowest free channel, -1 when all are taken, or -2 when the file does not open. With
// ask set, the prompt decides whether to try again, give up or end the process.
int CRWStruct::Open(const char* path, bool ask) {
  int channel = -1;
  for (int i = 0; i < kChannels && channel < 0; ++i)
    if (!m_aChannels[i].m_poFile) channel = i;
  if (channel < 0) return -1;
  for (;;) {
    CEnFile* file = CEnFile::Create();
    if (file && file->Open(path, "rb")) {
      Channel& c = m_aChannels[channel];
      c.m_poFile = file;
      c.m_iForm = -1;
      char tag[5] = {};
      // The index becomes the form: 0 and 1 make Read look for a digit, 2 is text and 3 is binary.
      static const char* const kTags[4] = {"TXT0", "BIN0", "TXT1", "BIN1"};
      bool found = false;
      if (file->Read(tag, 4, 1) == 1) {
        for (int t = 0; t < 4 && !found; ++t)
          if (strcmp(tag, kTags[t]) == 0) {
            c.m_iForm = t;
            found = true;
          }
      }
      // Without a tag the bytes already read belong to the contents, so they are given back. After
      // a known tag the position stays behind it, which also keeps the digit in "TXT0" from being
      // taken for the form digit in Read.
      if (!found) file->Seek(0, 0);
      return channel;
    }
    if (file) file->Release();
    if (!ask) return -2;
    PromptHook hook = g_prompt.load();
    EPromptAnswer answer = (hook ? hook : DefaultPrompt)(path, "File not found");
    if (answer == PROMPT_ABORT) exit(-1);
    if (answer != PROMPT_RETRY) return -2;
  }
}

void CRWStruct::Close(int channel) {
  if (channel < 0 || channel >= kChannels) return;
  if (m_aChannels[channel].m_poFile) m_aChannels[channel].m_poFile->Release();
  // Clears the file pointer too, so the channel is free for Open and a second Close does nothing.
  m_aChannels[channel] = Channel();
}

// Form 2 parses a number from text; the other forms take four bytes, lowest first, so 78 56 34 12
// (hex) gives 0x12345678.
int32_t CRWStruct::ReadInt(int channel) {
  if (GetForm(channel) == -2) return 0;
  Channel& c = m_aChannels[channel];
  int32_t v = 0;
  if (c.m_iForm == 2) {
    c.m_poFile->ReadInt(&v);
  } else {
    unsigned char b[4] = {};
    c.m_poFile->Read(b, 1, 4);
    // The top byte is widened to unsigned first, because shifting an int into its sign bit is not
    // portable.
    v = static_cast<int32_t>(b[0] | (b[1] << 8) | (b[2] << 16) | (static_cast<uint32_t>(b[3]) << 24));
  }
  return v;
}

// In form 2 the buffer must hold 2000 bytes, and the line comes back without its CR and LF. The
// other forms read up to 261 raw bytes, line ends included, and this method adds no terminator to
// them.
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

// Searches from the current position without rewinding. After a match the file stands behind the
// matching line; without one, everything up to the end has been consumed.
bool CRWStruct::FindLine(int channel, const char* text) {
  if (GetForm(channel) == -2 || !text) return false;
  CEnFile& f = *m_aChannels[channel].m_poFile;
  // Lines of any length are compared whole.
  for (;;) {
    std::string line;
    char piece[261];
    bool any = false;
    // A line longer than the piece arrives in several calls and is joined until a line end shows
    // up.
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

int64_t CRWStruct::Remaining(int channel) const {
  if (GetForm(channel) == -2) return 0;
  CEnFile& f = *m_aChannels[channel].m_poFile;
  const int64_t left = f.GetSize() - f.Tell();
  return left > 0 ? left : 0;
}

void CRWStruct::Read(int channel, void* destination, const SStructDesc* descriptor, bool keepPosition) {
  if (GetForm(channel) == -2 || !destination || !descriptor) return;
  Channel& c = m_aChannels[channel];
  CEnFile& f = *c.m_poFile;
  bool binary = c.m_iForm == 3;
  if (c.m_iForm < 2) {
    char ch;
    for (;;) {
      // Running out of file before a digit leaves the destination untouched.
      if (!ReadChar(f, &ch)) return;
      if (ch >= '0' && ch <= '9') break;
    }
    // A digit of 1 makes this read binary and the others make it text. Forms 0 and 1 stay below 2,
    // so the next Read looks for a digit of its own.
    c.m_iForm = ch - '0';
    binary = ch == '1';
  }
  auto* dst = static_cast<unsigned char*>(destination);
  if (binary)
    ReadBinaryStruct(f, dst, descriptor, 0);
  else
    ReadTextStruct(f, dst, descriptor, keepPosition, 0);
}

// The room runs to the nearest higher field offset or the end of the structure, whatever order the
// fields are listed in. Text at offset 8 with other fields at 40 and 24 in a structure of 64 bytes
// gets 16. A descriptor without a size gives 0, and the text is then read but not stored.
size_t CRWStruct::TextCapacity(const SStructDesc* desc, const SStructField& field) {
  size_t end = desc->m_iSize > field.m_iOffset ? static_cast<size_t>(desc->m_iSize) : 0;
  for (int i = 0; i < desc->m_iFieldCount; ++i) {
    int32_t o = desc->m_pFields[i].m_iOffset;
    if (o > field.m_iOffset && static_cast<size_t>(o) < end) end = static_cast<size_t>(o);
  }
  return end > static_cast<size_t>(field.m_iOffset) ? end - static_cast<size_t>(field.m_iOffset) : 0;
}

// A block already in the slot is filled in place, so the slot must hold null or a valid block of
// the nested size before reading. A new block is zeroed, so fields the file leaves out read as 0.
unsigned char* CRWStruct::PointerTarget(unsigned char* slot, const SStructDesc& nested) {
  void* block;
  // Copied bytewise because a descriptor offset need not be aligned for a pointer.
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
void ConsumeAfterWord(CEnFile& f) {
  char c;
  if (ReadChar(f, &c) && c == '\r') {
    int64_t at = f.Tell();
    // A lone CR is a line end by itself, so the character after it is put back for the next read.
    if (!ReadChar(f, &c) || c != '\n') f.Seek(at, 0);
  }
}

// Reads a word into a kWordSize buffer; a longer one is consumed whole.
void ReadWordBounded(CEnFile& f, char* word, const char* stops) {
  // A full buffer may mean a cut word, so the rest is skipped up to the next stop. If the word was
  // exactly 199 characters, the stop comes at once and nothing is lost.
  if (f.ReadText(word, kWordSize, stops, false, false) == kWordSize - 1) f.Skip(stops, false);
}

void SkipLine(CEnFile& f) {
  f.Skip("\n", false);
  char c;
  ReadChar(f, &c);
}
}  // namespace

// Reads name and value pairs until "EndStruct" or an empty word. Structures start at depth 0, so
// nesting deeper than 32 returns here without consuming anything.
void CRWStruct::ReadTextStruct(CEnFile& f, unsigned char* dst, const SStructDesc* desc, bool keep,
                               int depth) {
  if (depth > kMaxDepth) return;
  int64_t start = f.Tell();
  char word[kWordSize];
  f.Skip(kScriptBlanks, true);
  ReadWordBounded(f, word, kScriptBlanks);
  // Leading lines that begin with "//" or "@@" are passed over before the first word is taken.
  while ((word[0] == '/' && word[1] == '/') || (word[0] == '@' && word[1] == '@')) {
    SkipLine(f);
    f.Skip(kScriptBlanks, true);
    ReadWordBounded(f, word, kScriptBlanks);
  }
  ConsumeAfterWord(f);
  while (word[0] && strcmp(word, "EndStruct") != 0) {
    const SStructField* field = nullptr;
    // The first field of that name wins. The length test keeps a long word from matching a name
    // that fills its whole array, since strncmp stops comparing there.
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
    f.Skip(kScriptBlanks, true);
    // Words end at a space, tab, CR or LF (LF-only files included).
    ReadWordBounded(f, word, kScriptBlanks);
    ConsumeAfterWord(f);
  }
  // Returns to where this structure began, after any form digit, so the same text can be read
  // again. Nested calls pass false, because the outer structure must go on behind them.
  if (keep) f.Seek(start, 0);
}

void CRWStruct::ReadTextField(CEnFile& f, unsigned char* base, const SStructDesc* desc,
                              const SStructField& field, int depth) {
  // A field outside its structure is not stored. Its value stays unread, and ReadTextStruct takes
  // it for the next word.
  if (field.m_iOffset < 0 || (desc->m_iSize > 0 && field.m_iOffset >= desc->m_iSize)) return;
  unsigned char* at = base + field.m_iOffset;
  size_t size = ElementSize(field);
  int count = field.m_iCount > 0 ? field.m_iCount : 1;
  if (field.m_iType == SFT_TEXT) {
    // The rest of the line, CRs dropped, cut to the room before the next field.
    size_t cap = TextCapacity(desc, field);
    size_t n = 0;
    char c;
    while (ReadChar(f, &c) && c != '\n') {
      if (c == '\r') continue;
      // One byte is held back for the terminator: a room of 8 keeps 7 characters, and the rest of
      // the line is still consumed.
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
        // A value that fails to parse leaves the element as it was, here and in the cases below,
        // so defaults set by the caller survive.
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
        // Just the character 0 means false; whatever else is read means true.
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
          // Only the low 16 bits are kept, so 65535 is stored as -1. SFT_BYTE below likewise keeps
          // the low 8, turning 300 into 44.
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
        int64_t here = f.Tell();
        char word[kWordSize];
        f.Skip(kScriptBlanks, true);
        ReadWordBounded(f, word, kScriptBlanks);
        if (strcmp(word, "NULL") == 0) {
          void* none = nullptr;
          memcpy(e, &none, sizeof none);
        } else {
          // The word was not NULL, so it is the start of the nested structure and has to be read
          // again by ReadTextStruct.
          f.Seek(here, 0);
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

// The data carries no names or end mark, so the file must hold the fields exactly in descriptor
// order.
void CRWStruct::ReadBinaryStruct(CEnFile& f, unsigned char* dst, const SStructDesc* desc, int depth) {
  if (depth > kMaxDepth) return;
  for (int i = 0; i < desc->m_iFieldCount; ++i) ReadBinaryField(f, dst, desc, desc->m_pFields[i], depth);
}

void CRWStruct::ReadBinaryField(CEnFile& f, unsigned char* base, const SStructDesc* desc,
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
        // One byte tells whether a structure follows: 0 stores null, and another value is followed
        // by the nested fields.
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
        // Sixteen bytes hold the largest type that gets here, SFT_VECTOR4. Reading through the
        // buffer keeps a short read from leaving an element half written.
        unsigned char tmp[16];
        if (f.Read(tmp, size, 1) == 1) memcpy(e, tmp, size);
        break;
      }
    }
  }
}
