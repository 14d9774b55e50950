// The engine's strings: TString<char> for names, paths and formatted text,
// TString<char16_t> (UTF-16) for text shown to the player.
//
// A string is one CGrowableArray of its characters whose last element is
// the terminating 0, so the element count is the length plus one and every
// growth follows the array's rule (doubling, at least 16 elements) except
// where an operation reserves an exact size. An allocation failure leaves
// the text as it was; a string whose buffer could never be allocated reads
// as empty.
//
// Narrow characters compare as signed 8-bit values, wide ones as unsigned
// 16-bit values. Case mapping is the C locale's (A-Z only).
#pragma once

#include <cstdarg>

#include "orv/GrowableArray.h"
#include "orv/OrvExport.h"

namespace ORV {

class GArchive;

template <class T>
class ORV_API TString {
 public:
  using value_type = T;
  static constexpr unsigned npos = 0xFFFFFFFFu;

  TString();
  TString(const T* text);  // text must not be null
  TString(const TString& other);
  explicit TString(GArchive& archive) : m_data(archive) {}  // memory image: fields as loaded
  ~TString();

  TString& operator=(const T* text);
  TString& operator=(const TString& other);

  void Clear();
  void clear() { Clear(); }

  // ---- access
  const T* c_str() const { return m_data.size() ? m_data.data() : EmptyText(); }
  unsigned Length() const { return m_data.size() ? m_data.size() - 1 : 0; }
  unsigned size() const { return Length(); }
  unsigned capacity() const { return m_data.capacity(); }
  bool IsEmpty() const { return Length() == 0; }
  T& operator[](unsigned i) { return m_data[i]; }
  const T& operator[](unsigned i) const { return m_data[i]; }

  // Capacity raised to exactly n + 1 when below; the text is unchanged.
  void reserve(unsigned n);
  // Length becomes n; characters below n keep what they hold.
  void resize(unsigned n);
  // As resize, new positions taking c.
  void resize(unsigned n, T c);
  // n copies of c.
  void assign(unsigned n, T c);

  // ---- appending
  TString& operator+=(T c);
  TString& operator+=(const TString& s);
  TString& operator+=(const T* s);
  // The n characters at p as they are (a 0 among them too); exact capacity.
  void append(const T* p, unsigned n);
  TString operator+(const TString& s) const;
  // Inserts s before min(pos, length); answers the new length.
  unsigned Insert(unsigned pos, const TString& s);

  // ---- searching, replacing, case
  // Index of the first element equal to c, the terminator included; -1 if none.
  int Find(T c) const;
  int FindLast(T c) const;
  // Case-insensitive; an empty s is found at 0.
  int Find(const TString& s) const;
  TString& Replace(T from, T to);
  // Every non-overlapping occurrence, left to right, case-sensitive.
  TString& Replace(const TString& from, const TString& to);
  TString& ToLowerCase();
  TString& ToUpperCase();
  // Drops leading and trailing blanks (codes up to 32; narrow bytes
  // 0x80-0xFF count as blank, being negative).
  TString& trim();

  // ---- substrings
  TString Left(unsigned n) const;
  TString Right(unsigned n) const;
  TString Mid(unsigned start, unsigned count) const;
  TString Mid(unsigned start) const;

  // ---- comparison
  bool operator==(const T* text) const;
  bool operator==(const TString& s) const;
  bool operator!=(const T* text) const { return !(*this == text); }
  bool operator!=(const TString& s) const { return !(*this == s); }
  // Shorter first; equal lengths character by character.
  bool operator<(const TString& s) const;

  // ---- paths
  // "C:\dir\file.txt" gives "C:", "\dir\", "file.txt"; a "$" drive separator
  // is written as ":".
  void FindDrivePathFilename(TString& drive, TString& path, TString& filename) const;
  // Split at the last "."; "file" gives "file" and "".
  void FindFilenameExtension(TString& name, TString& extension) const;

  // ---- formatting and scanning (printf/scanf rules; the wide forms follow
  // pl/utf16.h)
  TString& Format(const T* format, ...);
  TString& FormatV(const T* format, va_list args);
  // Nothing is read (result 0) when the format has no conversion taking a
  // pointer, or more than 10.
  int Scanf(const T* format, ...) const;
  int ScanfV(const T* format, va_list args) const;

 private:
  static const T* EmptyText() { return &kEmpty; }
  static constexpr T kEmpty = T(0);
  // Makes room for count elements the way pushing them one at a time would.
  bool GrowAsPushes(unsigned count);
  // Drops the terminator, appends n characters, terminates; unchanged on failure.
  bool AppendRaw(const T* p, unsigned n);
  TString Sub(unsigned start, unsigned count) const;

  CGrowableArray<T> m_data;
};

extern template class TString<char>;
extern template class TString<char16_t>;

}  // namespace ORV
