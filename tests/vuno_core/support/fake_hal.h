// The hardware-layer calls the core runtime makes (vuno/hal_calls.h), as the
// runtime's unit tests define them: the chip's heap region, a settable
// interrupt-name table, the virtual core's cycle counter, and a crash hook
// that records what the crash routine asked for.
#pragma once

#include <cstdint>
#include <string>

namespace fake_hal {

// The chip's heap region: 204,956 bytes starting 4 bytes past an 8-byte
// boundary.
constexpr uint32_t kHeapRegionBytes = 204956;
uintptr_t heap_region_start();

// The run calls these: before a run the observations (crash hook called,
// fault datum) are cleared; after it the settings go back to the chip's
// answers (no names, no tracking, halt on crash, an empty flash).
void clear_observations();
void reset_settings();

void set_interrupt_name(uint8_t exception_number, const char *name);
void set_heap_track_mode(int mode);
// What vuno_crash_handler answers (false: halt, as on this target).
void set_crash_reboots(bool reboot);
// The flash range the crash routine compares its message with (both ends
// included; empty, 0 to 0, by default).
void set_flash_range(uint32_t base, uint32_t free_end);
// The fault datum handed to vuno_hal_nvm_set_fault_data, or "" if none.
std::string fault_data();
bool crash_handler_called();

}  // namespace fake_hal
