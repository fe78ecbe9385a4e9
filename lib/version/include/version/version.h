// The build record of the running image: release, build day, source
// revision and branch, hardware target and origin. The commit hash is also
// the text the host link compares with the host at start-up.
#pragma once

#include <stdbool.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define VERSION_MAGIC 0xBE40

typedef struct {
  uint16_t magic;               // VERSION_MAGIC
  uint8_t major;                // 1
  uint8_t minor;                // 1
  const char* git_hash;         // 8 lower-case hex digits
  const char* git_branch;       // source branch name
  const char* build_date;       // build day, YYYY-MM-DD
  const char* version;          // release name, "r" and the release number
  uint8_t target;               // hardware target number, 64
  bool build_is_dirty;          // built with uncommitted changes
  const char* firmware_origin;  // "Official"
  const char* git_origin;       // source repository address
} Version;

// The running image's record, a constant.
// Thread-safe and interrupt-safe, as are all the getters below.
const Version* version_get(void);

// Field getters; a null `version` means the running image's record.
const char* version_get_githash(const Version* version);
const char* version_get_gitbranch(const Version* version);
const char* version_get_builddate(const Version* version);
const char* version_get_version(const Version* version);
uint8_t version_get_target(const Version* version);
bool version_get_dirty_flag(const Version* version);
const char* version_get_firmware_origin(const Version* version);
const char* version_get_git_origin(const Version* version);

// The branch number, which this build does not track: always "0".
const char* version_get_gitbranchnum(const Version* version);

// Logs the banner of `version` at Info under the tag "Tavorin", `target`
// naming what it describes ("Firmware" at start-up); a null `version` logs
// "No build info for <target>". Thread-safe; not interrupt-safe (logging
// from a thread).
void tavorin_print_version(const char* target, const Version* version);

#ifdef __cplusplus
}
#endif
