// The typed client of channel 5: frames and records byte for byte, what
// decoding refuses, and the mirror's sequence numbers through a host value,
// its acknowledgement and a central's write with its confirmation.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host_intercom/clients/ble.h"
#include "host_intercom/clients/ble_host.h"

namespace {

namespace ble = host_intercom::ble;
using Bytes = std::vector<uint8_t>;

// One request as a frame and as wire bytes; the test checks both directions, encoding the frame to
// the bytes and decoding the bytes back.
struct SystemCase {
  ble::Frame frame;
  Bytes bytes;
};

// The wire header is 14 bytes: a flag byte, the command, a 16-bit service index, four bytes that
// are zero here, the source, the frame type and a 32-bit little-endian data size. The rename shows
// the last field at work: its size bytes are 3, 0, 0, 0, and the three letters of "Pad" follow at
// offset 14.
TEST(BleClientFrames, SystemRequestsByteForByte) {
  const SystemCase cases[] = {
      {ble::system_request(ble::SystemCommand::Init), {1, 1, 0, 0, 0, 0, 0, 0, 1, 1, 0, 0, 0, 0}},
      {ble::system_request(ble::SystemCommand::Enable), {1, 3, 0, 0, 0, 0, 0, 0, 1, 1, 0, 0, 0, 0}},
      {ble::system_request(ble::SystemCommand::Disable), {1, 4, 0, 0, 0, 0, 0, 0, 1, 1, 0, 0, 0, 0}},
      {ble::system_request(ble::SystemCommand::ForgetPairing), {1, 7, 0, 0, 0, 0, 0, 0, 1, 1, 0, 0, 0, 0}},
      {ble::rename_request("Pad"), {1, 8, 0, 0, 0, 0, 0, 0, 1, 1, 3, 0, 0, 0, 'P', 'a', 'd'}},
  };
  for (const SystemCase &c : cases) {
    SCOPED_TRACE(int(c.frame.header.command));
    EXPECT_EQ(ble::encode(c.frame), c.bytes);
    const auto back = ble::decode(c.bytes);
    ASSERT_TRUE(back.has_value());
    // A decoded header carries the size read from the wire, so the expected frame takes data_size
    // from its own data, whatever the built frame held: 3 for the rename, 0 for the other four.
    ble::Frame expected = c.frame;
    expected.header.data_size = static_cast<uint32_t>(c.frame.data.size());
    EXPECT_EQ(*back, expected);
  }
}

// The header declares two data bytes. Cut to 13 bytes it is no whole header, and at its full 14
// bytes the declared data is absent, so both are refused; 16 bytes are the shortest input that
// decodes.
TEST(BleClientFrames, DecodeRefusesShortFramesAndDataPastTheEnd) {
  const Bytes header = {1, 5, 0, 0, 0, 0, 0, 0, 1, 2, 2, 0, 0, 0};
  struct Case {
    Bytes bytes;
    bool decodes;
  };
  Bytes with_data = header;
  with_data.insert(with_data.end(), {7, 8});
  // Bytes behind the declared data are no error: of these 19 bytes, decoding takes the header and
  // two data bytes and leaves the three 9s out of the frame.
  Bytes with_tail = with_data;
  with_tail.insert(with_tail.end(), {9, 9, 9});
  Bytes huge = header;
  huge[13] = 0xFF;  // a data size that wraps a 32-bit sum
  const Case cases[] = {
      {Bytes(header.begin(), header.begin() + 13), false},
      {header, false},
      {with_data, true},
      {with_tail, true},
      {huge, false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.bytes.size());
    const auto frame = ble::decode(c.bytes);
    EXPECT_EQ(frame.has_value(), c.decodes);
    if (frame) {
      EXPECT_EQ(frame->data, Bytes({7, 8}));
    }
  }
}

// A record on the wire is a 16-bit index, a 16-bit value length, a type byte and a 32-bit sequence
// number, then the value, all little-endian. That order differs from the struct's, which has no
// length field. The first record takes 9 + 2 bytes and the second 9, so with the 4-byte count the
// list is 24 bytes long.
TEST(BleClientFrames, RecordsRoundTripAndMalformedRecordsAreRefused) {
  const std::vector<ble::Record> records = {{1, ble::FrameType::Request, 0x01020304, {0xAA, 0xBB}},
                                            {0, ble::FrameType::Response, 7, {}}};
  const Bytes bytes = {2, 0, 0, 0,                                   // count
                       1, 0, 2, 0, 1, 4, 3, 2, 1, 0xAA, 0xBB,       // index 1, 2 bytes, Request, seq
                       0, 0, 0, 0, 2, 7, 0, 0, 0};                  // index 0, Response, seq 7
  EXPECT_EQ(ble::encode_records(records), bytes);
  EXPECT_EQ(ble::decode_records(bytes), records);
  // Each input breaks off at a different place: in the second record's sequence number, before the
  // first record, inside the count, and inside a value that declares 5 bytes but has 2. One bad
  // record refuses the whole list.
  const Bytes cases[] = {
      Bytes(bytes.begin(), bytes.end() - 1),  // last record cut
      {3, 0, 0, 0},                           // more records than bytes
      {1, 0},                                 // no count
      {1, 0, 0, 0, 0, 0, 5, 0, 1, 0, 0, 0, 0, 1, 2},  // value passes the end
  };
  for (const Bytes &c : cases) EXPECT_FALSE(ble::decode_records(c).has_value()) << c.size();
}

// The layout is a status byte, then 17 address characters at offsets 1 to 17, then a zero byte at
// 18 that ends the text. One byte less is refused, and an address that starts with zero reads as
// no central.
TEST(BleClientFrames, StateOfNineteenBytes) {
  Bytes data(19, 0);
  data[0] = 5;
  const std::string address = "11:22:33:44:55:66";
  std::copy(address.begin(), address.end(), data.begin() + 1);
  const auto state = ble::decode_state(data);
  ASSERT_TRUE(state.has_value());
  EXPECT_EQ(state->status, ble::Status::Connected);
  EXPECT_EQ(state->central, address);
  EXPECT_FALSE(ble::decode_state(Bytes(18, 0)).has_value());
  EXPECT_EQ(ble::decode_state(Bytes(19, 0))->central, "");
}

// Builds a frame as if the device had sent it. The header's data_size stays 0 because these frames
// are handed over without passing through encode or decode; the records are read from data.
ble::Frame device_service_frame(ble::Service service, ble::ServiceCommand command, ble::FrameType type,
                                const std::vector<ble::Record> &records) {
  ble::Frame frame;
  frame.header = {true, static_cast<uint8_t>(command), static_cast<uint16_t>(service), 0, ble::Source::Service, type,
                  0};
  frame.data = ble::encode_records(records);
  return frame;
}

// A characteristic's number moves on when the exchange carrying it is complete. Characteristic 1
// goes out with 0 in Init and stands at 1 once acknowledged, then goes out with 1 in the update
// and stands at 2 after that acknowledgement.
TEST(BleClientMirror, SequenceNumbersFollowValuesAcknowledgementsAndWrites) {
  ble::Mirror mirror;
  const auto service = ble::Service::NordicUart;
  // Init carries one value; the device acknowledges every characteristic.
  const ble::Frame init = mirror.init_frame(service, {{1, {'h', 'i'}}});
  EXPECT_EQ(init.header.command, 1);
  EXPECT_EQ(ble::decode_records(init.data),
            (std::vector<ble::Record>{{1, ble::FrameType::Request, 0, {'h', 'i'}}}));
  // The answer acknowledges characteristics 0 to 2 although Init carried a value only for 1.
  auto outcome = mirror.on_device_frame(device_service_frame(
      service, ble::ServiceCommand::Init, ble::FrameType::Response,
      {{0, ble::FrameType::Response, 0, {}}, {1, ble::FrameType::Response, 0, {}}, {2, ble::FrameType::Response, 0, {}}}));
  EXPECT_TRUE(outcome.service_ready);
  EXPECT_TRUE(mirror.ready(service));
  EXPECT_EQ(mirror.value(service, 1).seq, 1u);

  // A new host value carries the next number.
  const auto update = mirror.update_frame(service, 1, {'x'});
  ASSERT_TRUE(update.has_value());
  EXPECT_EQ(ble::decode_records(update->data), (std::vector<ble::Record>{{1, ble::FrameType::Request, 1, {'x'}}}));
  // The value stays pending until a response with its number, here 1, comes back.
  EXPECT_TRUE(mirror.value(service, 1).pending);
  mirror.on_device_frame(device_service_frame(service, ble::ServiceCommand::Update, ble::FrameType::Response,
                                              {{1, ble::FrameType::Response, 1, {}}}));
  EXPECT_FALSE(mirror.value(service, 1).pending);
  EXPECT_EQ(mirror.value(service, 1).seq, 2u);

  // The central's write comes with the device's number and is confirmed with it.
  outcome = mirror.on_device_frame(device_service_frame(service, ble::ServiceCommand::Update, ble::FrameType::Request,
                                                        {{0, ble::FrameType::Request, 1, {'o', 'k'}}}));
  ASSERT_EQ(outcome.written.size(), 1u);
  EXPECT_EQ(outcome.written[0].value, Bytes({'o', 'k'}));
  ASSERT_TRUE(outcome.reply.has_value());
  // The literal pins the command's number on the wire, which a comparison with the enumerator
  // would not.
  EXPECT_EQ(outcome.reply->header.command, 4);
  EXPECT_EQ(ble::decode_records(outcome.reply->data),
            (std::vector<ble::Record>{{0, ble::FrameType::Response, 1, {}}}));
  // Characteristic 0 has its own count: the write carried 1, so it now stands at 2, one past the
  // confirmed number.
  EXPECT_EQ(mirror.value(service, 0).seq, 2u);
  EXPECT_EQ(ble::describe(device_service_frame(service, ble::ServiceCommand::Update, ble::FrameType::Request,
                                               {{0, ble::FrameType::Request, 1, {'o', 'k'}}})),
            "central wrote Uart Rx (2 bytes): \"ok\"");
}

// An update is built only for an index and a length the characteristic takes. Battery's
// characteristic 0 refuses zero and two bytes and takes one, while the DeviceInfo one takes 40. No
// Init was exchanged here, so building an update does not depend on the service being ready.
TEST(BleClientMirror, UpdatesOutsideTheCharacteristicAreNotBuilt) {
  ble::Mirror mirror;
  EXPECT_FALSE(mirror.update_frame(ble::Service::Battery, 2, {1}).has_value());
  EXPECT_FALSE(mirror.update_frame(ble::Service::Battery, 0, {}).has_value());
  EXPECT_FALSE(mirror.update_frame(ble::Service::Battery, 0, {1, 2}).has_value());
  EXPECT_TRUE(mirror.update_frame(ble::Service::Battery, 0, {99}).has_value());
  EXPECT_TRUE(mirror.update_frame(ble::Service::DeviceInfo, 0, Bytes(40, 'A')).has_value());
}

// The mirror learns the state from two forms: the answer to Enable, whose single data byte is the
// status (3 is Advertising), and the SetStatus request, which brings the 19-byte state with the
// central's address.
TEST(BleClientMirror, StatusReportsAndAnswers) {
  ble::Mirror mirror;
  ble::Frame enable = ble::system_request(ble::SystemCommand::Enable, {3});
  enable.header.frame_type = ble::FrameType::Response;
  EXPECT_EQ(mirror.on_device_frame(enable).state->status, ble::Status::Advertising);
  EXPECT_EQ(ble::describe(enable), "Enable answered: Advertising");
  Bytes data(19, 0);
  data[0] = 5;
  const std::string address = "AA:BB:CC:DD:EE:FF";
  std::copy(address.begin(), address.end(), data.begin() + 1);
  const ble::Frame report = ble::system_request(ble::SystemCommand::SetStatus, data);
  EXPECT_EQ(mirror.on_device_frame(report).state->central, address);
  // The report replaces the earlier Advertising in the state the mirror keeps, not only in the
  // outcome of that one call.
  EXPECT_EQ(mirror.state().status, ble::Status::Connected);
  EXPECT_EQ(ble::describe(report), "status Connected, central AA:BB:CC:DD:EE:FF");
}

}  // namespace

namespace {

// The answer keeps the request's command, service index and source; only the frame type and the
// data change.
ble::Frame answer_to(const ble::Frame &request, std::vector<uint8_t> data = {}) {
  ble::Frame answer = request;
  answer.header.frame_type = ble::FrameType::Response;
  answer.data = std::move(data);
  return answer;
}

// The host's start-up script: Init, then the services with their values,
// Enable only once every service answered, and the central's writes
// confirmed on the way.
TEST(BleHostScript, InitServicesThenEnableAndConfirmsWrites) {
  ble::HostScript script;
  const std::vector<ble::Frame> start = script.start();
  ASSERT_EQ(start.size(), 1u);
  EXPECT_EQ(start[0].header.command, static_cast<uint8_t>(ble::SystemCommand::Init));
  // The answer to the system Init releases all four service Inits in one step, in the order of
  // their service index.
  const ble::HostScript::Step after_init = script.on_device_frame(answer_to(start[0]));
  ASSERT_EQ(after_init.send.size(), 4u);
  for (size_t n = 0; n < 4; ++n) {
    EXPECT_EQ(after_init.send[n].header.service_index, n);
    EXPECT_EQ(after_init.send[n].header.command, static_cast<uint8_t>(ble::ServiceCommand::Init));
  }
  const auto battery = ble::decode_records(after_init.send[1].data);
  ASSERT_TRUE(battery);
  EXPECT_EQ((*battery)[0].value, std::vector<uint8_t>({87}));
  // Each service is answered with an acknowledgement for every characteristic in the client's own
  // table, numbered 0 as in Init. The first three answers must send nothing; the fourth releases
  // Enable, so an Enable sent too early fails here with its n.
  for (size_t n = 0; n < 4; ++n) {
    const auto s = static_cast<ble::Service>(n);
    std::vector<ble::Record> acks;
    for (size_t c = 0; c < ble::characteristics(s).size(); ++c) {
      acks.push_back({static_cast<uint16_t>(c), ble::FrameType::Response, 0, {}});
    }
    const ble::HostScript::Step step =
        script.on_device_frame(device_service_frame(s, ble::ServiceCommand::Init, ble::FrameType::Response, acks));
    const bool last = n == 3;
    ASSERT_EQ(step.send.size(), last ? 1u : 0u) << n;
    if (last) {
      EXPECT_EQ(step.send[0].header.command, static_cast<uint8_t>(ble::SystemCommand::Enable));
    }
  }
  // The script is ready once the services have answered; the answer to Enable has not come yet.
  EXPECT_TRUE(script.ready());
  // A central's write is confirmed in the same step that reports it, with the number it carried,
  // even while Enable is still unanswered.
  const ble::HostScript::Step write = script.on_device_frame(device_service_frame(
      ble::Service::Hm10Uart, ble::ServiceCommand::Update, ble::FrameType::Request,
      {{0, ble::FrameType::Request, 1, {'h', 'i'}}}));
  ASSERT_EQ(write.written.size(), 1u);
  ASSERT_EQ(write.send.size(), 1u);
  EXPECT_EQ(ble::decode_records(write.send[0].data),
            (std::vector<ble::Record>{{0, ble::FrameType::Response, 1, {}}}));
  // Only the device's answer to Enable sets enabled, here with status 3.
  EXPECT_TRUE(script.on_device_frame(answer_to(ble::system_request(ble::SystemCommand::Enable), {3})).enabled);
}

}  // namespace
