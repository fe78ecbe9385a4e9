// The nested shell's nine commands. Arguments are read with the integer
// readers in base 10, each continuing where the one before stopped, into a
// copy of the packet: a parse error prints the usage and changes nothing.
#include <stdio.h>
#include <string.h>

#include "calibration_internal.h"
#include "cli/args.h"
#include "toolbox/strint.h"

namespace {

struct CalibOption {
  const char *str_val;
  uint16_t int_val;
};

const CalibOption calib_rate_options[] = {
    {"1", 0},       {"2", 2},       {"5.5", 4},     {"11", 6},      {"6", 139},     {"9", 143},      {"12", 138},
    {"18", 142},    {"24", 137},    {"36", 141},    {"48", 136},    {"54", 140},    {"MCS0", 256},   {"MCS1", 257},
    {"MCS2", 258},  {"MCS3", 259},  {"MCS4", 260},  {"MCS5", 261},  {"MCS6", 262},  {"MCS7", 263},   {"MCS7_SG", 775},
};

// Reads the next number of `cursor` into `out` and moves on; false (out
// untouched) on a parse error.
template <typename T>
bool next(const char *&cursor, T *out, StrintParseError (*parse)(const char *, char **, T *, uint8_t)) {
  char *end = nullptr;
  T value;
  if (parse(cursor, &end, &value, 10) != StrintParseNoError) return false;
  *out = value;
  cursor = end;
  return true;
}

bool rest_is_empty(const char *cursor) {
  while (*cursor == ' ' || *cursor == '\t' || *cursor == '\r' || *cursor == '\n') cursor++;
  return *cursor == '\0';
}

CalibApp *app_of(void *context) { return static_cast<CalibApp *>(context); }

bool calibration_generic_enum_arg_command_guard(VunoString *args, const CalibOption *options, size_t count,
                                                 uint16_t *value) {
  VunoString *word = vuno_string_alloc();
  bool found = false;
  if (!args_read_string_and_trim(args, word)) {
    printf("\033[31mexpected string argument\r\n\033[0m");
  } else {
    for (size_t i = 0; i < count && !found; i++) {
      if (strcmp(vuno_string_get_cstr(word), options[i].str_val) == 0) {
        *value = options[i].int_val;
        found = true;
      }
    }
    if (!found) printf("\033[31munrecognized variant\r\n\033[0m");
  }
  vuno_string_free(word);
  if (found) return true;
  puts("available variants:\r");
  for (size_t i = 0; i < count; i++) printf("  %s", options[i].str_val);
  puts("\r");
  return false;
}

}  // namespace

void calibration_command_freq_offset(PipeSide *, VunoString *args, void *context) {
  CalibApp *app = app_of(context);
  const char *cursor = vuno_string_get_cstr(args);
  sl_si91x_freq_offset_t packet = app->freq_calib_pkt;
  if (!next(cursor, &packet.frequency_offset_in_khz, strint_to_int32)) {
    puts("sl_freq_offset <freq_offset_in_KHz>\r");
    return;
  }
  app->freq_calib_pkt = packet;
  const sl_status_t status = sl_si91x_frequency_offset(&app->freq_calib_pkt);
  if (status != SL_STATUS_OK) {
    printf("Frequency offset correction failed: 0x%lx\r\n", (unsigned long)status);
  } else {
    puts("Frequency offset correction successful\r");
  }
}

void calibration_command_calib_write(PipeSide *, VunoString *args, void *context) {
  CalibApp *app = app_of(context);
  const char *cursor = vuno_string_get_cstr(args);
  sl_si91x_calibration_write_t packet = app->calib_pkt;
  bool parsed = next(cursor, &packet.target, strint_to_uint8) && next(cursor, &packet.flags, strint_to_uint32) &&
                next(cursor, &packet.gain_offset[0], strint_to_int8) &&
                next(cursor, &packet.gain_offset[1], strint_to_int8) &&
                next(cursor, &packet.gain_offset[2], strint_to_int8);
  if (parsed && !rest_is_empty(cursor)) {
    parsed = next(cursor, &packet.xo_ctune, strint_to_int8) && next(cursor, &packet.gain_offset_ch14, strint_to_int8);
  }
  if (!parsed) {
    puts("sl_calib_write <target> <flags> <gain_offset_low> <gain_offset_mid> <gain_offset_high> <xo_ctune> "
         "<gain_offset_ch14>\r");
    return;
  }
  app->calib_pkt = packet;
  sl_status_t status = sl_si91x_calibration_write(app->calib_pkt);
  if (status != SL_STATUS_OK) {
    printf("Calibration data write failed: 0x%lx\r\n", (unsigned long)status);
    return;
  }
  puts("Calibration data write successful\r");
  app->target.target = app->calib_pkt.target;
  status = sl_si91x_calibration_read(app->target, &app->calib_read_pkt);
  if (status != SL_STATUS_OK) {
    printf("Calibration data read failed: 0x%lx\r\n", (unsigned long)status);
    return;
  }
  puts("Calibration data read successful\r");
  const sl_si91x_calibration_read_t &read = app->calib_read_pkt;
  printf("target %d, gain_offset_low:%d, gain_offset_2:%d, gain_offset_3:%d,xo_tune:%d,gain_offset_ch14:%d\r\n",
         read.target, read.gain_offset[0], read.gain_offset[1], read.gain_offset[2], read.xo_ctune,
         read.gain_offset_ch14);
}

void calibration_command_evm_offset(PipeSide *, VunoString *args, void *context) {
  CalibApp *app = app_of(context);
  const char *cursor = vuno_string_get_cstr(args);
  sl_si91x_evm_offset_t packet = app->evm_offset_pkt;
  if (!next(cursor, &packet.evm_index, strint_to_uint8) || !next(cursor, &packet.evm_offset_val, strint_to_int8)) {
    puts("sl_evm_offset <index> <evm_offset>\r");
    return;
  }
  app->evm_offset_pkt = packet;
  // The offset is set with the transmitter stopped (nothing to stop when
  // nothing transmits).
  sl_status_t status = app->state == 1 ? sl_si91x_transmit_test_stop() : SL_STATUS_OK;
  if (status != SL_STATUS_OK) {
    printf("Transmit test stop failed: 0x%lx\r\n", (unsigned long)status);
    return;
  }
  puts("Transmit test stopped\r");
  app->state = 0;
  status = sl_si91x_evm_offset(&app->evm_offset_pkt);
  if (status != SL_STATUS_OK) {
    printf("EVM offset correction failed: 0x%lx\r\n", (unsigned long)status);
    return;
  }
  puts("EVM offset correction successful\r");
  status = sl_si91x_transmit_test_start(&tx_test_info);
  if (status != SL_STATUS_OK) {
    printf("Transmit test start failed: 0x%lx\r\n", (unsigned long)status);
    return;
  }
  puts("Transmit test started\r");
  app->state = 1;
}

void calibration_command_evm_write(PipeSide *, VunoString *args, void *context) {
  CalibApp *app = app_of(context);
  const char *cursor = vuno_string_get_cstr(args);
  sl_si91x_evm_write_t packet = app->evm_write_pkt;
  const bool parsed = next(cursor, &packet.target, strint_to_uint8) && next(cursor, &packet.flags, strint_to_uint32) &&
                      next(cursor, &packet.evm_offset_11B, strint_to_uint8) &&
                      next(cursor, &packet.evm_offset_11G_36M_54M_11N_MCS3_MCS7, strint_to_uint8) &&
                      next(cursor, &packet.evm_offset_11G_6M_24M_11N_MCS0_MCS2, strint_to_uint8) &&
                      next(cursor, &packet.evm_offset_11N_MCS0, strint_to_uint8) &&
                      next(cursor, &packet.evm_offset_11N_MCS7, strint_to_uint8);
  if (!parsed) {
    puts("sl_evm_write <target> <flags> <evm_offset_11B> <evm_offset_11G_36M_54M_11N_MCS3_MCS7> "
         "<evm_offset_11G_6M_24M_11N_MCS0_MCS2> <evm_offset_11N_MCS0>,<evm_offset_11N_MCS7>\r");
    return;
  }
  app->evm_write_pkt = packet;
  const sl_status_t status = sl_si91x_evm_write(&app->evm_write_pkt);
  if (status != SL_STATUS_OK) {
    printf("EVM offset correction failed: 0x%lx\r\n", (unsigned long)status);
  } else {
    puts("EVM offset correction successful\r");
  }
}

void calibration_command_dpd(PipeSide *, VunoString *, void *context) {
  const sl_status_t status = calibration_app_process_dpd(app_of(context));
  if (status != SL_STATUS_OK) {
    printf("DPD calibration failed: 0x%lx\r\n", (unsigned long)status);
  } else {
    puts("DPD calibration successful\r");
  }
}

void calibration_command_set_mode(PipeSide *, VunoString *args, void *context) {
  const char *cursor = vuno_string_get_cstr(args);
  uint16_t mode;
  if (!next(cursor, &mode, strint_to_uint16)) {
    printf("set_mode <index> %d-Burst, %d-Continuos, %d-CW, %d-CW-2,5, %d-CW+5\r\n", 0, 1, 2, 3, 4);
    return;
  }
  tx_test_info.mode = mode;
  calibration_app_flow_transmit_tx(app_of(context));
}

void calibration_command_set_channel(PipeSide *, VunoString *args, void *context) {
  const char *cursor = vuno_string_get_cstr(args);
  uint16_t channel;
  if (!next(cursor, &channel, strint_to_uint16)) {
    puts("set_channel <channel> 1-13, 1-2412Mhz, 6-2437Mhz, 13-2472Mhz\r");
    return;
  }
  if (channel < 1 || channel > 13) {
    puts("Invalid channel number\r");
    return;
  }
  tx_test_info.channel = channel;
  calibration_app_flow_transmit_tx(app_of(context));
}

void calibration_command_set_power(PipeSide *, VunoString *args, void *context) {
  const char *cursor = vuno_string_get_cstr(args);
  uint16_t power;
  if (!next(cursor, &power, strint_to_uint16)) {
    printf("set_power <power>  default=%d, 2-18dBm, 127-max power\r\n", 12);
    return;
  }
  if (power != 127 && (power < 2 || power > 18)) {
    puts("Invalid power value\r");
    return;
  }
  tx_test_info.power = power;
  calibration_app_flow_transmit_tx(app_of(context));
}

void calibration_command_set_rate(PipeSide *, VunoString *args, void *context) {
  uint16_t rate;
  if (!calibration_generic_enum_arg_command_guard(args, calib_rate_options,
                                                   sizeof calib_rate_options / sizeof calib_rate_options[0], &rate)) {
    return;
  }
  tx_test_info.rate = rate;
  calibration_app_flow_transmit_tx(app_of(context));
  puts("Rate set\r");
}
