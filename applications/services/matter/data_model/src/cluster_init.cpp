// The cluster-init hook: each of the device's clusters has its own
// per-cluster hook, all empty (the cluster servers start through the
// server init functions their table rows name).
#include "matter/app/cluster_ids.h"
#include "matter/app/generated.h"

using chip::EndpointId;
using namespace chip::app::Clusters;

// Routes a cluster-init call to the hook of the cluster it names, passing the endpoint along. The
// hooks do nothing, so the call currently has no effect for any cluster; they are places where
// start-up work for a single cluster can be added.
void emberAfIdentifyClusterInitCallback(EndpointId) {}
void emberAfGroupsClusterInitCallback(EndpointId) {}
void emberAfOnOffClusterInitCallback(EndpointId) {}
void emberAfDescriptorClusterInitCallback(EndpointId) {}
void emberAfAccessControlClusterInitCallback(EndpointId) {}
void emberAfBasicInformationClusterInitCallback(EndpointId) {}
void emberAfGeneralCommissioningClusterInitCallback(EndpointId) {}
void emberAfGeneralDiagnosticsClusterInitCallback(EndpointId) {}
void emberAfAdministratorCommissioningClusterInitCallback(EndpointId) {}
void emberAfOperationalCredentialsClusterInitCallback(EndpointId) {}
void emberAfGroupKeyManagementClusterInitCallback(EndpointId) {}

// The choice depends on the cluster id alone. Descriptor exists on endpoints 0 and 1, so its hook
// can be reached for both and must use its argument to tell them apart. A cluster added to the
// tables needs a case here before a hook of its own can run.
void emberAfClusterInitCallback(EndpointId endpoint, chip::ClusterId cluster) {
  switch (cluster) {
    case Identify::Id:
      return emberAfIdentifyClusterInitCallback(endpoint);
    case Groups::Id:
      return emberAfGroupsClusterInitCallback(endpoint);
    case OnOff::Id:
      return emberAfOnOffClusterInitCallback(endpoint);
    case Descriptor::Id:
      return emberAfDescriptorClusterInitCallback(endpoint);
    case AccessControl::Id:
      return emberAfAccessControlClusterInitCallback(endpoint);
    case BasicInformation::Id:
      return emberAfBasicInformationClusterInitCallback(endpoint);
    case GeneralCommissioning::Id:
      return emberAfGeneralCommissioningClusterInitCallback(endpoint);
    case GeneralDiagnostics::Id:
      return emberAfGeneralDiagnosticsClusterInitCallback(endpoint);
    case AdministratorCommissioning::Id:
      return emberAfAdministratorCommissioningClusterInitCallback(endpoint);
    case OperationalCredentials::Id:
      return emberAfOperationalCredentialsClusterInitCallback(endpoint);
    case GroupKeyManagement::Id:
      return emberAfGroupKeyManagementClusterInitCallback(endpoint);
    // An id without a hook is ignored silently; nothing is reported to the caller.
    default:
      return;
  }
}
