// A person at intercom_host under tmux, the host of a launcher in real time
// on its Unix socket: they type the matter commands, the pairing codes come
// as text and as a QR code on the screen, and what the screen shows reads
// back (zbarimg) to the "MT:" text beside it; a switch typed at the host
// comes back as the device's light report.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "qr_code.h"
#include "qr_reader.h"
#include "tmux_screen.h"
#include "world_hostlink/host_model.h"

namespace {

std::vector<std::string> lines_of(const std::string &screen) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < screen.size()) {
    size_t end = screen.find('\n', start);
    if (end == std::string::npos) end = screen.size();
    lines.push_back(screen.substr(start, end - start));
    start = end + 1;
  }
  return lines;
}

TEST(MatterAtTheHostTool, ThePersonScansTheCodeOffTheScreenAndSwitchesTheLight) {
#if defined(__SANITIZE_ADDRESS__)
  // Real time: under the sanitizers the device's start-up falls behind the
  // host's heartbeat watch on a loaded machine (see the launcher's person
  // test); the same paths run in virtual time in the host tool's tests.
  GTEST_SKIP() << "real-time launcher test: plain build only";
#endif
  if (!tmux_screen::have_tmux()) GTEST_SKIP() << "tmux is not installed (scripts/setup installs it)";
  std::string folder = ::testing::TempDir() + "vuno_matter_tmux_XXXXXX";
  ASSERT_NE(mkdtemp(folder.data()), nullptr);
  const std::string image = folder + "/flash.bin", socket = folder + "/host.sock";
  ASSERT_EQ(std::system((std::string(VUNO_PROVISION_PATH) + " --image " + image + " >/dev/null 2>&1").c_str()), 0);

  tmux_screen::Tmux tmux("vuno_matter_tmux");
  tmux.command("new-session -d -s person -x 120 -y 80 '" + std::string(VUNO_SIM_PATH) +
               " --time real --no-control --run-for 120000 --flash " + image + " --host socket:" + socket +
               " --console file:/dev/null'");
  tmux.command("set-option -g remain-on-exit on");  // this server only
  // The host once its socket is there: the device's link waits 2 s for it.
  for (int n = 0; n < 1000 && !std::filesystem::exists(socket); ++n) usleep(10000);
  ASSERT_TRUE(std::filesystem::exists(socket));
  tmux.command("new-window -d -t person:1 '" + std::string(INTERCOM_HOST_PATH) + " --socket " + socket + " --hash " +
               world::hostlink::build_git_hash() + "'");
  const std::string host = "person:1";

  ASSERT_TRUE(tmux.wait_for_text(host, "device ready: Matter")) << tmux.capture_all(host);
  tmux.keys(host, "'matter init' Enter");
  ASSERT_TRUE(tmux.wait_for_text(host, "matter: Matter backend ready")) << tmux.capture_all(host);
  tmux.keys(host, "'matter commission' Enter");
  ASSERT_TRUE(tmux.wait(host, [](const std::string &screen) {
    return screen.find("matter: QR code MT:") != std::string::npos;
  })) << tmux.capture_all(host);

  // The drawing's rows follow the QR text's line; tmux drops each row's
  // trailing spaces, which are light modules of the quiet zone.
  std::string qr_text;
  qr_reader::Grid grid;
  ASSERT_TRUE(tmux.wait(host, [&](const std::string &) {
    const std::vector<std::string> lines = lines_of(tmux.capture_all(host));
    for (size_t n = 0; n < lines.size(); ++n) {
      if (lines[n].rfind("matter: QR code ", 0) != 0) continue;
      qr_text = lines[n].substr(16);
      const auto code = host_tools::QrCode::encode(qr_text);
      if (!code) return false;
      const size_t width = static_cast<size_t>(code->size() + 8), rows = (width + 1) / 2;
      if (lines.size() < n + 1 + rows) return false;
      std::string drawing;
      for (size_t r = 0; r < rows; ++r) {
        std::string row = lines[n + 1 + r];
        size_t columns = 0;
        for (size_t at = 0; at < row.size(); at += (static_cast<unsigned char>(row[at]) >= 0x80 ? 3 : 1)) ++columns;
        drawing += row + std::string(width > columns ? width - columns : 0, ' ') + "\n";
      }
      grid = qr_reader::modules_of_drawing(drawing);
      return true;
    }
    return false;
  })) << tmux.capture_all(host);
  EXPECT_EQ(qr_reader::decode(grid), qr_text) << tmux.capture_all(host);
  EXPECT_NE(tmux.capture_all(host).find("matter: manual pairing code "), std::string::npos);

  tmux.keys(host, "'matter switch on' Enter");
  EXPECT_TRUE(tmux.wait_for_text(host, "matter: light on")) << tmux.capture_all(host);
  std::filesystem::remove_all(folder);
}

}  // namespace
