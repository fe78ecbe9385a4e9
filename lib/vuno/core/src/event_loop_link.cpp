// The notify half of the event-loop link (see vuno/event_loop_link.h). It
// lives apart from the event loop so that every subscribable object can be
// built and used on its own; the slots are filled only by the event loop.
#include "vuno/event_loop_link.h"

#include "vuno/check.h"
#include "vuno/kernel.h"

extern "C" {

void vuno_event_loop_link_notify(VunoEventLoopLink *link, VunoEventLoopEvent event) {
  vuno_assert(link != nullptr);
  VunoEventLoopItem *const volatile *slot;
  if ((event & VunoEventLoopEventIn) != 0) {
    slot = &link->item_in;
  } else if ((event & VunoEventLoopEventOut) != 0) {
    slot = &link->item_out;
  } else {
    vuno_crash(VUNO_CRASH_MESSAGE_FATAL);
  }
  // With no loop watching the direction (the common case) there is nothing
  // to do, and the critical section is skipped: a slot is one word, and a
  // loop that fills it afterwards reads the object's level itself when it
  // subscribes, just as if this call had run its section first. A filled
  // slot is read again inside the section, where it cannot change.
  if (*slot == nullptr) return;
  __VunoCriticalInfo critical = __vuno_critical_enter();
  VunoEventLoopItem *item = *slot;
  if (item != nullptr) vuno_event_loop_item_notify(item);
  __vuno_critical_exit(critical);
}

}  // extern "C"
