// A non-blocking byte sink: the simulation hands bytes over without ever
// waiting; a writer thread of the host puts them out on a file descriptor
// (a terminal, a file, a pseudo-terminal). What does not fit the buffer, or
// what a pseudo-terminal nobody reads refuses, is dropped and counted.
//
// put() and dropped() are thread-safe and never block for long (a short
// host mutex); start() and finish() belong to the owner's thread.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>

namespace world {

class ByteSink {
 public:
  static constexpr size_t kDefaultCapacity = 4u << 20;

  ByteSink() = default;
  ~ByteSink();
  ByteSink(const ByteSink &) = delete;
  ByteSink &operator=(const ByteSink &) = delete;

  // Starts writing to `fd`. With `drop_when_full` writes that would block
  // are dropped (for a pseudo-terminal nobody reads). The sink closes `fd`
  // on finish when `owns_fd`.
  void start(int fd, bool owns_fd, bool drop_when_full, size_t capacity = kDefaultCapacity);
  void put(const char *data, size_t size);
  void put(char byte) { put(&byte, 1); }
  // Writes out what is queued and stops the writer.
  void finish();
  uint64_t dropped() const;

 private:
  void run();

  mutable std::mutex mutex_;
  std::condition_variable ready_;
  std::string pending_;
  size_t capacity_ = kDefaultCapacity;
  uint64_t dropped_ = 0;
  bool stopping_ = false;
  int fd_ = -1;
  bool owns_fd_ = false;
  bool drop_when_full_ = false;
  std::thread writer_;
};

}  // namespace world
