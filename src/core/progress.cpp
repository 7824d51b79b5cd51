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

Progress& SilentProgress() {
  static Silent silent;
  return silent;
}

Progress& ConsoleProgress() {
  static OnConsole console;
  return console;
}

}  // namespace zelvo
