/*
 * Plays the host's end of the command line on channel 4 of the test link. Keys are packed behind a
 * header byte and handed to the link's engine; pump reads the frames that came back from the
 * link's event list into the output text, the screen and the disconnect count. Each send marks
 * where the output stood, and wait_for searches only from that mark.
 */
#include "support/host_cli.h"

#include <gtest/gtest.h>

#include <variant>

#include "FreeRTOS.h"
#include "link_fixture.h"
#include "task.h"

namespace cli_host_test {

namespace {

// A header's top two bits give the kind of message and its low six a data length, hence at most
// 63.
constexpr uint8_t kChannel = 4;
constexpr uint8_t kSpawn = 0x00;
constexpr uint8_t kDisconnect = 0x40;
constexpr uint8_t kData = 0x80;
constexpr size_t kMaxPayload = 63;

}  // namespace

HostCli::HostCli() : screen_(120, 60) {}

void HostCli::send(const std::vector<uint8_t> &message) {
  // Takes in what has already arrived, so that it lies before the mark.
  pump();
  mark_ = output_.size();
  bool sent = false;
  link_test::act([&](host_intercom::Engine &engine, host_intercom::Time) { sent = engine.send(kChannel, message); });
  ASSERT_TRUE(sent) << "the device has not announced channel 4";
}

void HostCli::spawn() { send({kSpawn}); }
void HostCli::disconnect() { send({kDisconnect}); }
void HostCli::send_raw(const std::vector<uint8_t> &message) { send(message); }

void HostCli::type(std::string_view keys) {
  // 100 keys go out as 63 and 37, with headers 0xBF and 0xA5; the mark is left at the last part.
  for (size_t at = 0; at < keys.size(); at += kMaxPayload) {
    const std::string_view part = keys.substr(at, kMaxPayload);
    std::vector<uint8_t> message = {static_cast<uint8_t>(kData | part.size())};
    message.insert(message.end(), part.begin(), part.end());
    send(message);
  }
}

void HostCli::pump() {
  const auto &events = link_test::events();
  // The position is kept between calls, so each event is handled once.
  for (; events_seen_ < events.size(); events_seen_++) {
    const auto *frame = std::get_if<host_intercom::event::FrameReceived>(&events[events_seen_].second);
    if (frame == nullptr || frame->channel != kChannel) continue;
    const std::vector<uint8_t> &message = frame->payload;
    messages_.push_back(message);
    if (message.size() == 1 && message[0] == kDisconnect) {
      disconnects_++;
    } else if (message.size() > 1 && (message[0] & 0xC0) == kData) {
      const std::string bytes(message.begin() + 1, message.end());
      output_ += bytes;
      screen_.feed(bytes);
    }
  }
}

bool HostCli::wait_for(std::string_view text, uint32_t limit_ms) {
  // A limit of 0 still looks once.
  for (uint32_t waited = 0; waited <= limit_ms; waited++) {
    pump();
    if (output_.find(text, mark_) != std::string::npos) return true;
    vTaskDelay(1);
  }
  return false;
}

bool HostCli::wait_for_disconnects(int count, uint32_t limit_ms) {
  for (uint32_t waited = 0; waited <= limit_ms; waited++) {
    pump();
    // Counts since construction, not since the last send.
    if (disconnects_ >= count) return true;
    vTaskDelay(1);
  }
  return false;
}

void HostCli::run_for(uint32_t ms) {
  for (uint32_t waited = 0; waited < ms; waited++) {
    pump();
    vTaskDelay(1);
  }
  pump();
}

}  // namespace cli_host_test
