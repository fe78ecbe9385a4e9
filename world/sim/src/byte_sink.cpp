/*
 * Buffers bytes in memory so that callers of put do not wait for a slow descriptor. put appends to
 * pending_ under the mutex, and the writer thread made by start swaps that buffer out and writes
 * it with the lock released. finish ends the thread once it has drained what is pending.
 */
#include "world/byte_sink.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace world {

ByteSink::~ByteSink() { finish(); }

void ByteSink::start(int fd, bool owns_fd, bool drop_when_full, size_t capacity) {
  fd_ = fd;
  owns_fd_ = owns_fd;
  drop_when_full_ = drop_when_full;
  capacity_ = capacity;
  // With O_NONBLOCK a full descriptor makes write fail at once, which sends run to its drop
  // branch.
  if (drop_when_full_) fcntl(fd_, F_SETFL, fcntl(fd_, F_GETFL) | O_NONBLOCK);
  writer_ = std::thread([this] { run(); });
}

void ByteSink::put(const char *data, size_t size) {
  std::lock_guard<std::mutex> lock(mutex_);
  // With capacity 10 and 8 bytes pending, a put of 5 keeps the first 2 and counts 3 as dropped.
  const size_t room = capacity_ > pending_.size() ? capacity_ - pending_.size() : 0;
  const size_t taken = size < room ? size : room;
  pending_.append(data, taken);
  dropped_ += size - taken;
  if (taken != 0) ready_.notify_one();
}

uint64_t ByteSink::dropped() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return dropped_;
}

void ByteSink::finish() {
  // Makes a second call, or one without a start, do nothing.
  if (!writer_.joinable()) return;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
    ready_.notify_one();
  }
  writer_.join();
  // Closed only after the join, since run may write to fd_ until then.
  if (owns_fd_) close(fd_);
  fd_ = -1;
}

void ByteSink::run() {
  std::string chunk;
  for (;;) {
    {
      std::unique_lock<std::mutex> lock(mutex_);
      ready_.wait(lock, [this] { return stopping_ || !pending_.empty(); });
      if (pending_.empty()) return;  // stopping, everything written
      chunk.swap(pending_);
      pending_.clear();
    }
    size_t offset = 0;
    while (offset < chunk.size()) {
      const ssize_t n = write(fd_, chunk.data() + offset, chunk.size() - offset);
      if (n > 0) {
        offset += static_cast<size_t>(n);
      } else if (n < 0 && errno == EINTR) {
        continue;
      } else {
        // Nobody reads (or the sink is gone): drop the rest of this chunk.
        std::lock_guard<std::mutex> lock(mutex_);
        dropped_ += chunk.size() - offset;
        break;
      }
    }
    chunk.clear();
  }
}

}  // namespace world
