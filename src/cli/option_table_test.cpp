/*
 * Checks the option table from a caller's side. A small Settings record is filled through one
 * setter per row, by a table that has a row of every kind, and ApplyOption's outcome, reason and
 * resulting record are compared for each argument. Further tests check the column layout of
 * HelpLines and the JSON that DescribeRule and DescribeTable produce, including escaping.
 */
#include "cli/option_table.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace zelvo {
namespace {

// A record and a table with a row of every kind, set through the rows' own functions.
struct Settings {
  bool on = false;
  // Starts at -1 so that a set 0, such as from a bare "/count", is told apart from a field left
  // untouched.
  int32_t count = -1;
  // Starts at -1 for the same reason: "/real=abc" must visibly set 0.
  float amount = -1;
  std::wstring text{};
  bool alone = false;
};

// Ignores the value: "/on" only ever arrives without one.
bool SetOn(Settings& s, const OptionValue&, std::string*) {
  s.on = true;
  return true;
}
// Shared by the int, pow and count rows; copying `alone` lets a bare "/count" be checked.
bool SetCount(Settings& s, const OptionValue& v, std::string*) {
  s.count = v.integer;
  s.alone = v.alone;
  return true;
}
bool SetAmount(Settings& s, const OptionValue& v, std::string*) {
  s.amount = v.real;
  s.alone = v.alone;
  return true;
}
// Copies into an owned wstring, since the value's view points into the argument.
bool SetText(Settings& s, const OptionValue& v, std::string*) {
  s.text = v.text;
  return true;
}
// A form of its own: "ab" only, with a reason of its own for "ba".
bool SetForm(Settings& s, const OptionValue& v, std::string* reason) {
  // A reason of its own replaces the row's refusal that ApplyOption put in *reason beforehand; for
  // "x" the refusal stays, giving "/form must be ab".
  if (v.text == L"ba") *reason = "/form is written the other way round";
  if (v.text != L"ab") return false;
  s.text = v.text;
  return true;
}

// Lower case, because ReadOption folds only the argument, not the listed words.
constexpr std::wstring_view kSizes[] = {L"small", L"large"};

// The Description test takes kTable[4] as the count row and expects "on" first, so reordering the
// rows changes those expectations.
const Option<Settings> kTable[] = {
    {{.keyword = L"on", .help = "Turns it on."}, SetOn},
    {{.keyword = L"int", .kind = OptionKind::kInteger, .low = 1, .high = 2147483647}, SetCount},
    {{.keyword = L"pow", .kind = OptionKind::kInteger, .low = 1, .high = 1024, .powerOfTwo = true},
     SetCount},
    {{.keyword = L"real", .kind = OptionKind::kReal}, SetAmount},
    {{.keyword = L"count", .kind = OptionKind::kCount, .low = 0, .high = 9, .alone = true},
     SetCount},
    {{.keyword = L"number", .kind = OptionKind::kNumber, .low = 0.05, .high = 2}, SetAmount},
    {{.keyword = L"above", .kind = OptionKind::kNumber, .low = 0, .high = 1e6, .lowExcluded = true},
     SetAmount},
    {{.keyword = L"size", .kind = OptionKind::kWord, .words = kSizes}, SetText},
    {{.keyword = L"text", .kind = OptionKind::kText, .accepts = "must name a thing"}, SetText},
    {{.keyword = L"form", .kind = OptionKind::kForm, .accepts = "must be ab"}, SetForm},
};

TEST(OptionTableTest, ReadsEachKind) {
  using Kind = OptionOutcome::Kind;
  // Cases include "/int= +12", taken because ReadInteger skips white space and a sign, and
  // "/count=+9", refused because ReadCount takes digits only.
  static const struct {
    std::wstring argument;
    Kind kind;
    struct {
      bool on = false;
      int32_t count = -1;
      float amount = -1;
      const wchar_t* text = L"";
      bool alone = false;
    } expected;          // the record after the argument, when it was taken
    std::string reason;  // when refused
  } cases[] = {
      {L"/on", Kind::kSet, {.on = true}, ""},
      {L"-ON", Kind::kSet, {.on = true}, ""},
      {L"/on=1", Kind::kRefused, {}, "/on takes no value"},
      {L"/onx", Kind::kRefused, {}, "\"/onx\" is not an option"},
      {L"/int=12", Kind::kSet, {.count = 12}, ""},
      {L"/int= +12", Kind::kSet, {.count = 12}, ""},
      {L"/int=12x", Kind::kCut, {.count = 12}, "/int must be a whole number from 1 to 2147483647"},
      {L"/int=99999999999",
       Kind::kBeyond,
       {.count = 2147483647},
       "/int must be a whole number from 1 to 2147483647"},
      {L"/int=0", Kind::kRefused, {}, "/int must be a whole number from 1 to 2147483647"},
      {L"/int", Kind::kRefused, {}, "/int must be a whole number from 1 to 2147483647"},
      {L"/pow=64", Kind::kSet, {.count = 64}, ""},
      {L"/pow=48", Kind::kRefused, {}, "/pow must be a power of 2 from 1 to 1024"},
      {L"/pow=2048", Kind::kRefused, {}, "/pow must be a power of 2 from 1 to 1024"},
      {L"/real=-0.5", Kind::kSet, {.amount = -0.5f}, ""},
      {L"/real=abc", Kind::kCut, {.amount = 0}, "/real must be a number"},
      {L"/real=-1e39",
       Kind::kRefused,
       {},
       "/real must be a number from -3.4028235e+38 to 3.4028235e+38"},
      {L"/count", Kind::kSet, {.count = 0, .alone = true}, ""},
      {L"/count=9", Kind::kSet, {.count = 9}, ""},
      {L"/count=+9", Kind::kRefused, {}, "/count must be a whole number from 0 to 9"},
      {L"/count=10", Kind::kRefused, {}, "/count must be a whole number from 0 to 9"},
      {L"/count=", Kind::kRefused, {}, "/count must be a whole number from 0 to 9"},
      {L"/number=0.05", Kind::kSet, {.amount = 0.05f}, ""},
      {L"/number=2", Kind::kSet, {.amount = 2}, ""},
      {L"/number=0.049", Kind::kRefused, {}, "/number must be a number from 0.05 to 2"},
      {L"/number=2.0000001", Kind::kRefused, {}, "/number must be a number from 0.05 to 2"},
      {L"/number=1x", Kind::kRefused, {}, "/number must be a number from 0.05 to 2"},
      {L"/number", Kind::kRefused, {}, "/number must be a number from 0.05 to 2"},
      {L"/above=1e-30", Kind::kSet, {.amount = 1e-30f}, ""},
      {L"/above=0", Kind::kRefused, {}, "/above must be a number above 0, at most 1000000"},
      {L"/size=LARGE", Kind::kSet, {.text = L"large"}, ""},
      {L"/size=big", Kind::kRefused, {}, "/size must be small or large"},
      {L"/text=a=b c", Kind::kSet, {.text = L"a=b c"}, ""},
      {L"/text=", Kind::kRefused, {}, "/text must name a thing"},
      {L"/form=ab", Kind::kSet, {.text = L"ab"}, ""},
      {L"/form=ba", Kind::kRefused, {}, "/form is written the other way round"},
      {L"/form=x", Kind::kRefused, {}, "/form must be ab"},
      {L"/", Kind::kRefused, {}, "\"/\" is not an option"},
  };
  for (const auto& c : cases) {
    const std::string shown(c.argument.begin(), c.argument.end());
    Settings settings;
    // The template argument is explicit because deduction does not convert the array kTable to a
    // span.
    const OptionOutcome outcome = ApplyOption<Settings>(kTable, c.argument, settings);
    EXPECT_EQ(outcome.kind, c.kind) << shown;
    // kCut and kBeyond carry the row's refusal as their reason, so the reason is checked for every
    // outcome except kSet.
    if (c.kind != Kind::kSet) {
      EXPECT_EQ(outcome.reason, c.reason) << shown;
    }
    // A refused argument should leave the record alone, so its fields are not compared.
    if (c.kind == Kind::kRefused) continue;
    EXPECT_EQ(settings.on, c.expected.on) << shown;
    EXPECT_EQ(settings.count, c.expected.count) << shown;
    EXPECT_EQ(settings.amount, c.expected.amount) << shown;
    EXPECT_EQ(settings.text, c.expected.text) << shown;
    EXPECT_EQ(settings.alone, c.expected.alone) << shown;
  }
}

TEST(OptionTableTest, HelpLines) {
  static const struct {
    OptionRule rule;
    std::vector<std::string> lines;
  } cases[] = {
      {{.keyword = L"quiet", .help = "Shows nothing."}, {" /quiet           Shows nothing."}},
      {{.keyword = L"sectionsize", .kind = OptionKind::kInteger, .example = "256", .help = "Size."},
       {" /sectionsize=256 Size."}},
      {{.keyword = L"multidirectional", .help = "Four lights,\ninstead of one."},
       {" /multidirectional", "                  Four lights,",
        "                  instead of one."}},
      {{.keyword = L"erode",
        .kind = OptionKind::kNumber,
        .alone = true,
        .example = "0.5",
        .help = "Erodes.",
        .valueHelp = "Strength,\nfrom 0.05."},
       {" /erode           Erodes.", " /erode=0.5       Strength,",
        "                  from 0.05."}},
      {{.keyword = L"color"}, {}},
  };
  for (const auto& c : cases) {
    // The message shows the help text, which tells the cases apart.
    EXPECT_EQ(HelpLines(c.rule), c.lines) << std::string(c.rule.help);
  }
}

TEST(OptionTableTest, Description) {
  // Bounds 0 and 9 appear as JSON integers and the refusal text is included.
  EXPECT_EQ(DescribeRule(kTable[4].rule),
            "{\"keyword\":\"count\",\"kind\":\"count\",\"low\":0,\"high\":9,\"lowExcluded\":false,"
            "\"powerOfTwo\":false,\"alone\":true,\"words\":[],\"group\":\"\",\"example\":\"\","
            "\"help\":\"\",\"valueHelp\":\"\",\"refusal\":\"/count must be a whole number from 0 "
            "to 9\"}");
  // The help holds a quote, a backslash, a newline and a tab, so every escaping branch of
  // JsonString is exercised.
  const OptionRule quoted{.keyword = L"size",
                          .kind = OptionKind::kWord,
                          .words = kSizes,
                          .group = "g",
                          .help = "Writes \"a\\b\"\nthen\ttabs."};
  const std::string json = DescribeRule(quoted);
  EXPECT_NE(json.find("\"words\":[\"small\",\"large\"],\"group\":\"g\""), std::string::npos)
      << json;
  EXPECT_NE(json.find("\"help\":\"Writes \\\"a\\\\b\\\"\\nthen\\u0009tabs.\""), std::string::npos)
      << json;
  // The array starts with the first row and no comma before it.
  EXPECT_EQ(DescribeTable<Settings>(kTable).substr(0, 32),
            "[{\"keyword\":\"on\",\"kind\":\"switch\"");
}

}  // namespace
}  // namespace zelvo
