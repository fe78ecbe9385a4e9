/*
 * Checks the message format spoken over the Unix socket, and then a whole session across a real
 * socket pair. The format tests encode into a byte vector and feed it to a Decoder, in single
 * bytes, at once or with a malformed tail. The session test runs a fake device in a second thread
 * and the engine in the test's own thread; the two share nothing but the socket, and each end's
 * closing lets the other finish.
 */
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <thread>

#include "fake_device.h"
#include "host_intercom/socket_wire.h"
#include "host_intercom/unix_socket_link.h"

namespace host_intercom {
namespace {

using wire::Decoder;
using wire::Message;
using wire::MessageType;

// A message is a type byte, a 16-bit length with the low byte first, and the payload. A lines
// message with RTS on is therefore 02 01 00 01: type 2, length 1, bit 0 set.
TEST(HostSocketWire, RoundTripsWhenCutAtEveryByte) {
  std::vector<uint8_t> stream;
  wire::encode_lines(true, stream);
  wire::encode_data(std::vector<uint8_t>{0x10, 0x20, 0x30}, stream);
  wire::encode_lines(false, stream);
  EXPECT_EQ(std::vector<uint8_t>(stream.begin(), stream.begin() + 4),
            (std::vector<uint8_t>{0x02, 0x01, 0x00, 0x01}));

  Decoder decoder;
  std::vector<Message> got;
  // A stream socket keeps no message borders, so the decoder must hold a partial header or payload
  // from one call to the next.
  for (uint8_t byte : stream) {
    for (Message& m : decoder.feed(std::span(&byte, 1))) got.push_back(std::move(m));
  }
  ASSERT_EQ(got.size(), 3u);
  EXPECT_EQ(got[0].type, MessageType::Lines);
  EXPECT_TRUE(got[0].rts_asserted);
  EXPECT_EQ(got[1].type, MessageType::Data);
  EXPECT_EQ(got[1].data, (std::vector<uint8_t>{0x10, 0x20, 0x30}));
  EXPECT_FALSE(got[2].rts_asserted);
  EXPECT_FALSE(decoder.failed());
}

TEST(HostSocketWire, LongDataIsSplitAt65535) {
  std::vector<uint8_t> stream;
  wire::encode_data(std::vector<uint8_t>(70000, 0x77), stream);
  Decoder decoder;
  const std::vector<Message> got = decoder.feed(stream);
  ASSERT_EQ(got.size(), 2u);
  // 65535 is the most a 16-bit length can state; the remaining 4465 bytes go into a second
  // message.
  EXPECT_EQ(got[0].data.size(), 65535u);
  EXPECT_EQ(got[1].data.size(), 70000u - 65535u);
}

class HostSocketWireMalformed : public ::testing::TestWithParam<std::vector<uint8_t>> {};

TEST_P(HostSocketWireMalformed, IsAProtocolError) {
  Decoder decoder;
  std::vector<uint8_t> stream;
  wire::encode_lines(true, stream);
  stream.insert(stream.end(), GetParam().begin(), GetParam().end());
  const std::vector<Message> got = decoder.feed(stream);
  // Messages decoded ahead of the error are still returned from the same call.
  EXPECT_EQ(got.size(), 1u);  // the good message before it
  EXPECT_TRUE(decoder.failed());
  // Failure is lasting: this stream opens with a valid message, but the decoder no longer gives it
  // out.
  EXPECT_TRUE(decoder.feed(stream).empty());
}

INSTANTIATE_TEST_SUITE_P(Messages, HostSocketWireMalformed,
                         ::testing::Values(std::vector<uint8_t>{0x03, 0x01, 0x00, 0x00},  // unknown type
                                           std::vector<uint8_t>{0x01, 0x00, 0x00},        // empty data
                                           std::vector<uint8_t>{0x02, 0x02, 0x00, 1, 1},  // long lines
                                           std::vector<uint8_t>{0x02, 0x01, 0x00, 0x03})); // stray bits

// A world endpoint on the other end of a socket pair, in real time: it plays
// a fake device and carries its bytes and RTS.
void serve_fake_device(int fd, const std::string& hash) {
  using namespace std::chrono;
  testing::FakeDevice device({.control_string = hash});
  bool announced = false;
  Decoder decoder;
  bool host_rts = false;
  std::vector<uint8_t> out;
  // The device's RTS goes first, because the engine sends nothing until it has seen it.
  // MSG_NOSIGNAL turns a write to a closed peer into an error; otherwise SIGPIPE would end the
  // whole test program.
  wire::encode_lines(true, out);
  send(fd, out.data(), out.size(), MSG_NOSIGNAL);
  const auto start = steady_clock::now();
  // Bounded so that the thread ends even if the handshake stalls: 500 idle rounds of 10 ms are
  // about five seconds.
  for (int i = 0; i < 500 && !(device.synchronised() && announced); ++i) {
    pollfd pfd{fd, POLLIN, 0};
    if (poll(&pfd, 1, 10) > 0) {
      uint8_t buf[4096];
      const ssize_t n = recv(fd, buf, sizeof buf, 0);
      // 0 means the host has closed its end, a negative value an error; there is nothing more to
      // serve in either case.
      if (n <= 0) break;
      for (const Message& m : decoder.feed(std::span(buf, static_cast<size_t>(n)))) {
        if (m.type == MessageType::Lines) host_rts = m.rts_asserted;
        else device.feed(m.data, duration_cast<Time>(steady_clock::now() - start));
      }
    }
    // Must come before take_output: setting announced ends the loop after this round, so the
    // announcement has to be picked up in the same round.
    if (device.synchronised() && !announced) {
      device.announce(4);
      announced = true;
    }
    const auto bytes = device.take_output(host_rts, duration_cast<Time>(steady_clock::now() - start));
    if (!bytes.empty()) {
      out.clear();
      wire::encode_data(bytes, out);
      send(fd, out.data(), out.size(), MSG_NOSIGNAL);
    }
  }
  // Let the host read what is on its way before the connection closes.
  shutdown(fd, SHUT_WR);
  // Reads and drops whatever the host still sends until recv reports the end, which comes when the
  // host's side closes.
  uint8_t sink[256];
  while (recv(fd, sink, sizeof sink, 0) > 0) {
  }
  close(fd);
}

TEST(HostUnixSocketLink, SynchronisesAndSeesTheAnnouncementOverASocket) {
  int fds[2];
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, fds), 0);
  std::thread world(serve_fake_device, fds[1], "0123abcd");

  Engine engine({.control_string = "0123abcd"});
  std::vector<Event> events;
  bool announced = false;
  {
    // The inner scope ends the link before world.join(): the thread reads until this end is
    // closed, so joining while the link is alive would wait for ever.
    UnixSocketLink link(fds[0]);
    // The last argument is asked whether to go on, so the run stops once the announcement has been
    // seen. Nothing here calls engine.start; the run does that, and its RtsChanged is the first
    // event.
    run_over_socket(
        engine, link,
        [&](const Event& e) {
          events.push_back(e);
          if (std::holds_alternative<event::ChannelAnnounced>(e)) announced = true;
        },
        [&] { return !announced; });
  }
  world.join();

  EXPECT_TRUE(announced);
  ASSERT_FALSE(events.empty());
  ASSERT_TRUE(std::holds_alternative<event::RtsChanged>(events.front()));
  bool synced = false;
  for (const Event& e : events) synced = synced || std::holds_alternative<event::Synchronised>(e);
  EXPECT_TRUE(synced);
}

}  // namespace
}  // namespace host_intercom
