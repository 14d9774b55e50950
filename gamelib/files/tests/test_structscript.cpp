// Struct scripts: text and binary forms, tags, comments, pointers, channels,
// the missing-file prompt and the bounds on words and text fields.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "gamelib/files/EnFile.h"
#include "gamelib/files/FileCache.h"
#include "gamelib/files/StructScript.h"
#include "gamelib/files/tests/files_test_support.h"

namespace {

// Two 4-byte members with no padding between them, so BinaryForms can write this structure as 8
// raw bytes. SRecord holds it both in place and behind a pointer.
struct SInner {
  int32_t a;
  float b;
};

// Each member has an entry in kFields with its own field type. Member order matters: text starts
// at byte 25 and quad at byte 40, and the text tests take those 15 bytes, padding included, as the
// room for the string.
struct SRecord {
  int32_t count;
  float scale[3];
  int32_t hex;
  uint8_t flag;
  char letter;
  int16_t small;
  int8_t tiny;
  char text[12];
  float quad[4];
  SInner inner;
  SInner* ptr;
};

// Builds one descriptor entry. The nested description is copied in, so it has to be filled before
// the entry that uses it is built; plain fields leave it empty.
SStructField Field(const char* name, int type, size_t offset, int count = 1, SStructDesc nested = {}) {
  SStructField f{};
  // The entry starts zeroed and the copy stops one byte short, so even a name that is too long
  // stays terminated.
  strncpy(f.m_szName, name, sizeof f.m_szName - 1);
  f.m_iType = type;
  f.m_iOffset = static_cast<int32_t>(offset);
  f.m_oNested = nested;
  f.m_iCount = count;
  return f;
}

const SStructField kInnerFields[] = {Field("a", SFT_INT, offsetof(SInner, a)),
                                     Field("b", SFT_FLOAT, offsetof(SInner, b))};
// Defined ahead of kFields, which copies it for both "inner" and "ptr" while the globals are
// initialised in order.
const SStructDesc kInner = {sizeof(SInner), 2, kInnerFields};

// Text scripts find these fields by name, but binary files carry no names: their bytes follow the
// order of this table, so moving an entry breaks BinaryForms.
const SStructField kFields[] = {
    Field("count", SFT_INT, offsetof(SRecord, count)),
    Field("scale", SFT_VECTOR3, offsetof(SRecord, scale)),
    Field("hex", SFT_HEX, offsetof(SRecord, hex)),
    Field("flag", SFT_BOOL, offsetof(SRecord, flag)),
    Field("letter", SFT_CHAR, offsetof(SRecord, letter)),
    Field("small", SFT_SHORT, offsetof(SRecord, small)),
    Field("tiny", SFT_BYTE, offsetof(SRecord, tiny)),
    Field("text", SFT_TEXT, offsetof(SRecord, text)),
    Field("quad", SFT_VECTOR4, offsetof(SRecord, quad)),
    Field("inner", SFT_STRUCT, offsetof(SRecord, inner), 1, kInner),
    Field("ptr", SFT_POINTER, offsetof(SRecord, ptr), 1, kInner),
};
// The 11 is the number of entries in kFields and has to be changed together with the table.
const SStructDesc kRecord = {sizeof(SRecord), 11, kFields};

// Counts the calls of RetryThenIgnore, which picks its answer by it; SetUp resets it so that each
// test starts from the first answer.
int g_prompts = 0;

// Channel files are game files, read through the game's file system. Each
// test's scripts live in the fixture's scratch folder, made in SetUp and
// removed in TearDown, so a death test's child never touches them.
class StructScript : public files_test::FilesEnv {
 protected:
  void SetUp() override {
    FilesEnv::SetUp();
    g_prompts = 0;
  }

  // Writes a script into the scratch folder and answers its full path.
  std::string WriteScratch(const std::string& name, const std::string& bytes) {
    const std::string path = m_dir + "/" + name;
    std::ofstream out(path, std::ios::binary);
    out << bytes;
    // Closing flushes the stream, so the check below also catches a write that fails only at that
    // point.
    out.close();
    EXPECT_TRUE(out.good()) << "cannot write " << path;
    return path;
  }
};

// The four-character tag is followed directly by the first field name. "TXT1" gives form 2, and
// the \r\n line ends must not end up in the values.
TEST_F(StructScript, Txt1CountAndScale) {
  std::string p = WriteScratch("a.txt", "TXT1count 3\r\nscale 1.5 2 2.5\r\nEndStruct\r\n");
  CRWStruct rw;
  int ch = rw.Open(p.c_str(), false);
  ASSERT_EQ(ch, 0);
  EXPECT_EQ(rw.GetForm(ch), 2);
  SRecord r{};
  rw.Read(ch, &r, &kRecord, false);
  EXPECT_EQ(r.count, 3);
  EXPECT_FLOAT_EQ(r.scale[0], 1.5f);
  EXPECT_FLOAT_EQ(r.scale[1], 2.0f);
  EXPECT_FLOAT_EQ(r.scale[2], 2.5f);
}

// Runs all eleven fields through the text form, mixed with comments and an unknown field that the
// reader has to step over without losing its place.
TEST_F(StructScript, EveryTextFieldType) {
  std::string p = WriteScratch("all.txt",
                        "TXT1// leading comment\n"
                        "count -7\n"
                        "hex 0x1F\n"
                        "@@ another kind of comment\n"
                        "flag 0\n"
                        "letter Q\n"
                        "small 40000\n"
                        "tiny -3\n"
                        "text  Hello world, this line is too long\r\n"
                        "// a comment after a field is an unknown field\n"
                        "unknown 1 2 3\n"
                        "quad 1 2 3 4\n"
                        "inner a 5\nb 0.25\nEndStruct\n"
                        "ptr a 9 EndStruct\n"
                        "EndStruct\n");
  CRWStruct rw;
  int ch = rw.Open(p.c_str(), false);
  SRecord r{};
  // Set beforehand so that the 0 expected later proves the field was written.
  r.flag = 1;
  rw.Read(ch, &r, &kRecord, false);
  EXPECT_EQ(r.count, -7);
  EXPECT_EQ(r.hex, 31);
  EXPECT_EQ(r.flag, 0);
  EXPECT_EQ(r.letter, 'Q');
  // 40000 does not fit 16 signed bits and wraps to 40000 - 65536 = -25536.
  EXPECT_EQ(r.small, static_cast<int16_t>(40000));
  EXPECT_EQ(r.tiny, -3);
  // The text keeps to the room before the next field.
  const size_t room = offsetof(SRecord, quad) - offsetof(SRecord, text);
  // With 15 bytes of room, 14 characters and the terminator fit, which leaves "Hello world, t".
  EXPECT_EQ(std::string(r.text), std::string("Hello world, this line is too long").substr(0, room - 1));
  EXPECT_FLOAT_EQ(r.quad[3], 4.0f);
  EXPECT_EQ(r.inner.a, 5);
  EXPECT_FLOAT_EQ(r.inner.b, 0.25f);
  ASSERT_NE(r.ptr, nullptr);
  EXPECT_EQ(r.ptr->a, 9);
  // The reader allocated this block for the "ptr" field and the caller owns it, so it goes back
  // through the matching FreeBlock.
  CRWStruct::FreeBlock(r.ptr);
}

TEST_F(StructScript, NullPointerAndKeepPosition) {
  std::string p = WriteScratch("n.txt", "TXT1ptr NULL\ncount 4\nEndStruct\n");
  CRWStruct rw;
  int ch = rw.Open(p.c_str(), false);
  SRecord r{};
  SInner existing{};
  // A non-null start value shows that the word NULL in the script really clears the pointer.
  r.ptr = &existing;
  // The last argument true puts the channel back to the start of the structure, which is why the
  // second read finds count 4 again.
  rw.Read(ch, &r, &kRecord, true);
  EXPECT_EQ(r.ptr, nullptr);
  EXPECT_EQ(r.count, 4);
  r.count = 0;
  rw.Read(ch, &r, &kRecord, false);  // the same structure again
  EXPECT_EQ(r.count, 4);
}

// In form 0 the tag does not settle text or binary; a digit ahead of each structure does, and the
// words before that digit are skipped.
TEST_F(StructScript, Txt0NeedsAFormDigitPerStructure) {
  // The length is given because the zero bytes would otherwise end the string after the first one.
  std::string bin = std::string("\x05\x00\x00\x00", 4);
  std::string p = WriteScratch("t0.txt", "TXT0 junk 0 count 1\nEndStruct\n text 1" + bin + "xyz" + std::string(1, '\0') +
                                       "more");
  CRWStruct rw;
  int ch = rw.Open(p.c_str(), false);
  EXPECT_EQ(rw.GetForm(ch), 0);
  SInner in{};
  rw.Read(ch, &in, &kInner, false);  // digit 0: text; "junk " skipped
  // The text structure only names "count", which kInner does not know, so a keeps its 0.
  EXPECT_EQ(in.a, 0);
  SInner second{};
  rw.Read(ch, &second, &kInner, false);  // digit 1: binary
  // The bytes 05 00 00 00 make a = 5, and "xyz" with its zero byte fills the four bytes of b.
  EXPECT_EQ(second.a, 5);
}

// The binary form packs the fields in kFields order without padding: text runs up to its zero
// byte, and a pointer is one presence byte followed by the structure.
TEST_F(StructScript, BinaryForms) {
  std::string body;
  auto put = [&](const void* p, size_t n) { body.append(static_cast<const char*>(p), n); };
  int32_t count = 9;
  float scale[3] = {1, 2, 3};
  int32_t hex = 0x1234;
  put(&count, 4);
  put(scale, 12);
  put(&hex, 4);
  body += '\x02';  // flag: non-zero is true
  body += 'Z';
  int16_t small = -5;
  put(&small, 2);
  body += '\x7f';
  body += std::string("a text far longer than the field") + '\0';
  float quad[4] = {4, 3, 2, 1};
  put(quad, 16);
  SInner inner{6, 0.5f};
  put(&inner, 8);
  // Non-zero presence byte: a structure follows, and the reader allocates a block for it.
  body += '\x01';
  SInner pointed{8, 1.5f};
  put(&pointed, 8);
  std::string p = WriteScratch("b.bin", "BIN1" + body);
  CRWStruct rw;
  int ch = rw.Open(p.c_str(), false);
  EXPECT_EQ(rw.GetForm(ch), 3);
  SRecord r{};
  rw.Read(ch, &r, &kRecord, false);
  EXPECT_EQ(r.count, 9);
  EXPECT_FLOAT_EQ(r.scale[2], 3.0f);
  EXPECT_EQ(r.hex, 0x1234);
  EXPECT_EQ(r.flag, 1);
  EXPECT_EQ(r.letter, 'Z');
  EXPECT_EQ(r.small, -5);
  EXPECT_EQ(r.tiny, 127);
  // The whole string is consumed up to its zero byte, though only "a text far lon" is kept;
  // otherwise quad would be read from the middle of the text.
  EXPECT_EQ(std::string(r.text),
            std::string("a text far longer than the field").substr(0, offsetof(SRecord, quad) - offsetof(SRecord, text) - 1));
  EXPECT_FLOAT_EQ(r.quad[0], 4.0f);
  EXPECT_EQ(r.inner.a, 6);
  ASSERT_NE(r.ptr, nullptr);
  EXPECT_EQ(r.ptr->a, 8);
  CRWStruct::FreeBlock(r.ptr);

  // A truncated binary file leaves the remaining fields untouched.
  std::string q = WriteScratch("short.bin", "BIN1" + body.substr(0, 6));
  int ch2 = rw.Open(q.c_str(), false);
  // Channel 0 is still open on the first file, so the next free one is 1.
  EXPECT_EQ(ch2, 1);
  SRecord s{};
  s.hex = 77;
  rw.Read(ch2, &s, &kRecord, false);
  EXPECT_EQ(s.count, 9);
  // Six bytes hold count and only two of the twelve bytes of scale, so the data ends before hex is
  // reached.
  EXPECT_EQ(s.hex, 77);
}

TEST_F(StructScript, UntaggedFileAndIntegersAndLines) {
  std::string p = WriteScratch("lang.dat", "3\nfirst line\r\nsecond\n");
  CRWStruct rw;
  int ch = rw.Open(p.c_str(), false);
  EXPECT_EQ(rw.GetForm(ch), -1);
  int32_t n = rw.ReadInt(ch);  // raw bytes in every form but 2
  EXPECT_EQ(n, 0x69660A33);  // "3\nfi" as a little-endian word
  rw.Close(ch);
  std::string q = WriteScratch("t1.txt", "TXT1 3\nfirst line\r\nsecond\nthird\n");
  ch = rw.Open(q.c_str(), false);
  EXPECT_EQ(rw.ReadInt(ch), 3);
  char line[2000];
  // ReadInt stops right after the 3, so the first ReadLine gets the empty remainder of that line.
  EXPECT_EQ(rw.ReadLine(ch, line), 0);  // the rest of the count's line
  EXPECT_EQ(rw.ReadLine(ch, line), 10);
  EXPECT_STREQ(line, "first line");
  EXPECT_TRUE(rw.FindLine(ch, "third"));
  // The search goes on from the current position and does not start over, so a line already passed
  // is not found again.
  EXPECT_FALSE(rw.FindLine(ch, "third"));
}

// A word of 5000 characters as a field name and a line of 300 must neither overrun the reader's
// buffers nor hide the fields and lines behind them.
TEST_F(StructScript, LongWordsAndLinesAreBounded) {
  std::string longWord(5000, 'w');
  std::string longLine(300, 'x');
  std::string p = WriteScratch("long.txt", "TXT1" + longWord + " 1 2\ncount 5\n" + longLine + "\nEndStruct\n");
  CRWStruct rw;
  int ch = rw.Open(p.c_str(), false);
  SRecord r{};
  rw.Read(ch, &r, &kRecord, false);
  EXPECT_EQ(r.count, 5);
  std::string q = WriteScratch("find.txt", longLine + "\n" + longWord + "\nlast\n");
  int c2 = rw.Open(q.c_str(), false);
  EXPECT_TRUE(rw.FindLine(c2, longWord.c_str()));
  EXPECT_TRUE(rw.FindLine(c2, "last"));
}

// Ten channels can be open at once. With none free Open answers -1, as distinct from -2 for a
// missing file, and a closed channel's number is given out again.
TEST_F(StructScript, ChannelsRunOut) {
  std::string p = WriteScratch("c.txt", "TXT1EndStruct\n");
  CRWStruct rw;
  for (int i = 0; i < 10; ++i) EXPECT_EQ(rw.Open(p.c_str(), false), i);
  EXPECT_EQ(rw.Open(p.c_str(), false), -1);
  rw.Close(4);
  EXPECT_EQ(rw.Open(p.c_str(), false), 4);
}

// Answers Retry on the first call and Ignore on later ones, so one Open asks twice before it gives
// up.
CRWStruct::EPromptAnswer RetryThenIgnore(const char* text, const char* title) {
  EXPECT_STREQ(title, "File not found");
  EXPECT_NE(strstr(text, "missing.txt"), nullptr);
  return ++g_prompts == 1 ? CRWStruct::PROMPT_RETRY : CRWStruct::PROMPT_IGNORE;
}
CRWStruct::EPromptAnswer Abort(const char*, const char*) { return CRWStruct::PROMPT_ABORT; }

TEST_F(StructScript, MissingFilePrompt) {
  const std::string missing = m_dir + "/no_such_dir/missing.txt";
  CRWStruct rw;
  EXPECT_EQ(rw.Open(missing.c_str(), false), -2);
  // The hook is shared by all CRWStruct objects, so the old one is kept here and put back before
  // the default is tested.
  CRWStruct::PromptHook old = CRWStruct::SetPromptHook(RetryThenIgnore);
  EXPECT_EQ(rw.Open(missing.c_str(), true), -2);
  EXPECT_EQ(g_prompts, 2);
  CRWStruct::SetPromptHook(Abort);
  // Abort ends the process, so the call runs in a death test's child; exit code 255 is the low
  // byte of -1.
  EXPECT_EXIT(rw.Open(missing.c_str(), true), ::testing::ExitedWithCode(255), "");
  CRWStruct::SetPromptHook(old);
  // The headless default answers Ignore.
  testing::internal::CaptureStderr();
  EXPECT_EQ(rw.Open(missing.c_str(), true), -2);
  EXPECT_NE(testing::internal::GetCapturedStderr().find("File not found"), std::string::npos);
}

// Channel files are game files: a script packed in an archive is found like
// any other game file, and closing the channels gives the read caches back.
TEST_F(StructScript, ScriptFromAnArchive) {
  Pack("Data.mix", {Entry("Data\\Sound\\engine.txt", files_test::Bytes("TXT1count 12\r\nEndStruct\r\n"))});
  CRWStruct rw;
  int ch = rw.Open("Data\\Sound\\engine.txt", false);
  ASSERT_EQ(ch, 0);
  EXPECT_EQ(rw.GetForm(ch), 2);
  SRecord r{};
  rw.Read(ch, &r, &kRecord, false);
  EXPECT_EQ(r.count, 12);
  EXPECT_EQ(rw.Open("Data\\Sound\\missing.txt", false), -2);
  // Counting starts at 1 because channel 0 is still open; the failed Open above took no channel.
  for (int i = 1; i < CRWStruct::kChannels; ++i) EXPECT_EQ(rw.Open("Data\\Sound\\engine.txt", false), i);
  for (int i = 0; i < CRWStruct::kChannels; ++i) rw.Close(i);
  // Every cache is free again.
  std::vector<CEnFile*> files;
  // The files stay open together until the loop ends, so a single cache still held by a closed
  // channel would make one of these opens fail.
  for (int i = 0; i < kFileCacheCount; ++i) {
    files.push_back(CEnFile::Create());
    EXPECT_TRUE(files.back()->Open("Data\\Sound\\engine.txt", "rb")) << i;
  }
  for (CEnFile* f : files) f->Release();
}

// The readers the struct scripts use on their channel files.
TEST(StructScriptFile, Readers) {
  CEnFile f;
  const char text[] = "12\r\n34 abc 0x1F 0y 12 -3.25; 1e5 \xe9";
  // The size leaves out the literal's terminator, so the last byte of the file is 0xE9.
  ASSERT_TRUE(f.OpenFromBuffer(text, sizeof text - 1));
  int32_t i = 0;
  EXPECT_TRUE(f.ReadInt(&i));
  EXPECT_EQ(i, 12);
  EXPECT_TRUE(f.ReadInt(&i));
  EXPECT_EQ(i, 34);
  EXPECT_TRUE(f.ReadInt(&i));
  EXPECT_EQ(i, 0);  // "abc" stays unread
  char word[8];
  EXPECT_TRUE(f.ReadWord(word, sizeof word));
  EXPECT_STREQ(word, "abc");
  EXPECT_TRUE(f.ReadHex(&i));
  EXPECT_EQ(i, 31);
  EXPECT_TRUE(f.ReadHex(&i));
  // "0y" reads as 0 and only the "0" is consumed, which leaves "y" for the next word.
  EXPECT_EQ(i, 0);
  EXPECT_TRUE(f.ReadWord(word, sizeof word));
  EXPECT_STREQ(word, "y");
  EXPECT_TRUE(f.ReadHex(&i));
  // Without a 0x prefix ReadHex answers 0 and leaves the digits alone; the ReadInt that follows
  // still gets 12.
  EXPECT_EQ(i, 0);
  EXPECT_TRUE(f.ReadInt(&i));
  EXPECT_EQ(i, 12);
  float v = 0;
  EXPECT_TRUE(f.ReadFloat(&v));
  EXPECT_FLOAT_EQ(v, -3.25f);
  char c;
  EXPECT_TRUE(f.ReadCharNB(&c));
  EXPECT_EQ(c, ';');
  EXPECT_TRUE(f.ReadFloat(&v));
  // ReadFloat knows no exponent: "1e5" gives 1 and leaves "e5" unread.
  EXPECT_FLOAT_EQ(v, 1.0f);
  EXPECT_TRUE(f.ReadWord(word, sizeof word));
  EXPECT_STREQ(word, "e5");
  // A blank and the byte 0xE9 are left, and the first of the two reads takes the blank.
  EXPECT_TRUE(f.ReadCharNB(&c));
  EXPECT_TRUE(f.ReadCharNB(&c));
  EXPECT_EQ(c, static_cast<char>(0xE9));
  EXPECT_FALSE(f.ReadInt(&i));

  CEnFile g;
  ASSERT_TRUE(g.OpenFromBuffer("abcdefgh\n", 9));
  char line[5];
  // A buffer of 5 takes four characters and the terminator, so the nine bytes come as 4 + 4 + 1,
  // with the newline kept, and then null at the end.
  EXPECT_STREQ(g.GetString(line, 5), "abcd");
  EXPECT_STREQ(g.GetString(line, 5), "efgh");
  EXPECT_STREQ(g.GetString(line, 5), "\n");
  EXPECT_EQ(g.GetString(line, 5), nullptr);
}

}  // namespace
