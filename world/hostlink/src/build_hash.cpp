// Kept apart so that only this file is rebuilt when the stamp changes.
#include "version/build_info.h"
#include "world_hostlink/host_model.h"

namespace world::hostlink {

const char *build_git_hash() { return VERSION_BUILD_GIT_HASH; }

}  // namespace world::hostlink
