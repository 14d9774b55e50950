/*
 * Turns one or two recorded telemetry laps into comma-separated text and saves it under a new name
 * in the player's data folder. Write settles the folder, the time stamp and a free file name, then
 * has Format build the whole text in memory before handing it over in one call. Format writes the
 * comment lines and the column titles, then one row per sample through TelemetryAppendRows. The
 * imperial switch of the export info picks both the titles and the conversions, so these two must
 * change together.
 */
#include "gamelib/hud/telemetry/CKD_TelemetryExport.h"

#include <charconv>
#include <cstdio>

#include "gamelib/hud/telemetry/CKD_TelemetryLap.h"
#include "pl/file.h"
#include "pl/time.h"

namespace {

// The first two are divisors and the third a multiplier: 160.9 km/h / 1.609 gives 100 mph, while
// 12 cm * 0.39370078 gives about 4.724 in.
constexpr float kTelemetryKmPerMile = 1.609f;
constexpr float kTelemetryMetresPerYard = 0.9144f;
constexpr float kTelemetryInchesPerCm = 0.39370078f;

// Fixed-point text with "." whatever the process locale.
void TelemetryAppendNumber(std::string& out, float value, int decimals) {
  // The longest float in fixed form has a sign, 39 digits, a point and the decimals: 44 characters
  // at the 3 decimals used here at most. More decimals would need a larger buffer.
  char buffer[48];
  const auto r = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, decimals);
  // to_chars writes no terminating zero, so the end of the text is r.ptr.
  if (r.ec == std::errc()) out.append(buffer, r.ptr);
  else out += '0';
}

// A 64-bit long takes at most 20 characters with its sign, so the conversion cannot run out of
// room and its result is not tested.
void TelemetryAppendInt(std::string& out, long value) {
  char buffer[24];
  const auto r = std::to_chars(buffer, buffer + sizeof buffer, value);
  out.append(buffer, r.ptr);
}

// A text field of a comment line: line breaks would start a row.
std::string TelemetryOneLine(const std::string& text) {
  std::string out;
  for (char c : text) out += c == '\n' || c == '\r' ? ' ' : c;
  return out;
}

// The order of the fields must match the titles in Format. The lap number opens every row, which
// lets the rows of both laps share one table.
void TelemetryAppendRows(std::string& out, int lap, const CKD_TelemetryLap& samples, bool imperial) {
  for (uint32_t i = 0; i < samples.GetUsedCount(); ++i) {
    const SDB_TelemetrySample& s = samples.GetSample(i);
    using L = CKD_TelemetryLap;
    // Samples are read in metric units and converted only for the text; the lap itself stays
    // unchanged. Power and torque have the same units in both forms.
    const float distance = imperial ? L::Distance(s) / kTelemetryMetresPerYard : L::Distance(s);
    const float speed = imperial ? L::Speed(s) / kTelemetryKmPerMile : L::Speed(s);
    const float front = imperial ? L::FrontTravel(s) * kTelemetryInchesPerCm : L::FrontTravel(s);
    const float rear = imperial ? L::RearTravel(s) * kTelemetryInchesPerCm : L::RearTravel(s);
    TelemetryAppendInt(out, lap);
    out += ',';
    TelemetryAppendNumber(out, distance, 2);
    out += ',';
    TelemetryAppendNumber(out, L::Time(s), 3);
    out += ',';
    TelemetryAppendNumber(out, speed, 2);
    out += ',';
    // A negative gear is written as 0.
    TelemetryAppendInt(out, L::Gear(s) < 0 ? 0 : L::Gear(s));
    out += ',';
    TelemetryAppendInt(out, L::Rpm(s));
    out += ',';
    TelemetryAppendInt(out, L::Throttle(s));
    out += ',';
    TelemetryAppendInt(out, L::Brake(s));
    out += ',';
    TelemetryAppendInt(out, L::Lean(s));
    out += ',';
    // Metric travel is written in whole centimetres, but inches need decimals: 12 cm becomes 4.724
    // in.
    TelemetryAppendNumber(out, front, imperial ? 3 : 0);
    out += ',';
    TelemetryAppendNumber(out, rear, imperial ? 3 : 0);
    out += ',';
    TelemetryAppendNumber(out, L::Power(s), 2);
    out += ',';
    TelemetryAppendNumber(out, L::Torque(s), 2);
    out += '\n';
  }
}

}  // namespace

// Drops everything but ASCII letters, digits, '-' and '_', so no separator or dot can reach the
// path: "Le Mans/24" becomes "LeMans24". At most 48 characters are kept.
std::string CKD_TelemetryExport::SafeName(const std::string& track) {
  std::string out;
  for (char c : track) {
    const bool keep = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
    if (keep && out.size() < 48) out += c;
  }
  return out.empty() ? "Track" : out;
}

std::string CKD_TelemetryExport::Format(const CKD_TelemetryLap& a, const CKD_TelemetryLap* b,
                                        const SKD_TelemetryExportInfo& info) {
  // Decides both the lap B time line and the lap B rows, so a null or empty second lap leaves no
  // trace in the text.
  const bool withB = b && b->GetUsedCount() > 0;
  std::string out;
  out += "# track: " + TelemetryOneLine(info.track) + "\n";
  out += "# team: " + TelemetryOneLine(info.team) + "\n";
  out += "# lap length (m): ";
  TelemetryAppendNumber(out, info.lapLength, 1);
  out += "\n# lap A time (s): ";
  TelemetryAppendNumber(out, info.lapTimeA, 3);
  if (withB) {
    out += "\n# lap B time (s): ";
    TelemetryAppendNumber(out, info.lapTimeB, 3);
  }
  // Ends whichever time line came last; the lap time lines begin with their own line break instead
  // of ending with one.
  out += '\n';
  out += info.imperial ? "lap,distance (yd),time (s),speed (mph),gear,rpm,throttle (%),brake (%),lean (deg),"
                         "front suspension (in),rear suspension (in),power (hp),torque (Nm)\n"
                       : "lap,distance (m),time (s),speed (km/h),gear,rpm,throttle (%),brake (%),lean (deg),"
                         "front suspension (cm),rear suspension (cm),power (hp),torque (Nm)\n";
  TelemetryAppendRows(out, 1, a, info.imperial);
  if (withB) TelemetryAppendRows(out, 2, *b, info.imperial);
  return out;
}

// Returns false on the first step that fails, and sets written only once the file is saved.
bool CKD_TelemetryExport::Write(const CKD_TelemetryLap& a, const CKD_TelemetryLap* b,
                                const SKD_TelemetryExportInfo& info, std::string* written) {
  // A root given by the caller replaces the user's data folder, and the home is then not looked
  // up.
  std::string root = info.root;
  if (root.empty()) {
    const std::string home = pl::UserDataHome();
    // No home: the player's data is not put anywhere else.
    if (home.empty()) return false;
    root = home + "/Tavrigo/QRB09";
  }
  const std::string folder = root + "/Telemetry";
  if (!pl::MakeDirectories(folder.c_str())) return false;
  pl::SystemTime now{};
  // A year other than 0 means the caller supplies the whole time; year 0 takes the local clock.
  if (info.year) {
    now.year = info.year, now.month = info.month, now.day = info.day;
    now.hour = info.hour, now.minute = info.minute, now.second = info.second;
  } else {
    pl::GetLocalTime(&now);
  }
  char stamp[32];
  // The remainders hold each field to its width, so the stamp is always 15 characters and fits the
  // buffer. Zero padding makes names of one track sort by time.
  std::snprintf(stamp, sizeof stamp, "%04u%02u%02u-%02u%02u%02u", now.year % 10000u, now.month % 100u,
                now.day % 100u, now.hour % 100u, now.minute % 100u, now.second % 100u);
  const std::string stem = folder + "/" + SafeName(info.track) + "_" + stamp;
  std::string path;
  // The first try is the plain stem, then "_2", "_3" and so on up to "_999". This search is what
  // keeps exports made within the same second from replacing one another.
  for (int n = 1; n <= 999 && path.empty(); ++n) {
    std::string candidate = stem;
    if (n > 1) {
      candidate += '_';
      candidate += std::to_string(n);
    }
    candidate += ".csv";
    if (!pl::FileExists(candidate.c_str())) path = candidate;
  }
  // Still empty only when all 999 names are taken.
  if (path.empty()) return false;
  const std::string text = Format(a, b, info);
  if (!pl::ReplaceFile(path.c_str(), text.data(), text.size())) return false;
  if (written) *written = path;
  return true;
}
