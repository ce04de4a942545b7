// The setup program's own list of strings: a growable array with a binary
// search in the user's locale order, a splitter that turns a text into lines,
// and loading and saving of line-oriented text files. siMergeFiles uses it to
// add the component's keywords to an IDE's sorted keyword file.
//
// Loading and saving report the Win32 error of a file that could not be
// read or written (the merge logs it); a file that cannot be read leaves the
// list empty, a file that cannot be written is left as it was.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

class TqnwStringList {
public:
  // Slots are allocated this many at a time.
  static constexpr int32_t GrowBy = 1024;
  // SaveToFile writes through a buffer of this size.
  static constexpr std::size_t WriteBufferSize = 8096;

  // 1: Find goes on to the left past an equal entry and ends on the first of
  // several equal ones; any other value: it stops at the equal entry it met.
  uint8_t Duplicates = 0;

  int32_t Count() const { return ItemCount; }
  int32_t Capacity() const { return static_cast<int32_t>(Items.size()); }

  // CompareStringA order of the user's default locale with SORT_STRINGSORT
  // (case-sensitive, punctuation sorted as symbols): negative when a sorts
  // before b, 0 when equal, positive after; -2 when the comparison fails.
  static int Compare(const std::string& a, const std::string& b);

  // A copy of the entry; empty outside 0..Count-1.
  std::string Get(int32_t index) const;
  // Binary search on a list in Compare order: true if an entry equal to s
  // was met; index is where s is, or where it would be inserted.
  bool Find(const std::string& s, int32_t& index) const;
  // The index Find gives for s, or -1 if it met no equal entry.
  int32_t IndexOf(const std::string& s) const;
  // Puts s at index (0..Count); any other index is refused.
  void Insert(int32_t index, const std::string& s);
  // Inserts s where Find places it, also beside an equal entry; returns the
  // index.
  int32_t Add(const std::string& s);
  // Puts s after the last entry, whatever the order; returns its index.
  int32_t Append(const std::string& s);
  // Releases every entry; the slots stay allocated.
  void Clear();
  // Appends the lines of a zero-terminated text: CR LF, LF and CR each end
  // one line; LF CR ends two.
  void SetText(const char* text);
  // Replaces the list by the lines of a file; empty if it cannot be read.
  // 0, or the Win32 error (ERROR_FILE_NOT_FOUND for a missing file).
  DWORD LoadFromFile(const std::string& path);
  // Writes every entry followed by CR LF. The new content goes to the
  // staging file beside the target, which replaces the target only once it
  // is complete: a failed save leaves the old file as it was. 0 or the Win32
  // error.
  DWORD SaveToFile(const std::string& path) const;

private:
  std::vector<std::string> Items;  // Capacity slots, the first Count in use
  int32_t ItemCount = 0;

  void GrowIfFull();
};
