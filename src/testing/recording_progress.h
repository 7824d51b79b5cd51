// A Progress for tests that keeps what it was told as the console would show it: the title, a
// "." per unit and a line end for each step, each note on a line of its own.
#ifndef ZELVO_TESTING_RECORDING_PROGRESS_H_
#define ZELVO_TESTING_RECORDING_PROGRESS_H_

#include <string>
#include <string_view>

#include "core/progress.h"

namespace zelvo {

class RecordingProgress final : public Progress {
 public:
  void Begin(std::string_view title) override { text += title; }
  void Unit() override { text += '.'; }
  void End() override { text += '\n'; }
  void Note(std::string_view line) override {
    text += line;
    text += '\n';
  }

  std::string text;
};

}  // namespace zelvo

#endif  // ZELVO_TESTING_RECORDING_PROGRESS_H_
