// The board-control lines a person types at the launcher: the input is
// text, cut into lines, each handed to world::BoardControl::command on the
// running device (the actions reach the chip's board at the next
// simulation point). Every line gets a one-line answer.
#include <string>

#include "fuzz_device.h"
#include "world/board_control.h"

namespace {

world::BoardControl *board = nullptr;

void setup() { board = new world::BoardControl(link_test::chip()); }

void one_input(const uint8_t *data, size_t size) {
  std::string line;
  size_t lines = 0;
  for (size_t i = 0; i <= size && lines < 16; ++i) {
    if (i < size && data[i] != '\n') {
      line.push_back(static_cast<char>(data[i]));
      continue;
    }
    const std::string answer = board->command(line);
    if (answer.find_first_of("\r\n") != std::string::npos) fuzz_device::fault("an answer of more than one line");
    line.clear();
    ++lines;
  }
  fuzz_device::settle(2);
}

}  // namespace

int main(int argc, char **argv) {
  fuzz_device::Target target;
  target.link = false;
  target.setup = setup;
  target.one_input = one_input;
  return fuzz_device::main(argc, argv, target);
}
