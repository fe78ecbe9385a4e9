// PacketBuffer: one message's bytes in one block of the firmware heap,
// owned through a PacketBufferHandle (freed when the handle goes).
//
// A buffer has one owner at a time; the handle moves, never copies.
// NOT interrupt-safe (heap).
#pragma once

#include <stddef.h>
#include <stdint.h>

#include <utility>

namespace chip {
namespace System {

class PacketBuffer {
 public:
  uint8_t *Start() { return mData; }
  const uint8_t *Start() const { return mData; }
  size_t DataLength() const { return mLength; }
  size_t MaxDataLength() const { return mCapacity; }
  // The length of the data at Start (fatal beyond the capacity).
  void SetDataLength(size_t length);

 private:
  friend class PacketBufferHandle;
  size_t mLength;
  size_t mCapacity;
  uint8_t mData[];
};

class PacketBufferHandle {
 public:
  PacketBufferHandle() = default;
  PacketBufferHandle(PacketBufferHandle &&other) : mBuffer(other.mBuffer) { other.mBuffer = nullptr; }
  PacketBufferHandle &operator=(PacketBufferHandle &&other) {
    if (this != &other) {
      Free();
      mBuffer = other.mBuffer;
      other.mBuffer = nullptr;
    }
    return *this;
  }
  PacketBufferHandle(const PacketBufferHandle &) = delete;
  PacketBufferHandle &operator=(const PacketBufferHandle &) = delete;
  ~PacketBufferHandle() { Free(); }

  // A buffer with room for `capacity` bytes (never fails: the heap stops
  // the system when it runs out).
  static PacketBufferHandle New(size_t capacity);
  // A buffer holding a copy of `data`.
  static PacketBufferHandle NewWithData(const void *data, size_t length);

  bool IsNull() const { return mBuffer == nullptr; }
  PacketBuffer *operator->() const { return mBuffer; }
  PacketBuffer *Get() const { return mBuffer; }
  // Gives up ownership (for carrying the buffer through a queue).
  PacketBuffer *UnsafeRelease() {
    PacketBuffer *buffer = mBuffer;
    mBuffer = nullptr;
    return buffer;
  }
  static PacketBufferHandle Adopt(PacketBuffer *buffer) {
    PacketBufferHandle handle;
    handle.mBuffer = buffer;
    return handle;
  }

 private:
  void Free();
  PacketBuffer *mBuffer = nullptr;
};

}  // namespace System
}  // namespace chip
