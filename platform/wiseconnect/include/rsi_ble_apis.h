// The network processor's BLE controller and host stack as the firmware
// calls it: GAP (name, addresses, advertising, accept list, PHY and data
// length), the GATT server (services and attributes built by the caller,
// values, notifications and indications, answers to writes), the Security
// Manager (pairing response, LTK reply, IRK, resolving list and privacy)
// and the registration of the event callbacks.
//
// Results are SDK statuses in a signed word; 0 is success. Besides the
// rules of sl_wifi.h (SL_STATUS_NOT_INITIALIZED while the network
// processor is off, SL_STATUS_TIMEOUT when it does not answer), a call
// about a central answers RSI_ERROR_BLE_NOT_CONNECTED when none is
// connected under that address, and a bad argument
// SL_STATUS_INVALID_PARAMETER.
//
// Callbacks run on the driver's event thread "si91x_async_rx_event", one
// at a time, in the order the network processor raised them; the event
// structure is valid only during the call.
//
// Every call: thread-safe (the driver serialises commands); NOT
// interrupt-safe (each waits for the network processor's answer).
#pragma once

#include <stdint.h>

#include "rsi_bt_common_apis.h"

#ifdef __cplusplus
extern "C" {
#endif

#define RSI_DEV_ADDR_LEN 6
#define RSI_BLE_MAX_ADV_DATA 31
#define RSI_BLE_MAX_ATT_VALUE 240
#define RSI_BLE_MAX_LOCAL_NAME 16

// Network-processor answers of the BLE family.
#define RSI_ERROR_BLE_NOT_CONNECTED ((int32_t)0x4E0C)     // no link to that central (also: retry a PHY request)
#define RSI_ERROR_BLE_INVALID_HANDLE ((int32_t)0x4A01)    // no attribute with that handle
#define RSI_ERROR_BLE_ATT_TOO_LONG ((int32_t)0x4A0D)      // value longer than the attribute holds
#define RSI_ERROR_BLE_BUSY ((int32_t)0x4E01)              // advertising already on / a procedure runs
#define RSI_ERROR_BLE_LIST_FULL ((int32_t)0x4E07)         // accept or resolving list full
#define RSI_ERROR_BLE_NO_WRITE_PENDING ((int32_t)0x4A0F)  // answer to a write that does not wait
#define RSI_ERROR_BLE_ATT_CMD_IN_PROGRESS ((int32_t)-39)  // an indication still waits for its confirmation

// Advertising event types, filter policies and own-address types.
#define RSI_BLE_ADV_TYPE_CONNECTABLE_UNDIRECTED 0x80
#define RSI_BLE_ADV_FILTER_ANY 0
#define RSI_BLE_ADV_FILTER_ACCEPT_LIST 3  // scan and connect requests from the accept list only
#define RSI_BLE_OWN_ADDR_PUBLIC 0
#define RSI_BLE_OWN_ADDR_RANDOM 1
#define RSI_BLE_OWN_ADDR_RPA_OR_RANDOM 3  // resolvable private, else the random identity

// Address types of a peer.
#define RSI_BLE_ADDR_PUBLIC 0
#define RSI_BLE_ADDR_RANDOM 1

// GATT write events: the kind of PDU that carried the value.
#define RSI_BLE_WRITE_CMD 1          // write without response (the NWP stored it)
#define RSI_BLE_WRITE_REQUEST 2      // write that waits for rsi_ble_gatt_write_response
#define RSI_BLE_WRITE_NOTIFY 3       // notification received (client role)
#define RSI_BLE_WRITE_INDICATION 4   // indication received (client role)

// Attribute configuration bits of rsi_ble_add_attribute.
#define RSI_BLE_ATT_MAINTAINED_IN_HOST 0x01  // reads of the value go to the firmware (not supported here)
#define RSI_BLE_ATT_WRITE_TO_HOST 0x10       // writes of the value are reported to the firmware

// Resolving-list operations.
#define RSI_BLE_RESOLVLIST_ADD 1
#define RSI_BLE_RESOLVLIST_REMOVE 2
#define RSI_BLE_RESOLVLIST_CLEAR 3

// ATT error codes for rsi_ble_att_error_response.
#define RSI_BLE_ATT_ERROR_WRITE_NOT_PERMITTED 0x03
#define RSI_BLE_ATT_ERROR_INSUFFICIENT_AUTHENTICATION 0x05
#define RSI_BLE_ATT_ERROR_INVALID_ATTRIBUTE_LENGTH 0x0D
#define RSI_BLE_ATT_ERROR_INSUFFICIENT_ENCRYPTION 0x0F
#define RSI_BLE_ATT_ERROR_INSUFFICIENT_RESOURCES 0x11
#define RSI_BLE_ATT_OPCODE_WRITE_REQUEST 0x12

// A UUID: size 2 (val.val16) or 16 (val.val128).
typedef struct {
  uint32_t data1;
  uint16_t data2;
  uint16_t data3;
  uint8_t data4[8];
} uuid128_t;

typedef struct {
  uint8_t size;
  uint8_t reserved[3];
  union {
    uint16_t val16;
    uint32_t val32;
    uuid128_t val128;
  } val;
} uuid_t;

// --- Requests and answers --------------------------------------------------------

typedef struct {
  uint8_t status;  // 1 start
  uint8_t adv_type;
  uint8_t filter_type;
  uint8_t direct_addr_type;
  uint8_t direct_addr[RSI_DEV_ADDR_LEN];
  uint16_t adv_int_min;  // units of 0.625 ms
  uint16_t adv_int_max;
  uint8_t own_addr_type;
  uint8_t adv_channel_map;
} rsi_ble_req_adv_t;

typedef struct {
  void *serv_handler;
  uint16_t start_handle;
} rsi_ble_resp_add_serv_t;

typedef struct {
  void *serv_handler;
  uint16_t handle;
  uint16_t config_bitmap;
  uuid_t att_uuid;
  uint8_t property;
  uint16_t data_len;  // at most RSI_BLE_MAX_ATT_VALUE
  uint8_t data[RSI_BLE_MAX_ATT_VALUE];
} rsi_ble_req_add_att_t;

typedef struct {
  uint16_t handle;
  uint16_t data_len;
  uint8_t data[RSI_BLE_MAX_ATT_VALUE];
} rsi_ble_resp_local_att_value_t;

// --- Events ----------------------------------------------------------------------

typedef struct {
  uint8_t report_type;
  uint8_t remote_addr_type;
  uint8_t remote_dev_addr[RSI_DEV_ADDR_LEN];
  uint8_t adv_data_len;
  uint8_t adv_data[RSI_BLE_MAX_ADV_DATA];
  int8_t rssi;
} rsi_ble_event_adv_report_t;

typedef struct {
  uint8_t dev_addr_type;
  uint8_t dev_addr[RSI_DEV_ADDR_LEN];
  uint16_t status;
} rsi_ble_event_conn_status_t;

// dev_addr is the central's identity address when the resolving list
// resolved it (dev_addr_type 2 or 3), else the address it used.
typedef struct {
  uint8_t dev_addr_type;
  uint8_t dev_addr[RSI_DEV_ADDR_LEN];
  uint8_t local_resolvlable_addr[RSI_DEV_ADDR_LEN];
  uint8_t peer_resolvlable_addr[RSI_DEV_ADDR_LEN];
  uint8_t role;  // 1 peripheral
  uint16_t conn_interval;  // units of 1.25 ms
  uint16_t conn_latency;
  uint16_t supervision_timeout;  // units of 10 ms
  uint8_t master_clock_accuracy;
  uint16_t status;
} rsi_ble_event_enhance_conn_status_t;

typedef struct {
  uint8_t dev_addr[RSI_DEV_ADDR_LEN];
  uint8_t dev_type;
} rsi_ble_event_disconnect_t;

typedef struct {
  uint8_t dev_addr[RSI_DEV_ADDR_LEN];
  uint8_t TxPhy;
  uint8_t RxPhy;
} rsi_ble_event_phy_update_t;

typedef struct {
  uint8_t remote_dev_address[RSI_DEV_ADDR_LEN];
  uint16_t MaxTxOctets;
  uint16_t MaxTxTime;
  uint16_t MaxRxOctets;
  uint16_t MaxRxTime;
} rsi_ble_event_data_length_update_t;

typedef struct {
  uint8_t dev_addr[RSI_DEV_ADDR_LEN];
  uint16_t conn_interval;
  uint16_t conn_latency;
  uint16_t timeout;
} rsi_ble_event_conn_update_t;

typedef struct {
  uint8_t dev_addr[RSI_DEV_ADDR_LEN];
  uint16_t conn_interval_min;
  uint16_t conn_interval_max;
  uint16_t conn_latency;
  uint16_t timeout;
} rsi_ble_event_remote_conn_param_req_t;

// remote_features[0] bit 5: data-length extension; [1] bit 0: LE 2M PHY.
typedef struct {
  uint8_t remote_dev_addr[RSI_DEV_ADDR_LEN];
  uint8_t remote_features[8];
} rsi_ble_event_remote_features_t;

typedef struct {
  uint8_t remote_dev_bd_addr[RSI_DEV_ADDR_LEN];
  uint8_t avail_buf_cnt;
} rsi_ble_event_le_dev_buf_ind_t;

// 251 bytes.
typedef struct __attribute__((packed)) {
  uint8_t dev_addr[RSI_DEV_ADDR_LEN];
  uint16_t handle;
  uint8_t pkt_type;  // RSI_BLE_WRITE_...
  uint16_t length;
  uint8_t att_value[RSI_BLE_MAX_ATT_VALUE];
} rsi_ble_event_write_t;

typedef struct {
  uint8_t dev_addr[RSI_DEV_ADDR_LEN];
  uint16_t mtu_size;
} rsi_ble_event_mtu_t;

typedef struct {
  uint8_t dev_addr[RSI_DEV_ADDR_LEN];
  uint16_t handle;
} rsi_ble_set_att_resp_t;

typedef struct {
  uint8_t dev_addr[RSI_DEV_ADDR_LEN];
  uint16_t handle;
  uint8_t opcode;
  uint8_t error;
} rsi_ble_event_error_resp_t;

typedef struct {
  uint8_t dev_addr[RSI_DEV_ADDR_LEN];
  uint16_t handle;
  uint16_t offset;
  uint16_t length;
} rsi_ble_event_prepare_write_t;

typedef struct {
  uint8_t dev_addr[RSI_DEV_ADDR_LEN];
  uint8_t exeflag;
} rsi_ble_execute_write_t;

typedef struct {
  uint8_t dev_addr[RSI_DEV_ADDR_LEN];
  uint8_t auth_req;
} rsi_bt_event_smp_req_t;

// A central's pairing request, for rsi_ble_smp_pair_response.
typedef struct {
  uint8_t dev_addr[RSI_DEV_ADDR_LEN];
  uint8_t io_cap;
  uint8_t oob_data;
  uint8_t auth_req;
  uint8_t min_req_key_size;
  uint8_t ini_key_distrb;
  uint8_t resp_key_distrb;
} rsi_bt_event_smp_resp_t;

typedef struct {
  uint8_t dev_addr[RSI_DEV_ADDR_LEN];
} rsi_bt_event_smp_passkey_t;

typedef struct {
  uint8_t dev_addr[RSI_DEV_ADDR_LEN];
  uint32_t passkey;
} rsi_bt_event_sc_passkey_t;

typedef struct {
  uint8_t dev_addr[RSI_DEV_ADDR_LEN];
} rsi_bt_event_smp_failed_t;

// 36 bytes: the link's key once encryption is on (a bond's keys for a new
// pairing: the peripheral's LTK with its EDIV and Rand).
typedef struct {
  uint8_t dev_addr[RSI_DEV_ADDR_LEN];
  uint8_t enabled;
  uint8_t sc_enable;
  uint16_t localediv;
  uint8_t localrand[8];
  uint8_t localltk[16];
  uint8_t dev_addr_type;
} rsi_bt_event_encryption_enabled_t;

typedef struct {
  uint8_t dev_addr[RSI_DEV_ADDR_LEN];
  uint16_t localediv;
  uint8_t localrand[8];
  uint8_t dev_addr_type;
} rsi_bt_event_le_ltk_request_t;

// 80 bytes: the keys both sides distributed at the end of a pairing.
typedef struct {
  uint8_t dev_addr[RSI_DEV_ADDR_LEN];
  uint8_t local_irk[16];
  uint8_t remote_irk[16];
  uint16_t remote_ediv;
  uint8_t remote_rand[16];
  uint8_t remote_ltk[16];
  uint8_t Identity_addr_type;
  uint8_t Identity_addr[RSI_DEV_ADDR_LEN];
  uint8_t dev_addr_type;
} rsi_bt_event_le_security_keys_t;

typedef struct {
  uint8_t dev_addr[RSI_DEV_ADDR_LEN];
  uint8_t sc_method;
} rsi_bt_event_sc_method_t;

typedef struct {
  uint16_t num_of_services;
} rsi_ble_resp_char_services_t;

typedef struct {
  uint8_t num_of_att;
} rsi_ble_resp_att_descs_t;

// --- Callbacks -------------------------------------------------------------------

typedef void (*rsi_ble_on_adv_report_event_t)(rsi_ble_event_adv_report_t *event);
typedef void (*rsi_ble_on_connect_t)(rsi_ble_event_conn_status_t *event);
typedef void (*rsi_ble_on_enhance_connect_t)(rsi_ble_event_enhance_conn_status_t *event);
typedef void (*rsi_ble_on_disconnect_t)(rsi_ble_event_disconnect_t *event, uint16_t reason);
typedef void (*rsi_ble_on_phy_update_complete_t)(rsi_ble_event_phy_update_t *event);
typedef void (*rsi_ble_on_data_length_update_t)(rsi_ble_event_data_length_update_t *event);
typedef void (*rsi_ble_on_conn_update_complete_t)(rsi_ble_event_conn_update_t *event, uint16_t status);
typedef void (*rsi_ble_on_remote_conn_params_request_t)(rsi_ble_event_remote_conn_param_req_t *event,
                                                        uint16_t status);
typedef void (*rsi_ble_on_directed_adv_report_event_t)(rsi_ble_event_adv_report_t *event);
typedef void (*rsi_ble_on_remote_features_t)(rsi_ble_event_remote_features_t *event);
typedef void (*rsi_ble_on_le_more_data_req_t)(rsi_ble_event_le_dev_buf_ind_t *event);
typedef void (*rsi_ble_on_gatt_write_event_t)(uint16_t event_id, rsi_ble_event_write_t *event);
typedef void (*rsi_ble_on_mtu_event_t)(rsi_ble_event_mtu_t *event);
typedef void (*rsi_ble_on_event_indication_confirmation_t)(uint16_t status, rsi_ble_set_att_resp_t *event);
typedef void (*rsi_ble_on_gatt_error_resp_t)(uint16_t status, rsi_ble_event_error_resp_t *event);
typedef void (*rsi_ble_on_gatt_prepare_write_event_t)(uint16_t event_id, rsi_ble_event_prepare_write_t *event);
typedef void (*rsi_ble_on_execute_write_event_t)(uint16_t event_id, rsi_ble_execute_write_t *event);
typedef void (*rsi_ble_on_char_services_resp_t)(uint16_t status, rsi_ble_resp_char_services_t *event);
typedef void (*rsi_ble_on_att_desc_resp_t)(uint16_t status, rsi_ble_resp_att_descs_t *event);
typedef void (*rsi_bt_on_smp_request_t)(rsi_bt_event_smp_req_t *event);
typedef void (*rsi_bt_on_smp_response_t)(rsi_bt_event_smp_resp_t *event);
typedef void (*rsi_bt_on_smp_passkey_t)(rsi_bt_event_smp_passkey_t *event);
typedef void (*rsi_bt_on_smp_failed_t)(uint16_t status, rsi_bt_event_smp_failed_t *event);
typedef void (*rsi_bt_on_encrypt_started_t)(uint16_t status, rsi_bt_event_encryption_enabled_t *event);
typedef void (*rsi_bt_on_sc_passkey_t)(rsi_bt_event_sc_passkey_t *event);
typedef void (*rsi_bt_on_le_ltk_req_event_t)(rsi_bt_event_le_ltk_request_t *event);
typedef void (*rsi_bt_on_le_security_keys_t)(rsi_bt_event_le_security_keys_t *event);
typedef void (*rsi_bt_on_sc_method_t)(rsi_bt_event_sc_method_t *event);

// --- Callback registration (any callback may be null) ----------------------------

void rsi_ble_gap_register_callbacks(rsi_ble_on_adv_report_event_t adv_report, rsi_ble_on_connect_t connect,
                                    rsi_ble_on_disconnect_t disconnect, rsi_ble_on_phy_update_complete_t phy_update,
                                    rsi_ble_on_data_length_update_t data_length_update,
                                    rsi_ble_on_enhance_connect_t enhance_connect,
                                    rsi_ble_on_directed_adv_report_event_t directed_adv_report,
                                    rsi_ble_on_conn_update_complete_t conn_update_complete,
                                    rsi_ble_on_remote_conn_params_request_t remote_conn_params_request);
void rsi_ble_gap_extended_register_callbacks(rsi_ble_on_remote_features_t remote_features,
                                             rsi_ble_on_le_more_data_req_t more_data_req);
void rsi_ble_gatt_register_callbacks(rsi_ble_on_gatt_write_event_t write, rsi_ble_on_mtu_event_t mtu,
                                     rsi_ble_on_event_indication_confirmation_t indication_confirmation,
                                     rsi_ble_on_gatt_error_resp_t error_resp,
                                     rsi_ble_on_gatt_prepare_write_event_t prepare_write,
                                     rsi_ble_on_execute_write_event_t execute_write,
                                     rsi_ble_on_char_services_resp_t char_services_resp,
                                     rsi_ble_on_att_desc_resp_t att_desc_resp);
void rsi_ble_smp_register_callbacks(rsi_bt_on_smp_request_t smp_request, rsi_bt_on_smp_response_t smp_response,
                                    rsi_bt_on_smp_passkey_t passkey, rsi_bt_on_smp_failed_t smp_failed,
                                    rsi_bt_on_encrypt_started_t encrypt_started, rsi_bt_on_sc_passkey_t sc_passkey,
                                    rsi_bt_on_le_ltk_req_event_t le_ltk_request,
                                    rsi_bt_on_le_security_keys_t le_security_keys,
                                    rsi_bt_on_smp_response_t cli_smp_response, rsi_bt_on_sc_method_t sc_method);

// --- GAP -------------------------------------------------------------------------

// The random address (6 bytes, least significant first).
int32_t rsi_ble_set_random_address_with_value(const uint8_t *random_addr);
// Up to 31 bytes of AD structures.
int32_t rsi_ble_set_advertise_data(const uint8_t *data, uint16_t data_len);
// Up to 31 bytes of AD structures, sent to a scanner's scan request.
int32_t rsi_ble_set_scan_response_data(const uint8_t *data, uint16_t data_len);
// Starts connectable undirected advertising with the network processor's
// default parameters (100 ms, public address, all three channels, any
// central); RSI_ERROR_BLE_BUSY as below.
int32_t rsi_ble_start_advertising(void);
// RSI_ERROR_BLE_BUSY while advertising or connected; bonded-only
// advertising (filter 3) with an empty accept list is refused with
// SL_STATUS_INVALID_PARAMETER.
int32_t rsi_ble_start_advertising_with_values(const rsi_ble_req_adv_t *parameters);
int32_t rsi_ble_stop_advertising(void);
// The GAP state in one byte: RSI_BLE_STATE_* bits.
#define RSI_BLE_STATE_ADVERTISING 0x01
#define RSI_BLE_STATE_CONNECTED 0x02
int32_t rsi_ble_get_device_state(uint8_t *resp);
int32_t rsi_ble_disconnect(const uint8_t *remote_dev_address);
int32_t rsi_ble_clear_acceptlist(void);
int32_t rsi_ble_addto_acceptlist(const uint8_t *dev_address, uint8_t dev_addr_type);
// 1: 1M, 2: 2M PHY.
int32_t rsi_ble_setphy(const uint8_t *remote_dev_address, uint8_t tx_phy, uint8_t rx_phy, uint16_t coded_phy);
int32_t rsi_ble_set_data_len(const uint8_t *remote_dev_address, uint16_t tx_octets, uint16_t tx_time);
// Asks the central to move the link to an interval between `min_int` and
// `max_int` (units of 1.25 ms), `latency` and `timeout` (units of 10 ms);
// the central's choice comes as the connection-update event.
int32_t rsi_ble_conn_params_update(const uint8_t *remote_dev_address, uint16_t min_int, uint16_t max_int,
                                   uint16_t latency, uint16_t timeout);
// How notifications and write commands are buffered toward the central:
// mode 1 with `buf_cnt` buffers; a notification set while they are full
// waits (the command's answer) until one has gone on the air.
int32_t rsi_ble_set_wo_resp_notify_buf_info(const uint8_t *dev_addr, uint8_t buf_mode, uint8_t buf_cnt);

// --- GATT server -----------------------------------------------------------------

// A primary service; its declaration takes the next free handle, which is
// returned with the service's handler.
int32_t rsi_ble_add_service(uuid_t serv_uuid, rsi_ble_resp_add_serv_t *p_resp_serv);
// One attribute at the handle the caller chose (after the service's
// declaration, not yet used).
int32_t rsi_ble_add_attribute(const rsi_ble_req_add_att_t *p_attribute);
// Sets a value; a central subscribed to its notifications gets it (cut to
// its MTU - 3).
int32_t rsi_ble_set_local_att_value(uint16_t handle, uint16_t data_len, const uint8_t *p_data);
int32_t rsi_ble_get_local_att_value(uint16_t handle, rsi_ble_resp_local_att_value_t *p_resp_local_att_val);
// Sends an indication; RSI_ERROR_BLE_ATT_CMD_IN_PROGRESS while the previous
// one waits for its confirmation.
int32_t rsi_ble_indicate_value(const uint8_t *dev_addr, uint16_t handle, uint16_t data_len, const uint8_t *p_data);
int32_t rsi_ble_indicate_confirm(const uint8_t *dev_addr);
// Sends a notification of the value at `handle` (cut to the MTU - 3) when
// the central subscribed to it; the stored value stays as it was.
int32_t rsi_ble_notify_value(const uint8_t *dev_addr, uint16_t handle, uint16_t data_len, const uint8_t *p_data);
// Starts an ATT MTU exchange toward the central with `mtu_size`; the MTU
// agreed comes as the MTU event. RSI_ERROR_BLE_BUSY while one runs.
int32_t rsi_ble_mtu_exchange_event(const uint8_t *dev_addr, uint8_t mtu_size);
// Answers the central's write that waits (status 0: stored and answered).
int32_t rsi_ble_gatt_write_response(const uint8_t *dev_addr, uint8_t status);
// Answers the central's waiting write with an ATT error instead.
int32_t rsi_ble_att_error_response(const uint8_t *dev_addr, uint16_t handle, uint8_t opcode, uint8_t error_code);

// --- Security manager ------------------------------------------------------------

int32_t rsi_ble_smp_pair_response(const uint8_t *remote_dev_address, uint8_t io_capability, uint8_t mitm_req);
// reply_type bit 0: a key follows (0 is a negative reply); bit 7: the key
// is a Secure Connections key.
int32_t rsi_ble_ltk_req_reply(const uint8_t *remote_dev_address, uint8_t reply_type, const uint8_t *p_ltk);
int32_t rsi_ble_set_local_irk_value(const uint8_t *l_irk);
int32_t rsi_ble_get_resolving_list_size(uint8_t *resp);
int32_t rsi_ble_resolvlist(uint8_t process_type, uint8_t remote_dev_addr_type, const uint8_t *remote_dev_address,
                           const uint8_t *peer_irk, const uint8_t *local_irk);
// `tout`: the resolvable private address's lifetime in seconds.
int32_t rsi_ble_set_addr_resolution_enable(uint8_t enable, uint16_t tout);
// 0: network privacy, 1: device privacy.
int32_t rsi_ble_set_privacy_mode(uint8_t remote_dev_addr_type, const uint8_t *remote_dev_address,
                                 uint8_t privacy_mode);

#ifdef __cplusplus
}
#endif
