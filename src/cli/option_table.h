// A command line described by one table. Each row names an option, the kind of value it takes,
// the range of that value and the option's help; the rows alone decide how an argument is read,
// the reason a bad one is refused, the lines of the help and the description that other front
// ends read to offer the same options. A row writes into the caller's record through a small
// function of the caller's, so this unit knows no program's options and no record.
#ifndef ZELVO_CLI_OPTION_TABLE_H_
#define ZELVO_CLI_OPTION_TABLE_H_

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace zelvo {

// How an option is written, after its "/" or "-" and its keyword.
enum class OptionKind {
  kSwitch,   // nothing more
  kInteger,  // "=N": the whole number at the start of N (0 without digits, beyond 32 bits the
             // nearest 32-bit value); refused outside [low, high], or with powerOfTwo unless a
             // power of 2; a value not read whole, or beyond 32 bits, is read all the same, with
             // a warning
  kReal,     // "=R": the decimal number at the start of R, rounded to float, any finite value; a
             // value not read whole is read all the same, with a warning
  kCount,    // "=N": plain decimal digits, at most 9, within [low, high]
  kNumber,   // "=R": a decimal number written whole within [low, high] as the refusal writes
             // them (low itself excluded with lowExcluded), and so still after rounding to float
  kWord,     // "=W": one of `words`, ignoring the case of ASCII letters
  kText,     // "=T": any text but the empty one, kept as typed
  kForm,     // "=V": a value of a form of its own, read by the row's setter
};

// One row's grammar and help.
struct OptionRule {
  std::wstring_view keyword;  // lower case, without "/" and "="
  OptionKind kind = OptionKind::kSwitch;
  double low = 0;  // the range of a number: kInteger, kCount, kNumber
  double high = 0;
  bool lowExcluded = false;
  bool powerOfTwo = false;  // kInteger: powers of 2 only
  bool alone = false;       // kCount, kNumber: the keyword alone is an option too
  std::span<const std::wstring_view> words = {};  // kWord
  // What a value must be, as a refusal says it after the option's name ("must name a folder"),
  // where the kind and the range do not say it: kText and kForm.
  std::string_view accepts = {};
  // Rows that set the same settings, of which the last given counts ("wrap" for /wrap, /nowrap,
  // /hwrap and /vwrap), share a group; empty: the row is a group of its own.
  std::string_view group = {};
  std::string_view example = {};  // the value the help shows ("37" in "/seed=37")
  // The help's text, lines apart by "\n", for the keyword alone (switches and rows with `alone`)
  // or with its example; empty: the row is not in the help (an other spelling).
  std::string_view help = {};
  std::string_view valueHelp = {};  // rows with `alone`: the help with the example, or empty
  bool inUsage = false;             // also in the usage text, which the help begins with
};

// A value as an argument gave it; which fields count depends on the row's kind.
struct OptionValue {
  bool alone = false;      // the keyword alone (a switch, or a row with `alone`)
  int32_t integer = 0;     // kInteger, kCount
  float real = 0;          // kReal, kNumber
  std::wstring_view text;  // kWord (the word as `words` lists it), kText, kForm: as typed
};

// A row of a program's table: the grammar and the function that sets the value into the record.
// `set` returns false only for kForm, with the reason in *reason (which holds, on the call, the
// row's refusal: "/levels must be ...").
template <typename Target>
struct Option {
  OptionRule rule;
  bool (*set)(Target& target, const OptionValue& value, std::string* reason);
};

// An argument read against one row.
struct OptionReading {
  enum class Outcome {
    kOther,    // the argument is not this row's option
    kRead,     // read whole: `value`
    kCut,      // kInteger, kReal: not wholly a number; `value` is what was read
    kBeyond,   // kInteger: beyond the 32-bit range; `value` is the nearest 32-bit number
    kRefused,  // this row's option with a value it does not take: `reason`
  };
  Outcome outcome = Outcome::kOther;
  OptionValue value;
  std::string reason;
};

// Whether the argument is an option: it begins with "/" or "-".
bool IsOption(std::wstring_view argument);

// Whether `text` begins with `keyword` (lower case), ignoring the case of ASCII letters only.
bool StartsWithFolded(std::wstring_view text, std::wstring_view keyword);

// Reads `argument` (with its "/" or "-") against `rule`: it is the row's option when its keyword
// up to any "=" is the row's, and then read or refused by the row's kind. `argument` must outlive
// the value.
OptionReading ReadOption(const OptionRule& rule, std::wstring_view argument);

// "/" and the keyword, then what a value must be: "/width must be a whole number from 1 to
// 2147483647", "/shade takes no value".
std::string Refusal(const OptionRule& rule);

// "\"<argument>\" is not an option".
std::string NotAnOption(std::wstring_view argument);

// The rule's lines in the help: one space, the option as written with its example padded to 17
// characters (or alone on its line when longer), then its text, each further line of it below
// the first after 18 spaces.
std::vector<std::string> HelpLines(const OptionRule& rule);

// The rule as JSON, for front ends that build their controls from it: {"keyword": "seed",
// "kind": "integer", "low": ..., "high": ..., ...}.
std::string DescribeRule(const OptionRule& rule);

// What an argument did to the record.
struct OptionOutcome {
  enum class Kind {
    kSet,
    kCut,     // set, but the value was not wholly a number
    kBeyond,  // set, but the value was beyond 32 bits, and is the nearest 32-bit number
    kRefused,
  };
  Kind kind = Kind::kRefused;
  const OptionRule* rule = nullptr;  // but for kRefused: the row that took the argument
  OptionValue value;                 // but for kRefused: what was read
  std::string reason;                // kRefused: why; kCut, kBeyond: the row's refusal, for a
                                     // caller that takes no value read otherwise than written
};

// Reads `argument` (an option) against the table; the row it names sets its value into `target`.
// A value not read whole (kCut) or beyond 32 bits (kBeyond) is set too. An option that names no
// row is refused as no option.
template <typename Target>
OptionOutcome ApplyOption(std::span<const Option<Target>> table, std::wstring_view argument,
                          Target& target) {
  OptionOutcome outcome;
  for (const Option<Target>& option : table) {
    OptionReading reading = ReadOption(option.rule, argument);
    if (reading.outcome == OptionReading::Outcome::kOther) continue;
    if (reading.outcome == OptionReading::Outcome::kRefused) {
      outcome.reason = std::move(reading.reason);
      return outcome;
    }
    outcome.reason = Refusal(option.rule);
    if (!option.set(target, reading.value, &outcome.reason)) return outcome;
    outcome.rule = &option.rule;
    outcome.value = reading.value;
    if (reading.outcome == OptionReading::Outcome::kCut) {
      outcome.kind = OptionOutcome::Kind::kCut;
    } else if (reading.outcome == OptionReading::Outcome::kBeyond) {
      outcome.kind = OptionOutcome::Kind::kBeyond;
    } else {
      outcome.kind = OptionOutcome::Kind::kSet;
      outcome.reason.clear();
    }
    return outcome;
  }
  outcome.reason = NotAnOption(argument);
  return outcome;
}

// The help's lines of the rows of the table whose inUsage is `inUsage`, in the table's order.
template <typename Target>
std::vector<std::string> TableHelpLines(std::span<const Option<Target>> table, bool inUsage) {
  std::vector<std::string> lines;
  for (const Option<Target>& option : table) {
    if (option.rule.inUsage != inUsage) continue;
    for (std::string& line : HelpLines(option.rule)) lines.push_back(std::move(line));
  }
  return lines;
}

// The table as a JSON array of DescribeRule, in its order.
template <typename Target>
std::string DescribeTable(std::span<const Option<Target>> table) {
  std::string json = "[";
  for (const Option<Target>& option : table) {
    if (json.size() > 1) json += ",";
    json += DescribeRule(option.rule);
  }
  return json + "]";
}

}  // namespace zelvo

#endif  // ZELVO_CLI_OPTION_TABLE_H_
