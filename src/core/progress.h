// How a long step of a run tells of its work: its title as it starts, each unit of work as it
// begins (a level of the displacement, a row of a picture), and its end. The steps only report;
// what is shown is decided by the Progress they are handed: the console's dots and lines, or
// nothing at all.
#ifndef ZELVO_CORE_PROGRESS_H_
#define ZELVO_CORE_PROGRESS_H_

#include <string_view>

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

// A Progress that shows nothing: for tests, benchmarks and quiet runs.
Progress& SilentProgress();

// The console's Progress: the title, a "." for each unit and a line end on standard output,
// and each note on a line of its own.
Progress& ConsoleProgress();

}  // namespace zelvo

#endif  // ZELVO_CORE_PROGRESS_H_
