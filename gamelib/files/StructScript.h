// Struct scripts: plain memory structures filled from script files, driven
// by a descriptor that names each field, its type, its place in the
// structure and its element count. A file is text (lines of a field name
// and its values, closed by "EndStruct") or binary (the fields' bytes in
// descriptor order); a four-byte tag at its start says which. The language
// record file "Data\loc_e.dat" is read with it.
#pragma once

#include <cstddef>
#include <cstdint>

class CEnFile;

// ---------------------------------------------------------------- descriptors

// Field types (element k lies at offset + k x element size).
enum EStructFieldType : int32_t {
  SFT_HEX = 0,      // 32-bit integer, "0x..." in text
  SFT_INT = 1,      // 32-bit integer
  SFT_FLOAT = 2,    // float
  SFT_BOOL = 3,     // byte; text: any character but "0" is true
  SFT_CHAR = 4,     // byte
  SFT_SHORT = 5,    // 16-bit integer
  SFT_BYTE = 6,     // 8-bit integer
  SFT_TEXT = 7,     // text: the rest of the line / bytes up to a zero
  SFT_VECTOR3 = 8,  // 3 floats
  SFT_VECTOR4 = 9,  // 4 floats
  SFT_STRUCT = 10,  // nested structure
  SFT_POINTER = 11, // pointer to a nested structure ("NULL" or the structure)
};

struct SStructField;

struct SStructDesc {
  int32_t m_iSize;  // structure size; the element stride when nested
  int32_t m_iFieldCount;
  const SStructField* m_pFields;
};

struct SStructField {
  char m_szName[32];
  int32_t m_iType;  // EStructFieldType
  int32_t m_iOffset;
  SStructDesc m_oNested;  // types 10 and 11
  int32_t m_iCount;
};

// One plain field of a structure: name (cut to the record's 31
// characters), type and offset, not nested, one element.
inline SStructField MakeStructField(const char* name, int32_t type, size_t offset) {
  SStructField f{};
  for (size_t i = 0; name && name[i] && i + 1 < sizeof f.m_szName; ++i) f.m_szName[i] = name[i];
  f.m_iType = type;
  f.m_iOffset = static_cast<int32_t>(offset);
  f.m_iCount = 1;
  return f;
}

// ---------------------------------------------------------------- reader

class CRWStruct {
 public:
  enum EPromptAnswer { PROMPT_ABORT = 3, PROMPT_RETRY = 4, PROMPT_IGNORE = 5 };
  // Shows text with title and the buttons Abort, Retry and Ignore; answers
  // the button chosen.
  using PromptHook = EPromptAnswer (*)(const char* text, const char* title);

  static constexpr int kChannels = 10;

  CRWStruct();
  ~CRWStruct();
  CRWStruct(const CRWStruct&) = delete;
  CRWStruct& operator=(const CRWStruct&) = delete;

  // The channel 0-9; -1 when all are in use; -2 when the file is missing and
  // the open is given up. With ask, a missing file raises the prompt: Abort
  // ends the program with exit code -1, Retry tries again, Ignore gives -2.
  // The file is a game file (CEnFile, mode "rb", default source), so it
  // comes from the RAM drive, an archive or the disk, and holds one of the
  // shared read caches while the channel is open.
  int Open(const char* path, bool ask);
  void Close(int channel);
  // Reads one structure into destination; with keepPosition a text
  // structure leaves the file where it was.
  void Read(int channel, void* destination, const SStructDesc* descriptor, bool keepPosition);
  int32_t ReadInt(int channel);
  // Form 2: one line without its CR/LF into buffer (2000 bytes), answering
  // its length; other forms: exactly 261 bytes.
  int ReadLine(int channel, char* buffer);
  // Reads lines until one equals text (true) or the file ends (false).
  bool FindLine(int channel, const char* text);
  // The form of an open channel (-1 to 3), -2 for a free one.
  int GetForm(int channel) const;
  // Bytes left to read on an open channel (0 for a free one): every
  // structure takes at least one, so a count read from a file is bounded by
  // it.
  int64_t Remaining(int channel) const;

  // Blocks that type 11 fields allocate belong to the caller and are given
  // back with FreeBlock.
  static void FreeBlock(void* block);

  // Installs the prompt (null: the default, which writes to stderr and
  // answers Ignore) and answers the previous one.
  static PromptHook SetPromptHook(PromptHook hook);

 private:
  struct Channel {
    CEnFile* m_poFile = nullptr;
    int32_t m_iForm = -1;
  };

  void ReadTextStruct(CEnFile& f, unsigned char* dst, const SStructDesc* desc, bool keep, int depth);
  void ReadBinaryStruct(CEnFile& f, unsigned char* dst, const SStructDesc* desc, int depth);
  void ReadTextField(CEnFile& f, unsigned char* base, const SStructDesc* desc, const SStructField& field,
                     int depth);
  void ReadBinaryField(CEnFile& f, unsigned char* base, const SStructDesc* desc, const SStructField& field,
                       int depth);
  // The bytes a type 7 field may fill: up to the next field or the end of the structure.
  static size_t TextCapacity(const SStructDesc* desc, const SStructField& field);
  static unsigned char* PointerTarget(unsigned char* slot, const SStructDesc& nested);

  Channel m_aChannels[kChannels];
};
