// The product's identity: the texts by which the installation names itself
// in the wizard, the logs, the registry and Add/Remove Programs.
#pragma once

#include <string>

#include "UVersion.h"

inline constexpr char CompanyName[] = "Quorvelworks";
inline constexpr char ProductTitle[] = "Zorvane component";
// From project(VERSION) in the top CMakeLists.txt.
inline constexpr char ProductVersion[] = ZORV_VERSION_TEXT;
// Begins with a small letter: the package description and the uninstaller
// capitalise it where it starts a sentence.
inline constexpr char EditionLabel[] = "standard edition";
// "standard edition of Zorvane component v1.19": how an installation names
// its edition of a product, here for this build's or a log's facts.
inline std::string EditionOfProduct(const std::string& edition, const std::string& title,
                                    const std::string& version) {
  return edition + " of " + title + " v" + version;
}
inline std::string EditionOfProduct() { return EditionOfProduct(EditionLabel, ProductTitle, ProductVersion); }
inline constexpr char ProductFolderName[] = "Zorvane";
inline constexpr char ProductDescription[] =
    "The Zorvane component allowing to determine idle of user.\r\n\r\n";
// The product record, under HKEY_LOCAL_MACHINE.
inline constexpr char ProductRegKey[] = "Software\\Quorvelworks\\Zorvane";
// The Add/Remove Programs entry: UninstallEntryKey(UninstallKeyName).
inline constexpr char UninstallKeyName[] = "zorvane";
// Windows' list of the Add/Remove Programs entries, under HKEY_LOCAL_MACHINE.
inline constexpr char UninstallListKey[] = "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall";
// The key of the entry name in that list.
inline std::string UninstallEntryKey(const std::string& name) { return std::string(UninstallListKey) + "\\" + name; }
// The Windows help registration, under HKEY_LOCAL_MACHINE.
inline constexpr char WindowsHelpKey[] = "Software\\Microsoft\\Windows\\Help";
// The maker's web page, opened by the wizard's link label.
inline constexpr char MakerWebPage[] = "https://quorvelworks.example/";
// The component's help files, registered with the Windows help, and the two
// texts that the installation appends to the IDEs' help configuration files.
inline constexpr char HelpFileName[] = "zorvane.hlp";
inline constexpr char HelpContentsName[] = "zorvane.cnt";
inline constexpr char HelpIndexText[] = "\r\n:Index Zorvane component help=zorvane.hlp";
inline constexpr char HelpLinkText[] = "\r\n:Link zorvane.hlp";
