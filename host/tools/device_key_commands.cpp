// The commands of the device's identity channels: info (channel 9), cert
// and sign (channel 7), backup save and backup restore (channel 6).
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <deque>
#include <fstream>
#include <iterator>
#include <sstream>

#include "host_command.h"
#include "host_intercom/clients/key_backup.h"
#include "host_intercom/clients/sl_info.h"
#include "host_intercom/clients/tls_crypto.h"

namespace host_tools {
namespace {

namespace backup = host_intercom::key_backup;
namespace info = host_intercom::sl_info;
namespace tls = host_intercom::tls_crypto;
using Bytes = std::vector<uint8_t>;
using Say = std::function<void(const std::string &)>;

// There is no quoting: a path with a space in it arrives as two words and fails the callers' word
// counts or is taken for something else.
std::vector<std::string> words_of(std::string_view text) {
  std::istringstream in{std::string(text)};
  return {std::istream_iterator<std::string>(in), std::istream_iterator<std::string>()};
}

// Leaves the output untouched when the file cannot be opened. An empty file is a success with no
// bytes; judging the size is left to the callers.
bool read_file(const std::string &path, Bytes *out) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  out->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return !in.bad();
}

// Writes `data` to `path`; with `private_to_owner` the file is readable by
// its owner alone (made so before a byte is written, also when it exists).
bool write_file(const std::string &path, const Bytes &data, bool private_to_owner) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, private_to_owner ? 0600 : 0644);
  if (fd < 0) return false;
  // The mode passed to open() applies only to a file it creates, so an existing one gets its mode
  // here, already emptied but not yet written.
  bool ok = !private_to_owner || ::fchmod(fd, 0600) == 0;
  // A write may take fewer bytes than offered, so the loop goes on from where it stopped. A result
  // of 0 counts as failure, which keeps the loop from running forever.
  for (size_t done = 0; ok && done < data.size();) {
    const ssize_t n = ::write(fd, data.data() + done, data.size() - done);
    ok = n > 0;
    if (ok) done += static_cast<size_t>(n);
  }
  // close() stands first so that the descriptor is released after a failed write too; an error
  // from close() itself also makes the result false.
  return ::close(fd) == 0 && ok;
}

// Packs three bytes into 24 bits and emits them as four digits of six bits. Missing bytes count as
// zero and their digits become "=": the single byte 0x4D gives 0x4D0000, so digits 19 and 16, and
// the text "TQ==".
std::string base64(const Bytes &data) {
  static const char kDigits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  for (size_t i = 0; i < data.size(); i += 3) {
    const uint32_t v = (data[i] << 16) | (i + 1 < data.size() ? data[i + 1] << 8 : 0) |
                       (i + 2 < data.size() ? data[i + 2] : 0);
    out += kDigits[(v >> 18) & 63];
    out += kDigits[(v >> 12) & 63];
    out += i + 1 < data.size() ? kDigits[(v >> 6) & 63] : '=';
    out += i + 2 < data.size() ? kDigits[v & 63] : '=';
  }
  return out;
}

// A monotonic clock, so setting the computer's time does not shift the times handed to the backup
// client.
host_intercom::Time steady_now() {
  return std::chrono::duration_cast<host_intercom::Time>(std::chrono::steady_clock::now().time_since_epoch());
}

std::optional<tls::KeyId> key_named(const std::string &name) {
  if (name == "device") return tls::KeyId::Device;
  if (name == "intermediate") return tls::KeyId::Intermediate;
  return std::nullopt;
}

// info: the device-information report, once it is complete.
class InfoCommand final : public HostCommand {
 public:
  // Sends no request: it reads the collector that device_info() shares with the rest of the tool,
  // so a report already complete is printed on the first step.
  Progress step(host_intercom::Engine &, const Say &say) override {
    const info::Collector &report = device_info();
    if (!report.complete()) return Progress::Waiting;
    for (const info::Property &p : report.properties()) say("info: " + info::describe(p));
    return Progress::Done;
  }
};

// A request on channel 7 and what to do with its answer.
class TlsCommand : public HostCommand {
 public:
  // Goes through sending, waiting and reporting over several passes. A send that returns false is
  // tried again on the next pass, and the answer is looked for only after one has succeeded.
  Progress step(host_intercom::Engine &engine, const Say &say) override {
    if (!sent_) {
      sent_ = send(engine);
      return Progress::Waiting;
    }
    if (!response_) return Progress::Waiting;
    // An Ok status without data is treated as a failure too, so done() gets at least one byte.
    if (response_->status != static_cast<uint8_t>(tls::Status::Ok) || response_->data.empty()) {
      say(name() + ": the device failed the request (status " + std::to_string(response_->status) + ")");
    } else {
      done(*response_, say);
    }
    return Progress::Done;
  }
  // Only stores the answer, since there is no way to print from here; the next step() reports it.
  void on_event(const host_intercom::Event &event) override {
    if (auto r = client_.on_event(event)) response_ = std::move(r);
  }

 protected:
  virtual std::string name() const = 0;
  virtual bool send(host_intercom::Engine &engine) = 0;
  virtual void done(const tls::Response &response, const Say &say) = 0;
  tls::Client client_;

 private:
  bool sent_ = false;
  std::optional<tls::Response> response_;
};

// cert device|intermediate [FILE]: the certificate, as DER into FILE or as
// PEM on the output.
class CertCommand final : public TlsCommand {
 public:
  CertCommand(tls::KeyId key, std::string path) : key_(key), path_(std::move(path)) {}

 private:
  std::string name() const override { return "cert"; }
  bool send(host_intercom::Engine &engine) override { return client_.request_certificate(engine, key_); }
  void done(const tls::Response &r, const Say &say) override {
    if (path_.empty()) {
      say("-----BEGIN CERTIFICATE-----");
      const std::string text = base64(r.data);
      // PEM lines hold 64 characters: 100 bytes of DER make 136 characters, printed as lines of
      // 64, 64 and 8.
      for (size_t at = 0; at < text.size(); at += 64) say(text.substr(at, 64));
      say("-----END CERTIFICATE-----");
    } else if (write_file(path_, r.data, false)) {
      say("cert: " + std::to_string(r.data.size()) + " bytes written to " + path_);
    } else {
      say("cert: cannot write " + path_);
    }
  }
  tls::KeyId key_;
  std::string path_;
};

// sign [device|intermediate] MESSAGE_FILE SIGNATURE_FILE: the DER ECDSA
// signature (SHA-256) of the file's bytes, made on the device.
class SignCommand final : public TlsCommand {
 public:
  SignCommand(tls::KeyId key, Bytes message, std::string path)
      : key_(key), message_(std::move(message)), path_(std::move(path)) {}

 private:
  std::string name() const override { return "sign"; }
  bool send(host_intercom::Engine &engine) override { return client_.request_signature(engine, key_, message_); }
  void done(const tls::Response &r, const Say &say) override {
    say(write_file(path_, r.data, false)
            ? "sign: " + std::to_string(r.data.size()) + "-byte signature written to " + path_
            : "sign: cannot write " + path_);
  }
  tls::KeyId key_;
  Bytes message_;
  std::string path_;
};

// backup save FILE | backup restore FILE.
class BackupCommand final : public HostCommand {
 public:
  BackupCommand(bool save, std::string path, Bytes image)
      : save_(save), path_(std::move(path)), image_(std::move(image)) {}

  // Starts the transfer, retrying on later passes while the start returns false, then on each pass
  // hands over the queued events before asking tick() for the outcome. In that order, an answer
  // that has already arrived is counted before the time is judged.
  Progress step(host_intercom::Engine &engine, const Say &say) override {
    const host_intercom::Time now = steady_now();
    if (!started_) {
      started_ = save_ ? client_.start_save(engine, now) : client_.start_restore(engine, image_, now);
      return Progress::Waiting;
    }
    while (!events_.empty()) {
      client_.on_event(engine, events_.front(), now);
      events_.pop_front();
    }
    if (client_.tick(now) == backup::Client::Outcome::Pending) return Progress::Waiting;
    if (client_.outcome() == backup::Client::Outcome::Failed) {
      say("backup: " + client_.error());
    } else if (!save_) {
      say("backup: " + path_ + " restored (" + std::to_string(client_.writes_done()) + " writes)");
    } else if (write_file(path_, client_.image(), true)) {
      say("backup: " + std::to_string(client_.image().size()) + " bytes saved to " + path_);
    } else {
      say("backup: cannot write " + path_);
    }
    return Progress::Done;
  }
  // Events are queued because the client needs the engine to handle them, and only step() has it.
  // Those seen before the start are dropped, as they cannot answer this transfer.
  void on_event(const host_intercom::Event &event) override {
    if (started_) events_.push_back(event);
  }

 private:
  bool save_;
  std::string path_;
  Bytes image_;
  bool started_ = false;
  backup::Client client_;
  std::deque<host_intercom::Event> events_;
};

}  // namespace

// One collector for the whole program, made at the first call, so the report outlives any single
// info command.
info::Collector &device_info() {
  static info::Collector collector;
  return collector;
}

std::unique_ptr<HostCommand> make_info_command(std::string_view arguments, std::string *error) {
  if (!words_of(arguments).empty()) {
    *error = "takes no arguments";
    return nullptr;
  }
  return std::make_unique<InfoCommand>();
}

std::unique_ptr<HostCommand> make_cert_command(std::string_view arguments, std::string *error) {
  const std::vector<std::string> w = words_of(arguments);
  // No words and an unknown key name both give nothing here, and so share the usage message below.
  const std::optional<tls::KeyId> key = w.empty() ? std::nullopt : key_named(w[0]);
  if (!key || w.size() > 2) {
    *error = "usage: cert device|intermediate [FILE]";
    return nullptr;
  }
  return std::make_unique<CertCommand>(*key, w.size() == 2 ? w[1] : std::string());
}

// The key may be left out, and the number of words decides: with two, both are files and the
// device key signs, so a first word "device" is then a file name. With three, the first must name
// a key.
std::unique_ptr<HostCommand> make_sign_command(std::string_view arguments, std::string *error) {
  std::vector<std::string> w = words_of(arguments);
  tls::KeyId key = tls::KeyId::Device;
  if (w.size() == 3) {
    const std::optional<tls::KeyId> named = key_named(w[0]);
    // Emptying the list makes the count check below fail, so an unknown key name ends in the usage
    // message.
    if (!named) w.clear();
    key = named.value_or(key);
    if (!w.empty()) w.erase(w.begin());
  }
  if (w.size() != 2) {
    *error = "usage: sign [device|intermediate] MESSAGE_FILE SIGNATURE_FILE";
    return nullptr;
  }
  // Read while the command is being made: the signature covers the file as it was when the line
  // was entered, even if the command waits behind others.
  Bytes message;
  if (!read_file(w[0], &message)) {
    *error = "cannot read " + w[0];
    return nullptr;
  }
  if (message.size() > tls::kMessageMax) {
    *error = w[0] + " has " + std::to_string(message.size()) + " bytes; the device signs at most 800";
    return nullptr;
  }
  return std::make_unique<SignCommand>(key, std::move(message), w[1]);
}

std::unique_ptr<HostCommand> make_backup_command(std::string_view arguments, std::string *error) {
  const std::vector<std::string> w = words_of(arguments);
  if (w.size() != 2 || (w[0] != "save" && w[0] != "restore")) {
    *error = "usage: backup save FILE | backup restore FILE";
    return nullptr;
  }
  Bytes image;
  if (w[0] == "restore") {
    if (!read_file(w[1], &image)) {
      *error = "cannot read " + w[1];
      return nullptr;
    }
    // Checked before anything is sent, so a file cut short or of another kind never starts a
    // restore.
    if (image.size() != backup::kAreaSize) {
      *error = w[1] + " has " + std::to_string(image.size()) + " bytes; a backup has 20480";
      return nullptr;
    }
  }
  // For a save the image is empty here; the bytes come from the device.
  return std::make_unique<BackupCommand>(w[0] == "save", w[1], std::move(image));
}

}  // namespace host_tools
