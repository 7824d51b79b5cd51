/*
 * Turns one OptionRule into the behaviour of one command-line option. ReadOption matches an
 * argument's keyword, ignoring ASCII case, and then reads or refuses its value by the rule's kind.
 * Refusal, HelpLines and DescribeRule write the same rule as an error message, help lines and a
 * JSON object. The readers from cli/numbers.h do all the number parsing, and NumberText writes
 * every bound the same way in refusals, JSON and the kNumber range check, so the bound that is
 * compared is the bound that is shown. Nothing is kept between calls; each function works only
 * from the rule and text it is given.
 */
#include "cli/option_table.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>

#include "cli/numbers.h"
#include "core/decimal.h"
#include "core/utf8.h"

namespace zelvo {

namespace {

// Folds only A to Z; every other character, non-ASCII letters included, is compared as it is.
wchar_t FoldAscii(wchar_t c) { return c >= L'A' && c <= L'Z' ? c - L'A' + L'a' : c; }

// A whole-word match: "onx" against "on" fails on length, so a keyword never matches a longer one
// that starts with it.
bool EqualsFolded(std::wstring_view text, std::wstring_view keyword) {
  return text.size() == keyword.size() && StartsWithFolded(text, keyword);
}

// Reads `text` as plain decimal digits, at most 9 of them, within [low, high]; false otherwise.
bool ReadCount(std::wstring_view text, double low, double high, int32_t* value) {
  // Nine digits at most keep the number below 10^9, inside int32_t, so the loop cannot overflow; a
  // sign, white space or empty text is refused here, unlike in ReadInteger.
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

// A bound as the reasons and the description write it: whole numbers in digits ("1000000"),
// others in their shortest decimal, that of the float when the bound is one, as the values it is
// compared with are ("0.05" for 0.05f).
std::string NumberText(double value) {
  // Whole numbers below 2^53 in magnitude convert to int64_t exactly, so 1000000 prints as
  // "1000000" and not in exponent form; larger whole numbers, such as the largest float, fall
  // through.
  if (value == std::trunc(value) && std::fabs(value) < 9007199254740992.0) {
    return std::to_string(static_cast<int64_t>(value));
  }
  // A bound that is exactly a float, like the largest float widened to double, is written as that
  // float's text, "3.4028235e+38"; 0.05 as a double is no float, so it goes to ShortestDecimal.
  const auto single = static_cast<float>(value);
  if (static_cast<double>(single) != value) return ShortestDecimal(value);
  char text[32];
#if defined(__cpp_lib_to_chars)
  return std::string(text, std::to_chars(text, text + sizeof text, single).ptr);
#else
  // Without to_chars for floats (the browser page's library): the fewest significant digits.
  for (int digits = 1;; ++digits) {
    // Tries 1, 2, 3 significant digits and so on until strtof gives back the same float; the loop
    // stops at 9 digits at the latest.
    std::snprintf(text, sizeof text, "%.*g", digits, value);
    if (digits >= 9 || std::strtof(text, nullptr) == single) return text;
  }
#endif
}

std::string Demand(const OptionRule& rule) {
  // A row's own `accepts` text wins over any wording built from the kind and the range.
  if (!rule.accepts.empty()) return std::string(rule.accepts);
  const std::string range = NumberText(rule.low) + " to " + NumberText(rule.high);
  switch (rule.kind) {
    case OptionKind::kSwitch:
      return "takes no value";
    case OptionKind::kInteger:
    case OptionKind::kCount:
      return (rule.powerOfTwo ? "must be a power of 2 from " : "must be a whole number from ") +
             range;
    case OptionKind::kReal:
      // No range here: ReadOption appends the float range itself when it refuses an infinite
      // value.
      return "must be a number";
    case OptionKind::kNumber:
      if (rule.lowExcluded) {
        return "must be a number above " + NumberText(rule.low) + ", at most " +
               NumberText(rule.high);
      }
      return "must be a number from " + range;
    case OptionKind::kWord: {
      // The first word follows a space and each later one " or ", so {small, large} gives "must be
      // small or large".
      std::string words = "must be";
      const char* separator = " ";
      for (const std::wstring_view word : rule.words) {
        words += separator;
        words += EncodeUtf8(word);
        separator = " or ";
      }
      return words;
    }
    case OptionKind::kText:
    case OptionKind::kForm:
      break;
  }
  // kText and kForm rows without `accepts` end here.
  return "must be given a value";
}

// Copies each byte to one wide character, so the result matches the text only for ASCII, as
// NumberText's output is.
std::wstring Widen(std::string_view ascii) { return std::wstring(ascii.begin(), ascii.end()); }

const char* KindName(OptionKind kind) {
  switch (kind) {
    case OptionKind::kSwitch:
      return "switch";
    case OptionKind::kInteger:
      return "integer";
    case OptionKind::kReal:
      return "real";
    case OptionKind::kCount:
      return "count";
    case OptionKind::kNumber:
      return "number";
    case OptionKind::kWord:
      return "word";
    case OptionKind::kText:
      return "text";
    case OptionKind::kForm:
      return "form";
  }
  return "";
}

std::string JsonString(std::string_view text) {
  std::string json = "\"";
  for (const char c : text) {
    if (c == '"' || c == '\\') {
      json += '\\';
      json += c;
    } else if (c == '\n') {
      json += "\\n";
    } else if (static_cast<unsigned char>(c) < 0x20) {
      constexpr char kHex[] = "0123456789abcdef";
      json += "\\u00";
      // Only bytes 0 to 0x1f reach this branch, so c >> 4 is 0 or 1 and both indexes stay within
      // kHex.
      json += kHex[c >> 4];
      json += kHex[c & 15];
    } else {
      json += c;
    }
  }
  return json + "\"";
}

// The help's lines for one way of writing an option: `shown` in the first column.
void AddHelp(std::string_view shown, std::string_view text, std::vector<std::string>& lines) {
  constexpr size_t kColumn = 17;
  std::string line(1, ' ');
  line += shown;
  // "/multidirectional" is 17 characters, so it takes a line of its own and the text starts on the
  // next one.
  if (shown.size() >= kColumn) {
    lines.push_back(line);
    line.clear();
  }
  for (;;) {
    // Pads with spaces to 18 characters, one space plus 17 columns; " /quiet" (7 characters) gains
    // 11. The line is at most 17 long here, so `shown` is never cut.
    line.resize(kColumn + 1, ' ');
    const size_t end = text.find('\n');
    line += text.substr(0, end);
    lines.push_back(line);
    if (end == std::string_view::npos) return;
    text.remove_prefix(end + 1);
    line.clear();
  }
}

}  // namespace

bool IsOption(std::wstring_view argument) {
  return !argument.empty() && (argument.front() == L'/' || argument.front() == L'-');
}

bool StartsWithFolded(std::wstring_view text, std::wstring_view keyword) {
  if (text.size() < keyword.size()) return false;
  for (size_t i = 0; i < keyword.size(); ++i) {
    if (FoldAscii(text[i]) != keyword[i]) return false;
  }
  return true;
}

OptionReading ReadOption(const OptionRule& rule, std::wstring_view argument) {
  using Outcome = OptionReading::Outcome;
  OptionReading reading;
  // An argument without "/" or "-" stays kOther, left for another row or for NotAnOption.
  if (!IsOption(argument)) return reading;
  const std::wstring_view keyword = argument.substr(1);
  // Only the first "=" splits the keyword from the value; later ones stay in the value, so
  // "/text=a=b c" gives "a=b c".
  const size_t equals = keyword.find(L'=');
  if (!EqualsFolded(keyword.substr(0, equals), rule.keyword)) return reading;
  const bool hasValue = equals != std::wstring_view::npos;
  const std::wstring_view value = hasValue ? keyword.substr(equals + 1) : std::wstring_view();
  const auto refuse = [&] {
    reading.outcome = Outcome::kRefused;
    reading.reason = Refusal(rule);
    return reading;
  };
  // kRead unless a case below changes it.
  reading.outcome = Outcome::kRead;
  if (!hasValue) {
    // Without "=", only switches and rows with `alone` are taken; they report `alone` and leave
    // integer and real at 0.
    if (rule.kind != OptionKind::kSwitch && !rule.alone) return refuse();
    reading.value.alone = true;
    return reading;
  }
  size_t used = 0;
  switch (rule.kind) {
    case OptionKind::kSwitch:
      // A switch refuses any "=", even one with nothing after it.
      return refuse();
    case OptionKind::kInteger: {
      bool beyond = false;
      const int32_t number = ReadInteger(value, &used, &beyond);
      // n & (n - 1) clears the lowest set bit: 64 & 63 is 0, but 48 & 47 is 32, so 48 is refused.
      if (number < rule.low || number > rule.high ||
          (rule.powerOfTwo && (number & (number - 1)) != 0)) {
        return refuse();
      }
      reading.value.integer = number;
      // A clamped value reaches this line only when the range still admits it, as with high
      // 2147483647; the cut check after the switch may still replace kBeyond.
      if (beyond) reading.outcome = Outcome::kBeyond;
      break;
    }
    case OptionKind::kReal:
      // Text with no number gives 0 with `used` 0, which the cut check below marks kCut instead of
      // refusing it.
      reading.value.real = ReadReal(value, &used);
      // A map of infinite heights is no map: a value beyond the float range is refused.
      if (!std::isfinite(reading.value.real)) {
        constexpr double kLargest = std::numeric_limits<float>::max();
        reading.outcome = Outcome::kRefused;
        reading.reason =
            Refusal(rule) + " from " + NumberText(-kLargest) + " to " + NumberText(kLargest);
        return reading;
      }
      break;
    case OptionKind::kCount:
      if (!ReadCount(value, rule.low, rule.high, &reading.value.integer)) return refuse();
      // ReadCount only accepts the whole text, so this returns before the cut check, which has
      // nothing to find.
      return reading;
    case OptionKind::kNumber: {
      // The number as written within the range as the refusal writes it (360.0000001 is not
      // 360, though it is as a float), and as a float within the row's bounds.
      const double exact = ReadDouble(value, &used);
      const float number = ReadReal(value);
      const double low = ReadDouble(Widen(NumberText(rule.low)));
      const double high = ReadDouble(Widen(NumberText(rule.high)));
      // Each test checks both forms: "/above=1e-50" is above 0 as written, but its float is 0,
      // which is not above 0, so it is refused. Text not read whole is refused here, not marked
      // kCut.
      if (used == 0 || used < value.size() || !(rule.lowExcluded ? exact > low : exact >= low) ||
          !(exact <= high) || !(rule.lowExcluded ? number > rule.low : number >= rule.low) ||
          !(number <= rule.high)) {
        return refuse();
      }
      reading.value.real = number;
      return reading;
    }
    case OptionKind::kWord:
      for (const std::wstring_view word : rule.words) {
        // Only the argument is folded, so listed words must be lower case; the value given back is
        // the listed word, so "LARGE" gives "large".
        if (EqualsFolded(value, word)) {
          reading.value.text = word;
          return reading;
        }
      }
      return refuse();
    case OptionKind::kText:
      if (value.empty()) return refuse();
      // The view points into `argument`, not into a copy.
      reading.value.text = value;
      return reading;
    case OptionKind::kForm:
      // Any value, even an empty one, goes to the row's setter, which decides.
      reading.value.text = value;
      return reading;
  }
  // A value not wholly a number is said before one beyond 32 bits.
  if (used == 0 || used < value.size()) reading.outcome = Outcome::kCut;
  return reading;
}

std::string Refusal(const OptionRule& rule) {
  // Always "/", even when the argument began with "-".
  std::string reason = "/";
  reason += EncodeUtf8(rule.keyword);
  reason += ' ';
  return reason + Demand(rule);
}

std::string NotAnOption(std::wstring_view argument) {
  std::string reason = "\"";
  reason += EncodeUtf8(argument);
  return reason + "\" is not an option";
}

std::vector<std::string> HelpLines(const OptionRule& rule) {
  std::vector<std::string> lines;
  // A row with empty help gives no lines, even when it has valueHelp.
  if (rule.help.empty()) return lines;
  std::string name = "/";
  name += EncodeUtf8(rule.keyword);
  std::string withValue = name;
  withValue += '=';
  withValue += rule.example;
  // Switches and `alone` rows show the bare keyword; the example appears only on a second entry,
  // and only when valueHelp is set.
  const bool bare = rule.kind == OptionKind::kSwitch || rule.alone;
  AddHelp(bare ? name : withValue, rule.help, lines);
  if (rule.alone && !rule.valueHelp.empty()) AddHelp(withValue, rule.valueHelp, lines);
  return lines;
}

std::string DescribeRule(const OptionRule& rule) {
  std::string words;
  for (const std::wstring_view word : rule.words) {
    if (!words.empty()) words += ',';
    words += JsonString(EncodeUtf8(word));
  }
  const auto flag = [](bool on) { return on ? "true" : "false"; };
  // low and high go through NumberText, so whole bounds appear as JSON integers; the refusal is
  // included so front ends can show the same message the command line does.
  return "{\"keyword\":" + JsonString(EncodeUtf8(rule.keyword)) + ",\"kind\":\"" +
         KindName(rule.kind) + "\",\"low\":" + NumberText(rule.low) +
         ",\"high\":" + NumberText(rule.high) + ",\"lowExcluded\":" + flag(rule.lowExcluded) +
         ",\"powerOfTwo\":" + flag(rule.powerOfTwo) + ",\"alone\":" + flag(rule.alone) +
         ",\"words\":[" + words + "],\"group\":" + JsonString(rule.group) +
         ",\"example\":" + JsonString(rule.example) + ",\"help\":" + JsonString(rule.help) +
         ",\"valueHelp\":" + JsonString(rule.valueHelp) +
         ",\"refusal\":" + JsonString(Refusal(rule)) + "}";
}

}  // namespace zelvo
