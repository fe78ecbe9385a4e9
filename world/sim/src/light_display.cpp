/*
 * Turns rapid light changes into a limited stream of text marks. The first change arms a timer,
 * later ones only replace latest_, and the timer shows whatever is newest.
 */
#include "world/light_display.h"

#include <algorithm>

namespace world {

LightDisplay::LightDisplay(BoardControl &board, std::function<void(const std::string &)> show)
    : show_(std::move(show)) {
  board.add_light_listener([this](const BoardControl::Rgb &rgb) { changed(rgb); });
}

void LightDisplay::changed(const BoardControl::Rgb &rgb) {
  latest_ = rgb;
  if (pending_) return;
  pending_ = true;
  const uint64_t now = vcore_now_ns();
  // With a settle of 20 and a gap of 100, a change at 1030 after a mark at 1000 is due at
  // max(1050, 1100) = 1100.
  const uint64_t due = shown_.empty() ? now + kSettleNs : std::max(now + kSettleNs, shown_at_ns_ + kMinGapNs);
  vcore_event_at(due, on_timer, this);
}

void LightDisplay::on_timer(void *context) { static_cast<LightDisplay *>(context)->show_latest(); }

void LightDisplay::show_latest() {
  pending_ = false;
  // Colours that look the same as the last mark are not shown again.
  std::string mark = light_mark(latest_);
  if (mark == shown_) return;
  shown_ = std::move(mark);
  shown_at_ns_ = vcore_now_ns();
  show_(shown_);
}

}  // namespace world
