// Colour ramps of the user's own, in the text format GIS tools take for colour relief: a line
// "elevation red green blue" for each entry, colours linearly interpolated between entries and
// the end colours held beyond them. Reading a ramp checks it whole; a map's ramp then resolves
// its percentages against the map's lowest and highest heights and colours heights.
#ifndef ZELVO_RENDER_RAMP_H_
#define ZELVO_RENDER_RAMP_H_

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/raster.h"
#include "render/colour.h"

namespace zelvo {

struct RampEntry {
  double elevation = 0;  // a height (0 sea level, 1 the top level), or a percentage 0 to 100
  bool percent = false;  // of the map's lowest to highest height
  uint8_t red = 0, green = 0, blue = 0;

  bool operator==(const RampEntry&) const = default;
};

// A ramp as read: its entries in the order of the file, and the colour of NaN heights (an "nv"
// line), which without one is the highest entry's.
struct RampFile {
  std::vector<RampEntry> entries;
  bool hasNoData = false;
  RampEntry noData;

  bool operator==(const RampFile&) const = default;
};

// Reads a ramp from the text of a file. Each line is blank, a comment starting with "#", or an
// entry: the elevation, a number or a percentage "NN%" (0% to 100%) or "nv", then red, green and
// blue from 0 to 255 and an optional alpha, which is ignored, separated by spaces, tabs or commas.
// Lines end in LF, CR LF or a lone CR; a UTF-8 byte order mark at the start is skipped. Returns
// false, with the reason and its line number in *error ("line 3: ..."), for a malformed
// line or a text without entries.
bool ParseRamp(std::string_view text, RampFile* ramp, std::string* error);

// The names of the ramps built into the program, made from the files in ramps/ of the sources.
std::span<const std::string_view> BuiltInRampNames();

// Reads the ramp `name`: a built-in ramp when it is one of their names (any letter case),
// otherwise the file of that name (a file that shares a built-in name is read as "./atlas").
// Returns false, with the reason in *error, when the file cannot be read, is not a regular file (a
// FIFO is refused at once, never waited on), is larger than 1 MiB or holds no ramp.
bool ReadRamp(std::wstring_view name, RampFile* ramp, std::string* error);

// A ramp ready to colour one map: its elevations as heights, in ascending order (entries of
// equal elevation in file order).
class MapRamp {
 public:
  // Resolves the percentages of `ramp` against the lowest and highest height of `grid` (NaN
  // left out).
  MapRamp(const RampFile& ramp, const HeightGrid& grid);

  // The colour of `height`: the first entry's colour below it, the last one's from the last
  // elevation up, and in between each channel start + t x (end - start) in double, t the height's
  // share of the way from the last entry at or below it to the next above, rounded to nearest.
  // An entry's elevation belongs to it and to the entries after it.
  Colour At(float height) const;

  // Colours the rows [first, end) of `grid` into `output`, reporting nothing.
  void ColouriseRows(const HeightGrid& grid, Raster<Colour>& output, uint32_t first,
                     uint32_t end) const;

 private:
  // From elevations_[i] to elevations_[i + 1]: the start colour and each channel's change.
  struct Segment {
    double low, span;
    double red, green, blue;     // 0 to 255
    double dRed, dGreen, dBlue;  // -255 to 255
  };
  // What a lookup reads, copied out of the ramp for a run of lookups: held in locals, it need not
  // be loaded again after every colour stored (a store of bytes may alias any member).
  struct Tables {
    const double* elevations;
    size_t count;
    const Segment* segments;
    const uint32_t* buckets;
    double front, back, bucketScale;
    Colour first, last, noData;
  };
  Tables TablesOf() const;
  static Colour Lookup(const Tables& tables, float height);

  std::vector<double> elevations_;  // ascending
  std::vector<Segment> segments_;   // one fewer
  Colour first_, last_, noData_;
  // Where the search for a height starts: the heights from the first to the last elevation in
  // kBuckets equal parts, for each either kWithinSegment and the one segment the bucket lies in,
  // or the number of elevations at or below its lower end.
  static constexpr size_t kBuckets = 1024;
  static constexpr uint32_t kWithinSegment = 0x80000000u;
  double bucketScale_ = 0;  // buckets per unit of height; 0 when the range is not finite
  std::vector<uint32_t> buckets_;
};

}  // namespace zelvo

#endif  // ZELVO_RENDER_RAMP_H_
