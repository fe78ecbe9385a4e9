// The service and start-hook tables, in start order. Each service and hook
// adds its row here when it lands.
#include "ble.h"
#include "cli_commands.h"
#include "cli_intercom.h"
#include "firmware_applications/startup.h"
#include "crypto_backup.h"
#include "input.h"
#include "intercom.h"
#include "matter_srv.h"
#include "network.h"
#include "nvm.h"
#include "sl_info.h"
#include "startup_dfu_hook.h"
#include "status_lights.h"
#include "supervisor.h"
#include "tls_crypto.h"
#include "wifi.h"

namespace {

const TavorinInternalApplication services[] = {
    {cli_intercom_srv, "CliIntercomSrv", "cli_intercom", 2048},
    {intercom_srv, "IntercomSrv", "intercom", 2048},
    {input_srv, "InputSrv", "input", 1024},
    {tls_crypto_srv, "TlsCryptoSrv", "tls_crypto", 1024},
    {supervisor_srv, "Supervisor", "supervisor", 2048},
    {wifi_srv, "WifiSrv", "wifi", 4096},
    {status_lights_srv, "StatusLightsSrv", "status_lights", 1024},
    {matter_srv, "MatterSrv", "matter", 8192},
    {ble_srv, "BleSrv", "ble", 4096},
};

const TavorinInternalOnStartHook on_system_start[] = {
    {cli_on_system_start, 512},
    {startup_dfu_hook_on_system_start, 1024},
    {network_on_system_start, 512},
    {crypto_backup_server_init, 1024},
    {nvm_on_system_start, 2560},
    {sl_info_on_system_start, 1024},
};

}  // namespace

extern "C" {

const TavorinInternalApplication *const TAVORIN_SERVICES = services;
const size_t TAVORIN_SERVICES_COUNT = sizeof(services) / sizeof(services[0]);
const TavorinInternalOnStartHook *const TAVORIN_ON_SYSTEM_START = on_system_start;
const size_t TAVORIN_ON_SYSTEM_START_COUNT = sizeof(on_system_start) / sizeof(on_system_start[0]);

}  // extern "C"
