/*
 * Turns undo records into log bytes and back. Forward reads, backward reads and the search for the
 * last whole record all go through one bounds-checked decoder. The closing length lets a backward
 * read find where a record begins. No state is kept between calls, so callers carry the offsets
 * themselves.
 */
#include "undo/UUndoLog.h"

#include <cstring>

namespace {

// Offsets inside a record.
constexpr std::size_t KindAt = 0, ValueAt = 4, BaseAt = 8, TextLengthAt = 12, TextAt = 14;

void Put16(std::string& out, uint16_t v) {
  out += static_cast<char>(v & 0xFF);
  out += static_cast<char>((v >> 8) & 0xFF);
}

void Put32(std::string& out, uint32_t v) {
  for (int shift = 0; shift < 32; shift += 8) out += static_cast<char>((v >> shift) & 0xFF);
}

uint16_t Get16(const std::string& data, std::size_t at) {
  // Plain char may be signed: without the uint8_t casts a byte such as 0xF0 would sign-extend and
  // spoil the other bits.
  return static_cast<uint16_t>(static_cast<uint8_t>(data[at]) |
                               static_cast<uint8_t>(data[at + 1]) << 8);
}

uint32_t Get32(const std::string& data, std::size_t at) {
  uint32_t v = 0;
  for (int i = 3; i >= 0; --i) v = v << 8 | static_cast<uint8_t>(data[at + static_cast<std::size_t>(i)]);
  return v;
}

// The record at offset, checked whole against [offset, limit): its fixed
// part, its text and its closing RecordLength, which must agree.
bool Decode(const std::string& data, std::size_t offset, std::size_t limit, TUndoRecord& record,
            std::size_t& length) {
  // The order matters: offset > limit is ruled out before the unsigned subtraction, which would
  // otherwise wrap to a huge size.
  if (limit > data.size() || offset > limit || limit - offset < UndoRecordOverhead) return false;
  std::size_t textLength = Get16(data, offset + TextLengthAt);
  std::size_t total = textLength + UndoRecordOverhead;
  if (total > limit - offset) return false;
  // With a 3-byte text total is 19, and the closing length sits at offset + 17.
  if (Get16(data, offset + total - 2) != total) return false;
  // The outputs are written only from here on, so a failed read leaves them untouched.
  record.Kind = Get32(data, offset + KindAt);
  record.Value = static_cast<int32_t>(Get32(data, offset + ValueAt));
  record.Base = static_cast<int32_t>(Get32(data, offset + BaseAt));
  record.Text.assign(data, offset + TextAt, textLength);
  length = total;
  return true;
}

}  // namespace

std::string EncodeUndoRecord(const TUndoRecord& record) {
  std::size_t n = record.Text.size() < UndoTextMax ? record.Text.size() : UndoTextMax;
  std::string out;
  out.reserve(n + UndoRecordOverhead);
  Put32(out, record.Kind);
  Put32(out, static_cast<uint32_t>(record.Value));
  Put32(out, static_cast<uint32_t>(record.Base));
  Put16(out, static_cast<uint16_t>(n));
  out.append(record.Text, 0, n);
  Put16(out, static_cast<uint16_t>(n + UndoRecordOverhead));
  return out;
}

bool HasUndoLogMagic(const std::string& data) {
  if (data.size() < UndoLogMagicSize) return false;
  auto digit = [](char c) { return c >= '0' && c <= '9'; };
  return std::memcmp(data.data(), "UNQNW", 5) == 0 && digit(data[5]) && digit(data[6]);
}

std::size_t EndOfWholeRecords(const std::string& data) {
  if (data.size() < UndoLogMagicSize) return data.size();
  std::size_t at = UndoLogMagicSize;
  TUndoRecord record;
  // A decoded length is at least 16, so the walk always advances and ends.
  std::size_t length = 0;
  while (Decode(data, at, data.size(), record, length)) at += length;
  return at;
}

bool ReadUndoRecordAt(const std::string& data, std::size_t offset, std::size_t limit,
                      TUndoRecord& record, std::size_t& length) {
  return Decode(data, offset, limit, record, length);
}

bool ReadUndoRecordBefore(const std::string& data, std::size_t end, std::size_t limit,
                          TUndoRecord& record, std::size_t& length) {
  if (end > data.size() || end < limit || end - limit < UndoRecordOverhead) return false;
  std::size_t total = Get16(data, end - 2);
  if (total < UndoRecordOverhead || total > end - limit) return false;
  // A damaged TextLength could decode as a shorter record that stops before end; comparing the
  // lengths rejects it.
  return Decode(data, end - total, end, record, length) && length == total;
}
