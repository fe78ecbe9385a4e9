/*
 * Turns the launcher's argument list into an Options struct, or into one line of error text, and
 * holds the help text that main prints. Parsing is a single pass from left to right over defaults
 * already in the struct: each option checks its value and stores it, so a repeated option replaces
 * its earlier value. Rules for a single value are checked on the spot, while the one rule that
 * joins two options waits until the pass is over. Nothing is opened or created here; paths and
 * device names are checked only as text.
 */
#include "options.h"

#include <cstdint>

namespace launcher {
namespace {

// Decimal digits only: no sign, no spaces, no base prefix (strtoull would
// read "010" as octal and " -1" as a wrapped 2^64 - 1).
bool parse_number(const std::string &text, uint64_t *value) {
  // Without this check an empty text would skip the loop and count as 0.
  if (text.empty()) return false;
  uint64_t v = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return false;
    const uint64_t digit = static_cast<uint64_t>(c - '0');
    // Tests before multiplying, because unsigned overflow would wrap silently. With v =
    // 1844674407370955161 a next digit of 5 still fits and gives 2^64 - 1, while a 6 lowers the
    // limit to 1844674407370955160 and is refused.
    if (v > (UINT64_MAX - digit) / 10u) return false;
    v = v * 10u + digit;
  }
  *value = v;
  // The output is written only on success, so after a refusal the caller's default stands.
  return true;
}

}  // namespace

// Static text, not to be freed. Its options and defaults are written out by hand, so a change in
// parse() or in the Options initialisers needs the same change here.
const char *usage() {
  return "usage: vuno-sim [options]\n"
         "  --time real|fast     virtual time follows the host clock (default) or runs as fast as it can\n"
         "  --run-for MS         end the run after MS milliseconds of virtual time (decimal)\n"
         "  --seed N             seed of the chip's random-number generator, decimal (default 1)\n"
         "  --console terminal   the debug console on this terminal (default)\n"
         "  --console file:PATH  the debug console into a file\n"
         "  --console pty        the debug console on a new pseudo-terminal (its name goes to stderr)\n"
         "  --trace PATH         write the run's trace records to PATH\n"
         "  --flash PATH         the chip's flash image file (default: ~/.local/state/vuno-sim/chip-flash.bin)\n"
         "  --flash memory       a flash that lives only as long as the run\n"
         "  --host model         the host link's far end is the built-in host model (default)\n"
         "  --host socket:PATH   a host program outside the launcher connects to the Unix socket PATH\n"
         "  --host none          nothing on the host link\n"
         "  --air-tap NAME       the access points' network on the Linux TAP device NAME\n"
         "  --host-tap NAME      the host model's Ethernet frames (channel 2) on the Linux TAP device NAME\n"
         "  --matter-controller PATH\n"
         "                       a simulated Matter controller on the Unix socket PATH, one command a line:\n"
         "                       commission PASSCODE, on, off, toggle, read EP CLUSTER ATTRIBUTE,\n"
         "                       write EP CLUSTER ATTRIBUTE VALUE, remove-fabric, state, help\n"
         "  --no-control         do not read board commands from stdin\n"
         "the air has one WPA2 access point \"vuno-home\" (pass phrase \"vuno-home-pass\"), which the\n"
         "host model joins\n"
         "board commands on stdin, one a line:\n"
         "  press|release ok|back|start, switch yaro|status|off|apps|settings, knob N, light, help\n"
         "  ap add SSID open|wpa|wpa2|wpa3|wep|mixed|transition [PASSPHRASE] [channel N] [rssi DBM] [bssid MAC]\n"
         "  ap remove SSID, ap set SSID rssi DBM|channel N|passphrase TEXT, ap list\n"
         "  matter commission (the host model opens the device's commissioning window and shows the codes)\n"
         "exit codes: 0 the run ended, 1 the device halted (report on the console), 2 launcher failure\n";
}

// On false, options seen before the bad one stay stored, so the struct should not be used. An
// empty list is valid and leaves the defaults.
bool parse(const std::vector<std::string> &args, Options *options, std::string *error) {
  for (size_t n = 0; n < args.size(); ++n) {
    const std::string &arg = args[n];
    // Takes the next argument and moves the loop's own index past it, whatever it looks like:
    // "--trace --seed" stores "--seed" as the path. arg still refers to the option itself, so
    // messages written afterwards name it correctly.
    auto value = [&](std::string *out) {
      if (n + 1 >= args.size()) {
        *error = arg + " needs a value";
        return false;
      }
      *out = args[++n];
      return true;
    };
    std::string v;
    if (arg == "--help" || arg == "-h") {
      // Does not end the pass: a bad option after --help still makes the parse fail.
      options->help = true;
    } else if (arg == "--time") {
      if (!value(&v)) return false;
      if (v == "real") options->time_mode = VCORE_TIME_REAL;
      else if (v == "fast") options->time_mode = VCORE_TIME_FAST;
      else return *error = "--time takes real or fast", false;
    } else if (arg == "--run-for") {
      if (!value(&v)) return false;
      // Zero is refused because a stored 0 means no limit. The upper bound, 18446744073709 ms,
      // keeps main's multiplication by 1000000 within 64 bits.
      if (!parse_number(v, &options->run_for_ms) || options->run_for_ms == 0 ||
          options->run_for_ms > UINT64_MAX / 1000000u) {
        return *error = "--run-for takes a positive decimal number of milliseconds", false;
      }
    } else if (arg == "--seed") {
      if (!value(&v)) return false;
      if (!parse_number(v, &options->seed)) return *error = "--seed takes a decimal number from 0 to 2^64 - 1", false;
    } else if (arg == "--console") {
      if (!value(&v)) return false;
      if (v == "terminal") {
        options->console = world::DebugConsole::Kind::Terminal;
      } else if (v == "pty") {
        options->console = world::DebugConsole::Kind::Pty;
      } else if (v.rfind("file:", 0) == 0 && v.size() > 5) {
        // The prefix is five characters and must be followed by something: "file:log" gives the
        // path "log", a bare "file:" is refused.
        options->console = world::DebugConsole::Kind::File;
        options->console_path = v.substr(5);
      } else {
        return *error = "--console takes terminal, file:PATH or pty", false;
      }
    } else if (arg == "--trace") {
      if (!value(&options->trace_path)) return false;
      // An empty path would read as no trace asked for, so it is an error instead.
      if (options->trace_path.empty()) return *error = "--trace takes a path", false;
    } else if (arg == "--flash") {
      if (!value(&v)) return false;
      if (v.empty()) return *error = "--flash takes a path or memory", false;
      // Both fields are set together, so the last --flash wins entirely. A file really called
      // memory has to be given as "./memory".
      options->flash_in_memory = v == "memory";
      options->flash_path = options->flash_in_memory ? std::string() : v;
    } else if (arg == "--host") {
      if (!value(&v)) return false;
      if (v == "model") {
        options->host = Options::Host::Model;
      } else if (v == "none") {
        options->host = Options::Host::None;
      } else if (v.rfind("socket:", 0) == 0 && v.size() > 7) {
        options->host = Options::Host::Socket;
        options->host_socket_path = v.substr(7);
      } else {
        return *error = "--host takes model, socket:PATH or none", false;
      }
    } else if (arg == "--air-tap" || arg == "--host-tap") {
      std::string *name = arg == "--air-tap" ? &options->air_tap : &options->host_tap;
      if (!value(name)) return false;
      // A Linux interface name: 1 to 15 bytes, no slash, no space.
      if (name->empty() || name->size() > 15 || name->find_first_of("/ \t") != std::string::npos) {
        return *error = arg + " takes a device name of 1 to 15 characters", false;
      }
    } else if (arg == "--matter-controller") {
      if (!value(&options->matter_controller_path)) return false;
      if (options->matter_controller_path.empty()) return *error = "--matter-controller takes a path", false;
    } else if (arg == "--no-control") {
      options->control = false;
    } else {
      *error = "unknown option " + arg;
      return false;
    }
  }
  // Checked after the loop so that the order does not matter: "--host-tap t0 --host none" and the
  // reverse are both refused.
  if (!options->host_tap.empty() && options->host != Options::Host::Model) {
    return *error = "--host-tap needs the host model (--host model)", false;
  }
  return true;
}

}  // namespace launcher
