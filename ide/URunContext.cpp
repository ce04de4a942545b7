#include "ide/URunContext.h"

TMachine LookUpMachine() {
  TMachine machine;
  machine.Ides = DetectProducts();
  machine.Folders = LookUpWindowsFolders();
  return machine;
}

const TChangeRoot& ChangeRootOf(const TRunContext& context, const std::string& folder) {
  for (const TChangeRoot& root : context.ChangeRoots)
    if (root.Root == folder) return root;
  context.ChangeRoots.emplace_back(folder);
  return context.ChangeRoots.back();
}

const TBorlandProduct* CurrentRow(const TRunContext& context) {
  return IsProductIndex(context.CurrentProduct) ? &context.Machine.Ides.Row(context.CurrentProduct) : nullptr;
}

std::string GetBaseFolder(const TRunContext& context, int32_t selector) {
  switch (selector) {
    case bfRootPath: return context.RootPath;
    case bfProductRoot:
    case bfProductHelp: {
      const TBorlandProduct* row = CurrentRow(context);
      if (!row) return std::string();
      return selector == bfProductRoot ? row->RootFolder : row->RootFolder + "\\Help\\";
    }
    default: return FixedFolder(selector);
  }
}
