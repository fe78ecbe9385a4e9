// The diagnostics' network interfaces over lwIP: one record per interface,
// in lwIP's list order (the newest interface first), each with its own
// name, hardware address and valid IPv6 addresses; no interface gives an
// empty list and allocates nothing. General Diagnostics' NetworkInterfaces
// attribute, read as a controller reads it, lists the same.
#include <gtest/gtest.h>

#include <cctype>
#include <cstring>
#include <string>
#include <vector>

#include "lwip/ip6_addr.h"
#include "lwip/netif.h"
#include "lwip/tcpip.h"
#include "matter/app/attribute_storage.h"
#include "matter/app/cluster_ids.h"
#include "matter/app/interaction_model.h"
#include "matter/tlv/tlv.h"
#include "matter_data_model.h"
#include "matter_fixture.h"
#include "matter_loop.h"
#include "qvn/diagnostic_data_provider_impl.h"

namespace chip {
namespace app {
namespace Clusters {
// The cluster's attribute access, which the server registers at its start.
void RegisterGeneralDiagnosticsAttributeAccess();
}  // namespace Clusters
}  // namespace app
}  // namespace chip

namespace {

using chip::DeviceLayer::NetworkInterface;
using matter_test::on_loop;

// The state decides whether the address must come back: preferred and deprecated ones are expected
// in the record, tentative and invalid ones are not.
struct Address {
  const char *text;
  u8_t state;  // lwIP's address state
};

// The name is two characters with no terminator. lwIP keeps the interface number apart from it,
// and the records are expected to join the two, so WL with number 0 becomes "WL0".
struct InterfacePlan {
  char name[2];
  uint8_t mac_last;
  std::vector<Address> addresses;  // slot by slot
};

// Serves both as the table's expectation and as the form into which both read paths are reduced,
// so the three can be compared directly.
struct Expected {
  std::string name;
  uint8_t mac_last;
  std::vector<std::string> addresses;
};

struct Case {
  const char *name;
  std::vector<InterfacePlan> interfaces;  // in the order they are added
  std::vector<Expected> records;
};

// lwIP links the caller's netif into its list instead of copying it, so these need static storage.
// The size also limits a case to two planned interfaces.
netif interfaces[2];

// Both output hooks report success and send nothing, so whatever lwIP transmits by itself, such as
// neighbour discovery, has a place to go without a driver.
err_t drop_frame(netif *, pbuf *) { return ERR_OK; }
err_t drop_packet(netif *, pbuf *, const ip6_addr_t *) { return ERR_OK; }

// lwIP calls this from within netif_add_noaddr, after storing the plan pointer in n->state.
err_t init_interface(netif *n) {
  const InterfacePlan &plan = *static_cast<const InterfacePlan *>(n->state);
  n->name[0] = plan.name[0];
  n->name[1] = plan.name[1];
  n->mtu = 1500;
  n->hwaddr_len = 6;
  // The first five bytes must stay equal to the prefix checked in the test body; just the last
  // byte tells the interfaces apart.
  const uint8_t mac[6] = {0x02, 0x00, 0x5E, 0x10, 0x20, plan.mac_last};
  memcpy(n->hwaddr, mac, sizeof mac);
  // The link-up flag is not among these, so isOperational is expected to be true of an interface
  // that is up without a link.
  n->flags = NETIF_FLAG_BROADCAST | NETIF_FLAG_ETHERNET;
  n->output_ip6 = drop_packet;
  n->linkoutput = drop_frame;
  return ERR_OK;
}

void add_interface(netif *n, const InterfacePlan &plan) {
  // The caller is not lwIP's own thread, so the interface list and the address slots may be
  // changed only while holding the core lock.
  LOCK_TCPIP_CORE();
  netif_add_noaddr(n, const_cast<InterfacePlan *>(&plan), init_interface, tcpip_input);
  for (size_t slot = 0; slot < plan.addresses.size(); ++slot) {
    ip6_addr_t address;
    ASSERT_EQ(ip6addr_aton(plan.addresses[slot].text, &address), 1) << plan.addresses[slot].text;
    // The address goes in before its state, because making a slot valid lets lwIP act on the
    // address the slot holds at that moment.
    netif_ip6_addr_set(n, static_cast<s8_t>(slot), &address);
    netif_ip6_addr_set_state(n, static_cast<s8_t>(slot), plan.addresses[slot].state);
  }
  netif_set_up(n);
  UNLOCK_TCPIP_CORE();
}

// The memcpy fills the address words alone, so the zone, where lwIP is built with zones, would
// otherwise be left uninitialised. lwIP prints hex digits in upper case, while the table is in
// lower case.
std::string text_of(const uint8_t bytes[16]) {
  ip6_addr_t address;
  memcpy(address.addr, bytes, 16);
  ip6_addr_clear_zone(&address);
  char text[IP6ADDR_STRLEN_MAX];
  std::string lower = ip6addr_ntoa_r(&address, text, sizeof text);
  for (char &ch : lower) ch = static_cast<char>(tolower(static_cast<unsigned char>(ch)));
  return lower;
}

// The NetworkInterfaces attribute as PASE reads it, with what each
// NetworkInterface struct holds of the records (name 0, hardware address
// 4, IPv6 addresses 6; IPv4 addresses 5 must be empty).
std::vector<Expected> read_attribute() {
  std::vector<Expected> out;
  // Static, so the kilobyte does not sit on the stack of the task that runs the loop.
  static uint8_t buffer[1024];
  chip::TLV::TLVWriter writer;
  writer.Init(buffer, sizeof buffer);
  chip::Access::SubjectDescriptor pase;
  pase.authMode = chip::Access::AuthMode::kPase;
  namespace GD = chip::app::Clusters::GeneralDiagnostics;
  EXPECT_EQ(chip::app::ReadSingleAttribute(pase, {0, GD::Id, GD::Attributes::NetworkInterfaces::Id}, writer),
            chip::Protocols::InteractionModel::Status::Success);
  chip::TLV::TLVReader reader;
  reader.Init(buffer, writer.GetLengthWritten());
  chip::TLV::TLVType list, entry, inner;
  EXPECT_EQ(reader.Next(), CHIP_NO_ERROR);
  EXPECT_EQ(reader.GetType(), chip::TLV::kTLVType_Array);
  EXPECT_EQ(reader.EnterContainer(list), CHIP_NO_ERROR);
  // An error of whatever kind ends the loop, not just the end of the array; records lost that way
  // show up when the result is compared with the provider's own list.
  while (reader.Next() == CHIP_NO_ERROR) {
    Expected got{};
    EXPECT_EQ(reader.EnterContainer(entry), CHIP_NO_ERROR);
    while (reader.Next() == CHIP_NO_ERROR) {
      const uint32_t tag = chip::TLV::TagNumFromTag(reader.GetTag());
      chip::CharSpan name;
      chip::ByteSpan bytes;
      if (tag == 0 && reader.Get(name) == CHIP_NO_ERROR) got.name.assign(name.data(), name.size());
      // An address of another length leaves mac_last at 0, which matches neither planned interface
      // (0x0A and 0x0B).
      if (tag == 4 && reader.Get(bytes) == CHIP_NO_ERROR && bytes.size() == 6) got.mac_last = bytes.data()[5];
      // Both address lists go through the same loop: an empty IPv4 list passes, and an element
      // inside it fails the tag check.
      if (tag == 5 || tag == 6) {
        EXPECT_EQ(reader.EnterContainer(inner), CHIP_NO_ERROR);
        while (reader.Next() == CHIP_NO_ERROR) {
          EXPECT_EQ(tag, 6u) << "an IPv4 address";
          if (reader.Get(bytes) == CHIP_NO_ERROR && bytes.size() == 16) got.addresses.push_back(text_of(bytes.data()));
        }
        // The reader has to leave the address list before the outer loop can step to the struct's
        // next field.
        EXPECT_EQ(reader.ExitContainer(inner), CHIP_NO_ERROR);
      }
    }
    EXPECT_EQ(reader.ExitContainer(entry), CHIP_NO_ERROR);
    out.push_back(got);
  }
  EXPECT_EQ(reader.ExitContainer(list), CHIP_NO_ERROR);
  return out;
}

// Declared in the same namespace as Expected so that std::vector's own comparison finds it by
// argument-dependent lookup.
bool operator==(const Expected &a, const Expected &b) {
  return a.name == b.name && a.mac_last == b.mac_last && a.addresses == b.addresses;
}

class NetworkInterfaces : public ::testing::TestWithParam<Case> {};

TEST_P(NetworkInterfaces, OneRecordPerLwipInterface) {
  // The lambdas below capture nothing, so what they share with the test body has to be static.
  // Statics outlive one case, hence the two clear() calls.
  static const Case *c;
  c = &GetParam();
  static std::vector<Expected> seen;
  static bool head_null;
  static std::vector<Expected> attribute;
  seen.clear();
  attribute.clear();
  matter_test::Setup setup;
  setup.start_network = true;
  auto out = matter_test::run(
      [] {
        matter_test::start_loop();
        for (size_t i = 0; i < c->interfaces.size(); ++i) add_interface(&interfaces[i], c->interfaces[i]);
        // Marked after the interfaces are added, so their setup stays out of the leak count, which
        // is expected to be 0 once the list is released.
        matter_test::mark_heap();
        on_loop([] {
          auto &diagnostics = chip::DeviceLayer::DiagnosticDataProviderImpl::GetDefaultInstance();
          // A non-null start value shows whether the provider writes the output: with no
          // interfaces, head must really become null rather than just stay so.
          NetworkInterface *head = reinterpret_cast<NetworkInterface *>(1);
          ASSERT_EQ(diagnostics.GetNetworkInterfaces(&head), CHIP_NO_ERROR);
          head_null = head == nullptr;
          for (const NetworkInterface *record = head; record != nullptr; record = record->Next) {
            EXPECT_TRUE(record->isOperational);
            EXPECT_TRUE(record->offPremiseServicesReachableIPv4.IsNull());
            EXPECT_TRUE(record->offPremiseServicesReachableIPv6.IsNull());
            // lwIP keeps no kind of interface: unspecified.
            EXPECT_EQ(record->type, chip::Inet::InterfaceType::Unknown);
            EXPECT_EQ(record->IPv4AddressCount, 0u);
            EXPECT_EQ(record->MacAddressLength, 6u);
            const uint8_t prefix[5] = {0x02, 0x00, 0x5E, 0x10, 0x20};
            EXPECT_EQ(memcmp(record->MacAddress, prefix, sizeof prefix), 0);
            Expected got{record->Name, record->MacAddress[5], {}};
            // The record's addresses are packed, so the index here is not lwIP's slot: WL's slots
            // 0 and 2 come back as entries 0 and 1.
            for (size_t i = 0; i < record->IPv6AddressCount; ++i) {
              got.addresses.push_back(text_of(record->Ipv6AddressesBuffer[i]));
            }
            seen.push_back(got);
          }
          // Released only after names and addresses have been copied into seen, since the records
          // are gone afterwards. In the case without interfaces this gets a null head.
          diagnostics.ReleaseNetworkInterfaces(head);
          // The data model, the provider and the attribute access must all be in place before the
          // read, which goes through them to the same provider.
          chip::app::SetGeneratedDataModel(&matter_data_model::matter_generated_data_model());
          chip::DeviceLayer::SetDiagnosticDataProvider(&diagnostics);
          chip::app::Clusters::RegisterGeneralDiagnosticsAttributeAccess();
          attribute = read_attribute();
        });
      },
      setup);
  EXPECT_FALSE(out.halted) << out.reason << "\n" << out.log;
  EXPECT_EQ(out.heap_leak, 0);
  EXPECT_EQ(head_null, c->records.empty());
  // Fatal, because the loop below indexes both vectors with one counter.
  ASSERT_EQ(seen.size(), c->records.size());
  for (size_t i = 0; i < seen.size(); ++i) {
    SCOPED_TRACE(c->records[i].name);
    EXPECT_EQ(seen[i].name, c->records[i].name);
    EXPECT_EQ(seen[i].mac_last, c->records[i].mac_last);
    EXPECT_EQ(seen[i].addresses, c->records[i].addresses);
  }
  // Order counts here too: the attribute must list the interfaces in the same sequence as the
  // provider.
  EXPECT_TRUE(attribute == seen);
}

// Googletest picks this up when it prints a parameter, so a failure shows the case's name instead
// of raw bytes.
void PrintTo(const Case &c, std::ostream *os) { *os << c.name; }

INSTANTIATE_TEST_SUITE_P(
    Interfaces, NetworkInterfaces,
    ::testing::Values(
        Case{"None", {}, {}},
        // lwIP puts a new interface at the head of its list; numbers count
        // up from 0. Only valid addresses count (a tentative one is still
        // in duplicate detection, an invalid slot holds nothing).
        Case{"TwoInterfaces",
             {InterfacePlan{{'W', 'L'},
                            0x0A,
                            {{"fe80::5e:10ff:fe20:a", IP6_ADDR_PREFERRED},
                             {"2001:db8::a", IP6_ADDR_TENTATIVE},
                             {"fd00::a", IP6_ADDR_DEPRECATED}}},
              InterfacePlan{{'E', 'X'},
                            0x0B,
                            {{"fe80::b", IP6_ADDR_PREFERRED},
                             {"2001:db8::b", IP6_ADDR_INVALID},
                             {"2001:db8:1::b", IP6_ADDR_PREFERRED}}}},
             {Expected{"EX1", 0x0B, {"fe80::b", "2001:db8:1::b"}},
              Expected{"WL0", 0x0A, {"fe80::5e:10ff:fe20:a", "fd00::a"}}}}),
    [](const auto &info) { return std::string(info.param.name); });

}  // namespace
