# The firmware libraries behind the rows of the command table
# (src/cli_commands.cpp) beyond the command line's own: every program that
# binds the table into its firmware lists them among its FIRMWARE
# libraries, with the libraries they need (fw_link_firmware_with_print_glue
# takes no transitive links).
#
#   include(${PROJECT_SOURCE_DIR}/lib/firmware_applications_si917/command_table.cmake)
#   fw_link_firmware_with_print_glue(... FIRMWARE ... ${FW_COMMAND_TABLE_LIBRARIES})
set(FW_COMMAND_TABLE_LIBRARIES nvm_test crypto_command crypto_test netstat lwip_glue lwip wifi_cli_test ble_ibeacon ble_usart_echo sl_glue)
