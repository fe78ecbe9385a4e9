// The stack's fatal stops go to the core runtime's crash report.
#include "matter/core/verify.h"
#include "vuno/check.h"

namespace chip {

void chipDie() { vuno_crash("chipDie"); }
void chipAbort() { vuno_crash("chipAbort"); }

}  // namespace chip
