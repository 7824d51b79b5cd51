#include "cli/options.h"

#include <cmath>
#include <ctime>
#include <string_view>
#include <vector>

#include "cli/numbers.h"
#include "core/utf8.h"
#include "terrain/erode.h"

namespace zelvo {

namespace {

// Options that set a pair of switches together: of "hwrap" and "vwrap" only the later counts.
struct Switch {
  std::wstring_view keyword;
  bool RunOptions::*first;
  bool firstValue;
  bool RunOptions::*second;
  bool secondValue;
};

constexpr Switch kSwitches[] = {
    {L"wrap", &RunOptions::horizontalWrap, true, &RunOptions::verticalWrap, true},
    {L"nowrap", &RunOptions::horizontalWrap, false, &RunOptions::verticalWrap, false},
    {L"hwrap", &RunOptions::horizontalWrap, true, &RunOptions::verticalWrap, false},
    {L"vwrap", &RunOptions::horizontalWrap, false, &RunOptions::verticalWrap, true},
    {L"sea", &RunOptions::seaLeftRight, true, &RunOptions::seaTopBottom, true},
    {L"nosea", &RunOptions::seaLeftRight, false, &RunOptions::seaTopBottom, false},
    {L"hsea", &RunOptions::seaLeftRight, true, &RunOptions::seaTopBottom, false},
    {L"vsea", &RunOptions::seaLeftRight, false, &RunOptions::seaTopBottom, true},
    {L"colour", &RunOptions::colourMapEnabled, true, &RunOptions::heightmapEnabled, false},
    {L"color", &RunOptions::colourMapEnabled, true, &RunOptions::heightmapEnabled, false},
    {L"heightmap", &RunOptions::colourMapEnabled, false, &RunOptions::heightmapEnabled, true},
    // Options that set one switch name it twice. "bits=" takes exactly 8 or 16.
    {L"bits=8", &RunOptions::sixteenBitHeightmap, false, &RunOptions::sixteenBitHeightmap, false},
    {L"bits=16", &RunOptions::sixteenBitHeightmap, true, &RunOptions::sixteenBitHeightmap, true},
    {L"raw", &RunOptions::rawEnabled, true, &RunOptions::rawEnabled, true},
    {L"float", &RunOptions::floatEnabled, true, &RunOptions::floatEnabled, true},
    {L"island", &RunOptions::island, true, &RunOptions::island, true},
    {L"hillshade", &RunOptions::hillshadeEnabled, true, &RunOptions::hillshadeEnabled, true},
    {L"shade", &RunOptions::shade, true, &RunOptions::shade, true},
    {L"multidirectional", &RunOptions::multidirectional, true, &RunOptions::multidirectional, true},
    {L"exr", &RunOptions::exrEnabled, true, &RunOptions::exrEnabled, true},
    {L"mesh", &RunOptions::meshEnabled, true, &RunOptions::meshEnabled, true},
    {L"quiet", &RunOptions::quiet, true, &RunOptions::quiet, true},
    {L"strict", &RunOptions::strict, true, &RunOptions::strict, true},
    {L"sheet", &RunOptions::sheet, true, &RunOptions::sheet, true},
};

enum class Accept { kAny, kPositive, kPowerOfTwo };

// Options of the form keyword=value; the keyword includes its "=".
struct Setting {
  std::wstring_view keyword;
  int32_t RunOptions::*integer;  // null for a real value
  float RunOptions::*real;       // null for an integer value
  Accept accept;
};

constexpr Setting kSettings[] = {
    {L"seed=", &RunOptions::seed, nullptr, Accept::kAny},
    {L"roughness=", nullptr, &RunOptions::roughness, Accept::kAny},
    {L"waterlevel=", nullptr, &RunOptions::waterLevel, Accept::kAny},
    {L"width=", &RunOptions::widthInSections, nullptr, Accept::kPositive},
    {L"height=", &RunOptions::heightInSections, nullptr, Accept::kPositive},
    {L"sectionsize=", &RunOptions::sectionSize, nullptr, Accept::kPowerOfTwo},
    {L"multiple=", &RunOptions::imageCount, nullptr, Accept::kPositive},
};

// Options of the form keyword=N whose value must be a whole number from `low` to `high`, written
// as plain decimal digits and nothing else: these choose a setting of the output, so a value
// that is not exactly one of them is an error rather than a best guess.
struct Choice {
  std::wstring_view keyword;
  int32_t RunOptions::*field;
  int32_t low;
  int32_t high;
};

constexpr Choice kChoices[] = {
    {L"compression=", &RunOptions::compressionLevel, 0, 9},
    {L"threads=", &RunOptions::parallelSaves, 1, 64},
};

// Options of the form keyword or keyword=R: the keyword alone sets `preset`, and a value must be
// a decimal number read whole within [low, high], or the option is refused.
struct Amount {
  std::wstring_view keyword;  // without its "="
  float RunOptions::*field;
  float preset;
  float low;
  float high;
  const char* accepted;  // the range in words, for the reason of a refusal
};

constexpr Amount kAmounts[] = {
    {L"erode", &RunOptions::erosionStrength, kDefaultErosionStrength, kMinErosionStrength,
     kMaxErosionStrength, "a number from 0.05 to 2"},
};

// Options of the form keyword=D whose value must be a decimal number written whole, from `low`
// (excluded when `lowExcluded`) to `high`. An option may also turn a switch off: one light's
// azimuth replaces the four lights, and the later of the two counts.
struct Decimal {
  std::wstring_view keyword;
  float RunOptions::*field;
  double low;
  bool lowExcluded;
  double high;
  bool RunOptions::*turnsOff;  // or null
  const char* accepts;         // the values, as the reason names them
};

constexpr Decimal kDecimals[] = {
    {L"zfactor=", &RunOptions::zFactor, 0, true, 1e6, nullptr, "a number above 0, at most 1000000"},
    {L"azimuth=", &RunOptions::azimuth, 0, false, 360, &RunOptions::multidirectional,
     "a number from 0 to 360"},
};

// Options that turn a feature on, alone with the value of a default RunOptions ("rivers") or with
// their own ("rivers=N", read as a Choice).
struct Feature {
  std::wstring_view keyword;  // without the "="
  bool RunOptions::*enabled;
  int32_t RunOptions::*value;
  int32_t low;
  int32_t high;
};

constexpr Feature kFeatures[] = {
    {L"rivers", &RunOptions::riversEnabled, &RunOptions::riverArea, 1, 999'999'999},
};

// Options of the form keyword=text, where the text is kept as typed; it must not be empty.
struct Text {
  std::wstring_view keyword;
  std::wstring RunOptions::*field;
  const char* names;  // what the text names, for the reason: "a folder"
};

constexpr Text kTexts[] = {
    {L"out=", &RunOptions::outFolder, "a folder"},
};

// Reads `text` as a whole number within [low, high]; false for anything else.
bool ReadChoice(std::wstring_view text, int32_t low, int32_t high, int32_t* value) {
  if (text.empty() || text.size() > 9) return false;
  int32_t number = 0;
  for (wchar_t c : text) {
    if (c < L'0' || c > L'9') return false;
    number = number * 10 + (c - L'0');
  }
  if (number < low || number > high) return false;
  *value = number;
  return true;
}

wchar_t FoldAscii(wchar_t c) { return c >= L'A' && c <= L'Z' ? c - L'A' + L'a' : c; }

// Whether `text` begins with `keyword` (lower case), ignoring the case of ASCII letters only.
bool StartsWithFolded(std::wstring_view text, std::wstring_view keyword) {
  if (text.size() < keyword.size()) return false;
  for (size_t i = 0; i < keyword.size(); ++i) {
    if (FoldAscii(text[i]) != keyword[i]) return false;
  }
  return true;
}

// Options of the form keyword=value whose value has a form of its own, read by a function that
// sets the options, or returns false, leaving *reason as the option's `accepts` or saying more.
struct Reader {
  std::wstring_view keyword;
  bool (*read)(std::wstring_view value, RunOptions& options, std::string* reason);
  const char* accepts;  // what the value must be, for the reason: "full, or A:B ..."
};

// Whether `text` is wholly a finite decimal number, read into *value.
bool ReadWholeNumber(std::wstring_view text, double* value) {
  size_t used = 0;
  *value = ReadDouble(text, &used);
  return used != 0 && used == text.size() && std::isfinite(*value);
}

// "full", or "A:B" with A below B.
bool ReadLevels(std::wstring_view value, RunOptions& options, std::string* reason) {
  if (value.size() == 4 && StartsWithFolded(value, L"full")) {
    options.levelsFull = true;
    return true;
  }
  const size_t colon = value.find(L':');
  double low = 0;
  double high = 0;
  if (colon == std::wstring_view::npos || !ReadWholeNumber(value.substr(0, colon), &low) ||
      !ReadWholeNumber(value.substr(colon + 1), &high)) {
    return false;
  }
  if (!(low < high)) {
    *reason = "/levels must be A:B with A below B";
    return false;
  }
  options.levelsFull = false;
  options.levelsLow = low;
  options.levelsHigh = high;
  return true;
}

constexpr Reader kReaders[] = {
    {L"levels=", ReadLevels,
     "full, or A:B with two numbers, the heights of the lowest and the highest level (for "
     "example /levels=-1:1.5)"},
};

bool IsOption(std::wstring_view argument) {
  return !argument.empty() && (argument.front() == L'/' || argument.front() == L'-');
}

bool Accepts(Accept accept, int32_t value) {
  switch (accept) {
    case Accept::kAny:
      return true;
    case Accept::kPositive:
      return value >= 1;
    case Accept::kPowerOfTwo:
      return value >= 1 && (value & (value - 1)) == 0;
  }
  return false;
}

// What a setting's value must be, for the reason given when it is refused or, with /strict, not
// read whole.
std::string AcceptedValues(const Setting& s) {
  if (s.real != nullptr) return "a number";
  switch (s.accept) {
    case Accept::kAny:
      return "a whole number from -2147483648 to 2147483647";
    case Accept::kPositive:
      return "a whole number from 1 to 2147483647";
    case Accept::kPowerOfTwo:
      return "a power of 2 from 1 to 1073741824";
  }
  return "";
}

// "/" and a keyword without its "=": the option as the reasons name it.
std::string OptionName(std::wstring_view keyword) {
  if (!keyword.empty() && keyword.back() == L'=') keyword.remove_suffix(1);
  std::string name = "/";
  name += EncodeUtf8(keyword);
  return name;
}

std::string NotAnOption(std::wstring_view argument) {
  std::string reason = "\"";
  reason += EncodeUtf8(argument);
  return reason + "\" is not an option";
}

// The reason for an option that no row takes, found from the keyword before its "=": the values
// a setting or a choice accepts, the values of switches written keyword=value ("bits=8"), that a
// switch takes no value, or else that the argument is no option.
std::string ReasonForUnknown(std::wstring_view argument) {
  std::wstring_view name = argument.substr(1);
  name = name.substr(0, name.find(L'='));
  const auto named = [&](std::wstring_view keyword) {
    if (!keyword.empty() && keyword.back() == L'=') keyword.remove_suffix(1);
    return !name.empty() && name.size() == keyword.size() && StartsWithFolded(name, keyword);
  };
  for (const Setting& s : kSettings) {
    if (named(s.keyword)) return OptionName(s.keyword) + " must be " + AcceptedValues(s);
  }
  for (const Choice& c : kChoices) {
    if (named(c.keyword)) {
      return OptionName(c.keyword) + " must be a whole number from " + std::to_string(c.low) +
             " to " + std::to_string(c.high);
    }
  }
  for (const Decimal& d : kDecimals) {
    if (named(d.keyword)) return OptionName(d.keyword) + " must be " + d.accepts;
  }
  if (named(L"ramp=")) {
    std::string builtIn;
    for (const std::string_view ramp : BuiltInRampNames()) {
      builtIn += builtIn.empty() ? " " : ", ";
      builtIn += ramp;
    }
    return "/ramp must name a ramp file or a built-in ramp:" + builtIn;
  }
  for (const Text& t : kTexts) {
    if (named(t.keyword)) return OptionName(t.keyword) + " must name " + t.names;
  }
  for (const Reader& r : kReaders) {
    if (named(r.keyword)) return OptionName(r.keyword) + " must be " + r.accepts;
  }
  std::string values;
  std::wstring_view valueSwitch;
  for (const Switch& s : kSwitches) {
    const size_t equals = s.keyword.find(L'=');
    if (equals != std::wstring_view::npos && named(s.keyword.substr(0, equals + 1))) {
      if (!values.empty()) values += " or ";
      valueSwitch = s.keyword.substr(0, equals);
      values += EncodeUtf8(s.keyword.substr(equals + 1));
    } else if (equals == std::wstring_view::npos && named(s.keyword)) {
      return OptionName(s.keyword) + " takes no value";
    }
  }
  if (!values.empty()) return OptionName(valueSwitch) + " must be " + values;
  return NotAnOption(argument);
}

// Applies one option, given with its "/" or "-"; returns false when no row takes it or its value
// is refused, and then sets *reason, when given, to what the option accepts. A number value that
// is not read whole adds a warning. A new option is a row in one of the tables above, which
// gives its reason too; an option read otherwise must set *reason itself.
bool ApplyOption(std::wstring_view argument, RunOptions& options,
                 std::vector<ParseWarning>& warnings, std::string* reason) {
  const std::wstring_view keyword = argument.substr(1);
  for (const Switch& s : kSwitches) {
    if (keyword.size() == s.keyword.size() && StartsWithFolded(keyword, s.keyword)) {
      options.*s.first = s.firstValue;
      options.*s.second = s.secondValue;
      return true;
    }
  }
  for (const Setting& s : kSettings) {
    if (!StartsWithFolded(keyword, s.keyword)) continue;
    const std::wstring_view value = keyword.substr(s.keyword.size());
    size_t used = 0;
    double read = 0;
    if (s.real != nullptr) {
      read = options.*s.real = ReadReal(value, &used);
    } else {
      const int32_t number = ReadInteger(value, &used);
      if (!Accepts(s.accept, number)) {
        if (reason != nullptr) *reason = OptionName(s.keyword) + " must be " + AcceptedValues(s);
        return false;
      }
      read = options.*s.integer = number;
    }
    if (used == 0 || used < value.size()) {
      if (options.strict) {
        if (reason != nullptr) *reason = OptionName(s.keyword) + " must be " + AcceptedValues(s);
        return false;
      }
      warnings.push_back({ParseWarning::Kind::kNumberCut, std::wstring(argument),
                          std::wstring(argument.substr(0, 1 + s.keyword.size())), read,
                          s.real != nullptr, L""});
    }
    return true;
  }
  for (const Choice& c : kChoices) {
    if (!StartsWithFolded(keyword, c.keyword)) continue;
    if (ReadChoice(keyword.substr(c.keyword.size()), c.low, c.high, &(options.*c.field))) {
      return true;
    }
    break;
  }
  for (const Amount& a : kAmounts) {
    if (!StartsWithFolded(keyword, a.keyword)) continue;
    const std::wstring_view rest = keyword.substr(a.keyword.size());
    if (rest.empty()) {
      options.*a.field = a.preset;
      return true;
    }
    if (rest.front() != L'=') continue;
    const std::wstring_view value = rest.substr(1);
    size_t used = 0;
    const float read = ReadReal(value, &used);
    if (used == 0 || used < value.size() || !(read >= a.low && read <= a.high)) {
      if (reason != nullptr) *reason = OptionName(a.keyword) + " must be " + a.accepted;
      return false;
    }
    options.*a.field = read;
    return true;
  }
  for (const Decimal& d : kDecimals) {
    if (!StartsWithFolded(keyword, d.keyword)) continue;
    const std::wstring_view text = keyword.substr(d.keyword.size());
    size_t used = 0;
    const float value = ReadReal(text, &used);
    if (used == 0 || used < text.size() || !(d.lowExcluded ? value > d.low : value >= d.low) ||
        !(value <= d.high)) {
      break;
    }
    options.*d.field = value;
    if (d.turnsOff != nullptr) options.*d.turnsOff = false;
    return true;
  }
  // The ramp is read now, so that a file that cannot be used stops the run before any map.
  if (StartsWithFolded(keyword, L"ramp=")) {
    RampFile ramp;
    std::string why;
    if (!ReadRamp(keyword.substr(5), &ramp, &why)) {
      if (reason != nullptr) *reason = why;
      return false;
    }
    options.customRamp = true;
    options.ramp = std::move(ramp);
    return true;
  }
  for (const Feature& f : kFeatures) {
    if (!StartsWithFolded(keyword, f.keyword)) continue;
    const std::wstring_view rest = keyword.substr(f.keyword.size());
    if (!rest.empty() && rest.front() != L'=') continue;
    int32_t value = RunOptions{}.*f.value;
    if (!rest.empty() && !ReadChoice(rest.substr(1), f.low, f.high, &value)) {
      if (reason != nullptr) {
        *reason = OptionName(f.keyword) + " must be a whole number from " + std::to_string(f.low) +
                  " to " + std::to_string(f.high);
      }
      return false;
    }
    options.*f.enabled = true;
    options.*f.value = value;
    return true;
  }
  for (const Reader& r : kReaders) {
    if (!StartsWithFolded(keyword, r.keyword)) continue;
    std::string why = OptionName(r.keyword) + " must be " + r.accepts;
    if (r.read(keyword.substr(r.keyword.size()), options, &why)) return true;
    if (reason != nullptr) *reason = why;
    return false;
  }
  for (const Text& t : kTexts) {
    if (!StartsWithFolded(keyword, t.keyword) || keyword.size() == t.keyword.size()) continue;
    options.*t.field = keyword.substr(t.keyword.size());
    return true;
  }
  if (reason != nullptr) *reason = ReasonForUnknown(argument);
  return false;
}

// Which stop an argument asks for, if any: "?", "help", "h" or "version" after "/", "-" or
// (but for "?") "--".
ParseResult::Stop RequestOf(std::wstring_view argument) {
  if (!IsOption(argument)) return ParseResult::Stop::kNone;
  std::wstring_view keyword = argument.substr(1);
  if (keyword == L"?") return ParseResult::Stop::kUsage;
  if (argument.front() == L'-' && !keyword.empty() && keyword.front() == L'-') {
    keyword.remove_prefix(1);
  }
  const auto is = [&](std::wstring_view word) {
    return keyword.size() == word.size() && StartsWithFolded(keyword, word);
  };
  if (is(L"help") || is(L"h")) return ParseResult::Stop::kHelp;
  if (is(L"version")) return ParseResult::Stop::kVersion;
  return ParseResult::Stop::kNone;
}

// The warning for an argument that is not an option, with the option it probably stands for:
// the help or the version for their words, or the argument itself after a "/" when that is an
// option read whole (a dash from a word processor counts as "-").
ParseWarning IgnoredArgument(std::wstring_view argument) {
  ParseWarning warning{ParseWarning::Kind::kIgnored, std::wstring(argument), L"", 0, false, L""};
  std::wstring option = L"/" + std::wstring(argument);
  if (!argument.empty() && (argument.front() == L'\u2013' || argument.front() == L'\u2014' ||
                            argument.front() == L'\u2212')) {
    option = L"-" + std::wstring(argument.substr(1));
  }
  RunOptions scratch;
  std::vector<ParseWarning> unused;
  std::string reason;
  if (const ParseResult::Stop request = RequestOf(option);
      request == ParseResult::Stop::kHelp || request == ParseResult::Stop::kUsage) {
    warning.meant = L"--help";
  } else if (request == ParseResult::Stop::kVersion) {
    warning.meant = L"--version";
  } else if (ApplyOption(option, scratch, unused, nullptr) && unused.empty()) {
    warning.meant = option;
  }
  return warning;
}

}  // namespace

double ZFactorOf(const RunOptions& options) {
  return options.zFactor > 0 ? options.zFactor : options.sectionSize / 10.0;
}

ParseResult ParseArguments(int argc, const wchar_t* const* argv) {
  ParseResult result;
  for (const ParseResult::Stop request :
       {ParseResult::Stop::kUsage, ParseResult::Stop::kHelp, ParseResult::Stop::kVersion}) {
    for (int i = 1; i < argc; ++i) {
      if (RequestOf(argv[i]) == request) {
        result.stop = request;
        return result;
      }
    }
  }

  // The clock's seconds, cut to their low 32 bits and taken as a signed value.
  result.options.seed = static_cast<int32_t>(static_cast<uint32_t>(std::time(nullptr)));
  // /strict counts wherever it stands, so that it holds for the arguments before it too.
  for (int i = 1; i < argc; ++i) {
    const std::wstring_view argument = argv[i];
    if (IsOption(argument) && argument.size() == 7 &&
        StartsWithFolded(argument.substr(1), L"strict")) {
      result.options.strict = true;
    }
  }

  const auto reject = [&](std::wstring_view argument) {
    result.stop = ParseResult::Stop::kRejected;
    result.rejected = argument;
    return result;
  };
  for (int i = 1; i < argc; ++i) {
    const std::wstring_view argument = argv[i];
    if (!IsOption(argument)) {
      ParseWarning warning = IgnoredArgument(argument);
      if (result.options.strict) {
        result.reason = NotAnOption(argument);
        result.reason += warning.meant.empty()
                             ? ": options begin with / or -"
                             : "; did you mean " + EncodeUtf8(warning.meant) + "?";
        return reject(argument);
      }
      result.warnings.push_back(std::move(warning));
      continue;
    }
    if (!ApplyOption(argument, result.options, result.warnings, &result.reason)) {
      return reject(argument);
    }
    if (StartsWithFolded(argument.substr(1), L"seed=")) result.seedFromClock = false;
    if (StartsWithFolded(argument.substr(1), L"out=")) result.outArgument = argument;
  }
  return result;
}

}  // namespace zelvo
