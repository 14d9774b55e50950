// CKD_TelemetryExport: writes the laps the telemetry page shows to a file
// a player can open in a spreadsheet: UTF-8 CSV, "." as decimal point
// whatever the locale, a few "#" lines (track, team, lap length, the lap
// times), a header row naming each column with its unit, then one row per
// used sample of lap A and of lap B in distance order. The file goes to
// the "Telemetry" folder under the settings and saves root, named from the
// track (letters, digits, "-" and "_" only) and the local date and time;
// an existing file is never replaced (a counter is added). It is written
// whole through the platform's atomic replace, or not at all.
#pragma once

#include <cstdint>
#include <string>

class CKD_TelemetryLap;

struct SKD_TelemetryExportInfo {
  std::string track;      // UTF-8
  std::string team;       // UTF-8
  float lapLength = 0.0f;  // metres
  float lapTimeA = -1.0f;  // seconds, -1 none
  float lapTimeB = -1.0f;
  bool imperial = false;  // mph, yards and inches
  // The folder the "Telemetry" folder goes under; empty: the settings and
  // saves root (the user data home + "/Tavrigo/QRB09").
  std::string root;
  // The local date and time for the name (year 0: now).
  uint16_t year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
};

class CKD_TelemetryExport {
 public:
  // The track name reduced to letters, digits, "-" and "_" (at most 48),
  // "Track" when nothing is left.
  static std::string SafeName(const std::string& track);
  // The CSV text of lap A and (when not null and used) lap B.
  static std::string Format(const CKD_TelemetryLap& a, const CKD_TelemetryLap* b, const SKD_TelemetryExportInfo& info);
  // Writes the file; its path in *written. False (nothing written) when
  // the folder cannot be made, no free name is found or the write fails.
  static bool Write(const CKD_TelemetryLap& a, const CKD_TelemetryLap* b, const SKD_TelemetryExportInfo& info,
                    std::string* written);
};
