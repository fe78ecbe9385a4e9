// The Matter stand-in's TLV reader: the input is a TLV encoding as a peer
// would send it. The harness walks every element the reader gives, reads
// each with the getters of its type, enters and leaves every container,
// and writes what it read with the TLV writer. When the reader took the
// whole input and the writer accepted every element, reading the copy
// must give the same elements again.
//
// Faults, besides sanitizer reports: a string copy that fits its
// terminator but fails, or one that has no room for it but succeeds; a
// copy that does not read back as the original.
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "matter/tlv/tlv.h"

using namespace chip::TLV;

namespace {

constexpr int kMaxDepth = 24;

[[noreturn]] void fault(const char *what) {
  fprintf(stderr, "fault: %s\n", what);
  abort();
}

// One element as read: depth, type, tag and value.
struct Seen {
  int depth;
  int type;
  int tag_kind;
  uint32_t profile;
  uint32_t number;
  uint64_t bits;
  std::string bytes;
  bool operator==(const Seen &o) const {
    return depth == o.depth && type == o.type && tag_kind == o.tag_kind && profile == o.profile &&
           number == o.number && bits == o.bits && bytes == o.bytes;
  }
};

struct Walk {
  std::vector<Seen> seen;
  bool complete = true;   // the reader accepted everything up to the end
  bool copied = true;     // the writer accepted every element
};

bool is_container(TLVType t) {
  return t == kTLVType_Structure || t == kTLVType_Array || t == kTLVType_List;
}

void check_string_copies(const TLVReader &reader, uint32_t length) {
  std::vector<uint8_t> buf(length + 1);
  if (reader.GetType() == kTLVType_UTF8String) {
    if (reader.GetString(reinterpret_cast<char *>(buf.data()), length + 1) != CHIP_NO_ERROR) {
      fault("a string that fits with its terminator was refused");
    }
    if (buf[length] != 0) fault("the string copy is not terminated");
    if (reader.GetString(reinterpret_cast<char *>(buf.data()), length) == CHIP_NO_ERROR) {
      fault("a string without room for its terminator was copied");
    }
  } else if (reader.GetBytes(buf.data(), length) != CHIP_NO_ERROR) {
    fault("bytes that fit were refused");
  }
}

// Records the current element in `walk` and writes it with `writer`.
void read_one(TLVReader &reader, TLVWriter &writer, int depth, Walk &walk);

void walk_container(TLVReader &reader, TLVWriter &writer, int depth, Walk &walk) {
  CHIP_ERROR err;
  while ((err = reader.Next()) == CHIP_NO_ERROR) read_one(reader, writer, depth, walk);
  if (err != CHIP_ERROR_END_OF_TLV) walk.complete = false;
}

void read_one(TLVReader &reader, TLVWriter &writer, int depth, Walk &walk) {
  const TLVType type = reader.GetType();
  const Tag tag = reader.GetTag();
  Seen s{depth, type, static_cast<int>(tag.GetKind()), tag.ProfileId(), tag.TagNumber(), 0, {}};
  CHIP_ERROR put = CHIP_NO_ERROR;
  switch (type) {
    case kTLVType_SignedInteger: {
      int64_t v = 0;
      if (reader.Get(v) != CHIP_NO_ERROR) fault("a signed integer was not read as int64");
      s.bits = static_cast<uint64_t>(v);
      put = writer.Put(tag, v);
      break;
    }
    case kTLVType_UnsignedInteger: {
      uint64_t v = 0;
      if (reader.Get(v) != CHIP_NO_ERROR) fault("an unsigned integer was not read as uint64");
      s.bits = v;
      put = writer.Put(tag, v);
      break;
    }
    case kTLVType_Boolean: {
      bool v = false;
      if (reader.Get(v) != CHIP_NO_ERROR) fault("a boolean was not read");
      s.bits = v;
      put = writer.PutBoolean(tag, v);
      break;
    }
    case kTLVType_FloatingPointNumber: {
      double v = 0;
      if (reader.Get(v) != CHIP_NO_ERROR) fault("a float was not read as double");
      // A NaN's payload is not kept: on the 32-bit host a double passed by
      // value goes through the x87 unit, which quiets a signalling NaN.
      if (std::isnan(v)) {
        s.bits = 1;
      } else {
        memcpy(&s.bits, &v, sizeof v);
      }
      put = writer.Put(tag, v);
      break;
    }
    case kTLVType_UTF8String: {
      chip::CharSpan v;
      if (reader.Get(v) != CHIP_NO_ERROR) fault("a string was not read");
      if (v.size() != reader.GetLength()) fault("string length");
      s.bytes.assign(v.data(), v.size());
      check_string_copies(reader, reader.GetLength());
      put = writer.Put(tag, v);
      break;
    }
    case kTLVType_ByteString: {
      chip::ByteSpan v;
      if (reader.Get(v) != CHIP_NO_ERROR) fault("bytes were not read");
      if (v.size() != reader.GetLength()) fault("byte string length");
      s.bytes.assign(reinterpret_cast<const char *>(v.data()), v.size());
      check_string_copies(reader, reader.GetLength());
      put = writer.Put(tag, v);
      break;
    }
    case kTLVType_Null:
      put = writer.PutNull(tag);
      break;
    default:
      break;
  }
  walk.seen.push_back(s);
  if (put != CHIP_NO_ERROR) walk.copied = false;
  if (!is_container(type)) return;
  TLVType outer_read, outer_write = kTLVType_NotSpecified;
  if (reader.EnterContainer(outer_read) != CHIP_NO_ERROR) fault("a container could not be entered");
  const bool opened = writer.StartContainer(tag, type, outer_write) == CHIP_NO_ERROR;
  if (!opened) walk.copied = false;
  if (depth < kMaxDepth) {
    walk_container(reader, writer, depth + 1, walk);
  } else {
    walk.complete = false;  // the rest is only skipped
  }
  if (reader.ExitContainer(outer_read) != CHIP_NO_ERROR) walk.complete = false;
  if (opened && writer.EndContainer(outer_write) != CHIP_NO_ERROR) walk.copied = false;
}

Walk walk_all(const uint8_t *data, size_t size, TLVWriter &writer) {
  Walk walk;
  TLVReader reader;
  reader.Init(data, size);
  walk_container(reader, writer, 0, walk);
  return walk;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  // Every element grows by at most 8 bytes on write (a fully-qualified tag
  // for a shorter one, a double for a float, a string's wider length).
  std::vector<uint8_t> copy(size * 9 + 16);
  TLVWriter writer;
  writer.Init(copy.data(), copy.size());
  const Walk first = walk_all(data, size, writer);
  if (!first.complete || !first.copied || writer.Finalize() != CHIP_NO_ERROR) return 0;

  std::vector<uint8_t> copy2(copy.size() * 2);
  TLVWriter writer2;
  writer2.Init(copy2.data(), copy2.size());
  const Walk second = walk_all(copy.data(), writer.GetLengthWritten(), writer2);
  if (!second.complete) fault("the writer's copy does not read back");
  if (!(second.seen == first.seen)) fault("the writer's copy reads back as other elements");
  return 0;
}
