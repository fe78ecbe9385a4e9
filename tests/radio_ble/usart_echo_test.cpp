// "ble_usart_echo" typed at a shell on a device whose network processor
// sits in the world's BLE air: the advertising as a scanning central sees
// it, the central's writes notified back, the link's updates, the failed
// steps, and a processor the services run given back to them with their
// BLE events.
#include <gtest/gtest.h>

#include <unistd.h>

#include <string>
#include <vector>

#include "ble_callbacks.h"
#include "ble_usart_echo.h"
#include "nwp_ble_sim.h"
#include "nwp_sim.h"
#include "support/sim_run.h"
#include "sl_wifi.h"
#include "support/ble_session.h"
#include "support/terminal.h"
#include "vuno/kernel.h"
#include "world/ble_air.h"
#include "world/ble_central.h"

namespace {

using Bytes = std::vector<uint8_t>;
using world::ble::Air;
using world::ble::Central;

std::string notification(const std::string &text) { return "\033[96m[ble_usart]\033[0m " + text + "\033[0m\033[0K"; }
std::string error_notification(const std::string &text) { return notification("\033[31m" + text + "\033[0m"); }
// A notification of several lines: the shell shows each as its own.
std::string notification_lines(const std::string &text) {
  std::string shown;
  for (size_t at = 0;;) {
    const size_t end = text.find("\r\n", at);
    shown += notification(text.substr(at, end - at));
    if (end == std::string::npos) return shown;
    shown += "\r\n";
    at = end + 2;
  }
}

void run(const std::function<void(Air &, cli_test::Terminal &)> &body) {
  ble_test::run({{"ble_usart_echo", ble_usart_echo_command}}, body);
}

// 6E40000n-B5A3-F393-E0A9-E50E24DCCA9E as on the air (least significant
// byte first).
Bytes uart_uuid(uint8_t n) {
  return {0x9E, 0xCA, 0xDC, 0x24, 0x0E, 0xE5, 0xA9, 0xE0, 0x93, 0xF3, 0xA3, 0xB5, n, 0x00, 0x40, 0x6E};
}

const char kCentral[] = "C7:08:09:0A:0B:0C";

world::ble::CentralConfig plain_central() {
  world::ble::CentralConfig config;
  config.private_address = false;
  return config;
}

// Starts the tool and waits until it advertises.
void open_tool(Air &air, cli_test::Terminal &terminal) {
  terminal.send("ble_usart_echo\r");
  ASSERT_TRUE(terminal.wait_for(notification("Start advertising ... Local Name : QVN_Usart_Echo"), 5000))
      << terminal.output();
  ASSERT_TRUE(ble_test::wait_until([&] { return air.scan().has_value(); }));
}

// The two characteristics as the central discovered them.
struct Uart {
  const world::ble::Characteristic *rx = nullptr;
  const world::ble::Characteristic *tx = nullptr;
};

// Connects, waits for the tool's link set-up to settle, discovers and
// subscribes to the transmit characteristic.
Uart connect_and_subscribe(Central &central, cli_test::Terminal &terminal) {
  Uart uart;
  EXPECT_TRUE(central.connect());
  EXPECT_TRUE(terminal.wait_for("Tx Phy rate = 0x2  and Rx Phy rate = 0x2", 5000)) << terminal.output();
  EXPECT_TRUE(terminal.wait_for("Buffer configuration done", 5000)) << terminal.output();
  central.discover();
  EXPECT_TRUE(ble_test::wait_until([&] { return !central.busy(); }));
  uart.rx = central.characteristic(uart_uuid(2));
  uart.tx = central.characteristic(uart_uuid(3));
  if (uart.rx == nullptr || uart.tx == nullptr) {
    ADD_FAILURE() << "the UART characteristics were not found";
    return uart;
  }
  central.subscribe(uart.tx->value_handle, 1);
  EXPECT_TRUE(ble_test::wait_until([&] { return !central.busy(); }));
  EXPECT_TRUE(central.last().ok);
  return uart;
}

const std::string kBanner =
    "\r\n+-----------------------------+\r\n"
    "| Welcome to BLE USART shell! |\r\n"
    "+-----------------------------+\r\n\r\n"
    "This application emulates an BLE USART named \"QVN_Usart_Echo\" with the ability to connect to it.\r\n";

TEST(BleUsartEcho, AScannerSeesTheNameAndTheServiceEchoesAWrite) {
  run([](Air &air, cli_test::Terminal &terminal) {
    open_tool(air, terminal);
    const std::optional<world::ble::AdvertisingReport> report = air.scan();
    ASSERT_TRUE(report.has_value());
    EXPECT_TRUE(report->connectable);
    const Bytes expected = {0x02, 0x01, 0x06, 0x0F, 0x09, 'Q', 'V', 'N', '_', 'U', 's',
                            'a',  'r',  't',  '_',  'E',  'c', 'h', 'o'};
    EXPECT_EQ(report->data, expected);
    EXPECT_EQ(report->interval_min, 160);  // the processor's default advertising

    Central central(air, plain_central());
    const Uart uart = connect_and_subscribe(central, terminal);
    ASSERT_NE(uart.rx, nullptr);
    EXPECT_EQ(uart.rx->properties, 0x0A);
    EXPECT_EQ(uart.tx->properties, 0x12);
    EXPECT_NE(uart.tx->cccd, 0);
    EXPECT_EQ(uart.tx->value_handle, uart.rx->value_handle + 2);

    terminal.clear_output();
    central.write(uart.rx->value_handle, {'h', 'e', 'l', 'l', 'o'});
    ASSERT_TRUE(ble_test::wait_until([&] { return !central.received().empty(); })) << terminal.output();
    EXPECT_TRUE(central.last().ok);
    ASSERT_EQ(central.received().size(), 1u);
    EXPECT_EQ(central.received()[0].handle, uart.tx->value_handle);
    EXPECT_EQ(central.received()[0].value, (Bytes{'h', 'e', 'l', 'l', 'o'}));
    EXPECT_FALSE(central.received()[0].indication);
    ASSERT_TRUE(terminal.wait_for(notification("Received data: hello"), 5000)) << terminal.output();
    EXPECT_NE(terminal.output().find(notification("Received packet type = 2")), std::string::npos);
    // The transmit value itself is not changed by the echo.
    EXPECT_EQ(nwp_ble_sim_attribute(uart.tx->value_handle), Bytes{});

    ble_test::leave(terminal);
    EXPECT_FALSE(nwp_sim_state().running);
    EXPECT_FALSE(air.scan().has_value());
    EXPECT_FALSE(central.connected());
  });
}

// The link as the tool sets it up, seen from both ends.
TEST(BleUsartEcho, TheLinkGetsItsMtuParametersDataLengthAndPhy) {
  run([](Air &air, cli_test::Terminal &terminal) {
    open_tool(air, terminal);
    Central central(air, plain_central());
    terminal.clear_output();
    ASSERT_TRUE(central.connect());
    ASSERT_TRUE(terminal.wait_for("Tx Phy rate", 5000)) << terminal.output();
    ASSERT_TRUE(terminal.wait_for("Connection parameters update completed", 5000)) << terminal.output();
    ASSERT_TRUE(terminal.wait_for("Buffer configuration done", 5000)) << terminal.output();
    terminal.run_for(100);
    const std::string &output = terminal.output();
    for (const std::string &line : {
             notification("Connected, str_remote_address : " + std::string(kCentral)),
             notification("Feature received is 0x21"),
             notification_lines("Max_tx_octets: 251\r\nMax_tx_time: 2120\r\nMax_rx_octets: 251\r\nMax_rx_time: 2120"),
             notification("Tx Phy rate = 0x2  and Rx Phy rate = 0x2"),
             notification_lines("Connection parameters update completed \r\n Connection interval = 8, Latency = 0, "
                                "Supervision Timeout = 2000"),
             notification("MTU size received from remote device(" + std::string(kCentral) + ") is 240"),
             notification("Buffer configuration done for notify and set_att cmds buf mode = 1 , max buff count =1"),
         }) {
      EXPECT_NE(output.find(line), std::string::npos) << line << " in " << output;
    }
    EXPECT_EQ(central.mtu(), 240);
    EXPECT_EQ(central.parameter_requests(), (std::vector<world::ble::ParameterRequest>{{8, 8, 0, 2000}}));
    EXPECT_EQ(air.interval(), 8);
    const NwpBleSimState state = nwp_ble_sim_state();
    EXPECT_EQ(state.mtu, 240);
    EXPECT_EQ(state.tx_octets, 251);
    EXPECT_EQ(state.phy, 2);
    EXPECT_EQ(state.notify_buffers, 1);

    // After a disconnection the tool advertises again, and the next link
    // asks for its parameters again.
    terminal.clear_output();
    central.disconnect();
    ASSERT_TRUE(terminal.wait_for(notification("Start advertising ... Local Name : QVN_Usart_Echo"), 5000))
        << terminal.output();
    EXPECT_LT(terminal.output().find(notification("Disconnected, str_remote_address : " + std::string(kCentral))),
              terminal.output().find("Start advertising"));
    ASSERT_TRUE(ble_test::wait_until([&] { return air.scan().has_value(); }));
    ASSERT_TRUE(central.connect());
    ASSERT_TRUE(ble_test::wait_until([&] { return central.parameter_requests().size() == 2; }));
    ble_test::leave(terminal);
  });
}

TEST(BleUsartEcho, ReportsEachStartUpStepAsANotification) {
  run([](Air &air, cli_test::Terminal &terminal) {
    open_tool(air, terminal);
    const std::string &output = terminal.output();
    EXPECT_NE(output.find(kBanner), std::string::npos) << output;
    const std::vector<std::string> steps = {
        "Wireless Initialization Success",
        "Firmware version is: ",
        "Local device address ",
        "Start advertising ... Local Name : QVN_Usart_Echo",
    };
    size_t at = 0;
    for (const std::string &step : steps) {
      const size_t found = output.find("\033[96m[ble_usart]\033[0m " + step, at);
      ASSERT_NE(found, std::string::npos) << step << " after " << at << " in " << output;
      at = found + 1;
    }
    EXPECT_EQ(nwp_ble_sim_state().local_name, (Bytes{'Q', 'V', 'N', '_', 'U', 's', 'a', 'r', 't', '_', 'E', 'c', 'h', 'o'}));
    // The processor as the tool booted it: Wi-Fi client with BLE.
    const sl_wifi_device_configuration_t boot = nwp_sim_boot_configuration();
    EXPECT_EQ(boot.boot_option, 0x31);
    EXPECT_EQ(boot.region_code, 1);
    EXPECT_EQ(boot.boot_config.oper_mode, 0u);
    EXPECT_EQ(boot.boot_config.coex_mode, 13u);
    EXPECT_EQ(boot.boot_config.feature_bit_map, 0xB0u);
    EXPECT_EQ(boot.boot_config.tcp_ip_feature_bit_map, 0x80000004u);
    EXPECT_EQ(boot.boot_config.custom_feature_bit_map, 0x80000000u);
    EXPECT_EQ(boot.boot_config.ext_custom_feature_bit_map, 0xA0480000u);
    EXPECT_EQ(boot.boot_config.bt_feature_bit_map, 0xC0000000u);
    EXPECT_EQ(boot.boot_config.ext_tcp_ip_feature_bit_map, 0x80000000u);
    EXPECT_EQ(boot.boot_config.ble_feature_bit_map, 0xE81E1A50u);
    EXPECT_EQ(boot.boot_config.ble_ext_feature_bit_map, 0x00004C02u);
    EXPECT_EQ(boot.boot_config.config_feature_bit_map, 1u);
    ble_test::leave(terminal);
  });
}

// Writes to other handles are answered without an echo; a write without a
// subscription is answered and echoes nothing; bytes from the air that are
// not printable reach the terminal as "?".
TEST(BleUsartEcho, WritesAreAnsweredAndShownSafely) {
  run([](Air &air, cli_test::Terminal &terminal) {
    open_tool(air, terminal);
    Central central(air, plain_central());
    const Uart uart = connect_and_subscribe(central, terminal);
    ASSERT_NE(uart.rx, nullptr);
    // Subscribing wrote the CCCD: answered (the subscription holds), no echo.
    EXPECT_TRUE(central.received().empty());

    terminal.clear_output();
    central.write(uart.rx->value_handle, {0x1B, '[', '2', 'J', 0x07, 'o', 'k', 0x9B});
    ASSERT_TRUE(terminal.wait_for(notification("Received data: ?[2J?ok?"), 5000)) << terminal.output();
    ASSERT_TRUE(ble_test::wait_until([&] { return !central.received().empty(); }));
    EXPECT_EQ(central.received()[0].value, (Bytes{0x1B, '[', '2', 'J', 0x07, 'o', 'k', 0x9B}));

    central.clear_received();
    central.subscribe(uart.tx->value_handle, 0);
    ASSERT_TRUE(ble_test::wait_until([&] { return !central.busy(); }));
    terminal.clear_output();
    central.write(uart.rx->value_handle, {'x'});
    ASSERT_TRUE(ble_test::wait_until([&] { return !central.busy(); }));
    EXPECT_TRUE(central.last().ok);
    ASSERT_TRUE(terminal.wait_for(notification("Received data: x"), 5000)) << terminal.output();
    terminal.run_for(200);
    EXPECT_TRUE(central.received().empty());
    ble_test::leave(terminal);
  });
}

// Leaving stops the processor the tool started; the tool runs again as
// the first time, its service once in the processor's fresh table.
TEST(BleUsartEcho, TheToolRunsAgainAfterLeaving) {
  run([](Air &air, cli_test::Terminal &terminal) {
    for (int round = 0; round < 2; ++round) {
      SCOPED_TRACE(round);
      open_tool(air, terminal);
      Central central(air, plain_central());
      const Uart uart = connect_and_subscribe(central, terminal);
      ASSERT_NE(uart.rx, nullptr);
      size_t services = 0;
      for (const world::ble::Service &s : central.services()) services += s.uuid == uart_uuid(1) ? 1 : 0;
      EXPECT_EQ(services, 1u);
      central.write(uart.rx->value_handle, {'1', '2', '3'});
      ASSERT_TRUE(ble_test::wait_until([&] { return !central.received().empty(); }));
      EXPECT_EQ(central.received()[0].value, (Bytes{'1', '2', '3'}));
      ble_test::leave(terminal);
      EXPECT_FALSE(nwp_sim_state().running);
    }
  });
}

// A refused step that is not required is shown in red and the tool goes on.
TEST(BleUsartEcho, AFailedOptionalStepIsShownAndTheToolGoesOn) {
  struct Case {
    NwpBleCall call;
    std::string message;
  };
  const Case cases[] = {
      {NwpBleCall::MtuExchange, "MTU request cmd failed with error code = 0x00004e62"},
      {NwpBleCall::ConnParamsUpdate, "Failed to update connection parameters, error code : 0x00004e62"},
      {NwpBleCall::SetNotifyBuffers, "Failed to set the buffer configuration mode, error: 0x00004e62"},
      {NwpBleCall::SetDataLength, "Failed to set data length, error code : 0x00004e62"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.message);
    run([&](Air &air, cli_test::Terminal &terminal) {
      open_tool(air, terminal);
      nwp_ble_sim_inject_fault(c.call, 0x4E62);
      Central central(air, plain_central());
      ASSERT_TRUE(central.connect());
      ASSERT_TRUE(terminal.wait_for(error_notification(c.message), 5000)) << terminal.output();
      // The echo still works.
      central.discover();
      ASSERT_TRUE(ble_test::wait_until([&] { return !central.busy(); }));
      const world::ble::Characteristic *rx = central.characteristic(uart_uuid(2));
      const world::ble::Characteristic *tx = central.characteristic(uart_uuid(3));
      ASSERT_TRUE(rx != nullptr && tx != nullptr);
      central.subscribe(tx->value_handle, 1);
      central.write(rx->value_handle, {'o', 'k'});
      ASSERT_TRUE(ble_test::wait_until([&] { return !central.received().empty(); }));
      EXPECT_EQ(central.received()[0].value, (Bytes{'o', 'k'}));
      ble_test::leave(terminal);
    });
  }
  run([](Air &air, cli_test::Terminal &terminal) {
    nwp_ble_sim_inject_fault(NwpBleCall::StartAdvertising, 0x4E62);
    terminal.send("ble_usart_echo\r");
    ASSERT_TRUE(terminal.wait_for(error_notification("Failed to start advertising, error code : 0x00004e62"), 5000))
        << terminal.output();
    EXPECT_FALSE(air.scan().has_value());
    ble_test::leave(terminal);
    EXPECT_FALSE(nwp_sim_state().running);
  });
}

// A data-length request the processor keeps refusing is tried again a
// tick apart while the link lasts (each try answered at once would repeat
// it as fast as the processor answers), and no more once the link is gone.
TEST(BleUsartEcho, ARefusedDataLengthIsRetriedATickApartWhileTheLinkLasts) {
  run([](Air &air, cli_test::Terminal &terminal) {
    open_tool(air, terminal);
    nwp_ble_sim_inject_fault(NwpBleCall::SetDataLength, 0x4E62, kNwpFaultForever);
    Central central(air, plain_central());
    ASSERT_TRUE(central.connect());
    const std::string refused = error_notification("Failed to set data length, error code : 0x00004e62");
    ASSERT_TRUE(terminal.wait_for(refused, 5000)) << terminal.output();
    terminal.clear_output();
    const uint32_t start = vuno_get_tick();
    terminal.run_for(200);
    const uint32_t ticks = vuno_get_tick() - start;
    size_t tries = 0;
    for (size_t at = terminal.output().find(refused); at != std::string::npos;
         at = terminal.output().find(refused, at + 1)) {
      ++tries;
    }
    EXPECT_GT(tries, 10u);
    EXPECT_LE(tries, ticks + 1);
    central.disconnect();
    ASSERT_TRUE(terminal.wait_for("Start advertising ... Local Name", 5000)) << terminal.output();
    terminal.run_for(50);
    terminal.clear_output();
    terminal.run_for(200);
    EXPECT_EQ(terminal.output().find("Failed to set data length"), std::string::npos) << terminal.output();
    ble_test::leave(terminal);
  });
}

// The services' BLE owner, as the BLE service registers it.
struct ServiceOwner {
  static inline int connects = 0;
  static inline int writes = 0;
  static void on_enhance_connect(rsi_ble_event_enhance_conn_status_t *) { ++connects; }
  static void on_write(uint16_t, rsi_ble_event_write_t *) { ++writes; }
};

// Under the running services the tool borrows the processor: its echo
// works, the services see none of its events, and leaving ends the tool's
// advertising and link and leaves the processor running with the events
// back at the services.
TEST(BleUsartEcho, ARunningProcessorIsGivenBackWithItsEvents) {
  run([](Air &air, cli_test::Terminal &terminal) {
    ble_test::boot_as_the_services_do();
    BleCallbacks owner = {};
    owner.gap.enhance_connect = ServiceOwner::on_enhance_connect;
    owner.gatt.write = ServiceOwner::on_write;
    ble_callbacks_set_owner(&owner);
    ServiceOwner::connects = 0;
    ServiceOwner::writes = 0;
    ASSERT_EQ(rsi_ble_start_advertising(), 0);  // the service advertises

    open_tool(air, terminal);
    {
      Central central(air, plain_central());
      const Uart uart = connect_and_subscribe(central, terminal);
      ASSERT_NE(uart.rx, nullptr);
      central.write(uart.rx->value_handle, {'h', 'i'});
      ASSERT_TRUE(ble_test::wait_until([&] { return !central.received().empty(); }));
      EXPECT_EQ(ServiceOwner::connects, 0);
      EXPECT_EQ(ServiceOwner::writes, 0);
      ble_test::leave(terminal);
      EXPECT_FALSE(central.connected());
    }
    EXPECT_TRUE(nwp_sim_state().running);
    EXPECT_FALSE(air.scan().has_value());

    ASSERT_EQ(rsi_ble_start_advertising(), 0);
    Central central(air, plain_central());
    ASSERT_TRUE(central.connect());
    EXPECT_TRUE(ble_test::wait_until([] { return ServiceOwner::connects == 1; }));
    central.disconnect();
    ASSERT_TRUE(ble_test::wait_until([&] { return !central.connected(); }));
    ble_callbacks_set_owner(nullptr);
    EXPECT_EQ(sl_wifi_deinit(), SL_STATUS_OK);
  });
}

// The processor's start, the local address and the local name are
// required: their failure stops the system. A halted run keeps its
// objects for good, so each runs in a child process that reports by its
// exit status.
void required_step_halts(const std::function<void()> &refuse) {
  const sim::Result result = sim::run_in_task([&] {
    nwp_sim_reset();
    Air air;
    refuse();
    CliRegistry *registry = cli_registry_alloc();
    cli_registry_add_command_ex(registry, "ble_usart_echo", CliCommandFlagDefault, ble_usart_echo_command, nullptr,
                                2048);
    cli_test::Terminal terminal(registry);
    terminal.send("ble_usart_echo\r");
    vuno_delay_ms(5000);
  });
  _exit(result.halted && result.reason == "Fatal Error" ? 0 : 1);
}

TEST(BleUsartEchoFatal, ARefusedRequiredStepStopsTheSystem) {
  GTEST_FLAG_SET(death_test_style, "fast");
  const std::function<void()> refusals[] = {
      [] { nwp_sim_inject_fault(NwpCommand::Boot, SL_STATUS_FAIL, kNwpFaultForever); },
      [] { nwp_sim_inject_fault(NwpCommand::BtAddress, 0x4E62, kNwpFaultForever); },
      [] { nwp_ble_sim_inject_fault(NwpBleCall::SetLocalName, 0x4E62, kNwpFaultForever); },
  };
  for (const std::function<void()> &refuse : refusals) {
    EXPECT_EXIT(required_step_halts(refuse), ::testing::ExitedWithCode(0), "");
  }
}

}  // namespace
