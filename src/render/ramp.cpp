#include "render/ramp.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/utf8.h"
#include "render/built_in_ramps.h"

namespace zelvo {

namespace {

// The largest ramp file read: a ramp has tens of lines, and a name such as /dev/zero must not
// keep the program reading.
constexpr size_t kMaxRampBytes = 1 << 20;

bool IsSeparator(char c) { return c == ' ' || c == '\t' || c == ','; }

// The next line of `text`, taken off its front: lines end in LF, CR LF or a lone CR.
std::string_view TakeLine(std::string_view* text) {
  const size_t end = std::min(text->find_first_of("\r\n"), text->size());
  const std::string_view line = text->substr(0, end);
  size_t next = end;
  if (next < text->size()) next += text->compare(next, 2, "\r\n") == 0 ? 2 : 1;
  text->remove_prefix(next);
  return line;
}

std::vector<std::string_view> Fields(std::string_view line) {
  std::vector<std::string_view> fields;
  size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && IsSeparator(line[i])) ++i;
    const size_t start = i;
    while (i < line.size() && !IsSeparator(line[i])) ++i;
    if (i > start) fields.push_back(line.substr(start, i - start));
  }
  return fields;
}

// A decimal number written whole: an optional sign, digits with an optional fraction, an optional
// exponent. Not "inf", "nan" or hexadecimal.
bool ReadDecimal(std::string_view text, double* value) {
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  const size_t digit = !text.empty() && text.front() == '-' ? 1 : 0;
  if (text.size() <= digit ||
      !(std::isdigit(static_cast<unsigned char>(text[digit])) || text[digit] == '.') ||
      text.find_first_not_of("0123456789.eE+-") != std::string_view::npos) {
    return false;
  }
#if defined(__cpp_lib_to_chars)
  const std::from_chars_result read =
      std::from_chars(text.data(), text.data() + text.size(), *value, std::chars_format::general);
  const bool whole = read.ec == std::errc() && read.ptr == text.data() + text.size();
#else
  // A standard library without from_chars for doubles (the browser page's): strtod, in the "C"
  // locale the page never leaves, reads the same numbers.
  const std::string copy(text);
  char* end = nullptr;
  *value = std::strtod(copy.c_str(), &end);
  const bool whole = end == copy.c_str() + copy.size();
#endif
  return whole && std::isfinite(*value);
}

bool ReadChannel(std::string_view text, uint8_t* value) {
  unsigned number = 0;
  const std::from_chars_result read =
      std::from_chars(text.data(), text.data() + text.size(), number);
  if (read.ec != std::errc() || read.ptr != text.data() + text.size() || number > 255) return false;
  *value = static_cast<uint8_t>(number);
  return true;
}

std::string Quoted(std::string_view text) {
  std::string quoted(1, '"');
  quoted.append(text);
  quoted += '"';
  return quoted;
}

// Reads one entry line; returns the reason when it is malformed.
std::string ReadEntry(const std::vector<std::string_view>& fields, RampEntry* entry, bool* noData) {
  if (fields.size() < 4 || fields.size() > 5) {
    return "expected \"elevation red green blue\" (and an optional alpha), found " +
           std::to_string(fields.size()) + (fields.size() == 1 ? " field" : " fields");
  }
  std::string_view elevation = fields[0];
  *noData = elevation == "nv";
  if (!*noData) {
    entry->percent = elevation.back() == '%';
    if (entry->percent) elevation.remove_suffix(1);
    if (!ReadDecimal(elevation, &entry->elevation)) {
      return "the elevation " + Quoted(fields[0]) + " is not a number" +
             (entry->percent ? " with %" : " or a percentage");
    }
    if (entry->percent && (entry->elevation < 0 || entry->elevation > 100)) {
      return "the percentage " + Quoted(fields[0]) + " is outside 0% to 100%";
    }
  }
  static const char* const kChannels[] = {"red", "green", "blue", "alpha"};
  uint8_t* const channels[] = {&entry->red, &entry->green, &entry->blue};
  for (size_t i = 1; i < fields.size(); ++i) {
    uint8_t alpha;
    if (!ReadChannel(fields[i], i <= 3 ? channels[i - 1] : &alpha)) {
      return "the " + std::string(kChannels[i - 1]) + " value " + Quoted(fields[i]) +
             " is not a whole number from 0 to 255";
    }
  }
  return "";
}

// Reads the file at `path` whole, or up to one byte past kMaxRampBytes. It is opened without
// blocking, so that a FIFO with no writer is not waited on, and only a regular file is read
// (*regular false otherwise: a FIFO, a device, a socket); a folder fails as reading it would.
// Returns false, with errno set, when it cannot be opened or read.
bool ReadSmallFile(const std::string& path, std::string* text, bool* regular) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) return false;
  struct stat info;
  bool ok = ::fstat(fd, &info) == 0;
  if (ok && S_ISDIR(info.st_mode)) {
    errno = EISDIR;
    ok = false;
  }
  *regular = !ok || S_ISREG(info.st_mode);
  // Read as it comes: a ramp is a few hundred bytes, and a buffer of the limit's size would cost
  // a run a megabyte of zeros.
  char chunk[4096];
  while (ok && *regular && text->size() <= kMaxRampBytes) {
    const ssize_t got = ::read(fd, chunk, std::min(sizeof chunk, kMaxRampBytes + 1 - text->size()));
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) {
      ok = got == 0;
      break;
    }
    text->append(chunk, static_cast<size_t>(got));
  }
  const int failure = errno;
  ::close(fd);
  errno = failure;
  return ok;
}

}  // namespace

bool ParseRamp(std::string_view text, RampFile* ramp, std::string* error) {
  RampFile read;
  int number = 0;
  // A byte order mark, which some editors put at the start of a UTF-8 file, is not part of the
  // first line.
  if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
  while (!text.empty()) {
    const std::string_view line = TakeLine(&text);
    ++number;
    if (line.find('\0') != std::string_view::npos) {
      *error = "line " + std::to_string(number) + ": a NUL byte: a ramp file is text";
      return false;
    }
    const std::vector<std::string_view> fields = Fields(line);
    if (fields.empty() || fields.front().front() == '#') continue;
    RampEntry entry;
    bool noData = false;
    const std::string reason = ReadEntry(fields, &entry, &noData);
    if (!reason.empty()) {
      *error = "line " + std::to_string(number) + ": " + reason;
      return false;
    }
    if (noData) {
      read.hasNoData = true;
      read.noData = entry;
    } else {
      read.entries.push_back(entry);
    }
  }
  if (read.entries.empty()) {
    *error = number == 0 ? "the file is empty" : "the file has no entries";
    return false;
  }
  *ramp = std::move(read);
  return true;
}

std::span<const std::string_view> BuiltInRampNames() {
  static const std::vector<std::string_view> names = [] {
    std::vector<std::string_view> list;
    for (const BuiltInRampText& ramp : BuiltInRampTexts()) list.push_back(ramp.name);
    return list;
  }();
  return names;
}

bool ReadRamp(std::wstring_view name, RampFile* ramp, std::string* error) {
  for (const BuiltInRampText& builtIn : BuiltInRampTexts()) {
    std::wstring folded(name);
    for (wchar_t& c : folded) c = c >= L'A' && c <= L'Z' ? c - L'A' + L'a' : c;
    if (EncodeUtf8(folded) != builtIn.name) continue;
    if (ParseRamp(builtIn.text, ramp, error)) return true;
    *error = "the built-in ramp " + Quoted(builtIn.name) + ", " + *error;
    return false;
  }
  const std::string path = EncodeUtf8(name);
  std::string text;
  bool regular = true;
  if (!ReadSmallFile(path, &text, &regular)) {
    *error = "cannot read the ramp file " + Quoted(path) + ": " + std::strerror(errno);
    return false;
  }
  if (!regular) {
    *error = "the ramp file " + Quoted(path) + " is not a regular file";
    return false;
  }
  if (text.size() > kMaxRampBytes) {
    *error = "the ramp file " + Quoted(path) + " is larger than 1 MiB";
    return false;
  }
  if (!ParseRamp(text, ramp, error)) {
    *error = "the ramp file " + Quoted(path) + ", " + *error;
    return false;
  }
  return true;
}

MapRamp::MapRamp(const RampFile& ramp, const HeightGrid& grid) {
  const bool percentages = std::any_of(ramp.entries.begin(), ramp.entries.end(),
                                       [](const RampEntry& e) { return e.percent; });
  double lowest = 0, highest = 0;
  if (percentages) {
    bool any = false;
    for (size_t i = 0; i < grid.Count(); ++i) {
      const float h = grid.Data()[i];
      if (std::isnan(h)) continue;
      lowest = any && lowest <= h ? lowest : h;
      highest = any && highest >= h ? highest : h;
      any = true;
    }
  }
  struct Stop {
    double elevation;
    RampEntry entry;
  };
  std::vector<Stop> stops;
  for (const RampEntry& e : ramp.entries) {
    // The ends are the lowest and highest heights themselves, even where the range is infinite.
    double elevation = e.elevation;
    if (e.percent) {
      elevation = e.elevation == 0     ? lowest
                  : e.elevation == 100 ? highest
                                       : lowest + e.elevation / 100.0 * (highest - lowest);
    }
    stops.push_back({elevation, e});
  }
  std::stable_sort(stops.begin(), stops.end(),
                   [](const Stop& a, const Stop& b) { return a.elevation < b.elevation; });
  for (size_t i = 0; i < stops.size(); ++i) {
    elevations_.push_back(stops[i].elevation);
    if (i + 1 == stops.size()) break;
    const RampEntry& a = stops[i].entry;
    const RampEntry& b = stops[i + 1].entry;
    const auto d = [](uint8_t channel) { return static_cast<double>(channel); };
    segments_.push_back({stops[i].elevation, stops[i + 1].elevation - stops[i].elevation, d(a.red),
                         d(a.green), d(a.blue), d(b.red) - d(a.red), d(b.green) - d(a.green),
                         d(b.blue) - d(a.blue)});
  }
  const auto colour = [](const RampEntry& e) { return Colour{e.blue, e.green, e.red}; };
  const double range = elevations_.back() - elevations_.front();
  if (std::isfinite(range) && range > 0) {
    bucketScale_ = kBuckets / range;
    // A bucket that no elevation comes near, by far more than a height can be rounded into a
    // neighbouring bucket, lies within one segment: its heights need no search.
    const double margin = 1e-6 / bucketScale_;
    const auto above = [this](double h) {
      return static_cast<uint32_t>(std::upper_bound(elevations_.begin(), elevations_.end(), h) -
                                   elevations_.begin());
    };
    for (size_t b = 0; b < kBuckets; ++b) {
      const double lowerEnd = elevations_.front() + b / bucketScale_;
      const double upperEnd = elevations_.front() + (b + 1) / bucketScale_;
      const uint32_t start = above(lowerEnd);
      const bool within = start > 0 && above(lowerEnd - margin) == above(upperEnd + margin);
      buckets_.push_back(within ? kWithinSegment | (start - 1) : start);
    }
  }
  first_ = colour(stops.front().entry);
  last_ = colour(stops.back().entry);
  noData_ = ramp.hasNoData ? colour(ramp.noData) : last_;
}

Colour MapRamp::At(float height) const { return Lookup(TablesOf(), height); }

MapRamp::Tables MapRamp::TablesOf() const {
  return {elevations_.data(),
          elevations_.size(),
          segments_.data(),
          buckets_.data(),
          elevations_.front(),
          elevations_.back(),
          bucketScale_,
          first_,
          last_,
          noData_};
}

// Inlined into the loop of ColouriseRows, which it dominates.
[[gnu::always_inline]] inline Colour MapRamp::Lookup(const Tables& tables, float height) {
  const double h = height;
  // NaN fails both tests.
  if (!(h >= tables.front)) return std::isnan(height) ? tables.noData : tables.first;
  if (h >= tables.back) return tables.last;
  // The segment: the bucket's own, or the search from the first entry above the bucket's lower
  // end, at most a step or two away (or anywhere, should rounding put the height in a
  // neighbouring bucket); the steps make it exact.
  size_t segment;
  uint32_t bucket = 1;
  if (tables.bucketScale > 0) {
    const double b = (h - tables.front) * tables.bucketScale;
    bucket = tables.buckets[b < kBuckets - 1 ? static_cast<uint32_t>(b) : kBuckets - 1];
  }
  if ((bucket & kWithinSegment) != 0) [[likely]] {
    segment = bucket & ~kWithinSegment;
  } else {
    size_t above = bucket;
    while (above > 0 && tables.elevations[above - 1] > h) --above;
    while (above < tables.count && tables.elevations[above] <= h) ++above;
    segment = above - 1;
  }
  const Segment& s = tables.segments[segment];
  double t = (h - s.low) / s.span;
  // t is NaN only between two infinite elevations; the start colour holds.
  t = t >= 0.0 ? t : 0.0;
  const auto blend = [t](double a, double d) {
    return static_cast<uint8_t>(static_cast<int>(a + t * d + 0.5));
  };
  return Colour{blend(s.blue, s.dBlue), blend(s.green, s.dGreen), blend(s.red, s.dRed)};
}

void MapRamp::ColouriseRows(const HeightGrid& grid, Raster<Colour>& output, uint32_t first,
                            uint32_t end) const {
  const Tables tables = TablesOf();
  for (uint32_t y = first; y < end; ++y) {
    const float* row = grid.Data() + size_t{y} * grid.Width();
    Colour* out = output.Data() + size_t{y} * output.Width();
    for (uint32_t x = 0; x < grid.Width(); ++x) out[x] = Lookup(tables, row[x]);
  }
}

}  // namespace zelvo
