// The notify half of the event-loop link (see vuno/event_loop_link.h). It
// lives apart from the event loop so that every subscribable object can be
// built and used on its own; the slots are filled only by the event loop.
#include "vuno/event_loop_link.h"

#include "vuno/check.h"
#include "vuno/kernel.h"

extern "C" {

void vuno_event_loop_link_notify(VunoEventLoopLink *link, VunoEventLoopEvent event) {
  vuno_assert(link != nullptr);
  __VunoCriticalInfo critical = __vuno_critical_enter();
  if ((event & VunoEventLoopEventIn) != 0) {
    if (link->item_in != nullptr) vuno_event_loop_item_notify(link->item_in);
  } else if ((event & VunoEventLoopEventOut) != 0) {
    if (link->item_out != nullptr) vuno_event_loop_item_notify(link->item_out);
  } else {
    vuno_crash(VUNO_CRASH_MESSAGE_FATAL);
  }
  __vuno_critical_exit(critical);
}

}  // extern "C"
