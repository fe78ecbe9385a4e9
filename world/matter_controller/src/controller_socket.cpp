#include "world/controller_socket.h"

#include <poll.h>
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <deque>
#include <thread>

#include "FreeRTOS.h"
#include "task.h"
#include "vcore.h"
#include "world/controller_commands.h"
#include "world/matter_controller.h"

namespace world_matter {

// A connected client; its socket closes once the reader and every line
// still queued from it are done.
struct Client {
  explicit Client(int fd) : fd(fd) {}
  ~Client() { ::close(fd); }
  int fd;
};

struct Delivery {
  ControllerSocket::State *state;
  std::shared_ptr<Client> client;
  std::string line;
};

struct ControllerSocket::State {
  std::string path;
  int listen_fd = -1;
  int stop_pipe[2] = {-1, -1};
  std::thread reader;

  // Lines that have entered the simulation, for the task; touched only
  // inside it.
  std::deque<std::pair<std::shared_ptr<Client>, std::string>> lines;

  // The task's side, used only inside the simulation.
  StaticTask_t tcb;
  StackType_t stack[4096];
  std::unique_ptr<Controller> controller;
  std::unique_ptr<ControllerCommands> commands;

  // One client at a time, line by line, until stopped.
  void read_clients() {
    for (;;) {
      pollfd fds[2] = {{listen_fd, POLLIN, 0}, {stop_pipe[0], POLLIN, 0}};
      if (::poll(fds, 2, -1) < 0 && errno != EINTR) return;
      if (fds[1].revents != 0) return;
      if ((fds[0].revents & POLLIN) == 0) continue;
      const int fd = ::accept4(listen_fd, nullptr, nullptr, SOCK_CLOEXEC);
      if (fd < 0) continue;
      if (!serve(std::make_shared<Client>(fd))) return;
    }
  }

  // False when stopped.
  bool serve(const std::shared_ptr<Client> &client) {
    std::string partial;
    for (;;) {
      pollfd fds[2] = {{client->fd, POLLIN, 0}, {stop_pipe[0], POLLIN, 0}};
      if (::poll(fds, 2, -1) < 0 && errno != EINTR) return true;
      if (fds[1].revents != 0) return false;
      if (fds[0].revents == 0) continue;
      char buffer[512];
      const ssize_t n = ::read(client->fd, buffer, sizeof buffer);
      if (n <= 0) return true;
      partial.append(buffer, static_cast<size_t>(n));
      for (size_t end; (end = partial.find('\n')) != std::string::npos;) {
        std::string line = partial.substr(0, end);
        partial.erase(0, end + 1);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        // Into the simulation the way all outside input goes.
        vcore_inbox_post(
            [](void *context) {
              const std::unique_ptr<Delivery> delivery(static_cast<Delivery *>(context));
              delivery->state->lines.emplace_back(std::move(delivery->client), std::move(delivery->line));
            },
            new Delivery{this, client, std::move(line)});
      }
      if (partial.size() > 4096) return true;  // no line ever gets that long
    }
  }

  static void task(void *argument) {
    auto *state = static_cast<State *>(argument);
    state->controller = std::make_unique<Controller>();
    state->commands = std::make_unique<ControllerCommands>(*state->controller);
    for (;;) {
      std::pair<std::shared_ptr<Client>, std::string> next;
      if (!state->lines.empty()) {
        next = std::move(state->lines.front());
        state->lines.pop_front();
      }
      if (!next.first) {
        vTaskDelay(pdMS_TO_TICKS(10));
        continue;
      }
      const std::string answer = state->commands->run(next.second) + "\n";
      (void)::send(next.first->fd, answer.data(), answer.size(), MSG_DONTWAIT | MSG_NOSIGNAL);
    }
  }
};

std::unique_ptr<ControllerSocket> ControllerSocket::open(const std::string &path, std::string *error) {
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  if (path.empty() || path.size() >= sizeof addr.sun_path) {
    *error = "socket path is empty or too long: " + path;
    return nullptr;
  }
  std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);
  struct stat st {};
  if (::lstat(path.c_str(), &st) == 0) {
    if (!S_ISSOCK(st.st_mode)) {
      *error = path + " exists and is not a socket";
      return nullptr;
    }
    ::unlink(path.c_str());
  }
  auto state = std::make_unique<State>();
  state->path = path;
  state->listen_fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (state->listen_fd < 0 || ::bind(state->listen_fd, reinterpret_cast<const sockaddr *>(&addr), sizeof addr) != 0 ||
      ::listen(state->listen_fd, 1) != 0 || ::pipe2(state->stop_pipe, O_CLOEXEC) != 0) {
    *error = std::string("listen on ") + path + ": " + std::strerror(errno);
    if (state->listen_fd >= 0) ::close(state->listen_fd);
    return nullptr;
  }
  State *raw = state.get();
  state->reader = std::thread([raw] { raw->read_clients(); });
  return std::unique_ptr<ControllerSocket>(new ControllerSocket(std::move(state)));
}

ControllerSocket::ControllerSocket(std::unique_ptr<State> state) : state_(std::move(state)) {}

ControllerSocket::~ControllerSocket() {
  (void)!::write(state_->stop_pipe[1], "x", 1);
  state_->reader.join();
  ::close(state_->listen_fd);
  ::close(state_->stop_pipe[0]);
  ::close(state_->stop_pipe[1]);
  ::unlink(state_->path.c_str());
  // The task's controller lives in the simulation, which is over: leave it.
  (void)state_->controller.release();
  (void)state_->commands.release();
}

void ControllerSocket::start_task() {
  // At a test body's priority: the controller waits on the Matter loop for
  // each step, as a test body driving the in-process controller does.
  xTaskCreateStatic(State::task, "MatterCtl", sizeof state_->stack / sizeof state_->stack[0], state_.get(),
                    tskIDLE_PRIORITY + 10, state_->stack, &state_->tcb);
}

const std::string &ControllerSocket::path() const { return state_->path; }

}  // namespace world_matter
