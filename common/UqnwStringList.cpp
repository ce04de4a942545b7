/*
 * Holds strings in a vector whose size is the capacity, while ItemCount tells how many slots are
 * in use. Add asks Find for the insert position, so both need a list already in Compare order;
 * Append and SetText ignore that order. Loading replaces the list through SetText, and saving
 * streams it through TLineWriter.
 */
#include "common/UqnwStringList.h"

#include <windows.h>

#include "common/UHandles.h"
#include "common/UUtils.h"

namespace {

// Collects lines in a fixed buffer and writes it out when the next line does
// not fit; a line longer than the whole buffer is written on its own.
class TLineWriter {
public:
  explicit TLineWriter(HANDLE file) : File(file) { Buffer.reserve(TqnwStringList::WriteBufferSize); }

  void Put(const std::string& entry) {
    std::size_t size = entry.size() + 2;
    // The buffer never exceeds WriteBufferSize, so this subtraction cannot wrap. With 8090 bytes
    // held, an entry of 10 needs 12 and only 6 are free: the buffer goes out first, which also
    // keeps an oversized line in order.
    if (size > TqnwStringList::WriteBufferSize - Buffer.size()) Flush();
    if (size > TqnwStringList::WriteBufferSize) {
      Write((entry + "\r\n").data(), size);
      return;
    }
    Buffer += entry;
    Buffer += "\r\n";
  }

  // Writes what is left; 0 when every write succeeded, else the first error.
  DWORD Finish() {
    Flush();
    return Error;
  }

private:
  HANDLE File;
  std::string Buffer;
  DWORD Error = 0;

  void Write(const char* data, std::size_t size) {
    if (Error == 0) Error = WriteAll(File, data, size);
  }
  void Flush() {
    if (!Buffer.empty()) Write(Buffer.data(), Buffer.size());
    Buffer.clear();
  }
};

}  // namespace

int TqnwStringList::Compare(const std::string& a, const std::string& b) {
  int result = CompareStringA(LOCALE_USER_DEFAULT, SORT_STRINGSORT, a.data(), static_cast<int>(a.size()),
                              b.data(), static_cast<int>(b.size()));
  // CompareStringA's 1, 2 and 3 become -1, 0 and 1; its failure value 0 becomes -2, which Find
  // treats as "before s".
  return result == 0 ? -2 : result - 2;
}

std::string TqnwStringList::Get(int32_t index) const {
  return index >= 0 && index < ItemCount ? Items[index] : std::string();
}

bool TqnwStringList::Find(const std::string& s, int32_t& index) const {
  int32_t lo = 0;
  int32_t hi = ItemCount - 1;
  bool found = false;
  while (lo <= hi) {
    int32_t mid = static_cast<int32_t>((static_cast<uint32_t>(lo) + static_cast<uint32_t>(hi)) / 2);
    int c = Compare(Items[mid], s);
    if (c < 0) {
      lo = mid + 1;
    } else {
      hi = mid - 1;
      if (c == 0) {
        found = true;
        // With hi already at mid - 1, this ends the loop on the entry met. If Duplicates is 1,
        // searching a, b, b, b, c for b meets indexes 2, 0, 1 and ends with lo at 1.
        if (Duplicates != 1) lo = mid;
      }
    }
  }
  index = lo;
  return found;
}

int32_t TqnwStringList::IndexOf(const std::string& s) const {
  int32_t index = 0;
  return Find(s, index) ? index : -1;
}

void TqnwStringList::GrowIfFull() {
  if (ItemCount >= Capacity()) Items.resize(Items.size() + GrowBy);
}

void TqnwStringList::Insert(int32_t index, const std::string& s) {
  if (index < 0 || index > ItemCount) return;
  GrowIfFull();
  for (int32_t i = ItemCount; i > index; --i) Items[i].swap(Items[i - 1]);
  Items[index] = s;
  ++ItemCount;
}

int32_t TqnwStringList::Add(const std::string& s) {
  int32_t index = 0;
  Find(s, index);
  Insert(index, s);
  return index;
}

int32_t TqnwStringList::Append(const std::string& s) {
  GrowIfFull();
  Items[ItemCount] = s;
  return ItemCount++;
}

void TqnwStringList::Clear() {
  for (int32_t i = ItemCount - 1; i >= 0; --i) std::string().swap(Items[i]);
  ItemCount = 0;
}

void TqnwStringList::SetText(const char* text) {
  if (!text) return;
  const char* p = text;
  while (*p) {
    const char* start = p;
    while (*p && *p != '\n' && *p != '\r') ++p;
    Append(std::string(start, p));
    // Taking CR before LF makes CR LF one break. "a\r\n\r\nb" gives a, an empty line and b; a
    // break at the very end adds no further entry.
    if (*p == '\r') ++p;
    if (*p == '\n') ++p;
  }
}

DWORD TqnwStringList::LoadFromFile(const std::string& path) {
  Clear();
  std::string content;
  DWORD error = ReadWholeFile(path, content);
  if (error != 0) return error;
  // A zero byte inside the file ends the text there.
  SetText(content.c_str());
  return 0;
}

DWORD TqnwStringList::SaveToFile(const std::string& path) const {
  return WriteFileStaged(path, [this](HANDLE file) {
    TLineWriter writer(file);
    for (int32_t i = 0; i < ItemCount; ++i) writer.Put(Items[i]);
    // A write error returned here makes WriteFileStaged give up the staging file and keep the
    // target.
    return writer.Finish();
  });
}
