// The status light shown to a person: a coloured mark (light_mark) each
// time the light settles on a new colour, at the light's own timing in
// virtual time (which follows the host clock in real mode, so a blink is
// seen to blink). The three duty writes of one colour change are shown as
// one mark, and a light that changes faster than the eye follows (a fade)
// is shown at most every 40 ms, always ending on its latest colour.
//
// Runs in the simulation's context; the text goes to `show`, which must
// not block (a ByteSink).
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "vcore.h"
#include "world/board_control.h"

namespace world {

class LightDisplay {
 public:
  static constexpr uint64_t kSettleNs = 1'000'000;
  static constexpr uint64_t kMinGapNs = 40'000'000;

  // Listens to `board`'s light. Before the run; it must outlive the run.
  LightDisplay(BoardControl &board, std::function<void(const std::string &line)> show);

 private:
  static void on_timer(void *context);
  void changed(const BoardControl::Rgb &rgb);
  void show_latest();

  std::function<void(const std::string &)> show_;
  BoardControl::Rgb latest_;
  std::string shown_;  // the last mark shown; empty before the first
  uint64_t shown_at_ns_ = 0;
  bool pending_ = false;
};

}  // namespace world
