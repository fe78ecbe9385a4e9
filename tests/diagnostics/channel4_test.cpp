// The tools as a person reaches them: the global command table's shell over
// channel 4 of the host link, with the host side's engine typing and
// reading Data messages.
#include <gtest/gtest.h>

#include <string>

#include "cli_commands.h"
#include "cli_intercom.h"
#include "network.h"
#include "services_fixture.h"

namespace {

// Drives the diagnostic tools end to end: a simulated host spawns a shell over the link, types one
// line after another and checks the text that comes back. Typed keys go out through type() as Data
// messages, while terminal_output() rebuilds the transcript from the received ones. run() joins
// the two by remembering where the transcript stood before typing and polling what was added
// since. The steps share one shell session, so their order matters and a tool's own shell must be
// left with "exit" before the next tool starts.
constexpr uint8_t kChannelCli = 4;

// Everything the device's shell wrote, from its Data messages.
std::string terminal_output() {
  // The transcript is rebuilt from the first message on every call, so it keeps no state of its
  // own and an offset taken earlier stays valid later.
  std::string text;
  for (const services_test::Bytes &message : services_test::received(kChannelCli)) {
    // The empty check comes first because the type is read from byte 0. Other message types carry
    // no terminal text and are skipped.
    if (message.empty() || (message[0] >> CLI_INTERCOM_MESSAGE_TYPE_SHIFT) != CliIntercomMessageTypeData) continue;
    text.append(message.begin() + 1, message.end());
  }
  return text;
}

// Splits long input into pieces of at most CLI_INTERCOM_MAX_PAYLOAD bytes, since each piece's
// length shares the header byte with the message type. Empty input sends nothing. A failed send
// ends this function but not its caller, which goes on to wait for output.
void type(const std::string &keys) {
  for (size_t at = 0; at < keys.size(); at += CLI_INTERCOM_MAX_PAYLOAD) {
    const std::string piece = keys.substr(at, CLI_INTERCOM_MAX_PAYLOAD);
    services_test::Bytes message = {
        static_cast<uint8_t>((CliIntercomMessageTypeData << CLI_INTERCOM_MESSAGE_TYPE_SHIFT) | piece.size())};
    message.insert(message.end(), piece.begin(), piece.end());
    ASSERT_TRUE(services_test::send(kChannelCli, message));
  }
}

// Types `line` and Enter; true once `expected` and then the prompt have
// arrived after it.
bool run(const std::string &line, const std::string &expected, const std::string &prompt) {
  // The mark is taken before typing, so an earlier step that printed the same text or prompt
  // cannot satisfy this one.
  const size_t mark = terminal_output().size();
  type(line + "\r");
  return services_test::wait_until(
      [&] {
        const std::string output = terminal_output().substr(mark);
        // An empty `expected` is found at position 0, so the "exit" steps wait for nothing but the
        // prompt.
        const size_t found = output.find(expected);
        // The search for the prompt starts where the expected text was found. A prompt drawn
        // before that text therefore does not count as the end of the command.
        return found != std::string::npos && output.find("\r\n" + prompt + ">: ", found) != std::string::npos;
      },
      20000);
}

TEST(ToolsOverChannel4, EveryToolAnswersTheHostsTerminal) {
  services_test::Setup setup;
  setup.announce = {kChannelCli};
  const services_test::Outcome outcome = services_test::run(
      [] {
        ASSERT_TRUE(services_test::start_link());
        services_test::start_hook(cli_on_system_start, 512);
        services_test::start_hook(network_on_system_start, 512);
        services_test::start_service("CliIntercomSrv", "cli_intercom", 2048, cli_intercom_srv);
        // Spawn, once the device has opened its channel.
        ASSERT_TRUE(services_test::wait_until([] { return services_test::send(kChannelCli, services_test::Bytes{0x00}); }));
        // The first prompt shows that the shell is reading, so typing waits for it.
        ASSERT_TRUE(services_test::wait_until([] { return terminal_output().find("917>: ") != std::string::npos; }));

        struct Step {
          const char *line;
          const char *expected;
          const char *prompt;  // the prompt that follows
        };
        // Each line runs in the shell the previous step left behind: "test" is answered by
        // nvm_test because the step before it entered that shell, and the following "exit" returns
        // to the 917 prompt.
        const Step steps[] = {
            {"crypto protect", "Storage access mode is: read-write\r\nRET: 0\r\n", "917"},
            {"crypto list 1", "\t<part>\t<type>\t<id>\r\nRET: 0\r\n", "917"},
            {"nvm_test", "| Welcome to nvm test shell! |", "nvm_test"},
            {"test", "Write/read key 0x10000 OK\r\nDelete key 0x10000 OK\r\nCounter 0x10003 OK\r\n", "nvm_test"},
            {"exit", "", "917"},
            {"netstat", "Proto  Recv-Q Send-Q Local Address          Foreign Address        State\033[0K\r\n", "917"},
            {"netstat -s", "PBUF_POOL", "917"},
            {"wifi_cli_test", "Usage:\r\nwifi_cli_test <cmd> <args>\r\nCmd list:\r\n", "917"},
            {"crypto_test", "| Welcome to crypto test shell! |", "crypto_test"},
            {"sha", "Crypto SHA done\r\n\033[32mSUCCESS\033[0m\r\n", "crypto_test"},
            {"exit", "", "917"},
            {"ble_ibeacon", "| Welcome to BLE iBeacon shell! |", "ibeacon"},
            {"exit", "", "917"},
            {"ble_usart_echo", "| Welcome to BLE USART shell! |", "ble_usart"},
            {"exit", "", "917"},
            // The radio tools add their commands once the processor is set
            // up, which their last notification tells (the prompt is drawn
            // again after it).
            {"wifi_rf_test", "start_app: 1", "\033[1Gwifi_rf_test"},
            {"set_channel 6", "Channel set: 2437 MHz\r\n", "wifi_rf_test"},
            {"exit", "", "917"},
            {"wifi_calibration", "Transmit test started", "\033[1Gwifi_calibration"},
            {"set_channel 14", "Invalid channel number\r", "wifi_calibration"},
            {"exit", "", "917"},
            {"ble_test", "Local device address 02:17:91:7A:00:02", "\033[1Gble_per"},
            {"stop", "\033[31mInvalid state\033[0m", "ble_per"},
            {"exit", "", "917"},
            {"ble_per_test", "start_app: 1", "\033[1Gble_per"},
            {"stop", "Invalid state\r\n", "ble_per"},
            {"exit", "", "917"},
        };
        // A failed step is reported with its line and the loop goes on, so later failures may
        // merely follow from a tool shell that was never entered or left.
        for (const Step &step : steps) EXPECT_TRUE(run(step.line, step.expected, step.prompt)) << step.line;

        ASSERT_TRUE(services_test::send(kChannelCli, services_test::Bytes{0x40}));  // Disconnect
        // The shell's closing text may still be arriving, so this waits until the newest message
        // is the one-byte Disconnect.
        ASSERT_TRUE(services_test::wait_until([] {
          const std::vector<services_test::Bytes> messages = services_test::received(kChannelCli);
          return !messages.empty() && messages.back() == services_test::Bytes{0x40};
        }));
      },
      setup);
  EXPECT_FALSE(outcome.result.halted) << outcome.result.halt_reason;
}

}  // namespace
