// The command registry: re-registration, growth of the dictionary, the
// iteration order the string hash gives the system's command names, the
// run semaphores, and the fatal misuses.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "cli/registry.h"
#include "support/runtime_test.h"

namespace {

using runtime_test::expect_fatal;
using runtime_test::run_balanced;

void first(PipeSide *, VunoString *, void *) {}
void second(PipeSide *, VunoString *, void *) {}

// The global registry's names in the order the start hook registers them.
const std::vector<std::string> kSystemNames = {
    "device_info", "top",         "netstat",    "wifi_rf_test",     "uptime",   "free",         "crypto_test",
    "wifi_cli_test", "crash",     "log",        "echo",             "nvm_test", "free_blocks",  "crypto",
    "ble_ibeacon", "ble_usart_echo", "wifi_calibration", "ble_test", "ble_per_test"};

// (bucket, name) in iteration order.
std::vector<std::pair<size_t, std::string>> walk(CliRegistry *registry) {
  std::vector<std::pair<size_t, std::string>> order;
  // Held over the whole walk, because each step goes from one entry to the next inside the
  // dictionary. The names are copied into the result, which can then be used after the unlock.
  cli_registry_lock(registry);
  const CliCommandDict *dict = cli_registry_get_commands(registry);
  for (const CliCommandDictEntry *e = cli_command_dict_first(dict); e != nullptr; e = cli_command_dict_next(dict, e)) {
    order.emplace_back(cli_command_dict_entry_bucket(dict, e), vuno_string_get_cstr(cli_command_dict_entry_name(e)));
  }
  cli_registry_unlock(registry);
  return order;
}

// The registry looks names up by VunoString, so a temporary key is made and freed here. On a miss
// out keeps what the caller put in it, and the tests use that to check that the record was left
// alone.
bool lookup(CliRegistry *registry, const char *name, CliRegistryCommand *out) {
  VunoString *key = vuno_string_alloc_set_str(name);
  const bool found = cli_registry_get_command(registry, key, out);
  vuno_string_free(key);
  return found;
}

TEST(CliRegistry, TheSystemsNineteenNamesSitInThirtyTwoBucketsInHashOrder) {
  run_balanced([] {
    CliRegistry *registry = cli_registry_alloc();
    for (const std::string &name : kSystemNames) cli_registry_add_command(registry, name.c_str(), 0, first, nullptr);
    // Names in one bucket are not simply newest first, because the eleventh name doubles 16
    // buckets to 32. top and crash were added before that and shared bucket 5, crash in front.
    // Moving to bucket 21 = 5 + 16 pushes crash to the head first and top ahead of it, which turns
    // them round. log stays in bucket 15, so the newer echo stands before it.
    const std::vector<std::pair<size_t, std::string>> expected = {
        {1, "crypto"},        {4, "crypto_test"},  {7, "wifi_calibration"}, {15, "echo"},      {15, "log"},
        {18, "free_blocks"},  {18, "device_info"}, {19, "ble_test"},        {20, "wifi_rf_test"}, {21, "top"},
        {21, "crash"},        {22, "ble_per_test"}, {22, "ble_ibeacon"},    {22, "netstat"},   {23, "ble_usart_echo"},
        {24, "nvm_test"},     {26, "uptime"},      {26, "wifi_cli_test"},   {29, "free"}};
    EXPECT_EQ(walk(registry), expected);
    cli_registry_lock(registry);
    EXPECT_EQ(cli_command_dict_bucket_count(cli_registry_get_commands(registry)), 32u);
    EXPECT_EQ(cli_command_dict_size(cli_registry_get_commands(registry)), 19u);
    cli_registry_unlock(registry);
    cli_registry_free(registry);
  });
}

// 16 buckets hold 10 names, 32 hold 21, 64 hold 42.
TEST(CliRegistry, GrowsPastTwoThirdsOfItsBuckets) {
  run_balanced([] {
    CliRegistry *registry = cli_registry_alloc();
    // Names, then buckets, with each limit tried on both sides. Two thirds of 16 is 10.67, so 10
    // names fit and the eleventh doubles the table; for 32 the limit is 21.33 and for 64 it is
    // 42.67.
    const std::vector<std::pair<size_t, size_t>> steps = {{10, 16}, {11, 32}, {21, 32}, {22, 64}, {42, 64}, {43, 128}};
    // Not reset between the steps: each one adds to the names already there, so growth has entries
    // to move.
    size_t added = 0;
    for (auto [names, buckets] : steps) {
      for (; added < names; added++) {
        cli_registry_add_command(registry, ("c" + std::to_string(added)).c_str(), 0, first, nullptr);
      }
      cli_registry_lock(registry);
      EXPECT_EQ(cli_command_dict_bucket_count(cli_registry_get_commands(registry)), buckets) << names;
      cli_registry_unlock(registry);
      // Every entry sits in the bucket its hash selects, and none is lost.
      const auto order = walk(registry);
      EXPECT_EQ(order.size(), names);
      for (const auto &[bucket, name] : order) {
        VunoString *key = vuno_string_alloc_set_str(name.c_str());
        // The mask keeps the low bits of the hash and equals a remainder because the bucket count
        // is a power of two. Doubling adds one bit, so an entry stays where it is or moves up by
        // the old count.
        EXPECT_EQ(bucket, vuno_string_hash(key) & (buckets - 1)) << name;
        vuno_string_free(key);
      }
    }
    cli_registry_free(registry);
  });
}

// Within a bucket the newest name comes first; growth moves the entries of
// the upper half to the head of their new bucket in list order, so a
// bucket's order depends only on the hashes and the order of insertion.
TEST(CliRegistry, IterationOrderFollowsInsertionWithinABucket) {
  run_balanced([] {
    // Names that share bucket 15 of 32 (and so bucket 15 of 16 before).
    CliRegistry *registry = cli_registry_alloc();
    cli_registry_add_command(registry, "log", 0, first, nullptr);
    cli_registry_add_command(registry, "echo", 0, first, nullptr);
    // Two names do not make the table grow, so echo comes before log through insertion at the head
    // alone.
    auto order = walk(registry);
    ASSERT_EQ(order.size(), 2u);
    EXPECT_EQ(order[0].second, "echo");
    EXPECT_EQ(order[1].second, "log");
    cli_registry_free(registry);
  });
}

TEST(CliRegistry, RegisteringANameAgainOverwritesItsRecordInPlace) {
  run_balanced([] {
    CliRegistry *registry = cli_registry_alloc();
    for (const char *name : {"top", "free", "echo"}) cli_registry_add_command(registry, name, 0, first, nullptr);
    const auto before = walk(registry);
    int context = 0;
    // Callback, context, flags and stack depth all change together, so a field left over from the
    // first registration would show. The equal walks before and after mean that the entry neither
    // moves nor appears twice. The address of context is a mark; its value is not read.
    cli_registry_add_command_ex(registry, "top", CliCommandFlagParallelSafe, second, &context, 2048);
    EXPECT_EQ(walk(registry), before);
    CliRegistryCommand command = {};
    ASSERT_TRUE(lookup(registry, "top", &command));
    EXPECT_EQ(command.execute_callback, second);
    EXPECT_EQ(command.context, &context);
    EXPECT_EQ(command.flags, CliCommandFlagParallelSafe);
    EXPECT_EQ(command.stack_depth, 2048u);
    cli_registry_free(registry);
  });
}

TEST(CliRegistry, LookupOfAnUnknownNameLeavesTheRecordAlone) {
  run_balanced([] {
    CliRegistry *registry = cli_registry_alloc();
    cli_registry_add_command(registry, "top", 0, first, nullptr);
    CliRegistryCommand command = {};
    // The marks are this 77 and the null callback from the {} above; both misses must keep them.
    command.stack_depth = 77;
    // Names match as a whole: a prefix misses, and so does top with a space after it, as the
    // lookup trims nothing.
    EXPECT_FALSE(lookup(registry, "to", &command));
    EXPECT_FALSE(lookup(registry, "top ", &command));
    EXPECT_EQ(command.stack_depth, 77u);
    EXPECT_EQ(command.execute_callback, nullptr);
    EXPECT_TRUE(lookup(registry, "top", &command));
    // cli_registry_add_command() takes no stack depth and records the default; the _ex form sets
    // its own.
    EXPECT_EQ(command.stack_depth, CLI_REGISTRY_DEFAULT_STACK_SIZE);
    cli_registry_free(registry);
  });
}

// The empty name holds no space and is not null, so it passes the checks that stop "top 1" and
// nullptr.
TEST(CliRegistry, TheEmptyNameIsACommand) {
  run_balanced([] {
    CliRegistry *registry = cli_registry_alloc();
    cli_registry_add_command(registry, "", 0, first, nullptr);
    CliRegistryCommand command = {};
    EXPECT_TRUE(lookup(registry, "", &command));
    cli_registry_free(registry);
  });
}

// Exclusive commands get a semaphore of their own, shared by every copy;
// one that stops being Exclusive keeps none in its record.
TEST(CliRegistry, OnlyExclusiveCommandsHaveARunSemaphore) {
  run_balanced([] {
    CliRegistry *registry = cli_registry_alloc();
    cli_registry_add_command(registry, "plain", CliCommandFlagParallelSafe, first, nullptr);
    cli_registry_add_command(registry, "alone", CliCommandFlagExclusive, first, nullptr);
    cli_registry_add_command(registry, "other", CliCommandFlagExclusive, first, nullptr);
    CliRegistryCommand plain = {}, alone = {}, again = {}, other = {};
    ASSERT_TRUE(lookup(registry, "plain", &plain));
    ASSERT_TRUE(lookup(registry, "alone", &alone));
    ASSERT_TRUE(lookup(registry, "alone", &again));
    ASSERT_TRUE(lookup(registry, "other", &other));
    EXPECT_EQ(plain.run_semaphore, nullptr);
    ASSERT_NE(alone.run_semaphore, nullptr);
    // Both lookups give the same pointer, so holders of separate copies of the record share one
    // semaphore.
    EXPECT_EQ(again.run_semaphore, alone.run_semaphore);
    EXPECT_NE(other.run_semaphore, alone.run_semaphore);
    // A count of one with no space left means that it is free and that its maximum is one, so a
    // single holder can have it at a time.
    EXPECT_EQ(vuno_semaphore_get_count(alone.run_semaphore), 1u);
    EXPECT_EQ(vuno_semaphore_get_space(alone.run_semaphore), 0u);
    // Registered again: an Exclusive command keeps its semaphore, a plain
    // one has none.
    cli_registry_add_command(registry, "alone", CliCommandFlagExclusive, second, nullptr);
    ASSERT_TRUE(lookup(registry, "alone", &again));
    EXPECT_EQ(again.run_semaphore, alone.run_semaphore);
    cli_registry_add_command(registry, "other", 0, second, nullptr);
    ASSERT_TRUE(lookup(registry, "other", &again));
    EXPECT_EQ(again.run_semaphore, nullptr);
    cli_registry_free(registry);
  });
}

TEST(CliRegistry, MisuseStopsTheSystem) {
  struct Case {
    const char *what;
    void (*body)(CliRegistry *);
    const char *reason;
  };
  const Case cases[] = {
      {"a name with a space", [](CliRegistry *r) { cli_registry_add_command(r, "top 1", 0, first, nullptr); },
       "vuno_check failed"},
      {"UseShellThread with DontAttachStdio",
       [](CliRegistry *r) {
         cli_registry_add_command(r, "top", CliCommandFlagUseShellThread | CliCommandFlagDontAttachStdio, first,
                                  nullptr);
       },
       "vuno_check failed"},
      {"a null name", [](CliRegistry *r) { cli_registry_add_command(r, nullptr, 0, first, nullptr); },
       "vuno_check failed"},
      {"a null callback", [](CliRegistry *r) { cli_registry_add_command(r, "top", 0, nullptr, nullptr); },
       "vuno_check failed"},
      {"a null registry", [](CliRegistry *) { cli_registry_add_command(nullptr, "top", 0, first, nullptr); },
       "vuno_check failed"},
      {"a lookup in a null registry",
       [](CliRegistry *) {
         CliRegistryCommand command;
         // The name is a valid one, so the null registry is what stops the call. A lookup stops
         // through vuno_assert, where registering stops through vuno_check, hence the other reason
         // text.
         VunoString *name = vuno_string_alloc_set_str("top");
         (void)cli_registry_get_command(nullptr, name, &command);
       },
       "vuno_assert failed"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    static const Case *current;
    current = &c;
    // The registry is allocated inside the body and not freed, because the misuse is expected to
    // stop the system before the body returns. The rows about a null registry ignore it.
    expect_fatal([] { current->body(cli_registry_alloc()); }, c.reason);
  }
}

}  // namespace
