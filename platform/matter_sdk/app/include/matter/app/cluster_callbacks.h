// The cluster servers' command callbacks that a generated dispatcher calls
// with the decoded fields. Each answers whether it handled the command (it
// has then added its status or response); false makes the dispatcher
// answer InvalidCommand.
//
// Loop thread only; NOT interrupt-safe.
#pragma once

#include "matter/app/cluster_objects.h"
#include "matter/app/interaction_model.h"


// Builds the shared signature of the command handlers below, which sit in the global namespace so
// that generated code can link to them by name alone. The cluster and command arguments select the
// payload type: OnOff with Off gives Clusters::OnOff::Commands::Off::DecodableType, and a pair
// without such a type does not compile. A handler gets its fields as a const reference, answers
// through commandObj, and reports by its return value whether it did. The macro ends without a
// semicolon, so it can also head a definition. The plain functions at the end take no command and
// follow the life of a cluster on an endpoint.
#define MATTER_COMMAND_CALLBACK(name, cluster, command)                                           \
  bool name(chip::app::CommandHandler *commandObj, const chip::app::ConcreteCommandPath &commandPath, \
            const chip::app::Clusters::cluster::Commands::command::DecodableType &commandData)

MATTER_COMMAND_CALLBACK(emberAfIdentifyClusterIdentifyCallback, Identify, Identify);
MATTER_COMMAND_CALLBACK(emberAfIdentifyClusterTriggerEffectCallback, Identify, TriggerEffect);

MATTER_COMMAND_CALLBACK(emberAfGroupsClusterAddGroupCallback, Groups, AddGroup);
MATTER_COMMAND_CALLBACK(emberAfGroupsClusterViewGroupCallback, Groups, ViewGroup);
// The groupList field is a TLV reader, and walking it moves its position, so a handler needs its
// own copy because commandData is const.
MATTER_COMMAND_CALLBACK(emberAfGroupsClusterGetGroupMembershipCallback, Groups, GetGroupMembership);
MATTER_COMMAND_CALLBACK(emberAfGroupsClusterRemoveGroupCallback, Groups, RemoveGroup);
MATTER_COMMAND_CALLBACK(emberAfGroupsClusterRemoveAllGroupsCallback, Groups, RemoveAllGroups);
// Its DecodableType is an alias of AddGroup's, so both callbacks have the same signature and the
// compiler cannot notice if the two are swapped.
MATTER_COMMAND_CALLBACK(emberAfGroupsClusterAddGroupIfIdentifyingCallback, Groups, AddGroupIfIdentifying);

MATTER_COMMAND_CALLBACK(emberAfOnOffClusterOffCallback, OnOff, Off);
MATTER_COMMAND_CALLBACK(emberAfOnOffClusterOnCallback, OnOff, On);
MATTER_COMMAND_CALLBACK(emberAfOnOffClusterToggleCallback, OnOff, Toggle);
MATTER_COMMAND_CALLBACK(emberAfOnOffClusterOffWithEffectCallback, OnOff, OffWithEffect);
MATTER_COMMAND_CALLBACK(emberAfOnOffClusterOnWithRecallGlobalSceneCallback, OnOff, OnWithRecallGlobalScene);
// Times are in tenths of a second, so an onTime of 300 means 30 seconds.
MATTER_COMMAND_CALLBACK(emberAfOnOffClusterOnWithTimedOffCallback, OnOff, OnWithTimedOff);

MATTER_COMMAND_CALLBACK(emberAfOperationalCredentialsClusterAttestationRequestCallback, OperationalCredentials,
                        AttestationRequest);
MATTER_COMMAND_CALLBACK(emberAfOperationalCredentialsClusterCertificateChainRequestCallback, OperationalCredentials,
                        CertificateChainRequest);
// isForUpdateNOC is Optional, so an absent field must be told apart from a false one before its
// value is read.
MATTER_COMMAND_CALLBACK(emberAfOperationalCredentialsClusterCSRRequestCallback, OperationalCredentials, CSRRequest);
MATTER_COMMAND_CALLBACK(emberAfOperationalCredentialsClusterAddNOCCallback, OperationalCredentials, AddNOC);
MATTER_COMMAND_CALLBACK(emberAfOperationalCredentialsClusterUpdateNOCCallback, OperationalCredentials, UpdateNOC);
MATTER_COMMAND_CALLBACK(emberAfOperationalCredentialsClusterUpdateFabricLabelCallback, OperationalCredentials,
                        UpdateFabricLabel);
MATTER_COMMAND_CALLBACK(emberAfOperationalCredentialsClusterRemoveFabricCallback, OperationalCredentials,
                        RemoveFabric);
MATTER_COMMAND_CALLBACK(emberAfOperationalCredentialsClusterAddTrustedRootCertificateCallback, OperationalCredentials,
                        AddTrustedRootCertificate);

MATTER_COMMAND_CALLBACK(emberAfGeneralDiagnosticsClusterTestEventTriggerCallback, GeneralDiagnostics, TestEventTrigger);
MATTER_COMMAND_CALLBACK(emberAfGeneralDiagnosticsClusterTimeSnapshotCallback, GeneralDiagnostics, TimeSnapshot);

MATTER_COMMAND_CALLBACK(emberAfAdministratorCommissioningClusterOpenCommissioningWindowCallback,
                        AdministratorCommissioning, OpenCommissioningWindow);
MATTER_COMMAND_CALLBACK(emberAfAdministratorCommissioningClusterRevokeCommissioningCallback, AdministratorCommissioning,
                        RevokeCommissioning);

MATTER_COMMAND_CALLBACK(emberAfGroupKeyManagementClusterKeySetWriteCallback, GroupKeyManagement, KeySetWrite);
MATTER_COMMAND_CALLBACK(emberAfGroupKeyManagementClusterKeySetReadCallback, GroupKeyManagement, KeySetRead);
// Shares KeySetRead's payload type, a lone key set id, so only the function name separates reading
// from removing.
MATTER_COMMAND_CALLBACK(emberAfGroupKeyManagementClusterKeySetRemoveCallback, GroupKeyManagement, KeySetRemove);
MATTER_COMMAND_CALLBACK(emberAfGroupKeyManagementClusterKeySetReadAllIndicesCallback, GroupKeyManagement,
                        KeySetReadAllIndices);

// The cluster servers' own init, attribute-changed and shutdown functions
// that the generated cluster rows name.
void emberAfIdentifyClusterServerInitCallback(chip::EndpointId endpoint);
// Takes a full attribute path, not just an endpoint, so one function can serve all the cluster's
// attributes and must look at the attribute id itself.
void MatterIdentifyClusterServerAttributeChangedCallback(const chip::app::ConcreteAttributePath &path);
void emberAfGroupsClusterServerInitCallback(chip::EndpointId endpoint);
void emberAfOnOffClusterServerInitCallback(chip::EndpointId endpoint);
void MatterOnOffClusterServerShutdownCallback(chip::EndpointId endpoint);
