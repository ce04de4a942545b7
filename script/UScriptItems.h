// The install script: the item record, the blocks' rule, and the fixed table
// of the items that describe the whole installation (297 for the shipped
// catalogue and payload).
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "ide/URunContext.h"
#include "undo/UScriptOpcodes.h"

// Destination of siCopyFile.
struct TScriptTarget {
  const char* Path;
  int32_t Base;
};

struct TScriptItem {
  uint16_t Opcode;
  uint16_t Flags;
  const char* Path;  // relative path, mask, text or registry key; may be null
  int32_t Value;     // resource, mask, product index, registry root, slot or fact
  int32_t Base;      // base-folder selector of Path
  const char* Path2; // second path (siMergeFiles, siCopyFiles); may be null
  int32_t Base2;
  int32_t Reserved;  // 0 in every item; nothing reads it
  const TScriptTarget* Target;  // destination of siCopyFile; may be null
};

// Opcode in the low half, Flags in the high half: what the error box shows
// and what an undo record stores as its kind.
inline uint32_t ScriptItemId(const TScriptItem& item) { return ItemId(item.Opcode, item.Flags); }

// The item's Path, empty when null.
inline std::string ItemPath(const TScriptItem& item) { return item.Path ? item.Path : ""; }

// JoinPath(GetBaseFolder(context, Base), Path) of an item in a run; with
// Base 0 the Path as it stands (a relative one in the run's current folder,
// CurrentDir).
std::string FullPath(const TRunContext& context, const TScriptItem& item);
// The same for Path2 and Base2.
std::string FullPath2(const TRunContext& context, const TScriptItem& item);
// The same for the item's Target (empty without one).
std::string TargetPath(const TRunContext& context, const TScriptItem& item);

// A table of script items, as a loop and an index read it.
struct TScriptTable {
  const TScriptItem* Items;
  int32_t Count;
  const TScriptItem* begin() const { return Items; }
  const TScriptItem* end() const { return Items + Count; }
  operator const TScriptItem*() const { return Items; }
};

// The shipped script, made when the program is compiled: the common part,
// then one block for each IDE of the catalogue that has an install item
// (in the order of the item bits), each built from the IDE's row and its
// files in the payload (resources/payload/payload.txt), then the demo
// projects and the product key. ScriptItemCount is its length, which the
// progress bar and the error box count by.
extern const TScriptTable ScriptItems;
extern const int32_t ScriptItemCount;

// The blocks' rule, as the runner and every walk of a selection follow it:
// a begin item whose mask the selection lacks (its opcode's BlockTest) is
// run itself, and the items after it are passed over up to the first item
// with its block's end opcode and its Value, which closes the block and is
// passed over too. Nested begin items inside are passed over like any
// other.
class TBlockWalk {
public:
  TBlockWalk(int32_t selectedItems, int32_t selectedProducts)
      : SelectedItems(selectedItems), SelectedProducts(selectedProducts) {}
  // Whether item is passed over: it lies inside a block being skipped, or
  // closes it.
  bool Skips(const TScriptItem& item);
  // item runs: a begin item that the selection lacks starts skipping.
  void Enter(const TScriptItem& item);

private:
  int32_t SelectedItems;
  int32_t SelectedProducts;
  uint16_t SkipOpcode = 0;  // the end opcode awaited while a block is skipped
  int32_t SkipMask = 0;     // the Value of the skipped block's begin item
};

// Calls each for every item of items[0 .. count) that the runner dispatches
// for a selection (item and product masks), walked with the blocks' rule
// (TBlockWalk).
void ForEachSelectedItem(const TScriptItem* items, int32_t count, int32_t selectedItems, int32_t selectedProducts,
                         const std::function<void(const TScriptItem&)>& each);
