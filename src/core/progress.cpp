/*
 * Implements the shared silent and console Progress objects and HeldProgress, which records calls
 * for later replay. HeldProgress adds one Entry per Begin or Note, counts each Unit into the last
 * open step and marks it ended on End. Any call it cannot record clears held_ for good: no memory,
 * or a unit or end with no open step. Replay walks the entries in order and reissues Begin, each
 * Unit and End, or Note.
 */
#include "core/progress.h"

#include "core/console.h"

namespace zelvo {

namespace {

class Silent final : public Progress {
 public:
  void Begin(std::string_view) override {}
  void Unit() override {}
  void End() override {}
  void Note(std::string_view) override {}
};

class OnConsole final : public Progress {
 public:
  void Begin(std::string_view title) override { ConsoleWrite(title); }
  void Unit() override { ConsoleWrite("."); }
  void End() override { ConsoleWrite("\n"); }
  void Note(std::string_view line) override {
    ConsoleWrite(line);
    ConsoleWrite("\n");
  }
};

}  // namespace

HeldProgress::HeldProgress(size_t steps) noexcept {
  try {
    // If the reserve fails, held_ is false, so Add records nothing and Held() reports the loss.
    entries_.reserve(steps);
  } catch (...) {
    held_ = false;
  }
}

void HeldProgress::Add(std::string_view text, bool note) noexcept {
  if (!held_) return;
  try {
    entries_.push_back({std::string(text), 0, note, false});
  } catch (...) {
    held_ = false;
  }
}

void HeldProgress::Begin(std::string_view title) { Add(title, false); }

void HeldProgress::Unit() {
  if (held_ && !entries_.empty() && !entries_.back().note && !entries_.back().ended) {
    ++entries_.back().units;
  } else {
    held_ = false;  // a unit outside a step
  }
}

void HeldProgress::End() {
  if (held_ && !entries_.empty() && !entries_.back().note && !entries_.back().ended) {
    entries_.back().ended = true;
  } else {
    held_ = false;
  }
}

void HeldProgress::Note(std::string_view line) { Add(line, true); }

void HeldProgress::Replay(Progress& to) const {
  for (const Entry& entry : entries_) {
    if (entry.note) {
      to.Note(entry.text);
      continue;
    }
    to.Begin(entry.text);
    for (unsigned long long unit = 0; unit < entry.units; ++unit) to.Unit();
    // A step that never ended gets no End on replay, as it was told.
    if (entry.ended) to.End();
  }
}

Progress& SilentProgress() {
  static Silent silent;
  return silent;
}

Progress& ConsoleProgress() {
  static OnConsole console;
  return console;
}

}  // namespace zelvo
