#include "core/progress.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "testing/recording_progress.h"

namespace zelvo {
namespace {

// What is held and told again later is what was told, in order: steps with their units, notes
// between them; what it cannot stand for (a unit or an end outside a step) it does not hold.
TEST(HeldProgressTest, TellsAgainWhatItWasTold) {
  using Steps = std::function<void(Progress&)>;
  static const struct {
    const char* label;
    Steps steps;
    bool held;
  } cases[] = {
      {"nothing", [](Progress&) {}, true},
      {"a step and a note",
       [](Progress& p) {
         p.Begin("Building heightmap");
         for (int row = 0; row < 1025; ++row) p.Unit();
         p.End();
         p.Note("Compressing...");
       },
       true},
      {"notes around steps, one without units",
       [](Progress& p) {
         p.Note("first");
         p.Begin("Drawing rivers");
         p.Unit();
         p.Unit();
         p.End();
         p.Begin("Shading");
         p.End();
         p.Note("Compressing...");
         p.Note("");
       },
       true},
      {"more steps than it has room for",
       [](Progress& p) {
         for (int step = 0; step < 9; ++step) {
           p.Begin(std::string(step + 1, 'a'));
           p.Unit();
           p.End();
         }
       },
       true},
      {"a unit after a note", [](Progress& p) { p.Note("x"), p.Unit(); }, false},
      {"an end after an end",
       [](Progress& p) {
         p.Begin("x");
         p.End();
         p.End();
       },
       false},
  };
  for (const auto& c : cases) {
    RecordingProgress direct, later;
    HeldProgress held;
    c.steps(direct);
    c.steps(held);
    EXPECT_EQ(held.Held(), c.held) << c.label;
    if (!c.held) continue;
    later.text = "before\n";
    held.Replay(later);
    EXPECT_EQ(later.text, "before\n" + direct.text) << c.label;
  }
}

}  // namespace
}  // namespace zelvo
