// The firmware image booted as the launcher boots it (flash in memory, the
// default host model on the host link, fast mode), run for a few seconds of
// virtual time past "Startup complete"; then the heap in use is printed, so
// that its growth is followed as services land (with the peak, the least
// free the heap has ever been).
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "chip_flash.h"
#include "nor_flash.h"
#include "nwp_sim.h"
#include "vchip_siwx917/virtual_chip.h"
#include "vcore.h"
#include "vuno/heap.h"
#include "world/debug_console.h"
#include "world_hostlink/host_model.h"

extern "C" int vuno_chip_main(void);

namespace {

constexpr uint64_t kRunNs = 5000ull * 1000000ull;  // boot takes well under a second

void reset_handler(void *) {
  vuno_chip_main();
  vcore_finish(0);
}

void end_run(void *) { vcore_finish(0); }

std::string read_file(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

}  // namespace

int main() {
  const std::string console_path = "/tmp/boot_heap_bench_console_" + std::to_string(getpid()) + ".txt";
  world::DebugConsole console;
  std::string error;
  if (!console.open(world::DebugConsole::Kind::File, console_path, &error)) {
    std::fprintf(stderr, "boot_heap_bench: %s\n", error.c_str());
    return 2;
  }
  NorFlash flash(kChipFlashGeometry);
  chip_flash_install(&flash);
  nwp_sim_seed_random(1);
  vcore_reset();
  vcore_set_time_mode(VCORE_TIME_FAST);

  vcore_run_result result;
  {
    vchip::siwx917::VirtualChip chip(1);
    console.attach(chip.chip().uart_line(vchip::siwx917::Chip::kUlpUart));
    auto host = world::hostlink::attach_host_model(chip);
    vcore_event_at(kRunNs, end_run, nullptr);
    result = vcore_run(reset_handler, nullptr);
    console.close();
  }
  const std::string text = read_file(console_path);
  std::remove(console_path.c_str());
  int code = 0;
  if (result != VCORE_RUN_FINISHED || text.find("Startup complete") == std::string::npos) {
    std::fprintf(stderr, "boot_heap_bench: the device did not boot (%s)\n%s", vcore_halt_reason(), text.c_str());
    code = 1;
  } else {
    const size_t total = memmgr_get_total_heap();
    const size_t in_use = total - memmgr_get_free_heap();
    const size_t peak = total - memmgr_get_minimum_free_heap();
    std::printf("heap in use after boot: %zu of %zu bytes (%.1f %%), peak %zu bytes\n", in_use, total,
                100.0 * (double)in_use / (double)total, peak);
  }
  // The booted image's statics are the device's RAM, left as the run ended
  // (the Matter stack's endpoints still open among them): leave without
  // running host destructors over them, as the launcher does.
  std::fflush(nullptr);
  _exit(code);
}
