// How a long step of a run tells of its work: its title as it starts, each unit of work as it
// begins (a level of the displacement, a row of a picture), and its end. The steps only report;
// what is shown is decided by the Progress they are handed: the console's dots and lines, or
// nothing at all.
#ifndef ZELVO_CORE_PROGRESS_H_
#define ZELVO_CORE_PROGRESS_H_

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace zelvo {

class Progress {
 public:
  virtual ~Progress() = default;

  // A step named `title` begins ("Generating", "Colourising").
  virtual void Begin(std::string_view title) = 0;
  // One more unit of the current step begins.
  virtual void Unit() = 0;
  // The current step has ended.
  virtual void End() = 0;
  // A line of its own between steps ("Compressing..."), without its line end.
  virtual void Note(std::string_view line) = 0;
};

// Reports a unit of `progress` as each eighth of `total` pieces of work begins: a long step's
// eight dots, whatever its size.
class Eighths {
 public:
  Eighths(Progress& progress, unsigned long long total) : progress_(progress), total_(total) {}
  // `done` pieces are done; never fewer than at the last call.
  void At(unsigned long long done) {
    while (units_ < 8 && done >= total_ * units_ / 8) {
      progress_.Unit();
      ++units_;
    }
  }
  void Finish() { At(total_); }

 private:
  Progress& progress_;
  unsigned long long total_;
  unsigned long long units_ = 0;
};

// A Progress that holds what it is told, to tell it to another Progress later: a step made ahead
// of its turn reports in its place. It holds a few steps and notes, however many units each has;
// what it could not hold for want of memory, it drops and says so.
class HeldProgress final : public Progress {
 public:
  // Has room for `steps` steps and notes. REQUIRES: Held() is checked before the replay.
  explicit HeldProgress(size_t steps = 4) noexcept;
  void Begin(std::string_view title) override;
  void Unit() override;
  void End() override;
  void Note(std::string_view line) override;

  // Whether everything it was told is held.
  bool Held() const { return held_; }
  // Tells `to` everything it was told, in order.
  void Replay(Progress& to) const;

 private:
  // A step's title and the number of its units, or a note.
  struct Entry {
    std::string text;
    unsigned long long units = 0;
    bool note = false;
    bool ended = false;
  };
  void Add(std::string_view text, bool note) noexcept;

  std::vector<Entry> entries_;
  bool held_ = true;
};

// A Progress that shows nothing: for tests, benchmarks and quiet runs.
Progress& SilentProgress();

// The console's Progress: the title, a "." for each unit and a line end on standard output,
// and each note on a line of its own.
Progress& ConsoleProgress();

}  // namespace zelvo

#endif  // ZELVO_CORE_PROGRESS_H_
