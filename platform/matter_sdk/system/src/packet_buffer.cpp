#include "matter/system/packet_buffer.h"

#include <string.h>

#include "matter/core/memory.h"
#include "matter/core/verify.h"

namespace chip {
namespace System {

void PacketBuffer::SetDataLength(size_t length) {
  VerifyOrDie(length <= mCapacity);
  mLength = length;
}

PacketBufferHandle PacketBufferHandle::New(size_t capacity) {
  auto *buffer = static_cast<PacketBuffer *>(Platform::MemoryAlloc(sizeof(PacketBuffer) + (capacity > 0 ? capacity : 1)));
  VerifyOrDie(buffer != nullptr);
  buffer->mLength = 0;
  buffer->mCapacity = capacity;
  return Adopt(buffer);
}

PacketBufferHandle PacketBufferHandle::NewWithData(const void *data, size_t length) {
  PacketBufferHandle handle = New(length);
  if (length > 0) memcpy(handle->Start(), data, length);
  handle->SetDataLength(length);
  return handle;
}

void PacketBufferHandle::Free() {
  if (mBuffer != nullptr) Platform::MemoryFree(mBuffer);
  mBuffer = nullptr;
}

}  // namespace System
}  // namespace chip
