// One hour of virtual time of the firmware image booted as the launcher
// boots it (flash in memory, fast mode), wall time beside its floor in the
// same run:
//   - with the default host model, hearing the device's DMA transfers as
//     runs (the launcher's set-up);
//   - the same with a host that hears every byte on its own (the line
//     modelled byte by byte);
//   - the floor: the same hour with nothing on the host link, so only the
//     firmware's own idle work remains (its link gives up after 2 s).
// The trace hashes of the first two must be equal: the device sees the
// same. Goal: the hour with the host model in at most 0.2 s. Each
// configuration runs in a child process (the firmware's state lives in the
// process); the best of three is kept.
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <memory>

#include "chip_flash.h"
#include "nor_flash.h"
#include "nwp_sim.h"
#include "vchip_siwx917/virtual_chip.h"
#include "vcore.h"
#include "world/debug_console.h"
#include "world_hostlink/host_model.h"

extern "C" int vuno_chip_main(void);

namespace {

constexpr uint64_t kHourNs = 3600ull * 1000000000ull;

enum class Host { Runs, ByteByByte, None };

struct Figure {
  double wall_s = 0;
  unsigned long long trace_hash = 0;
  unsigned long long heard = 0;  // bytes the host heard
  int ok = 0;
};

void reset_handler(void *) {
  vuno_chip_main();
  vcore_finish(0);
}

void end_run(void *) { vcore_finish(0); }

Figure hour(Host host) {
  Figure figure;
  world::DebugConsole console;
  std::string error;
  if (!console.open(world::DebugConsole::Kind::File, "/dev/null", &error)) return figure;
  NorFlash flash(kChipFlashGeometry);
  chip_flash_install(&flash);
  nwp_sim_seed_random(1);
  vcore_reset();
  vcore_set_time_mode(VCORE_TIME_FAST);
  vcore_trace_start(0);
  const auto start = std::chrono::steady_clock::now();
  vcore_run_result result;
  {
    vchip::siwx917::VirtualChip chip(1);
    console.attach(chip.chip().uart_line(vchip::siwx917::Chip::kUlpUart));
    std::unique_ptr<world::hostlink::HostModel> model;
    if (host != Host::None) {
      world::hostlink::HostModelOptions options;
      options.hear_runs_at_once = host == Host::Runs;
      model = world::hostlink::attach_host_model(chip, std::move(options));
    }
    vcore_event_at(kHourNs, end_run, nullptr);
    result = vcore_run(reset_handler, nullptr);
    if (model) figure.heard = model->line().bytes_to_host();
    model.reset();
  }
  figure.wall_s = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  console.close();
  figure.trace_hash = vcore_trace_hash();
  figure.ok = result == VCORE_RUN_FINISHED;
  return figure;
}

// The best of three, each in a child process.
Figure measure(Host host) {
  Figure best;
  for (int i = 0; i < 3; ++i) {
    int fds[2];
    if (pipe(fds) != 0) return best;
    const pid_t child = fork();
    if (child == 0) {
      close(fds[0]);
      const Figure f = hour(host);
      const ssize_t written = write(fds[1], &f, sizeof f);
      _exit(written == static_cast<ssize_t>(sizeof f) ? 0 : 1);
    }
    close(fds[1]);
    Figure f;
    const bool got = read(fds[0], &f, sizeof f) == static_cast<ssize_t>(sizeof f);
    close(fds[0]);
    waitpid(child, nullptr, 0);
    if (!got || !f.ok) return Figure{};
    if (best.ok == 0 || f.wall_s < best.wall_s) best = f;
  }
  return best;
}

}  // namespace

int main() {
  const Figure runs = measure(Host::Runs);
  const Figure bytewise = measure(Host::ByteByByte);
  const Figure floor = measure(Host::None);
  if (!runs.ok || !bytewise.ok || !floor.ok) {
    std::fprintf(stderr, "idle_hour_bench: a run did not finish\n");
    return 1;
  }
  std::printf("idle hour, host model hearing runs: %.3f s wall (goal at most 0.2 s), %llu bytes heard\n", runs.wall_s,
              runs.heard);
  std::printf("idle hour, host model byte by byte: %.3f s wall, %llu bytes heard\n", bytewise.wall_s, bytewise.heard);
  std::printf("floor, nothing on the host link:    %.3f s wall\n", floor.wall_s);
  std::printf("host model over the floor: %.2f (byte by byte %.2f)\n", runs.wall_s / floor.wall_s,
              bytewise.wall_s / floor.wall_s);
  std::printf("trace hash hearing runs %016llx, byte by byte %016llx: %s\n", runs.trace_hash, bytewise.trace_hash,
              runs.trace_hash == bytewise.trace_hash ? "equal" : "DIFFERENT");
  return runs.trace_hash == bytewise.trace_hash && runs.heard == bytewise.heard ? 0 : 1;
}
