// The set-up of the tests that install into several IDEs at once: stand-in
// Delphi 5, Delphi 6 and C++Builder 6 (two compilers and a make tool, every
// kind of help file), another program registered beside them, and no trace
// of an earlier installation before and after each test.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>

#include "ide/UBorland.h"
#include "tests/support/ZInstall.h"
#include "tests/support/ZStandin.h"

namespace ztest {

class TThreeIdeTest : public testing::Test {
protected:
  // Every item that can be chosen beside them: the three IDEs and the three
  // extras, which is also what the selection page proposes.
  static constexpr int32_t AllChoosable = itDelphi5 | itDelphi6 | itCBuilder6 | itHelp | itDelphiDemo | itCBuilderDemo;

  void SetUp() override;
  void TearDown() override;

  // An installation into folder through the wizard as a user makes it,
  // every proposal taken: the selection page must propose every item that
  // can be chosen, the run show no error box and pkgsetup.exe end with 0.
  void InstallAsProposed(const std::string& folder);
  // What an installation into folder touches, with the three IDEs' folders:
  // the snapshot that its removal must give back.
  TSnapshot Watched(const std::string& folder) const;
  // What any removal of an installation into all three leaves of theirs, in
  // TSnapshot::Diff's form: the help index caches, which the help system
  // builds anew.
  std::string LeftInIdes() const;

  // Read by SetUp: each stand-in's options (by default it lies where a real
  // one would), and a folder of the test's own that SetUp makes anew and
  // TearDown removes (none when empty).
  TStandinOptions D5Options, D6Options, B6Options;
  std::string TestFolder;
  TAnotherProgram Another;
  std::unique_ptr<TStandinIde> D5, D6, B6;
};

}  // namespace ztest
