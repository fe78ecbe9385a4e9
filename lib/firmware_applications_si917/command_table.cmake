# The firmware libraries behind the rows of the command table
# (src/cli_commands.cpp) beyond the command line's own: every program that
# binds the table into its firmware lists them among its FIRMWARE
# libraries, with the libraries they need (fw_link_firmware_with_print_glue
# takes no transitive links).
#
#   include(${PROJECT_SOURCE_DIR}/lib/firmware_applications_si917/command_table.cmake)
#   fw_link_firmware_with_print_glue(... FIRMWARE ... ${FW_COMMAND_TABLE_LIBRARIES})
#
# The radio tools start the network processor through the SDK's network
# manager, whose client hooks are the Wi-Fi service's (wifi, with what it
# links: network, intercom, the lwIP port); so the table brings the service's
# library even into programs that do not run the service.
set(FW_COMMAND_TABLE_LIBRARIES nvm_test crypto_command crypto_test netstat
    wifi_cli_test wifi_rf_test wifi_calibration ble_ibeacon ble_usart_echo ble_per_test
    wifi network intercom lwip_glue lwip wiseconnect sl_glue)
