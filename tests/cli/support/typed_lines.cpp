/*
 * Types a line at a shell, waits for the next prompt and cuts the output down to what came between
 * the echo and that prompt, raw or split into lines.
 */
#include "support/typed_lines.h"

#include <gtest/gtest.h>

namespace cli_test {

Lines split_lines(const std::string &text) {
  Lines lines;
  size_t at = 0;
  while (at < text.size()) {
    const size_t end = text.find("\r\n", at);
    if (end == std::string::npos) {
      lines.push_back(text.substr(at));
      break;
    }
    lines.push_back(text.substr(at, end - at));
    at = end + 2;
  }
  return lines;
}

std::string run_line_raw(Terminal &terminal, const std::string &line, const std::string &prompt, uint32_t limit_ms) {
  terminal.drain();
  terminal.clear_output();
  // Sent after the clearing, because send() sets the mark from which wait_for() searches.
  terminal.send(line + "\r");
  const std::string prompt_text = "\r\n" + prompt + ">: ";
  if (!terminal.wait_for(prompt_text, limit_ms)) {
    ADD_FAILURE() << "no prompt after `" << line << "`; output: " << terminal.output();
    return {};
  }
  const std::string &output = terminal.output();
  const std::string echo = line + "\r\n";
  EXPECT_EQ(output.rfind(echo, 0), 0u) << output;
  const size_t end = output.rfind(prompt_text);
  // With nothing printed, the prompt can share the echo's line end: for `x`, the output
  // `x\r\n917>: ` gives `end` 1 against an echo of 3 bytes.
  if (end < echo.size()) return {};
  return output.substr(echo.size(), end - echo.size());
}

Lines run_line(Terminal &terminal, const std::string &line, const std::string &prompt, uint32_t limit_ms) {
  return split_lines(run_line_raw(terminal, line, prompt, limit_ms));
}

std::string notification(const std::string &prompt, const std::string &text) {
  return "\033[96m[" + prompt + "]\033[0m " + text + "\033[0m\033[0K";
}

}  // namespace cli_test
