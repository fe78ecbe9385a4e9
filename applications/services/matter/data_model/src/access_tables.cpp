// The privilege exceptions: everything else reads with View, writes and
// invokes with Operate.
#include "matter/app/cluster_ids.h"
#include "matter_data_model.h"

namespace matter_data_model {

namespace {

using chip::Access::Privilege;
using chip::app::AccessPrivilegeEntry;
using namespace chip::app::Clusters;

// Lists the paths whose required privilege differs from the default, in one table for each kind of
// access: attribute reads, attribute writes, command invokes and event reads. A row pairs a
// cluster id with an attribute, command or event id. A path without a row falls back to the
// default, so leaving one out lowers the requirement instead of blocking access. The tables are
// published as pointer and count, and endpoint_config.cpp puts them into the model.
constexpr Privilege kManage = Privilege::kManage;
constexpr Privilege kAdminister = Privilege::kAdminister;

const AccessPrivilegeEntry kReadAttribute[] = {
    {AccessControl::Id, 0x0000, kAdminister},
    {AccessControl::Id, 0x0001, kAdminister},
    {OperationalCredentials::Id, 0x0000, kAdminister},
};

// Writes are separate from reads: Basic Information 0x0006 needs Administer to write but has no
// row in the read table, so View is enough to read it.
const AccessPrivilegeEntry kWriteAttribute[] = {
    {OnOff::Id, 0x4003, kManage},
    {AccessControl::Id, 0x0000, kAdminister},
    {AccessControl::Id, 0x0001, kAdminister},
    {BasicInformation::Id, 0x0005, kManage},
    {BasicInformation::Id, 0x0006, kAdminister},
    {BasicInformation::Id, 0x0010, kManage},
    {GeneralCommissioning::Id, 0x0000, kAdminister},
    {GroupKeyManagement::Id, 0x0000, kManage},
};

// Groups 0x01 and 0x02 have no row and so need just Operate, while the other four Groups commands
// need Manage.
const AccessPrivilegeEntry kInvokeCommand[] = {
    {Identify::Id, 0x00, kManage},
    {Identify::Id, 0x40, kManage},
    {Groups::Id, 0x00, kManage},
    {Groups::Id, 0x03, kManage},
    {Groups::Id, 0x04, kManage},
    {Groups::Id, 0x05, kManage},
    {GeneralCommissioning::Id, 0x00, kAdminister},
    {GeneralCommissioning::Id, 0x02, kAdminister},
    {GeneralCommissioning::Id, 0x04, kAdminister},
    {GeneralDiagnostics::Id, 0x00, kManage},
    {AdministratorCommissioning::Id, 0x00, kAdminister},
    {AdministratorCommissioning::Id, 0x02, kAdminister},
    {OperationalCredentials::Id, 0x00, kAdminister},
    {OperationalCredentials::Id, 0x02, kAdminister},
    {OperationalCredentials::Id, 0x04, kAdminister},
    {OperationalCredentials::Id, 0x06, kAdminister},
    {OperationalCredentials::Id, 0x07, kAdminister},
    {OperationalCredentials::Id, 0x09, kAdminister},
    {OperationalCredentials::Id, 0x0A, kAdminister},
    {OperationalCredentials::Id, 0x0B, kAdminister},
    {GroupKeyManagement::Id, 0x00, kAdminister},
    {GroupKeyManagement::Id, 0x01, kAdminister},
    {GroupKeyManagement::Id, 0x03, kAdminister},
    {GroupKeyManagement::Id, 0x04, kAdminister},
};

const AccessPrivilegeEntry kReadEvent[] = {
    {AccessControl::Id, 0x00, kAdminister},
    {AccessControl::Id, 0x01, kAdminister},
    {AccessControl::Id, 0x02, kAdminister},
};

// Taking the array by reference lets N follow the number of rows, so adding a row needs no count
// to be changed.
template <size_t N>
constexpr chip::app::GeneratedTable<AccessPrivilegeEntry> Table(const AccessPrivilegeEntry (&entries)[N]) {
  return {entries, N};
}

}  // namespace

// A const object at namespace scope has internal linkage in C++; `extern` here is what lets
// endpoint_config.cpp link to it.
extern const chip::app::GeneratedTable<AccessPrivilegeEntry> GeneratedAccessReadAttribute = Table(kReadAttribute);
extern const chip::app::GeneratedTable<AccessPrivilegeEntry> GeneratedAccessWriteAttribute = Table(kWriteAttribute);
extern const chip::app::GeneratedTable<AccessPrivilegeEntry> GeneratedAccessInvokeCommand = Table(kInvokeCommand);
extern const chip::app::GeneratedTable<AccessPrivilegeEntry> GeneratedAccessReadEvent = Table(kReadEvent);

}  // namespace matter_data_model
