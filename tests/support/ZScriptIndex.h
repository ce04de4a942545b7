// Items of the shipped install script found by what they are, not by their
// number: a test that names "the check of Delphi 5's runtime package" keeps
// naming it when an IDE's block is added or an item is moved.
#pragma once

#include <cstdint>
#include <string>

#include "script/UScriptItems.h"

namespace ztest {

// The first and the last item of the siIfItem block of mask itemBits (its
// begin and its end item); both -1 when the script has no such block.
struct TScriptBlock {
  int Begin = -1;
  int End = -1;
};

inline TScriptBlock ItemBlock(int32_t itemBits) {
  TScriptBlock block;
  for (int i = 0; i < ScriptItemCount; ++i) {
    const TScriptItem& item = ScriptItems[i];
    if (item.Value != itemBits) continue;
    if (block.Begin < 0 && item.Opcode == siIfItem) block.Begin = i;
    else if (block.Begin >= 0 && item.Opcode == siEndIfItem) return {block.Begin, i};
  }
  return {};
}

// The index of the nth item (counted from 0) with opcode inside the
// siIfItem block of itemBits (its begin and end items included) whose Path is
// path (any Path when null); -1 when there is none. itemBits 0 looks through
// the whole script.
inline int ItemIndex(int32_t itemBits, uint16_t opcode, const char* path = nullptr, int nth = 0) {
  TScriptBlock block = itemBits ? ItemBlock(itemBits) : TScriptBlock{0, ScriptItemCount - 1};
  if (block.Begin < 0) return -1;
  for (int i = block.Begin; i <= block.End; ++i) {
    const TScriptItem& item = ScriptItems[i];
    if (item.Opcode != opcode || (path && ItemPath(item) != path)) continue;
    if (nth-- == 0) return i;
  }
  return -1;
}

}  // namespace ztest
