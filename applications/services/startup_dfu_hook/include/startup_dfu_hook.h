// The firmware-update warning: a start hook that, when Start is held while
// the device boots (the gesture that asks the host for an update), blinks
// the status light orange for up to 3 s, then shows static red until the
// host link is up, and switches the light off when Start is released or the
// link comes up. Nothing on this processor performs the update. When Start
// is not held it touches nothing and ends.
#pragma once

#ifdef __cplusplus
extern "C" {
#endif

// The hook body, run once on its own hook thread. Without a host it waits
// for ever on the red light. NOT thread-safe (once); NOT interrupt-safe.
void startup_dfu_hook_on_system_start(void);

#ifdef __cplusplus
}
#endif
