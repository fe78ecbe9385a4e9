// Forward declaration of the runtime's growable string, for headers that
// only pass it through.
#pragma once

#ifdef __cplusplus
extern "C" {
#endif

typedef struct VunoString VunoString;

#ifdef __cplusplus
}
#endif
