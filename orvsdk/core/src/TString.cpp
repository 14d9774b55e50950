// The engine's narrow and UTF-16 strings.
#include "orv/TString.h"

#include <cstdio>
#include <cstring>

#include "pl/utf16.h"

namespace ORV {

namespace {

// The primary template is declared but not defined, so TString compiles only for character types
// that have a specialization below.
template <class T>
struct Chars;

// Case mapping covers ASCII letters only, so bytes outside 'A'-'Z' and 'a'-'z' pass through
// unchanged and no locale is involved.
template <>
struct Chars<char> {
  static unsigned Length(const char* s) { return static_cast<unsigned>(std::strlen(s)); }
  static char Lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c; }
  static char Upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c; }
  // The cast fixes the sign, since plain char may be signed or unsigned depending on the platform.
  // Byte 0xE9 gives -23 everywhere, so operator< orders it before 'A' on every target.
  static int Code(char c) { return static_cast<signed char>(c); }
  static int VFormat(char* buffer, size_t capacity, const char* format, va_list args) {
    return std::vsnprintf(buffer, capacity, format, args);
  }
  static int VScan(const char* text, const char* format, va_list args) { return std::vsscanf(text, format, args); }
};

template <>
struct Chars<char16_t> {
  static unsigned Length(const char16_t* s) { return static_cast<unsigned>(pl::u16len(s)); }
  static char16_t Lower(char16_t c) { return pl::u16tolower(c); }
  static char16_t Upper(char16_t c) { return pl::u16toupper(c); }
  static int Code(char16_t c) { return c; }
  static int VFormat(char16_t* buffer, size_t capacity, const char16_t* format, va_list args) {
    return pl::u16vsnprintf(buffer, capacity, format, args);
  }
  static int VScan(const char16_t* text, const char16_t* format, va_list args) {
    return pl::u16vsscanf(text, format, args);
  }
};

// Blank means code 32 or lower, which takes in tabs, line ends and other control characters as
// well as the space.
template <class T>
bool IsBlank(T c) {
  return Chars<T>::Code(c) <= 32;
}

// First index at or after from where the n characters of pattern occur in
// text[0, length), or -1.
template <class T>
int Search(const T* text, unsigned length, unsigned from, const T* pattern, unsigned n) {
  // An empty pattern matches at from itself without advancing, so a loop that steps by the pattern
  // length must rule it out first, as Replace() does.
  if (n == 0) return from <= length ? static_cast<int>(from) : -1;
  // The first character is compared before memcmp is called, which rejects most positions cheaply.
  // A pattern longer than the text fails the loop condition at once and gives -1.
  for (unsigned i = from; i + n <= length; ++i)
    if (text[i] == pattern[0] && std::memcmp(text + i, pattern, n * sizeof(T)) == 0) return static_cast<int>(i);
  return -1;
}

}  // namespace

// ---------------------------------------------------------------- construction

template <class T>
TString<T>::TString() {
  // An empty string still holds one element, the terminator. The buffer keeps length + 1 elements,
  // and the methods that change the length restore that.
  m_data.push_back(T(0));
}

template <class T>
TString<T>::TString(const T* text) {
  // The text must be terminated, because it is measured before it is copied. The buffer has no
  // elements yet, so AppendRaw() writes both the characters and the terminator.
  AppendRaw(text, Chars<T>::Length(text));
}

template <class T>
TString<T>::TString(const TString& other) : m_data(other.m_data) {}

template <class T>
TString<T>::~TString() {}

template <class T>
TString<T>& TString<T>::operator=(const T* text) {
  const unsigned n = Chars<T>::Length(text);
  // Text from inside our own buffer, such as s = s.c_str() + 2, would be lost at the clear()
  // below, so it is copied out and assigned through the other overload.
  if (text >= m_data.begin() && text < m_data.end()) {  // part of our own text
    TString copy(text);
    return *this = copy;
  }
  // Room is made before the old text is cleared, so a failed allocation loses nothing. The length
  // 0xFFFFFFFF is refused because n + 1 would wrap to 0.
  if (n == 0xFFFFFFFFu || !GrowAsPushes(n + 1)) return *this;  // unchanged when there is no room
  m_data.clear();
  AppendRaw(text, n);
  return *this;
}

template <class T>
TString<T>& TString<T>::operator=(const TString& other) {
  m_data = other.m_data;
  return *this;
}

template <class T>
void TString<T>::Clear() {
  m_data.clear();
  m_data.push_back(T(0));
}

// ---------------------------------------------------------------- size

template <class T>
bool TString<T>::GrowAsPushes(unsigned count) {
  // Capacity doubles from its present value, with 16 as the smallest step, so repeated small
  // appends seldom reallocate. With capacity 16 and count 40 it goes 32, then 64; with capacity 0
  // and count 5 it becomes 16. The count includes the terminator.
  unsigned capacity = m_data.capacity();
  if (count <= capacity) return true;
  while (capacity < count) {
    // Doubling from here would wrap to 0 and the loop would not end.
    if (capacity >= 0x80000000u) return false;
    capacity = capacity * 2 < 16 ? 16 : capacity * 2;
  }
  return m_data.reserve(capacity);
}

// The constructor from text, the += operators, append() and Sub() all add their characters here.
// It returns false with the text unchanged when the result would be too long or memory runs out,
// and p may point into this string's own buffer.
template <class T>
bool TString<T>::AppendRaw(const T* p, unsigned n) {
  const unsigned length = Length();
  // This caps the new length at 0xFFFFFFFE, so length + n + 1 below cannot exceed 0xFFFFFFFF and
  // wrap.
  if (n > 0xFFFFFFFEu - length) return false;
  const T* base = m_data.data();
  // A source within our own buffer is remembered as an offset, because growing can move the buffer
  // and leave p pointing at the old one.
  const bool inside = base && p >= base && p < base + m_data.capacity();
  const size_t offset = inside ? static_cast<size_t>(p - base) : 0;
  if (!GrowAsPushes(length + n + 1)) return false;
  if (inside) p = m_data.data() + offset;  // the buffer may have moved
  m_data.resize(length + n + 1);
  // memmove is used because a source in our own buffer may overlap the destination. With n of 0
  // the pointer is not touched at all.
  if (n) std::memmove(m_data.data() + length, p, n * sizeof(T));
  m_data[length + n] = T(0);
  return true;
}

template <class T>
void TString<T>::reserve(unsigned n) {
  // Here n counts characters, so one more element is requested for the terminator. Growth is to
  // the exact size, without the doubling of GrowAsPushes().
  if (n < 0xFFFFFFFFu && m_data.capacity() < n + 1) m_data.reserve(n + 1);
}

template <class T>
void TString<T>::resize(unsigned n) {
  if (n == 0xFFFFFFFFu) return;
  // Failure is silent and leaves the old text, so a caller that must know compares Length()
  // afterwards, as FormatV() does.
  if (m_data.capacity() < n + 1 && !m_data.reserve(n + 1)) return;
  m_data.resize(n + 1);
  m_data[n] = T(0);
}

template <class T>
void TString<T>::resize(unsigned n, T c) {
  const unsigned length = Length();
  if (n == 0xFFFFFFFFu) return;
  // Room is secured before resize(n) is called, since that call cannot report failure and the fill
  // loop would then write past the end.
  if (m_data.capacity() < n + 1 && !m_data.reserve(n + 1)) return;
  resize(n);
  // Filling starts at the old length, which overwrites the old terminator. When the string shrinks
  // the loop does not run.
  for (unsigned i = length; i < n; ++i) m_data[i] = c;
}

template <class T>
void TString<T>::assign(unsigned n, T c) {
  // One extra copy of c is written and then turned into the terminator, so n of 3 with 'x' stores
  // four elements that read "xxx".
  if (n == 0xFFFFFFFFu || !m_data.assign(n + 1, c)) return;
  m_data[n] = T(0);
}

// ---------------------------------------------------------------- appending

template <class T>
TString<T>& TString<T>::operator+=(T c) {
  // c is a by-value copy, so s += s[0] stays correct even when the buffer moves.
  AppendRaw(&c, 1);
  return *this;
}

template <class T>
TString<T>& TString<T>::operator+=(const TString& s) {
  // s may be this string: its length is read before anything grows, and AppendRaw() follows the
  // text if the buffer moves.
  AppendRaw(s.c_str(), s.Length());
  return *this;
}

template <class T>
TString<T>& TString<T>::operator+=(const T* s) {
  AppendRaw(s, Chars<T>::Length(s));
  return *this;
}

template <class T>
void TString<T>::append(const T* p, unsigned n) {
  const unsigned length = Length();
  if (n > 0xFFFFFFFEu - length) return;
  const T* base = m_data.data();
  const bool inside = base && p >= base && p < base + m_data.capacity();  // part of ourselves
  const size_t offset = inside ? static_cast<size_t>(p - base) : 0;
  // Reserving the exact size first means the AppendRaw() below has no need to double. With
  // capacity 16, length 10 and n 10, this asks for 21 elements where += would ask for 32.
  if (m_data.capacity() < length + n + 1 && !m_data.reserve(length + n + 1)) return;
  // This reserve can move the buffer as well, so p is rebased here before AppendRaw() makes its
  // own check of where p lies.
  if (inside) p = m_data.data() + offset;
  AppendRaw(p, n);
}

template <class T>
TString<T> TString<T>::operator+(const TString& s) const {
  TString result(*this);
  result += s;
  return result;
}

// Returns the length after the call, which is the old length when s is empty or there is no room.
// A position past the end appends.
template <class T>
unsigned TString<T>::Insert(unsigned pos, const TString& s) {
  const unsigned length = Length();
  const unsigned n = s.Length();
  if (n == 0) return length;
  // Shifting the tail would also shift the source characters, so inserting a string into itself
  // works from a copy.
  if (&s == this) {
    TString copy(s);
    return Insert(pos, copy);
  }
  if (pos > length) pos = length;
  if (n > 0xFFFFFFFEu - length || !GrowAsPushes(length + n + 1)) return length;
  m_data.resize(length + n + 1);
  T* text = m_data.data();
  // The tail overlaps its new place, hence memmove. Inserting "cd" at 2 in "abef" moves "ef" to
  // index 4, then writes "cd" at 2. The terminator is not moved with the tail but written afresh.
  std::memmove(text + pos + n, text + pos, (length - pos) * sizeof(T));
  std::memcpy(text + pos, s.c_str(), n * sizeof(T));
  text[length + n] = T(0);
  return length + n;
}

// ---------------------------------------------------------------- searching

template <class T>
int TString<T>::Find(T c) const {
  // The scan covers the terminator too, so searching for T(0) succeeds.
  for (unsigned i = 0; i < m_data.size(); ++i)
    if (m_data[i] == c) return static_cast<int>(i);
  return -1;
}

template <class T>
int TString<T>::FindLast(T c) const {
  // The index is tested before it is decremented, which lets an unsigned counter visit 0 and then
  // stop.
  for (unsigned i = m_data.size(); i-- > 0;)
    if (m_data[i] == c) return static_cast<int>(i);
  return -1;
}

// Unlike the single-character Find(), this ignores case by lowering copies of both strings.
// Lowering replaces characters one for one, so the index found also holds for the original text.
// An empty pattern is found at 0.
template <class T>
int TString<T>::Find(const TString& s) const {
  TString text(*this);
  TString pattern(s);
  text.ToLowerCase();
  pattern.ToLowerCase();
  return Search(text.c_str(), text.Length(), 0, pattern.c_str(), pattern.Length());
}

template <class T>
TString<T>& TString<T>::Replace(T from, T to) {
  if (from == to) return *this;
  const unsigned length = Length();
  // The loop stops short of the terminator, so replacing T(0) cannot remove it.
  for (unsigned i = 0; i < length; ++i)
    if (m_data[i] == from) m_data[i] = to;
  return *this;
}

template <class T>
TString<T>& TString<T>::Replace(const TString& from, const TString& to) {
  // An empty pattern matches without advancing, and the counting loop below would not finish.
  if (from.Length() == 0 || from == to) return *this;
  // The text is edited in place, so an argument that is this same string would change during the
  // work.
  if (&from == this || &to == this) {
    TString f(from), t(to);
    return Replace(f, t);
  }
  const unsigned m = from.Length();
  const unsigned r = to.Length();
  const unsigned length = Length();

  // The first pass counts matches that do not overlap, so "aa" in "aaaa" counts twice. The edit
  // pass finds the same ones, because the text after each replacement is still the original tail.
  unsigned k = 0;
  for (int at = Search(c_str(), length, 0, from.c_str(), m); at >= 0;
       at = Search(c_str(), length, static_cast<unsigned>(at) + m, from.c_str(), m))
    ++k;
  if (k == 0) return *this;

  // Signed 64-bit arithmetic is needed because r - m may be negative. Length 14 with three
  // matches, m 4 and r 1 gives 14 + 3 * -3 = 5.
  const int64_t wanted = static_cast<int64_t>(length) + static_cast<int64_t>(k) * (static_cast<int64_t>(r) - m);
  if (wanted >= 0xFFFFFFFFll) return *this;
  const unsigned newLength = static_cast<unsigned>(wanted);
  // Each replacement changes the length by the same amount in the same direction, so the larger of
  // the old and new lengths covers every intermediate state. Reserving it now means failure leaves
  // the text untouched and the pointer taken below stays valid.
  const unsigned room = newLength > length ? newLength : length;
  if (m_data.capacity() < room + 1 && !m_data.reserve(room + 1)) return *this;
  resize(room);

  // In place, left to right; the search resumes after each inserted
  // replacement so a replacement is never searched again.
  T* text = m_data.data();
  unsigned current = length;
  unsigned from_pos = 0;
  for (int at; (at = Search(text, current, from_pos, from.c_str(), m)) >= 0;) {
    const unsigned i = static_cast<unsigned>(at);
    // Replacing "ab" with "c" in "abxab" first moves "xab" down one place, giving "cxab" with
    // length 4. The search resumes at 1, finds index 2 and ends with "cxc", length 3.
    std::memmove(text + i + r, text + i + m, (current - i - m) * sizeof(T));
    std::memcpy(text + i, to.c_str(), r * sizeof(T));
    current = current - m + r;
    text[current] = T(0);
    from_pos = i + r;
  }
  // This cuts off what is left over when the text has shrunk; after growth the length is already
  // right.
  resize(newLength);
  return *this;
}

template <class T>
TString<T>& TString<T>::ToLowerCase() {
  const unsigned length = Length();
  for (unsigned i = 0; i < length; ++i) m_data[i] = Chars<T>::Lower(m_data[i]);
  return *this;
}

template <class T>
TString<T>& TString<T>::ToUpperCase() {
  const unsigned length = Length();
  for (unsigned i = 0; i < length; ++i) m_data[i] = Chars<T>::Upper(m_data[i]);
  return *this;
}

template <class T>
TString<T>& TString<T>::trim() {
  const unsigned length = Length();
  if (length == 0) return *this;
  if (!IsBlank(m_data[0]) && !IsBlank(m_data[length - 1])) return *this;
  unsigned i = 0;
  while (i < length && IsBlank(m_data[i])) ++i;
  if (i == length) {
    Clear();
    return *this;
  }
  // No lower bound is needed, because index i is known to hold a non-blank character. For "  ab "
  // i is 2, j stops at 3 and n is 2.
  unsigned j = length - 1;
  while (IsBlank(m_data[j])) --j;
  const unsigned n = j - i + 1;
  std::memmove(m_data.data(), m_data.data() + i, n * sizeof(T));
  resize(n);
  return *this;
}

// ---------------------------------------------------------------- substrings

template <class T>
TString<T> TString<T>::Sub(unsigned start, unsigned count) const {
  TString result;
  result.m_data.clear();
  // If the copy fails, the terminator dropped above is put back, so the result is a proper empty
  // string.
  if (!result.AppendRaw(c_str() + start, count)) result.m_data.push_back(T(0));
  return result;
}

template <class T>
TString<T> TString<T>::Left(unsigned n) const {
  const unsigned length = Length();
  return n >= length ? *this : Sub(0, n);
}

template <class T>
TString<T> TString<T>::Right(unsigned n) const {
  const unsigned length = Length();
  return n >= length ? *this : Sub(length - n, n);
}

template <class T>
TString<T> TString<T>::Mid(unsigned start, unsigned count) const {
  const unsigned length = Length();
  if (start >= length || count == 0) return TString();
  // Comparing with length - start avoids the sum start + count, which could wrap. Mid(2,
  // 0xFFFFFFFF) on five characters becomes a count of 3.
  if (count > length - start) count = length - start;
  if (start == 0 && count == length) return *this;
  return Sub(start, count);
}

template <class T>
TString<T> TString<T>::Mid(unsigned start) const {
  const unsigned length = Length();
  if (start >= length) return TString();
  return Mid(start, length - start);
}

// ---------------------------------------------------------------- comparison

template <class T>
bool TString<T>::operator==(const T* text) const {
  const unsigned length = Length();
  if (Chars<T>::Length(text) != length) return false;
  return std::memcmp(c_str(), text, length * sizeof(T)) == 0;
}

template <class T>
bool TString<T>::operator==(const TString& s) const {
  const unsigned length = Length();
  if (s.Length() != length) return false;
  return std::memcmp(c_str(), s.c_str(), length * sizeof(T)) == 0;
}

// Shorter strings come first whatever they contain, so "b" sorts before "aa". This is a consistent
// strict order for sorted containers, not an alphabetical one.
template <class T>
bool TString<T>::operator<(const TString& s) const {
  const unsigned a = Length();
  const unsigned b = s.Length();
  if (a != b) return a < b;
  const T* x = c_str();
  const T* y = s.c_str();
  for (unsigned i = 0; i < a; ++i)
    if (x[i] != y[i]) return Chars<T>::Code(x[i]) < Chars<T>::Code(y[i]);
  return false;
}

// ---------------------------------------------------------------- paths

template <class T>
void TString<T>::FindDrivePathFilename(TString& drive, TString& path, TString& filename) const {
  const TString source(*this);  // the outputs may be this string
  drive.Clear();
  path.Clear();
  filename.Clear();
  const int dollar = source.Find(T('$'));
  const int colon = source.Find(T(':'));
  // The later of '$' and ':' ends the drive, and either one is written out as ':'.
  // "save$dir/x.bin" gives "save:", "dir/" and "x.bin".
  const int a = dollar > colon ? dollar : colon;
  if (a >= 0) {
    drive = source.Sub(0, static_cast<unsigned>(a));
    drive += T(':');
  }
  const int slash = source.FindLast(T('/'));
  const int backslash = source.FindLast(T('\\'));
  // With no separator both searches give -1, so b becomes 0 and the path comes out empty.
  const int b = (slash > backslash ? slash : backslash) + 1;
  const int i = a + 1;
  // A separator that comes before the drive mark must not split the rest. In "a/b:c" b is 2 but i
  // is 4, so the path is empty and the filename is "c".
  const int j = i > b ? i : b;
  path = source.Sub(static_cast<unsigned>(i), static_cast<unsigned>(j - i));
  filename = source.Sub(static_cast<unsigned>(j), source.Length() - static_cast<unsigned>(j));
}

template <class T>
void TString<T>::FindFilenameExtension(TString& name, TString& extension) const {
  const TString source(*this);
  name.Clear();
  extension.Clear();
  const unsigned length = source.Length();
  const int dot = source.FindLast(T('.'));
  // The last dot decides and belongs to neither part: "a.tar.gz" gives "a.tar" and "gz". Without a
  // dot the whole text becomes the name.
  const unsigned split = dot >= 0 && static_cast<unsigned>(dot) < length ? static_cast<unsigned>(dot) : length;
  name = source.Sub(0, split);
  if (split < length) extension = source.Sub(split + 1, length - split - 1);
}

// ---------------------------------------------------------------- formatting

template <class T>
TString<T>& TString<T>::Format(const T* format, ...) {
  va_list args;
  va_start(args, format);
  FormatV(format, args);
  va_end(args);
  return *this;
}

template <class T>
TString<T>& TString<T>::FormatV(const T* format, va_list args) {
  // A va_list can be walked only once, so the measuring pass and the writing pass each use a copy.
  va_list measure;
  va_copy(measure, args);
  const int n = Chars<T>::VFormat(nullptr, 0, format, measure);
  va_end(measure);
  if (n < 0 || static_cast<unsigned>(n) >= 0xFFFFFFFFu) {  // a bad format leaves an empty text
    Clear();
    return *this;
  }
  const unsigned length = static_cast<unsigned>(n);
  // The format or an argument may be this string's own text
  // (s.Format("%s.bak", s.c_str())): the text is formatted into a buffer of
  // its own first, while our buffer is still whole and in place.
  T small[256];
  CGrowableArray<T> large;
  T* text = small;
  // The stack buffer holds 255 characters plus the terminator; 256 or more go to the heap. If that
  // allocation fails, the old text stays.
  if (length >= sizeof small / sizeof small[0]) {
    if (!large.resize(length + 1)) return *this;
    text = large.data();
  }
  va_list write;
  va_copy(write, args);
  Chars<T>::VFormat(text, length + 1, format, write);
  va_end(write);
  resize(length);
  // resize() reports nothing, so the length shows whether it worked before the copy writes into
  // the buffer.
  if (Length() != length) return *this;  // could not grow
  std::memcpy(m_data.data(), text, length * sizeof(T));
  m_data[length] = T(0);
  return *this;
}

template <class T>
int TString<T>::Scanf(const T* format, ...) const {
  va_list args;
  va_start(args, format);
  const int result = ScanfV(format, args);
  va_end(args);
  return result;
}

template <class T>
int TString<T>::ScanfV(const T* format, va_list args) const {
  // Conversions that take a pointer: "%" followed by anything but "%" or "*".
  unsigned conversions = 0;
  for (const T* p = format; *p; ++p) {
    if (*p != T('%')) continue;
    const T next = p[1];
    if (next == T(0)) break;
    if (next == T('%') || next == T('*')) {
      ++p;
      continue;
    }
    ++conversions;
  }
  // Formats that store nothing, or that have more than ten conversions, return 0 without reading
  // the text.
  if (conversions == 0 || conversions > 10) return 0;
  va_list scan;
  va_copy(scan, args);
  const int result = Chars<T>::VScan(c_str(), format, scan);
  va_end(scan);
  return result;
}

// The member definitions live in this source file, so other files link against these two
// instantiations. Another character type needs its own Chars specialization and a line here.
template class TString<char>;
template class TString<char16_t>;

}  // namespace ORV
