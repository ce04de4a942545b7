#include "common/UqnwStringList.h"

#include <windows.h>

#include "common/UHandles.h"

namespace {

// The folder of a path, for the temporary file that is moved over it.
std::string FolderOf(const std::string& path) {
  std::size_t p = path.rfind('\\');
  return p == std::string::npos ? std::string(".") : path.substr(0, p + 1);
}

// The save is refused wherever writing the target in place would be: when
// it cannot be opened for writing without sharing (another program holds
// it, or it is read-only). A rename alone might replace a file that another
// program still has open.
bool TargetBusy(const std::string& path) {
  TFileHandle probe(CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                                FILE_ATTRIBUTE_NORMAL, nullptr));
  if (probe) return false;
  DWORD error = GetLastError();
  return error != ERROR_FILE_NOT_FOUND;
}

bool WriteBytes(HANDLE file, const char* data, std::size_t size) {
  DWORD written = 0;
  return WriteFile(file, data, static_cast<DWORD>(size), &written, nullptr) && written == size;
}

// Collects lines in a fixed buffer and writes it out when the next line does
// not fit; a line longer than the whole buffer is written on its own.
class TLineWriter {
public:
  explicit TLineWriter(HANDLE file) : File(file) { Buffer.reserve(TqnwStringList::WriteBufferSize); }

  void Put(const std::string& entry) {
    std::size_t size = entry.size() + 2;
    if (size > TqnwStringList::WriteBufferSize - Buffer.size()) Flush();
    if (size > TqnwStringList::WriteBufferSize) {
      Ok = Ok && WriteBytes(File, (entry + "\r\n").data(), size);
      return;
    }
    Buffer += entry;
    Buffer += "\r\n";
  }

  // Writes what is left; true when every write succeeded.
  bool Finish() {
    Flush();
    return Ok;
  }

private:
  HANDLE File;
  std::string Buffer;
  bool Ok = true;

  void Flush() {
    if (!Buffer.empty()) Ok = Ok && WriteBytes(File, Buffer.data(), Buffer.size());
    Buffer.clear();
  }
};

}  // namespace

int TqnwStringList::Compare(const std::string& a, const std::string& b) {
  int result = CompareStringA(LOCALE_USER_DEFAULT, SORT_STRINGSORT, a.data(), static_cast<int>(a.size()),
                              b.data(), static_cast<int>(b.size()));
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
    if (*p == '\r') ++p;
    if (*p == '\n') ++p;
  }
}

void TqnwStringList::LoadFromFile(const std::string& path) {
  Clear();
  TFileHandle file(CreateFileA(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                               FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file) return;
  LARGE_INTEGER size;
  if (!GetFileSizeEx(file.Get(), &size) || size.QuadPart >= MAXDWORD) return;

  // One byte more than the file for the terminating zero: a zero byte inside
  // the file ends the text there.
  std::string buffer(static_cast<std::size_t>(size.QuadPart) + 1, '\0');
  DWORD read = 0;
  if (!ReadFile(file.Get(), &buffer[0], static_cast<DWORD>(size.QuadPart), &read, nullptr)) read = 0;
  buffer[read] = '\0';
  file.Reset();
  SetText(buffer.c_str());
}

bool TqnwStringList::WriteTo(const std::string& path) const {
  TFileHandle file(CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                               FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file) return false;
  TLineWriter writer(file.Get());
  for (int32_t i = 0; i < ItemCount; ++i) writer.Put(Items[i]);
  return writer.Finish() && FlushFileBuffers(file.Get()) && file.Reset();
}

void TqnwStringList::SaveToFile(const std::string& path) const {
  if (TargetBusy(path)) return;
  TTempFile temp(FolderOf(path), "qsl");
  if (!temp || !WriteTo(temp.Path())) return;
  if (MoveFileExA(temp.Path().c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
    temp.Release();
}
