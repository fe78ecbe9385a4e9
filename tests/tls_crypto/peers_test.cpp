// The TLS crypto service with programs no one here wrote: the host client
// takes the chain and signatures from a provisioned device over channel 7,
// and the openssl command verifies the chain against the factory's root
// and every signature against the device certificate's public key; and a
// real TLS 1.3 handshake with `openssl s_server` demanding a client
// certificate, whose CertificateVerify the device signs over channel 7
// (the server answers each line reversed).
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "host_intercom/clients/tls_crypto.h"
#include "services_fixture.h"
#include "tls_crypto.h"

extern char **environ;

namespace {

namespace tls = host_intercom::tls_crypto;
using services_test::Bytes;

// In a run: one request through the client and its response.
std::optional<tls::Response> exchange(tls::Client &client, const std::function<bool(host_intercom::Engine &)> &start) {
  // Set inside the callback, so a request the client could not start gives back no value at once
  // instead of pumping for an answer that was never asked for.
  bool started = false;
  services_test::act([&](host_intercom::Engine &engine, host_intercom::Time) { started = start(engine); });
  if (!started) return std::nullopt;
  std::optional<tls::Response> response;
  // Every engine event is passed to the client until on_event yields a response. If the pump ends
  // without one, the result stays empty and the caller's ASSERT_TRUE(r) reports it.
  services_test::pump([&](host_intercom::Engine &, const host_intercom::Event &event, host_intercom::Time) {
    response = client.on_event(event);
    return response.has_value();
  });
  return response;
}

// Kept as a pair because the signatures are collected during the run and checked by openssl only
// after it.
struct Signed {
  Bytes message;
  Bytes signature;
};

// gtest builds a new fixture for each test, so each test has its own directory, key material and
// device set-up. The directory is also where the openssl commands find their files, including
// pki/root.pem.
class TlsCryptoPeers : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    ASSERT_TRUE(services_test::provision(dir_, &setup_, &error)) << error;
    setup_.announce = {};  // the client announces its channel
  }

  // Runs the device with the TLS service and `body` as the host.
  services_test::Outcome run(const std::function<void(tls::Client &)> &body) {
    // The lambda given to services_test::run captures nothing, so the body reaches it through this
    // static pointer. It is set again on each call; otherwise a later test would run the body of
    // an earlier one.
    static const std::function<void(tls::Client &)> *current;
    current = &body;
    return services_test::run(
        [] {
          // SetUp emptied the announce list, so the client's channel has to be attached to the
          // engine here, before the link starts.
          services_test::act([](host_intercom::Engine &engine, host_intercom::Time) { tls::Client::attach(engine); });
          ASSERT_TRUE(services_test::start_link());
          services_test::start_service("TlsCryptoSrv", "tls_crypto", 1024, tls_crypto_srv);
          // Requests are sent only after the device has announced channel 7, which shows that the
          // service started above is there to take them.
          ASSERT_TRUE(services_test::wait_until([] { return link_test::engine().device_announced(tls::kChannel); }));
          tls::Client client;
          (*current)(client);
        },
        setup_);
  }

  services_test::TestDir dir_;
  services_test::Setup setup_;
};

TEST_F(TlsCryptoPeers, TheChainVerifiesAgainstTheProvisionedRoot) {
  // The body lambda captures nothing, so what it fetches leaves the run through statics.
  static Bytes intermediate, device;
  auto out = run([](tls::Client &client) {
    auto r = exchange(client, [&](host_intercom::Engine &e) { return client.request_certificate(e, tls::KeyId::Intermediate); });
    ASSERT_TRUE(r);
    ASSERT_EQ(r->status, 0);
    intermediate = r->data;
    r = exchange(client, [&](host_intercom::Engine &e) { return client.request_certificate(e, tls::KeyId::Device); });
    ASSERT_TRUE(r);
    ASSERT_EQ(r->status, 0);
    device = r->data;
  });
  // An ASSERT that fails inside the run leaves only the lambda, not this test. The outcome and the
  // fetched data are therefore checked again before they are used.
  ASSERT_FALSE(out.result.halted) << out.result.halt_reason;
  ASSERT_FALSE(device.empty());
  dir_.write("intermediate.der", intermediate);
  dir_.write("device.der", device);
  std::string output;
  // The device hands out DER, while the verify command below is given PEM files, so both
  // certificates are converted first.
  ASSERT_TRUE(dir_.openssl("x509 -inform DER -in intermediate.der -out intermediate.pem", &output)) << output;
  ASSERT_TRUE(dir_.openssl("x509 -inform DER -in device.der -out device.pem", &output)) << output;
  // With -untrusted the intermediate may serve as a link in the chain but not as an anchor, so
  // this succeeds only if the root in pki/root.pem signed it and it signed the device certificate.
  EXPECT_TRUE(dir_.openssl("verify -CAfile pki/root.pem -untrusted intermediate.pem device.pem", &output)) << output;
  EXPECT_NE(output.find("device.pem: OK"), std::string::npos) << output;
  // The device certificate alone does not chain to the root.
  output.clear();
  EXPECT_FALSE(dir_.openssl("verify -CAfile pki/root.pem device.pem", &output)) << output;
}

TEST_F(TlsCryptoPeers, EverySignatureVerifiesWithTheDeviceCertificatesKey) {
  static Bytes device;
  static std::vector<Signed> signatures;
  // From a single byte up to 800, the longest message the service signs.
  static const size_t kSizes[] = {1, 32, 130, 500, 800};
  auto out = run([](tls::Client &client) {
    auto r = exchange(client, [&](host_intercom::Engine &e) { return client.request_certificate(e, tls::KeyId::Device); });
    ASSERT_TRUE(r);
    device = r->data;
    for (size_t size : kSizes) {
      Bytes message(size);
      // The size is the starting value, modulo 256: size 500 starts at 244. Size 800 starts at 32
      // just as size 32 does, so those two messages differ only in length.
      for (size_t i = 0; i < size; ++i) message[i] = static_cast<uint8_t>(i * 31 + size);
      r = exchange(client, [&](host_intercom::Engine &e) { return client.request_signature(e, tls::KeyId::Device, message); });
      ASSERT_TRUE(r);
      ASSERT_EQ(r->status, 0) << size;
      signatures.push_back({message, r->data});
    }
    // The intermediate's private key is not on the device.
    r = exchange(client, [&](host_intercom::Engine &e) { return client.request_signature(e, tls::KeyId::Intermediate, Bytes{1, 2, 3}); });
    // A refusal is an ordinary response too, so the exchange has a value and the status carries
    // the outcome.
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, static_cast<uint8_t>(tls::Status::ErrorInternal));
  });
  ASSERT_FALSE(out.result.halted) << out.result.halt_reason;
  // Fewer signatures than sizes means that an ASSERT ended the loop in the run early.
  ASSERT_EQ(signatures.size(), std::size(kSizes));
  dir_.write("device.der", device);
  std::string output;
  // The key is taken from the certificate the device handed out, so the checks below also show
  // that this certificate belongs to the private key the device signs with.
  ASSERT_TRUE(dir_.openssl("x509 -inform DER -in device.der -pubkey -noout -out device.pub.pem", &output)) << output;
  for (size_t n = 0; n < signatures.size(); ++n) {
    SCOPED_TRACE(signatures[n].message.size());
    dir_.write("message.bin", signatures[n].message);
    dir_.write("signature.der", signatures[n].signature);
    // Cleared each round so that "Verified OK" from an earlier signature cannot satisfy the search
    // below.
    output.clear();
    EXPECT_TRUE(dir_.openssl("dgst -sha256 -verify device.pub.pem -signature signature.der message.bin", &output));
    EXPECT_NE(output.find("Verified OK"), std::string::npos) << output;
    // Not over another message.
    Bytes other = signatures[n].message;
    // One flipped bit must be enough to break the signature. Byte 0 exists in every case, as the
    // shortest message has one byte.
    other[0] ^= 1;
    dir_.write("message.bin", other);
    output.clear();
    EXPECT_FALSE(dir_.openssl("dgst -sha256 -verify device.pub.pem -signature signature.der message.bin", &output));
  }
}

// A child process with its standard input and output on pipes.
class Child {
 public:
  // The child reads from `in` and writes to `out`; this side keeps in[1] and out[0]. posix_spawn
  // does not search PATH, so argv[0] has to be a path to the program.
  explicit Child(const std::vector<std::string> &argv) {
    int in[2], out[2];
    EXPECT_EQ(pipe(in), 0);
    EXPECT_EQ(pipe(out), 0);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in[0], STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    // The child must not keep this side's ends: while it held in[1] itself, it would never see the
    // end of its own input.
    posix_spawn_file_actions_addclose(&actions, in[1]);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    std::vector<char *> args;
    for (const std::string &a : argv) args.push_back(const_cast<char *>(a.c_str()));
    args.push_back(nullptr);
    EXPECT_EQ(posix_spawn(&pid_, args[0], &actions, nullptr, args.data(), environ), 0);
    posix_spawn_file_actions_destroy(&actions);
    // These ends now belong to the child alone. If out[1] stayed open here, read_line would never
    // reach the end of the output after the child exits.
    close(in[0]);
    close(out[1]);
    to_ = fdopen(in[1], "w");
    from_ = fdopen(out[0], "r");
  }
  // A child that has already exited keeps its pid until waitpid collects it, so the kill cannot
  // hit another process. The waitpid leaves no zombie behind.
  ~Child() {
    fclose(to_);
    fclose(from_);
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
  // One line of its output, without the newline; false at its end.
  bool read_line(std::string *line) {
    // A blank line returns true with an empty string. Output "a\nb" gives "a", then "b" although
    // no newline follows it, then false.
    line->clear();
    for (int c; (c = fgetc(from_)) != EOF;) {
      if (c == '\n') return true;
      line->push_back(static_cast<char>(c));
    }
    return !line->empty();
  }
  void write_line(const std::string &line) {
    fputs((line + "\n").c_str(), to_);
    // A stream on a pipe is buffered. Without the flush the child would wait for its signature
    // while this side waits for the child's next line.
    fflush(to_);
  }

 private:
  pid_t pid_ = -1;
  FILE *to_ = nullptr;
  FILE *from_ = nullptr;
};

// Two lower-case digits per byte, high half first: 0x0a becomes "0a".
std::string to_hex(const Bytes &bytes) {
  static const char kDigits[] = "0123456789abcdef";
  std::string out;
  for (uint8_t b : bytes) {
    out += kDigits[b >> 4];
    out += kDigits[b & 15];
  }
  return out;
}

// Reads digits in pairs, so "0aff" gives 0x0a and 0xff; a single digit left at the end is ignored.
// std::stoul throws if a pair does not start with a hex digit.
Bytes from_hex(const std::string &hex) {
  Bytes out;
  for (size_t i = 0; i + 1 < hex.size(); i += 2) out.push_back(static_cast<uint8_t>(std::stoul(hex.substr(i, 2), nullptr, 16)));
  return out;
}

// sin_port stays zero, which makes the kernel choose a port on bind; getsockname then tells which.
// The result is in host byte order, ready to be printed into the command line.
uint16_t free_port() {
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  bind(fd, reinterpret_cast<sockaddr *>(&addr), sizeof addr);
  socklen_t size = sizeof addr;
  getsockname(fd, reinterpret_cast<sockaddr *>(&addr), &size);
  close(fd);
  return ntohs(addr.sin_port);
}

// The whole handshake: s_server holds the factory's root and requires a
// client certificate that chains to it; the client presents the chain that
// channel 7 handed out, and every signature it needs is made by the device.
TEST_F(TlsCryptoPeers, AServerRequiringAClientCertificateAcceptsTheDevice) {
  std::string output;
  ASSERT_TRUE(dir_.openssl("ecparam -name prime256v1 -genkey -noout -out server.key", &output)) << output;
  // Self-signed, so the same file serves as the server's certificate and as the --ca file with
  // which the client checks it.
  ASSERT_TRUE(dir_.openssl("req -x509 -new -key server.key -subj /CN=localhost -days 2 -out server.pem", &output))
      << output;
  const std::string port = std::to_string(free_port());
  // exec replaces the shell, so the pid below is s_server's own and its exit status can be read
  // directly. -Verify demands a client certificate, -verify_return_error ends the handshake if it
  // does not verify, and -naccept 1 makes the server exit after one connection, which the wait
  // further down relies on.
  const std::string server_command = "cd '" + dir_.path() + "' && exec openssl s_server -accept 127.0.0.1:" + port +
                                     " -cert server.pem -key server.key -CAfile pki/root.pem -Verify 3"
                                     " -verify_return_error -tls1_3 -naccept 1 -rev </dev/null >server.out 2>&1";
  pid_t server = -1;
  const char *server_argv[] = {"/bin/sh", "-c", server_command.c_str(), nullptr};
  ASSERT_EQ(posix_spawn(&server, "/bin/sh", nullptr, nullptr, const_cast<char **>(server_argv), environ), 0);

  static const services_test::TestDir *dir;
  static std::string target;
  static std::vector<std::string> client_said;
  static int signed_count;
  dir = &dir_;
  target = "127.0.0.1:" + port;
  client_said.clear();
  signed_count = 0;
  auto out = run([](tls::Client &client) {
    Bytes chain_der[2];
    // The device's own certificate comes first and its issuer second, the order a TLS certificate
    // list needs; chain.pem is put together in the same order.
    const tls::KeyId keys[2] = {tls::KeyId::Device, tls::KeyId::Intermediate};
    for (int n = 0; n < 2; ++n) {
      auto r = exchange(client, [&](host_intercom::Engine &e) { return client.request_certificate(e, keys[n]); });
      ASSERT_TRUE(r);
      ASSERT_EQ(r->status, 0);
      chain_der[n] = r->data;
    }
    dir->write("device.der", chain_der[0]);
    dir->write("intermediate.der", chain_der[1]);
    std::string converted;
    ASSERT_TRUE(dir->openssl("x509 -inform DER -in device.der -out chain-device.pem", &converted)) << converted;
    ASSERT_TRUE(dir->openssl("x509 -inform DER -in intermediate.der -out chain-intermediate.pem", &converted));
    Bytes chain = dir->read("chain-device.pem");
    const Bytes intermediate = dir->read("chain-intermediate.pem");
    chain.insert(chain.end(), intermediate.begin(), intermediate.end());
    dir->write("chain.pem", chain);

    Child tls_client({VUNO_TLS_CLIENT, "--connect", target, "--chain", dir->file("chain.pem"), "--ca",
                      dir->file("server.pem")});
    // The client's output drives the loop until it closes. A line "sign <hex>" asks for a
    // signature and blocks the client until "signature <hex>" is written back; other lines are
    // only recorded.
    for (std::string line; tls_client.read_line(&line);) {
      client_said.push_back(line);
      if (line.rfind("sign ", 0) != 0) continue;
      const Bytes content = from_hex(line.substr(5));
      // The content is sent as it is, not as a digest, because the device does the SHA-256 hashing
      // as part of signing.
      auto r = exchange(client, [&](host_intercom::Engine &e) {
        return client.request_signature(e, tls::KeyId::Device, content);
      });
      ASSERT_TRUE(r);
      ASSERT_EQ(r->status, 0);
      ++signed_count;
      tls_client.write_line("signature " + to_hex(r->data));
    }
  });
  ASSERT_FALSE(out.result.halted) << out.result.halt_reason;
  int status = -1;
  // With WNOHANG, waitpid returns 0 as long as the server runs. A server that has to be killed
  // leaves a signal status, so the WIFEXITED check below fails for it.
  for (int waited = 0; waitpid(server, &status, WNOHANG) == 0; ++waited) {
    if (waited > 1000) {  // 10 s
      kill(server, SIGKILL);
      waitpid(server, &status, 0);
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  const Bytes server_out = dir_.read("server.out");
  const std::string server_text(server_out.begin(), server_out.end());
  std::string client_text;
  for (const std::string &line : client_said) client_text += line + "\n";
  // One CertificateVerify, signed by the device: TLS 1.3's content is 64
  // spaces, the context string, a zero and the transcript hash.
  EXPECT_EQ(signed_count, 1) << client_text;
  EXPECT_NE(client_text.find("connected TLSv1.3"), std::string::npos) << client_text;
  // The server (-rev) answers each line reversed.
  EXPECT_NE(client_text.find("received ecived eht morf olleh"), std::string::npos) << client_text;
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << server_text;
  // Depth 0 is the client's own certificate, so this line shows that the server accepted the
  // device's identity and not just some issuer above it.
  EXPECT_NE(server_text.find("depth=0 O = Vuno, CN = VUNO-0001\nverify return:1"), std::string::npos) << server_text;
  EXPECT_NE(server_text.find("CONNECTION ESTABLISHED\nProtocol version: TLSv1.3"), std::string::npos) << server_text;
}

}  // namespace
