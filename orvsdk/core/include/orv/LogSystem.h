// The engine log: entries with a category, a level, a text, the processor
// and thread that wrote them, a running id and a microsecond time stamp.
// Entries are appended as binary records to one ".OLS" file per run; those
// whose level passes the console filter are also formatted as text for the
// report hook.
#pragma once

#include <atomic>
#include <cstdarg>
#include <cstdint>

#include "orv/OrvExport.h"
#include "orv/TString.h"

namespace pl {
class CriticalSection;
}

namespace ORV {

enum eGLogEntryType : uint32_t {
  eGLOG_DEBUG = 2,
  eGLOG_LOG = 4,
  eGLOG_ERROR = 8,
  eGLOG_WARNING = 32,
  eGLOG_CRITICAL = 64,
};

struct ORV_API SLogConfiguration {
  TString<char> m_strFolder;
  TString<char> m_strName;
  TString<char> m_strFileName;
  bool m_bSecondOutput = false;
  bool m_bWriteToFile = false;
  TString<char> m_strSecondOutputName;
  uint32_t m_uSecondOutputNumber = 0;
  int32_t m_iConsoleFilter = 255;
};

struct ORV_API SLogEntry {
  TString<char> m_strFileName;
  eGLogEntryType m_eLevel = eGLOG_LOG;
  TString<char> m_strCategory;
  TString<char> m_strText;
  uint32_t m_uProcessor = 0;
  uint32_t m_uThread = 0;
  uint32_t m_uId = 0;
  uint32_t m_uLink = 0;
  uint64_t m_uTime = 0;
};

// Text tag of a level (" [EXTERNAL ISSUE] " for any unknown level).
ORV_API const char* LogLevelTag(uint32_t level);
// Builds an entry's binary record in a buffer of the engine allocator
// (GMemArrayFree releases it).
ORV_API void LogEntry2Buffer(const SLogEntry& entry, uint8_t** buffer, uint32_t* length);

class ORV_API CLogSystem {
 public:
  using Clock = uint64_t (*)();  // microseconds

  CLogSystem();
  ~CLogSystem();
  CLogSystem(const CLogSystem&) = delete;
  CLogSystem& operator=(const CLogSystem&) = delete;

  void InitializeLogSystem(const SLogConfiguration* configuration);
  void InitializeLogSystem(const char* folder, const char* name, bool writeToFile, bool secondOutput,
                           const char* secondOutputName, uint32_t secondOutputNumber);
  void WriteLogEntry(const char* category, eGLogEntryType level, const char* format, ...)
      __attribute__((format(printf, 4, 5)));
  void WriteLogEntry_NO_VA(const char* category, eGLogEntryType level, const char* text);
  SLogEntry* OpenLogEntry(const char* category, eGLogEntryType level, const char* format, ...)
      __attribute__((format(printf, 4, 5)));
  void CloseLogEntry(SLogEntry*& entry);
  void CloseLogEntry(SLogEntry*& entry, eGLogEntryType level, const char* format, ...)
      __attribute__((format(printf, 4, 5)));
  void CloseLogEntry_NO_VA(SLogEntry*& entry, eGLogEntryType level, const char* text);
  void SetConsoleFilterForLogEntries(int32_t filter) { m_iConsoleFilter = filter; }
  void EnableLogging(bool enable) { m_bEnabled = enable; }
  void ShutdownLogSystem();

  bool IsIdle() const { return !m_bWriteToFile && !m_bSecondOutput && m_iConsoleFilter <= 0; }
  const TString<char>& GetFileName() const { return m_strFileName; }
  // Records that could not be appended to the file since initialisation.
  uint32_t GetDroppedRecords() const { return m_uDropped.load(); }
  // Replaces the microsecond clock (tests).
  void SetClock(Clock clock) { m_clock = clock; }

 private:
  uint64_t Now() const;
  uint32_t NextId();
  void Fill(SLogEntry& entry, const char* category, eGLogEntryType level, const char* text);
  void Console(const SLogEntry& entry);
  void Append(const SLogEntry& entry);

  TString<char> m_strFolder;
  TString<char> m_strName;
  TString<char> m_strFileName;
  bool m_bSecondOutput = false;
  bool m_bWriteToFile = false;
  TString<char> m_strSecondOutputName;
  uint32_t m_uSecondOutputNumber = 0;
  int32_t m_iConsoleFilter = 255;
  bool m_bEnabled = false;
  bool m_bInitialized = false;

  Clock m_clock = nullptr;
  pl::CriticalSection* m_appendLock;
  bool m_bAppending = false;  // an append is under way on this log (re-entry guard)
  std::atomic<uint32_t> m_uDropped{0};
};

}  // namespace ORV
