// The network manager's profiles and credentials.
#include <string.h>

#include "driver_threads.h"
#include "nwp_link.h"
#include "sl_net.h"

namespace {

// Ids index the tables directly, so profile ids 0 and 1 are valid and 2 is refused.
constexpr size_t kProfiles = 2;
constexpr size_t kCredentials = 4;

// `set` tells a stored profile from an untouched slot. The tables have static storage, so each
// slot starts zeroed and therefore unset.
struct StoredProfile {
  bool set;
  sl_net_wifi_client_profile_t profile;
};

struct StoredCredential {
  bool set;
  sl_net_credential_type_t type;
  uint32_t length;
  uint8_t bytes[SL_NET_CREDENTIAL_MAX_LENGTH];
};

StoredProfile profiles[kProfiles];
StoredCredential credentials[kCredentials];

// Writes through a volatile pointer so the compiler may not drop the clearing as a dead store, as
// it may with a plain memset.
void wipe(void *data, size_t size) {
  volatile uint8_t *bytes = static_cast<volatile uint8_t *>(data);
  while (size-- != 0) *bytes++ = 0;
}

bool wifi_client(sl_net_interface_t interface) {
  return SL_NET_INTERFACE_TYPE(interface) == SL_NET_WIFI_CLIENT_INTERFACE;
}

}  // namespace

sl_status_t sl_net_set_profile(sl_net_interface_t interface, sl_net_profile_id_t profile_id,
                               const sl_net_profile_t *profile) {
  if (profile == nullptr) return SL_STATUS_NULL_POINTER;
  if (!wifi_client(interface)) return SL_STATUS_NOT_SUPPORTED;
  if (profile_id >= kProfiles) return SL_STATUS_INVALID_PARAMETER;
  sl_status_t answer;
  // False does not imply an error: `answer` may be SL_STATUS_OK, and the call then reports success
  // with the slot unchanged.
  if (!nwp_admitted(NwpCommand::NetSetProfile, &answer)) return answer;
  driver_lock();
  profiles[profile_id] = {true, *profile};
  driver_unlock();
  return SL_STATUS_OK;
}

sl_status_t sl_net_get_profile(sl_net_interface_t interface, sl_net_profile_id_t profile_id,
                               sl_net_profile_t *profile) {
  if (profile == nullptr) return SL_STATUS_NULL_POINTER;
  if (!wifi_client(interface)) return SL_STATUS_NOT_SUPPORTED;
  if (profile_id >= kProfiles) return SL_STATUS_INVALID_PARAMETER;
  sl_status_t answer;
  if (!nwp_admitted(NwpCommand::NetGetProfile, &answer)) return answer;
  driver_lock();
  // Copies the slot under the lock, so the check and the copy to the caller below work on one
  // consistent snapshot after the unlock.
  const StoredProfile stored = profiles[profile_id];
  driver_unlock();
  if (!stored.set) return SL_STATUS_NOT_FOUND;
  *profile = stored.profile;
  return SL_STATUS_OK;
}

sl_status_t sl_net_set_credential(sl_net_credential_id_t id, sl_net_credential_type_t type, const void *credential,
                                  uint32_t length) {
  // Null is accepted with length 0, which stores an empty credential: the slot counts as set.
  if (credential == nullptr && length != 0) return SL_STATUS_NULL_POINTER;
  if (id == SL_NET_NO_CREDENTIAL_ID || id >= kCredentials) return SL_STATUS_INVALID_PARAMETER;
  if (type != SL_NET_WIFI_PSK && type != SL_NET_WIFI_PMK && type != SL_NET_WIFI_WEP) {
    return SL_STATUS_INVALID_PARAMETER;
  }
  // Guards the memcpy below, whose target is a fixed array of this size.
  if (length > SL_NET_CREDENTIAL_MAX_LENGTH) return SL_STATUS_INVALID_PARAMETER;
  sl_status_t answer;
  if (!nwp_admitted(NwpCommand::NetSetCredential, &answer)) return answer;
  driver_lock();
  StoredCredential &stored = credentials[id];
  // Clears the full slot first, so a shorter credential leaves nothing of a longer one: after 20
  // bytes, then 8, bytes 8 to 19 are zero.
  wipe(&stored, sizeof stored);
  stored.set = true;
  stored.type = type;
  stored.length = length;
  if (length != 0) memcpy(stored.bytes, credential, length);
  driver_unlock();
  return SL_STATUS_OK;
}

// Reads the table only, without asking the network processor for admission. `out` must hold
// SL_NET_CREDENTIAL_MAX_LENGTH bytes, as the incoming `*length` is not looked at. When nothing is
// found, the outputs stay untouched.
sl_status_t sli_net_get_credential(sl_net_credential_id_t id, sl_net_credential_type_t *type, uint8_t *out,
                                   uint32_t *length) {
  if (id == SL_NET_NO_CREDENTIAL_ID || id >= kCredentials) return SL_STATUS_NOT_FOUND;
  driver_lock();
  const StoredCredential &stored = credentials[id];
  // Taken as a copy because `stored` refers into the shared table and must not be read after the
  // unlock.
  const bool set = stored.set;
  if (set) {
    *type = stored.type;
    *length = stored.length;
    memcpy(out, stored.bytes, stored.length);
  }
  driver_unlock();
  return set ? SL_STATUS_OK : SL_STATUS_NOT_FOUND;
}
