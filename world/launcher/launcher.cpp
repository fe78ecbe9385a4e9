// vuno-sim: boots the firmware image on the virtual chip and shows its
// debug console.
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "chip_flash.h"
#include "flash_image_file.h"
#include "nor_flash.h"
#include "nwp_sim.h"
#include "options.h"
#include "vchip_siwx917/virtual_chip.h"
#include "host_intercom/clients/status_lights.h"
#include "world_hostlink/host_model.h"
#include "world_hostlink/socket_endpoint.h"
#include "vcore.h"
#include "world/air.h"
#include "world/ble_air.h"
#include "world/ble_phone.h"
#include "world/board_control.h"
#include "world/byte_sink.h"
#include "world/debug_console.h"
#include "world/light_display.h"
#include "world/controller_socket.h"
#include "world/fault_signals.h"
#include "world/tap_network.h"
#include "world_hostlink/host_tap_bridge.h"

extern "C" int vuno_chip_main(void);

namespace {

constexpr uint32_t kTraceKeep = 1u << 20;

// The default world's access point, which the host model joins.
constexpr char kHomeSsid[] = "vuno-home";
constexpr char kHomePassphrase[] = "vuno-home-pass";

// The simulated Matter controller's socket, if asked for.
world_matter::ControllerSocket *matter_controller = nullptr;

// The reset handler: the controller's task, if any, then the firmware's
// main.
void reset_handler(void *) {
  if (matter_controller != nullptr) matter_controller->start_task();
  vuno_chip_main();
  vcore_finish(launcher::kExitRunEnded);
}

void end_run(void *) { vcore_finish(launcher::kExitRunEnded); }

bool write_trace(std::ofstream &out) {
  uint32_t count = 0;
  const vcore_trace_record *records = vcore_trace_records(&count);
  for (uint32_t n = 0; n < count; ++n) {
    out << records[n].time_ns << ' ' << records[n].kind << ' ' << records[n].a << ' ' << records[n].b << '\n';
  }
  out << "# records " << vcore_trace_count() << " hash " << std::hex << vcore_trace_hash() << '\n';
  out.flush();
  return static_cast<bool>(out);
}

// A flash path given on the command line is used as it is: its folder must
// exist (a typing error should not grow a tree of folders). The default
// path is the launcher's own state folder, made on first use.
bool prepare_flash_path(const launcher::Options &options, std::string *path, std::string *error) {
  if (options.flash_path.empty()) {
    *path = default_flash_image_path();
    return create_default_flash_image_folder(error);
  }
  *path = options.flash_path;
  const std::filesystem::path folder = std::filesystem::path(*path).parent_path();
  std::error_code failed;
  if (!folder.empty() && !std::filesystem::is_directory(folder, failed)) {
    *error = "the folder " + folder.string() + " does not exist";
    return false;
  }
  return true;
}

// "matter commission": the host model asks the device for its pairing
// codes, which it then reports. "" for any other line.
std::string matter_command(const std::string &line, world::hostlink::HostModel *host, world::ByteSink *notes) {
  if (line.rfind("matter", 0) != 0 || (line.size() > 6 && line[6] != ' ')) return "";
  if (line != "matter commission") return "matter: usage: matter commission";
  if (host == nullptr) return "matter: no host model on the host link";
  struct Ask {
    world::hostlink::HostModel *host;
    world::ByteSink *notes;
  };
  vcore_inbox_post(
      [](void *context) {
        const std::unique_ptr<Ask> ask(static_cast<Ask *>(context));
        if (ask->host->commission_matter()) return;
        static const char kNote[] = "host: matter: the device has not opened its Matter channel yet\n";
        ask->notes->put(kNote, sizeof kNote - 1);
      },
      new Ask{host, notes});
  return "matter: commission sent to the host";
}

// Board commands, the air's "ap" lines, the phone's "ble" lines and the
// host's "matter" lines from stdin, one a line; answers go to stderr.
void read_commands(world::BoardControl *board, world::Air *air, world::ble::Phone *phone,
                   world::hostlink::HostModel *host, world::ByteSink *notes) {
  std::string line;
  while (std::getline(std::cin, line)) {
    std::string answer = phone->command(line);
    if (answer.empty()) answer = matter_command(line, host, notes);
    if (answer.empty()) answer = air->command(line);
    if (answer.empty()) answer = board->command(line);
    answer += "\n";
    notes->put(answer.data(), answer.size());
  }
}

// Runs vuno-provision (built beside the launcher) on a new image file.
bool provision_new_image(const char *launcher_path, const std::string &image, std::string *error) {
  std::string tool = launcher_path;
  const size_t slash = tool.rfind('/');
  tool = (slash == std::string::npos ? std::string() : tool.substr(0, slash + 1)) + "vuno-provision";
  std::fprintf(stderr, "vuno-sim: provisioning a new device in %s\n", image.c_str());
  const pid_t child = fork();
  if (child < 0) return *error = "fork failed", false;
  if (child == 0) {
    execl(tool.c_str(), tool.c_str(), "--image", image.c_str(), static_cast<char *>(nullptr));
    _exit(127);
  }
  int status = 0;
  if (waitpid(child, &status, 0) < 0 || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    std::remove(image.c_str());  // no half-provisioned device
    return *error = tool + " failed", false;
  }
  return true;
}

}  // namespace

int main(int argc, char **argv) {
  launcher::Options options;
  std::string error;
  if (!launcher::parse(std::vector<std::string>(argv + 1, argv + argc), &options, &error)) {
    std::fprintf(stderr, "vuno-sim: %s\n%s", error.c_str(), launcher::usage());
    return launcher::kExitLauncherFailed;
  }
  if (options.help) {
    std::fputs(launcher::usage(), stdout);
    return launcher::kExitRunEnded;
  }

  // Notes for a person (light marks, command answers) on stderr, never
  // blocking the simulation.
  world::ByteSink notes;
  notes.start(dup(STDERR_FILENO), true, false);

  world::DebugConsole console;
  if (!console.open(options.console, options.console_path, &error)) {
    std::fprintf(stderr, "vuno-sim: cannot open the console: %s\n", error.c_str());
    return launcher::kExitLauncherFailed;
  }
  if (options.console == world::DebugConsole::Kind::Pty) {
    std::fprintf(stderr, "vuno-sim: debug console on %s (%u baud)\n", console.pty_name().c_str(),
                 world::DebugConsole::kBaud);
  }

  // The chip's flash, kept in its image file unless asked otherwise. A new
  // image is provisioned first, as a factory would: a person's virtual
  // device is a provisioned device. A flash in memory starts empty.
  std::unique_ptr<NorFlash> flash;
  if (options.flash_in_memory) {
    flash = std::make_unique<NorFlash>(kChipFlashGeometry);
  } else {
    std::string path;
    if (!prepare_flash_path(options, &path, &error)) {
      std::fprintf(stderr, "vuno-sim: cannot use the flash image %s: %s\n",
                   (options.flash_path.empty() ? default_flash_image_path() : options.flash_path).c_str(),
                   error.c_str());
      return launcher::kExitLauncherFailed;
    }
    if (access(path.c_str(), F_OK) != 0 && !provision_new_image(argv[0], path, &error)) {
      std::fprintf(stderr, "vuno-sim: cannot provision the flash image %s: %s\n", path.c_str(), error.c_str());
      return launcher::kExitLauncherFailed;
    }
    flash = NorFlash::open(kChipFlashGeometry, path, &error);
    if (!flash) {
      std::fprintf(stderr, "vuno-sim: cannot open the flash image %s: %s\n", path.c_str(), error.c_str());
      return launcher::kExitLauncherFailed;
    }
  }
  // The trace file is opened now, so that a path that cannot be written is
  // reported before the run, not after it.
  std::ofstream trace;
  if (!options.trace_path.empty()) {
    trace.open(options.trace_path, std::ios::trunc);
    if (!trace) {
      std::fprintf(stderr, "vuno-sim: cannot write the trace to %s: %s\n", options.trace_path.c_str(),
                   std::strerror(errno));
      return launcher::kExitLauncherFailed;
    }
  }
  // The controller's socket is bound now, so that a path that cannot be
  // used is reported before the run.
  std::unique_ptr<world_matter::ControllerSocket> controller_socket;
  if (!options.matter_controller_path.empty()) {
    controller_socket = world_matter::ControllerSocket::open(options.matter_controller_path, &error);
    if (!controller_socket) {
      std::fprintf(stderr, "vuno-sim: cannot open the Matter controller's socket %s: %s\n",
                   options.matter_controller_path.c_str(), error.c_str());
      return launcher::kExitLauncherFailed;
    }
    matter_controller = controller_socket.get();
    std::fprintf(stderr, "vuno-sim: Matter controller on %s\n", controller_socket->path().c_str());
  }
  chip_flash_install(flash.get());
  nwp_sim_seed_random(options.seed);

  vcore_reset();
  vcore_set_time_mode(options.time_mode);
  if (!options.trace_path.empty()) vcore_trace_start(kTraceKeep);

  int code = launcher::kExitRunEnded;
  {
    vchip::siwx917::VirtualChip chip(options.seed);
    console.attach(chip.chip().uart_line(vchip::siwx917::Chip::kUlpUart));
    world::BoardControl board(chip.chip());
    world::LightDisplay light_display(board, [&notes](const std::string &mark) {
      const std::string line = mark + "\n";
      notes.put(line.data(), line.size());
    });
    // The air: one WPA2 network, on a TAP device when asked.
    world::Air air;
    air.put(world::access_point(kHomeSsid, SL_WIFI_WPA2, kHomePassphrase));
    std::unique_ptr<world::TapNetwork> air_tap;
    if (!options.air_tap.empty()) {
      air_tap = std::make_unique<world::TapNetwork>(air);
      if (!air_tap->open(options.air_tap, &error)) {
        std::fprintf(stderr, "vuno-sim: cannot open the air's TAP device %s: %s\n", options.air_tap.c_str(),
                     error.c_str());
        _exit(launcher::kExitLauncherFailed);
      }
      air.set_network(air_tap.get());
    }
    // The far end of the host link.
    std::unique_ptr<world::hostlink::HostModel> host_model;
    std::unique_ptr<world::hostlink::HostTapBridge> host_tap;
    std::unique_ptr<world::hostlink::SocketEndpoint> host_socket;
    if (options.host == launcher::Options::Host::Model) {
      world::hostlink::HostModelOptions host_options;
      // A green light once the host is there.
      const auto green = host_intercom::status_lights::run_preset(host_intercom::status_lights::Preset::StaticColor,
                                                                  {0x00, 0xFF, 0x00});
      host_options.light_at_sync.assign(green.begin(), green.end());
      // BLE up with a few values to mirror; the central's writes are reported.
      host_options.ble_values = host_intercom::ble::default_values();
      host_options.report = [&notes](host_intercom::Time, const std::string &line) {
        const std::string note = "host: " + line + "\n";
        notes.put(note.data(), note.size());
      };
      // Wi-Fi: Init, Scan and a join of the default network.
      host_options.wifi.enabled = true;
      host_options.wifi.ssid = kHomeSsid;
      host_options.wifi.passphrase = kHomePassphrase;
      // Matter: the Initialization once the device has opened channel 8.
      host_options.matter.emplace();
      if (!options.host_tap.empty()) {
        host_options.wifi.frame_sink = [&host_tap](const std::vector<uint8_t> &frame) {
          if (host_tap) host_tap->to_tap(frame);
        };
      }
      host_model = world::hostlink::attach_host_model(chip, std::move(host_options));
      if (!options.host_tap.empty()) {
        host_tap = std::make_unique<world::hostlink::HostTapBridge>(*host_model);
        if (!host_tap->open(options.host_tap, &error)) {
          std::fprintf(stderr, "vuno-sim: cannot open the host's TAP device %s: %s\n", options.host_tap.c_str(),
                       error.c_str());
          _exit(launcher::kExitLauncherFailed);
        }
      }
    } else if (options.host == launcher::Options::Host::Socket) {
      host_socket = world::hostlink::attach_socket_endpoint(chip, options.host_socket_path, &error);
      if (!host_socket) {
        std::fprintf(stderr, "vuno-sim: cannot open the host socket %s: %s\n", options.host_socket_path.c_str(),
                     error.c_str());
        _exit(launcher::kExitLauncherFailed);
      }
      std::fprintf(stderr, "vuno-sim: host link on %s\n", host_socket->path().c_str());
    }  // No host: nothing drives the device's CTS pad.
    // The BLE air with a phone-like central that a person drives ("ble ...").
    world::ble::Air ble_air;
    world::ble::Phone phone(ble_air, [&notes](const std::string &line) {
      const std::string note = line + "\n";
      notes.put(note.data(), note.size());
    });
    if (options.control) std::thread(read_commands, &board, &air, &phone, host_model.get(), &notes).detach();
    if (options.run_for_ms != 0) vcore_event_at(options.run_for_ms * 1000000u, end_run, nullptr);
    world::install_fault_signals();

    const vcore_run_result result = vcore_run(reset_handler, nullptr);
    if (result == VCORE_RUN_HALTED) {
      // The console's line still sends what it holds once the core stops.
      chip.chip().uart_line(vchip::siwx917::Chip::kUlpUart).drain_after_halt();
      code = launcher::kExitDeviceHalted;
      const std::string note = std::string("vuno-sim: device halted: ") + vcore_halt_reason() + "\n";
      notes.put(note.data(), note.size());
    }
    if (!options.trace_path.empty() && !write_trace(trace)) {
      const std::string note = "vuno-sim: cannot write the trace to " + options.trace_path + "\n";
      notes.put(note.data(), note.size());
      code = launcher::kExitLauncherFailed;
    }
    console.close();
    controller_socket.reset();  // its socket file goes with it
    notes.finish();
    // The command reader may still wait on stdin and use the board, and the
    // halted contexts are parked: leave without unwinding them.
    std::fflush(nullptr);
    _exit(code);
  }
}
