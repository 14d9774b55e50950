/*
 * Writes log entries to a console and to a binary file. A one-shot entry is filled, printed and
 * appended in one call, while an opened entry is appended at once, handed to the caller, and
 * printed and appended again on closing with its duration. Append opens the file, writes one
 * record and closes it under a lock, so no handle is held between entries. InitializeLogSystem
 * must come first, because it sets the file name and the flags that the writers consult.
 */
#include "orv/LogSystem.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "orv/FileSystem.h"
#include "orv/Memory.h"
#include "orv/Report.h"
#include "orv/Thread.h"
#include "pl/thread.h"
#include "pl/time.h"

namespace ORV {
namespace {

// One counter for the whole process; every id taken (one-shot entries,
// openings and closings) advances it.
std::atomic<uint64_t> g_logIdCounter{0};

void PutU32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}

uint64_t PerfMicroseconds() {
  // Dividing before scaling, in double, avoids the overflow that multiplying the raw counter by a
  // million could cause.
  return static_cast<uint64_t>(static_cast<double>(pl::PerfCounter()) / static_cast<double>(pl::PerfFrequency()) *
                               1000000.0);
}

void FormatText(char (&buffer)[1024], const char* format, va_list args) {
  int n = std::vsnprintf(buffer, sizeof buffer, format, args);
  // vsnprintf cuts long text to 1023 characters and ends it with a zero. A negative result means
  // formatting failed, and the text is then made empty.
  if (n < 0) buffer[0] = 0;
}

}  // namespace

const char* LogLevelTag(uint32_t level) {
  switch (level) {
    case eGLOG_DEBUG: return " [DEBUG] ";
    case eGLOG_LOG: return " [LOG] ";
    case eGLOG_ERROR: return " [ERROR] ";
    case eGLOG_WARNING: return " [WARNING] ";
    case eGLOG_CRITICAL: return " [CRITICAL] ";
    default: return " [EXTERNAL ISSUE] ";
  }
}

void LogEntry2Buffer(const SLogEntry& entry, uint8_t** buffer, uint32_t* length) {
  const uint32_t n = entry.m_strCategory.Length(), m = entry.m_strText.Length();
  // Two length words take 8 bytes and the tail 25: one level byte and six 32-bit words. Category
  // "Net" with text "up" makes 3 + 2 + 33 = 38 bytes. The strings are stored without a terminator,
  // and the caller frees the buffer with GMemArrayFree.
  const uint32_t size = n + m + 33;
  uint8_t* p = static_cast<uint8_t*>(GMemArrayAlloc(size, 1, 32, "", 0, ""));
  *buffer = p;
  *length = p ? size : 0;
  if (!p) return;
  PutU32(p, n);
  std::memcpy(p + 4, entry.m_strCategory.c_str(), n);
  PutU32(p + 4 + n, m);
  std::memcpy(p + 8 + n, entry.m_strText.c_str(), m);
  uint8_t* t = p + 8 + n + m;
  t[0] = static_cast<uint8_t>(entry.m_eLevel);
  PutU32(t + 1, entry.m_uProcessor);
  PutU32(t + 5, entry.m_uThread);
  PutU32(t + 9, entry.m_uId);
  PutU32(t + 13, entry.m_uLink);
  PutU32(t + 17, static_cast<uint32_t>(entry.m_uTime));
  PutU32(t + 21, static_cast<uint32_t>(entry.m_uTime >> 32));
}

CLogSystem::CLogSystem() : m_appendLock(new pl::CriticalSection) {}

CLogSystem::~CLogSystem() {
  ShutdownLogSystem();
  delete m_appendLock;
}

uint64_t CLogSystem::Now() const { return m_clock ? m_clock() : PerfMicroseconds(); }

// fetch_add returns the old count, so the first id is 1. That keeps early ids apart from the link
// value 0 that marks an opening.
uint32_t CLogSystem::NextId() { return static_cast<uint32_t>(g_logIdCounter.fetch_add(1) + 1); }

void CLogSystem::InitializeLogSystem(const SLogConfiguration* c) {
  m_strFolder = c->m_strFolder;
  m_strName = c->m_strName;
  m_iConsoleFilter = c->m_iConsoleFilter;
  m_bWriteToFile = c->m_bWriteToFile;
  // Second-output settings from an earlier call stay in force when this configuration does not ask
  // for one.
  if (c->m_bSecondOutput) {
    m_bSecondOutput = true;
    m_strSecondOutputName = c->m_strSecondOutputName;
    m_uSecondOutputNumber = c->m_uSecondOutputNumber;
  }
  if (!c->m_strFileName.IsEmpty()) {
    m_strFileName = c->m_strFileName;
  } else {
    // Folder and name are joined as they are, so the folder must bring its own separator. The
    // number is the clock cut to 32 bits and can be negative.
    m_strFileName.Format("%s%s_%d.OLS", m_strFolder.c_str(), m_strName.c_str(), static_cast<int32_t>(Now()));
  }
  if (m_bWriteToFile) {
    // Opens the file once up front so that a bad path is reported at start-up. Failure does not
    // stop the log system: console output still works.
    if (GFile* f = ORV::fopen(m_strFileName.c_str(), GFILEOPENMODE_WRITE))
      ORV::fclose(f);
    else
      Report("Log: cannot create %s\n", m_strFileName.c_str());
  }
  m_uDropped = 0;
  m_bEnabled = true;
  m_bInitialized = true;
}

void CLogSystem::InitializeLogSystem(const char* folder, const char* name, bool writeToFile, bool secondOutput,
                                     const char* secondOutputName, uint32_t secondOutputNumber) {
  SLogConfiguration c;
  c.m_strFolder = folder ? folder : "";
  c.m_strName = name ? name : "";
  c.m_bWriteToFile = writeToFile;
  c.m_bSecondOutput = secondOutput;
  c.m_strSecondOutputName = secondOutputName ? secondOutputName : "";
  c.m_uSecondOutputNumber = secondOutputNumber;
  // No filter bit is set, so entries logged after this form of initialization do not reach the
  // console.
  c.m_iConsoleFilter = 0;
  InitializeLogSystem(&c);
}

void CLogSystem::ShutdownLogSystem() {
  m_bEnabled = false;
  m_bInitialized = false;
}

// Fills the fields common to both kinds of entry and uses up one id per call. The link and the
// time are left to the caller, since they tell the kinds apart.
void CLogSystem::Fill(SLogEntry& e, const char* category, eGLogEntryType level, const char* text) {
  e.m_strCategory = category ? category : "";
  e.m_eLevel = level;
  e.m_uThread = pl::CurrentThreadId();
  e.m_uProcessor = CThread::ProcessorsInfo::GetCurrentProcessorNumber();
  e.m_uId = NextId();
  e.m_strText = text ? text : "";
  e.m_strFileName = m_strFileName;
}

void CLogSystem::Console(const SLogEntry& e) {
  // The filter is a bit mask tested against the level; a filter of 0 silences the console.
  if (!(static_cast<uint32_t>(m_iConsoleFilter) & e.m_eLevel)) return;
  char line[1200];
  std::snprintf(line, sizeof line, "[%08X][%s]%s%s", e.m_uThread, e.m_strCategory.c_str(), LogLevelTag(e.m_eLevel),
                e.m_strText.c_str());
  std::string doubled;
  for (const char* p = line; *p; ++p) {
    doubled += *p;
    if (*p == '%') doubled += '%';
  }
  Report("%s", doubled.c_str());
}

// Records from every thread go through one lock, so each lands whole and
// once, and each thread's records keep their order.
void CLogSystem::Append(const SLogEntry& e) {
  uint8_t* record = nullptr;
  uint32_t length = 0;
  // The record is built before the lock is taken, so other threads wait only for the file work.
  LogEntry2Buffer(e, &record, &length);
  if (!record) {
    ++m_uDropped;
    return;
  }
  m_appendLock->Enter();
  // The flag is set and cleared under the lock, so only a nested call from the thread that is
  // appending can find it set. That entry is left out of the file and not counted as dropped.
  if (m_bAppending) {
    // Logging caused by the file system while it appends: not re-entered.
    m_appendLock->Leave();
    GMemArrayFree(record);
    return;
  }
  m_bAppending = true;
  bool written = false;
  if (GFile* f = ORV::fopen(m_strFileName.c_str(), GFILEOPENMODE_APPEND)) {
    written = ORV::fwrite(record, length, 1, f) == 1;
    // The flush runs even after a failed write, and both must succeed for the record to count as
    // written.
    written = ORV::fflush(f) == 0 && written;
    ORV::fclose(f);
  }
  m_bAppending = false;
  m_appendLock->Leave();
  GMemArrayFree(record);
  // Reported after the lock is released, so the report does not hold up other threads.
  if (!written) {
    uint32_t dropped = ++m_uDropped;
    Report("Log: record %u could not be appended to %s (%u dropped)\n", e.m_uId, m_strFileName.c_str(), dropped);
  }
}

void CLogSystem::WriteLogEntry(const char* category, eGLogEntryType level, const char* format, ...) {
  // Checked before formatting, so an idle log costs almost nothing.
  if (IsIdle()) return;
  char text[1024];
  va_list args;
  va_start(args, format);
  FormatText(text, format, args);
  va_end(args);
  WriteLogEntry_NO_VA(category, level, text);
}

void CLogSystem::WriteLogEntry_NO_VA(const char* category, eGLogEntryType level, const char* text) {
  if (IsIdle()) return;
  SLogEntry e;
  Fill(e, category, level, text);
  // A link equal to the entry's own id, with time 0, marks a one-shot entry.
  e.m_uLink = e.m_uId;
  e.m_uTime = 0;
  Console(e);
  if (m_bEnabled && m_bWriteToFile) Append(e);
}

SLogEntry* CLogSystem::OpenLogEntry(const char* category, eGLogEntryType level, const char* format, ...) {
  SLogEntry* e = GMemNew<SLogEntry>(gmem, "", 0, "");
  // While idle the caller still gets a blank entry to pass to CloseLogEntry. Null comes back only
  // when allocation fails, and closing accepts that too.
  if (!e || IsIdle()) return e;
  char text[1024];
  va_list args;
  va_start(args, format);
  FormatText(text, format, args);
  va_end(args);
  Fill(*e, category, level, text);
  e->m_uLink = 0;
  // Holds the start time until closing replaces it with the duration.
  e->m_uTime = Now();
  if (m_bEnabled && m_bWriteToFile) Append(*e);
  return e;
}

void CLogSystem::CloseLogEntry(SLogEntry*& e) {
  if (!e) return;
  if (!IsIdle()) {
    // The entry keeps the id from its opening and gets a fresh one as link, so both records share
    // an id and can be paired. Opened at 1000 and closed at 1250, it is stored with time 250.
    e->m_uLink = NextId();
    e->m_uTime = Now() - e->m_uTime;
    if (m_bEnabled) {
      Console(*e);
      if (m_bWriteToFile) Append(*e);
    }
  }
  GMemDelete(gmem, e, "", 0, "");
  // Clears the caller's pointer, so closing the same variable again does nothing.
  e = nullptr;
}

void CLogSystem::CloseLogEntry(SLogEntry*& e, eGLogEntryType level, const char* format, ...) {
  char text[1024];
  va_list args;
  va_start(args, format);
  FormatText(text, format, args);
  va_end(args);
  CloseLogEntry_NO_VA(e, level, text);
}

void CLogSystem::CloseLogEntry_NO_VA(SLogEntry*& e, eGLogEntryType level, const char* text) {
  if (e) {
    // Replaces text and level for the closing record only; the opening record in the file keeps
    // the earlier ones.
    e->m_strText = text ? text : "";
    e->m_eLevel = level;
  }
  CloseLogEntry(e);
}

}  // namespace ORV
