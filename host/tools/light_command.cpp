// light: one status-light command on channel 3, sent once the device has
// opened the channel.
#include "host_command.h"
#include "host_intercom/clients/status_lights.h"

namespace host_tools {
namespace {

namespace lights = host_intercom::status_lights;

class LightCommand final : public HostCommand {
 public:
  LightCommand(lights::Command command, std::string words) : command_(command), words_(std::move(words)) {}

  Progress step(host_intercom::Engine &engine, const std::function<void(const std::string &)> &say) override {
    lights::Client client(engine);
    // The step is repeated while the channel is not open: a refused send leaves command_ as it is
    // for the next try, and "sent" is said once, after the send that was accepted.
    if (!client.send(command_)) return Progress::Waiting;
    say("light: sent " + words_);
    return Progress::Done;
  }

 private:
  lights::Command command_;
  std::string words_;
};

}  // namespace

// Arguments are parsed here and not at sending, so a bad line yields nullptr at once instead of a
// queued command.
std::unique_ptr<HostCommand> make_light_command(std::string_view arguments, std::string *error) {
  const std::optional<lights::Command> command = lights::parse(arguments, error);
  if (!command) return nullptr;
  return std::make_unique<LightCommand>(*command, std::string(arguments));
}

}  // namespace host_tools
