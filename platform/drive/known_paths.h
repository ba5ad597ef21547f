// The program's fixed folders and files, named as Windows paths on drive C.
// Every other place refers to these names; none spells a path of its own.
#pragma once

#include <string>
#include <string_view>

namespace corvane::drive {

inline constexpr std::string_view kQuorixFolder = "c:\\quorix\\";
inline constexpr std::string_view kFtpFolder = "c:\\quorix\\ftp\\";
inline constexpr std::string_view kSystemFolder = "c:\\quorix\\ftp\\system\\";
// Some commands spell the system folder in capitals; both forms reach one folder.
inline constexpr std::string_view kSystemFolderUpper = "C:\\quorix\\ftp\\SYSTEM\\";
inline constexpr std::string_view kTmpFolder = "c:\\quorix\\ftp\\tmp\\";
inline constexpr std::string_view kHelpFolder = "c:\\quorix\\ftp\\help\\";
inline constexpr std::string_view kNickFolder = "c:\\quorix\\ftp\\nick\\";
// Remote edits whose upload failed: kept here, where no download ever writes.
inline constexpr std::string_view kUnsentFolder = "c:\\quorix\\ftp\\unsent\\";

// Key set.
inline constexpr std::string_view kK1Dat = "c:\\quorix\\ftp\\system\\k1.dat";
inline constexpr std::string_view kK1DatUpper = "C:\\quorix\\ftp\\SYSTEM\\k1.dat";
inline constexpr std::string_view kK2Dat = "c:\\quorix\\ftp\\system\\k2.dat";
inline constexpr std::string_view kK3Txt = "c:\\quorix\\ftp\\system\\k3.txt";
inline constexpr std::string_view kK3Bin = "c:\\quorix\\ftp\\system\\k3.bin";
inline constexpr std::string_view kSysnameDat = "c:\\quorix\\ftp\\system\\sysname.dat";

// Other files of the system folder.
inline constexpr std::string_view kCodeBookDat = "c:\\quorix\\ftp\\system\\codebook.dat";
inline constexpr std::string_view kCodeBookTmp = "c:\\quorix\\ftp\\system\\codebook.tmp";
inline constexpr std::string_view kSetupDat = "c:\\quorix\\ftp\\system\\setup.dat";
inline constexpr std::string_view kSetupTmp = "c:\\quorix\\ftp\\system\\setup.tmp";
inline constexpr std::string_view kSetupCur = "c:\\quorix\\ftp\\system\\setup.cur";
// This installation's random key that protects the site passwords of setup.dat.
inline constexpr std::string_view kSiteKey = "c:\\quorix\\ftp\\system\\site.key";
inline constexpr std::string_view kLogDat = "c:\\quorix\\ftp\\system\\log.dat";

// Address book (written by Restore System only).
inline constexpr std::string_view kNicksDat = "c:\\quorix\\ftp\\nick\\nicks.dat";

// Working and hand-over files of the ftp folder.
inline constexpr std::string_view kCryptDat = "c:\\quorix\\ftp\\crypt.dat";
inline constexpr std::string_view kCryptUpl = "c:\\quorix\\ftp\\crypt.upl";
inline constexpr std::string_view kCryptEnc = "c:\\quorix\\ftp\\crypt.enc";
inline constexpr std::string_view kCryptDec = "c:\\quorix\\ftp\\crypt.dec";
inline constexpr std::string_view kCryptTxt = "c:\\quorix\\ftp\\crypt.txt";
inline constexpr std::string_view kCryptTyp = "c:\\quorix\\ftp\\crypt.typ";
inline constexpr std::string_view kCryptDneTxt = "c:\\quorix\\ftp\\cryptdne.txt";
inline constexpr std::string_view kToDat = "c:\\quorix\\ftp\\to.dat";
inline constexpr std::string_view kRenDat = "c:\\quorix\\ftp\\ren.dat";
inline constexpr std::string_view kCreateDat = "c:\\quorix\\ftp\\create.dat";
inline constexpr std::string_view kRemoteCrt = "c:\\quorix\\ftp\\remote.crt";
inline constexpr std::string_view kEditDat = "c:\\quorix\\ftp\\edit.dat";
inline constexpr std::string_view kEditDone = "c:\\quorix\\ftp\\editdone";
inline constexpr std::string_view kStatsDat = "c:\\quorix\\ftp\\stats.dat";
inline constexpr std::string_view kCurrentSt = "c:\\quorix\\ftp\\current.st";

// Sister programs of the Links menu.
inline constexpr std::string_view kQuorix50Exe = "c:\\quorix\\qrx50\\quorix.exe";
inline constexpr std::string_view kQuorixEmailExe = "c:\\quorix\\velmora\\qxm.exe";
inline constexpr std::string_view kQuorixChatExe = "c:\\quorix\\chat\\qxchat.exe";

// Installer: the licence answer and the folder the installation was made from.
inline constexpr std::string_view kQuorixLis = "c:\\Quorix.lis";
inline constexpr std::string_view kCdromDrv = "c:\\quorix\\cdrom.drv";

// A file of the system folder by its name ("Jw01.txt").
inline std::string SystemFile(std::string_view name) {
  std::string path(kSystemFolder);
  path += name;
  return path;
}

}  // namespace corvane::drive
