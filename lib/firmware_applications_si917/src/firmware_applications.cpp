// The service and start-hook tables, in start order. Each service and hook
// adds its row here when it lands.
#include "firmware_applications/startup.h"

namespace {

// No service exists yet. (A C++ array needs a row: the placeholder is not
// counted.)
const TavorinInternalApplication services[] = {
    {nullptr, nullptr, nullptr, 0},
};

// No start hook exists yet.
const TavorinInternalOnStartHook on_system_start[] = {
    {nullptr, 0},
};

}  // namespace

extern "C" {

const TavorinInternalApplication *const TAVORIN_SERVICES = services;
const size_t TAVORIN_SERVICES_COUNT = 0;
const TavorinInternalOnStartHook *const TAVORIN_ON_SYSTEM_START = on_system_start;
const size_t TAVORIN_ON_SYSTEM_START_COUNT = 0;

}  // extern "C"
