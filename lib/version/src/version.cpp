#include "version/version.h"

#include "version/build_info.h"
#include "vuno/log.h"

namespace {

constexpr Version kRunningImage = {
    VERSION_MAGIC,
    1,
    1,
    VERSION_BUILD_GIT_HASH,
    VERSION_BUILD_GIT_BRANCH,
    VERSION_BUILD_DATE,
    VERSION_BUILD_VERSION,
    64,
    VERSION_BUILD_IS_DIRTY != 0,
    "Official",
    VERSION_BUILD_GIT_ORIGIN,
};

const Version* or_running(const Version* version) {
  return version != nullptr ? version : &kRunningImage;
}

}  // namespace

extern "C" {

const Version* version_get(void) { return &kRunningImage; }

const char* version_get_githash(const Version* version) { return or_running(version)->git_hash; }

const char* version_get_gitbranch(const Version* version) {
  return or_running(version)->git_branch;
}

const char* version_get_builddate(const Version* version) {
  return or_running(version)->build_date;
}

const char* version_get_version(const Version* version) { return or_running(version)->version; }

uint8_t version_get_target(const Version* version) { return or_running(version)->target; }

bool version_get_dirty_flag(const Version* version) {
  return or_running(version)->build_is_dirty;
}

const char* version_get_firmware_origin(const Version* version) {
  return or_running(version)->firmware_origin;
}

const char* version_get_git_origin(const Version* version) {
  return or_running(version)->git_origin;
}

const char* version_get_gitbranchnum(const Version*) { return "0"; }

void tavorin_print_version(const char* target, const Version* version) {
  if (version == nullptr) {
    VUNO_LOG_I("Tavorin", "No build info for %s", target);
    return;
  }
  VUNO_LOG_I("Tavorin",
             "\r\n\t%s version:\t%s\r\n\tBuild date:\t\t%s\r\n\tGit Commit:\t\t%s "
             "(%s)%s\r\n\tGit Branch:\t\t%s",
             target, version->version, version->build_date, version->git_hash,
             version_get_gitbranchnum(version), version->build_is_dirty ? " (dirty)" : "",
             version->git_branch);
}

}  // extern "C"
