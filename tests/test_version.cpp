// The product's one version number as the built programs carry it: the
// identity text, the setup program's version resource and the identity in
// both programs' manifests (the uninstaller's version resource, whose
// product version is its own, see test_unqnw).
#include <gtest/gtest.h>

#include <windows.h>

#include <string>

#include "common/UHandles.h"
#include "ide/UConst.h"
#include "tests/support/ZTest.h"

using namespace ztest;

namespace {

// An empty result stands for a program that won't load or has no manifest under ID 1, so a
// caller's search finds nothing and its expectation fails.
std::string Manifest(const std::string& program) {
  // Mapped as data, the program's own code doesn't run.
  TLibrary module(LoadLibraryExA(program.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE));
  HRSRC found = module ? FindResourceA(module.Get(), MAKEINTRESOURCEA(1), RT_MANIFEST) : nullptr;
  HGLOBAL loaded = found ? LoadResource(module.Get(), found) : nullptr;
  if (!loaded) return std::string();
  // Resource bytes carry no terminating zero, so the length has to come from SizeofResource.
  return std::string(static_cast<const char*>(LockResource(loaded)), SizeofResource(module.Get(), found));
}

// The value found points into info's own buffer, hence the copy; a missing or empty entry gives an
// empty string.
std::string VersionString(const std::string& info, const char* name) {
  void* value = nullptr;
  UINT size = 0;
  std::string path = std::string("\\StringFileInfo\\041904E3\\") + name;
  if (!VerQueryValueA(info.data(), path.c_str(), &value, &size) || !size) return std::string();
  return static_cast<const char*>(value);
}

}  // namespace

TEST(ProductVersion, OneNumberInTheIdentityTheVersionResourceAndTheManifests) {
  EXPECT_STREQ(ProductVersion, "1.19");

  const std::string setup = BinDir() + "\\pkgsetup.exe";
  DWORD handle = 0;
  // A failed size query returns 0, which leaves info empty and stops the test before &info[0] is
  // used.
  std::string info(GetFileVersionInfoSizeA(setup.c_str(), &handle), '\0');
  ASSERT_FALSE(info.empty());
  ASSERT_TRUE(GetFileVersionInfoA(setup.c_str(), 0, static_cast<DWORD>(info.size()), &info[0]));
  VS_FIXEDFILEINFO* fixed = nullptr;
  UINT size = 0;
  ASSERT_TRUE(VerQueryValueA(info.data(), "\\", reinterpret_cast<void**>(&fixed), &size));
  // Major sits in the high word and minor in the low one: 1 and 19 give 0x00010013.
  const DWORD versionMs = (ZORV_VERSION_MAJOR << 16) | ZORV_VERSION_MINOR;
  EXPECT_EQ(fixed->dwFileVersionMS, versionMs);
  EXPECT_EQ(fixed->dwFileVersionLS, 0u);
  EXPECT_EQ(fixed->dwProductVersionMS, versionMs);
  EXPECT_EQ(fixed->dwProductVersionLS, 0u);
  EXPECT_EQ(VersionString(info, "FileVersion"), ZORV_VERSION_FULL);
  EXPECT_EQ(VersionString(info, "ProductVersion"), ZORV_VERSION_FULL);

  // The search is plain text, so attribute order and spacing in the manifest count too.
  EXPECT_NE(Manifest(setup).find("name=\"Quorvelworks.Zorvane.Setup\" version=\"" ZORV_VERSION_FULL "\""), std::string::npos);
  EXPECT_NE(Manifest(BinDir() + "\\unqnw.exe").find("name=\"Quorvelworks.Zorvane.Uninstall\" version=\"" ZORV_VERSION_FULL "\""),
            std::string::npos);
}
