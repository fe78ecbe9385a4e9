// Result of every network-processor SDK call: 0 is success, anything else an
// error. The generic values are shared by all SDK families; the values at
// the end are the network processor's own answers.
#pragma once

#include <stdint.h>

typedef uint32_t sl_status_t;

#define SL_STATUS_OK ((sl_status_t)0x0000)
#define SL_STATUS_FAIL ((sl_status_t)0x0001)
#define SL_STATUS_INVALID_STATE ((sl_status_t)0x0002)
#define SL_STATUS_NOT_READY ((sl_status_t)0x0003)
#define SL_STATUS_BUSY ((sl_status_t)0x0004)
#define SL_STATUS_IN_PROGRESS ((sl_status_t)0x0005)
#define SL_STATUS_TIMEOUT ((sl_status_t)0x0007)
#define SL_STATUS_NOT_FOUND ((sl_status_t)0x000C)
#define SL_STATUS_NOT_SUPPORTED ((sl_status_t)0x000F)
#define SL_STATUS_NOT_INITIALIZED ((sl_status_t)0x0011)
#define SL_STATUS_ALREADY_INITIALIZED ((sl_status_t)0x0012)
#define SL_STATUS_WOULD_OVERFLOW ((sl_status_t)0x001D)
#define SL_STATUS_INVALID_PARAMETER ((sl_status_t)0x0021)
#define SL_STATUS_NULL_POINTER ((sl_status_t)0x0022)

// Wi-Fi: a scan cannot run in the station's present state.
#define SL_STATUS_SI91X_SCAN_NOT_POSSIBLE ((sl_status_t)0x10002)
// Wi-Fi: no access point of the name (and BSSID, channel) is in range.
#define SL_STATUS_SI91X_NO_AP_FOUND ((sl_status_t)0x10003)
// Wi-Fi: the access point rejected the pass phrase.
#define SL_STATUS_SI91X_AUTHENTICATION_FAILURE ((sl_status_t)0x10008)
// Wi-Fi: the access point's security is not the one asked for.
#define SL_STATUS_SI91X_SECURITY_MISMATCH ((sl_status_t)0x10028)

// The TRNG has no fresh entropy for this draw yet; drawing again succeeds.
#define SL_STATUS_TRNG_DUPLICATE_ENTROPY ((sl_status_t)0x0B62)
// This network processor's crypto engine cannot wrap keys.
#define SL_STATUS_SI91X_KEY_WRAP_UNAVAILABLE ((sl_status_t)0x1CCA1)
