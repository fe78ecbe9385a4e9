// The command line over the host link (see cli_intercom.h).
//
// Three threads meet here: the link's receive thread only parses messages
// and posts events or writes key strokes into the receive stream; the
// service thread makes and tears down connections and moves key strokes
// from the stream into the pipe; the worker "CliIntercomTx" reads the
// shell's output from the pipe and sends it as Data messages.
//
// The receive thread must never stop for good and never stop the device:
// an event that does not fit the queue is dropped with a warning, and key
// strokes are taken only for a session the host opened with a Spawn that
// neither side has closed yet, so nothing piles up in the stream while no
// shell is there to read it (the receive thread would block on a full
// stream for ever). The stream is never reset (refused while the receive
// thread is blocked writing to it): tear-down reads away what belongs to
// the closed session instead. To tell the sessions' bytes apart, each
// Spawn carries the count of bytes written to the stream before it.
#include <string.h>

#include "cli/shell.h"
#include "cli_commands.h"
#include "cli_intercom.h"
#include "intercom.h"
#include "vuno/check.h"
#include "vuno/event_loop.h"
#include "vuno/heap.h"
#include "vuno/kernel.h"
#include "vuno/log.h"
#include "vuno/message_queue.h"
#include "vuno/record.h"
#include "vuno/semaphore.h"
#include "vuno/state.h"
#include "vuno/stream_buffer.h"
#include "vuno/thread.h"

namespace {

constexpr const char *kTag = "CliIntercom";
constexpr uint32_t kEventQueueLength = 4;
constexpr size_t kRxStreamSize = 4096;
constexpr size_t kPipeCapacity = 1024;
constexpr size_t kDrainChunk = 126;
constexpr uint32_t kTxStackSize = 1024;
constexpr uint32_t kTxWaitMs = 100;
constexpr uint32_t kTxTimeoutMs = 2000;
constexpr uint32_t kDisconnectTimeoutMs = 100;
constexpr const char *kPrompt = "917";

typedef enum : uint8_t {
  CliIntercomInternalEventTypeProtocolSpawn = 0,
  CliIntercomInternalEventTypeProtocolDisconnect = 1,
  CliIntercomInternalEventTypeIntercomDesync = 4,
} CliIntercomInternalEventType;

struct CliIntercomInternalEvent {
  CliIntercomInternalEventType type;
  uint32_t spawn;         // Spawn: its number, counted from 1
  uint32_t stream_bytes;  // Spawn: bytes written to the stream before it
  uint8_t reserved[8];
};
static_assert(sizeof(CliIntercomInternalEvent) == 20, "the event queue's items are 20 bytes");

struct CliIntercom {
  IntercomChannel *intercom_ch;
  CliRegistry *registry;
  VunoMessageQueue *msg_queue;
  VunoStreamBuffer *intercom_rx_stream;
  VunoEventLoop *event_loop;
  CliShell *cli_shell;
  PipeSide *own_pipe;
  VunoThread *tx_thread;
  VunoSemaphore *tx_data_available;
  volatile bool tx_shutdown;

  // Written by the receive thread only.
  volatile uint32_t spawns_posted;       // number of the newest Spawn posted
  volatile uint32_t spawn_stream_bytes;  // stream_bytes of that Spawn
  volatile uint32_t host_closed;         // the newest Spawn the host has ended
  uint32_t stream_in;                    // bytes written to the stream
  // Written by the service thread only.
  volatile uint32_t device_closed;  // the newest Spawn whose connection ended
  uint32_t spawns_handled;          // the newest Spawn event handled
  uint32_t stream_out;              // bytes read from the stream
};

const char *event_name(CliIntercomInternalEventType type) {
  switch (type) {
    case CliIntercomInternalEventTypeProtocolSpawn: return "ProtocolSpawn";
    case CliIntercomInternalEventTypeProtocolDisconnect: return "ProtocolDisconnect";
    default: return "IntercomDesync";
  }
}

// From any thread; never blocks.
bool post(CliIntercom *cli, const CliIntercomInternalEvent &event) {
  if (vuno_message_queue_put(cli->msg_queue, &event, 0) == VunoStatusOk) return true;
  VUNO_LOG_W(kTag, "Event queue full, %s dropped", event_name(event.type));
  return false;
}

void post_type(CliIntercom *cli, CliIntercomInternalEventType type) {
  CliIntercomInternalEvent event = {};
  event.type = type;
  (void)post(cli, event);
}

bool session_open(const CliIntercom *cli) {
  const uint32_t newest = cli->spawns_posted;
  return newest != cli->host_closed && newest != cli->device_closed;
}

// Receive thread.
void on_message(const uint8_t *payload, size_t size, void *context) {
  CliIntercom *cli = static_cast<CliIntercom *>(context);
  if (size == 0) return;
  const uint8_t type = payload[0] >> CLI_INTERCOM_MESSAGE_TYPE_SHIFT;
  const size_t length = payload[0] & CLI_INTERCOM_MESSAGE_LENGTH_MASK;
  if (length + 1 != size || type == CliIntercomMessageTypeMAX) return;
  if (type != CliIntercomMessageTypeData && length != 0) return;
  switch (type) {
    case CliIntercomMessageTypeSpawn: {
      CliIntercomInternalEvent event = {};
      event.type = CliIntercomInternalEventTypeProtocolSpawn;
      event.spawn = cli->spawns_posted + 1;
      event.stream_bytes = cli->stream_in;
      // The byte count is published before the number that makes it count.
      const __VunoCriticalInfo info = __vuno_critical_enter();
      cli->spawn_stream_bytes = event.stream_bytes;
      __vuno_critical_exit(info);
      if (post(cli, event)) cli->spawns_posted = event.spawn;
      return;
    }
    case CliIntercomMessageTypeDisconnect:
      cli->host_closed = cli->spawns_posted;
      post_type(cli, CliIntercomInternalEventTypeProtocolDisconnect);
      return;
    default:
      if (!session_open(cli)) return;  // no shell will read them
      cli->stream_in += vuno_stream_buffer_send(cli->intercom_rx_stream, payload + 1, length, VunoWaitForever);
      return;
  }
}

// Service thread: reads away stream bytes up to `limit` (a count of bytes
// written), or all there are when `limit` is null.
void discard_stream(CliIntercom *cli, const uint32_t *limit) {
  uint8_t chunk[kDrainChunk];
  for (;;) {
    size_t want = vuno_stream_buffer_bytes_available(cli->intercom_rx_stream);
    if (limit != nullptr) {
      const int32_t before_limit = static_cast<int32_t>(*limit - cli->stream_out);
      if (before_limit <= 0) return;
      if (want > static_cast<size_t>(before_limit)) want = static_cast<size_t>(before_limit);
    }
    if (want == 0) return;
    if (want > sizeof chunk) want = sizeof chunk;
    const size_t got = vuno_stream_buffer_receive(cli->intercom_rx_stream, chunk, want, 0);
    vuno_check(got == want);
    cli->stream_out += static_cast<uint32_t>(got);
  }
}

// Host to shell.
void drain(CliIntercom *cli) {
  uint8_t chunk[kDrainChunk];
  while (cli->own_pipe != nullptr) {
    size_t n = vuno_stream_buffer_bytes_available(cli->intercom_rx_stream);
    const size_t space = pipe_spaces_available(cli->own_pipe);
    if (n > space) n = space;
    if (n > sizeof chunk) n = sizeof chunk;
    if (n == 0) return;
    const size_t got = vuno_stream_buffer_receive(cli->intercom_rx_stream, chunk, n, 0);
    vuno_check(got == n);
    cli->stream_out += static_cast<uint32_t>(got);
    (void)pipe_send(cli->own_pipe, chunk, n);
  }
}

// Shell to host.
int32_t tx_worker(void *context) {
  CliIntercom *cli = static_cast<CliIntercom *>(context);
  uint8_t message[1 + CLI_INTERCOM_MAX_PAYLOAD];
  for (;;) {
    if (cli->tx_shutdown) {
      message[0] = CliIntercomMessageTypeDisconnect << CLI_INTERCOM_MESSAGE_TYPE_SHIFT;
      (void)intercom_tx(cli->intercom_ch, message, 1, kDisconnectTimeoutMs);
      return 0;
    }
    (void)vuno_semaphore_acquire(cli->tx_data_available, vuno_ms_to_ticks(kTxWaitMs));
    while (!cli->tx_shutdown) {
      size_t n = pipe_bytes_available(cli->own_pipe);
      if (n == 0) break;
      if (n > CLI_INTERCOM_MAX_PAYLOAD) n = CLI_INTERCOM_MAX_PAYLOAD;
      message[0] = static_cast<uint8_t>(CliIntercomMessageTypeData << CLI_INTERCOM_MESSAGE_TYPE_SHIFT | n);
      const size_t got = pipe_receive(cli->own_pipe, message + 1, n);
      vuno_check(got == n);
      if (intercom_tx(cli->intercom_ch, message, n + 1, kTxTimeoutMs) != n + 1) {
        if (cli->tx_shutdown) return 0;
        VUNO_LOG_E(kTag, "TX failed, disconnecting");
        post_type(cli, CliIntercomInternalEventTypeProtocolDisconnect);
        return 0;
      }
    }
  }
}

void tear_down(CliIntercom *cli) {
  // From here the closed session's key strokes are no longer taken.
  cli->device_closed = cli->spawns_handled;
  if (cli->tx_thread != nullptr) {
    cli->tx_shutdown = true;
    (void)vuno_semaphore_release(cli->tx_data_available);
    (void)vuno_thread_join(cli->tx_thread);
    vuno_thread_free(cli->tx_thread);
    cli->tx_thread = nullptr;
  }
  if (cli->own_pipe != nullptr) {
    pipe_detach_from_event_loop(cli->own_pipe);
    pipe_free(cli->own_pipe);  // the shell sees the break
    cli->own_pipe = nullptr;
  }
  // Keep only what belongs to a Spawn still waiting in the queue.
  const __VunoCriticalInfo info = __vuno_critical_enter();
  const uint32_t newest = cli->spawns_posted;
  const uint32_t newest_bytes = cli->spawn_stream_bytes;
  __vuno_critical_exit(info);
  discard_stream(cli, newest != cli->spawns_handled ? &newest_bytes : nullptr);
  if (cli->cli_shell != nullptr) {
    cli_shell_join(cli->cli_shell);
    cli_shell_free(cli->cli_shell);
    cli->cli_shell = nullptr;
  }
}

void on_pipe_data(PipeSide *, void *context) {
  (void)vuno_semaphore_release(static_cast<CliIntercom *>(context)->tx_data_available);
}
void on_pipe_space(PipeSide *, void *context) { drain(static_cast<CliIntercom *>(context)); }
void on_pipe_broken(PipeSide *, void *context) { tear_down(static_cast<CliIntercom *>(context)); }

void spawn(CliIntercom *cli, const CliIntercomInternalEvent &event) {
  cli->spawns_handled = event.spawn;
  if (cli->cli_shell != nullptr) return;  // one connection at a time
  // Bytes before this Spawn belong to no shell.
  discard_stream(cli, &event.stream_bytes);

  const PipeSideBundle pipe = pipe_alloc(kPipeCapacity, 1);
  cli->own_pipe = pipe.alices_side;
  pipe_attach_to_event_loop(cli->own_pipe, cli->event_loop);
  pipe_set_callback_context(cli->own_pipe, cli);
  pipe_set_data_arrived_callback(cli->own_pipe, on_pipe_data, VunoEventLoopEventFlagEdge);
  pipe_set_space_freed_callback(cli->own_pipe, on_pipe_space, VunoEventLoopEventFlagEdge);
  pipe_set_broken_callback(cli->own_pipe, on_pipe_broken, VunoEventLoopEventFlagEdge);

  cli->tx_shutdown = false;
  cli->tx_thread = vuno_thread_alloc_ex("CliIntercomTx", kTxStackSize, tx_worker, cli);
  vuno_thread_start(cli->tx_thread);
  drain(cli);
  (void)vuno_semaphore_release(cli->tx_data_available);

  cli->cli_shell = cli_shell_alloc(cli_main_motd, nullptr, pipe.bobs_side, cli->registry, nullptr);
  cli_shell_free_pipe_on_exit(cli->cli_shell);
  cli_shell_set_prompt(cli->cli_shell, kPrompt);
  cli_shell_start(cli->cli_shell);
}

void on_event(VunoEventLoopObject *, void *context) {
  CliIntercom *cli = static_cast<CliIntercom *>(context);
  CliIntercomInternalEvent event;
  vuno_check(vuno_message_queue_get(cli->msg_queue, &event, 0) == VunoStatusOk);
  switch (event.type) {
    case CliIntercomInternalEventTypeProtocolSpawn:
      VUNO_LOG_D(kTag, "ProtocolSpawn");
      spawn(cli, event);
      break;
    case CliIntercomInternalEventTypeProtocolDisconnect:
      VUNO_LOG_D(kTag, "ProtocolDisconnect");
      tear_down(cli);
      break;
    case CliIntercomInternalEventTypeIntercomDesync:
      tear_down(cli);
      break;
  }
}

void on_stream(VunoEventLoopObject *, void *context) { drain(static_cast<CliIntercom *>(context)); }

void on_link_status(const void *item, void *context) {
  if (*static_cast<const IntercomStatus *>(item) <= IntercomStatusUnknown) return;
  VUNO_LOG_W(kTag, "Intercom lost sync, signaling death");
  post_type(static_cast<CliIntercom *>(context), CliIntercomInternalEventTypeIntercomDesync);
}

}  // namespace

extern "C" int32_t cli_intercom_srv(void *) {
  CliIntercom *cli = static_cast<CliIntercom *>(memmgr_malloc(sizeof(CliIntercom)));
  cli->registry = static_cast<CliRegistry *>(vuno_record_open("cli"));
  Intercom *intercom = static_cast<Intercom *>(vuno_record_open("intercom"));
  // Everything the receive callback touches exists before the channel
  // opens: the host may send a Spawn as soon as it is announced.
  cli->event_loop = vuno_event_loop_alloc();
  cli->msg_queue = vuno_message_queue_alloc(kEventQueueLength, sizeof(CliIntercomInternalEvent));
  cli->intercom_rx_stream = vuno_stream_buffer_alloc(kRxStreamSize, 1);
  cli->tx_data_available = vuno_semaphore_alloc(1, 0);
  vuno_event_loop_subscribe_message_queue(cli->event_loop, cli->msg_queue, VunoEventLoopEventIn, on_event, cli);
  vuno_event_loop_subscribe_stream_buffer(
      cli->event_loop, cli->intercom_rx_stream,
      static_cast<VunoEventLoopEvent>(VunoEventLoopEventIn | VunoEventLoopEventFlagEdge), on_stream, cli);
  cli->intercom_ch = intercom_channel_open(intercom, IntercomChannelIdCli, on_message, cli);
  (void)vuno_state_subscribe(intercom_get_state(intercom), on_link_status, cli);
  vuno_record_create("cli_intercom", cli);
  for (;;) vuno_event_loop_run(cli->event_loop);
}
