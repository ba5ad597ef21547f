// Site setups, c:\quorix\ftp\system\setup.dat: one 265-byte record per FTP site, in the order
// they were added. Define FTP Sites writes them; the FTP window reads them to connect.
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "system/records/record_file.h"

namespace corvane::ftp {

// Every field is a text slot (NUL-terminated and zero-padded when shorter, no NUL when full,
// cut to the slot when longer). Password is held here in clear text and stored protected.
struct SiteSetupRecord {
  static constexpr std::size_t kSize = 265;

  std::string SetupName;    // 40, the key: unique without regard to case
  std::string Host;         // 80
  std::string UserId;       // 40
  std::string Password;     // 20, protected in the file
  std::string ProxyServer;  // 80, " " when the site uses no proxy
  std::string ProxyPort;    // 5, decimal text, " " when none was given
  // The stored password could not be read with this installation's key (Password is empty).
  bool PasswordUnreadable = false;

  // Nothing when the password cannot be protected (too long, or no key).
  std::optional<records::Bytes> Encode() const;
  static SiteSetupRecord Decode(std::span<const std::uint8_t> bytes);

  // "anonymous" as the password, in any case, marks an anonymous login.
  bool IsAnonymous() const;
  // A proxy server that begins with a blank (or is empty) means no proxy.
  bool UsesProxy() const { return !ProxyServer.empty() && ProxyServer.front() != ' '; }
};

bool SameSetupName(std::string_view a, std::string_view b);

inline constexpr std::size_t kSetupNameWidth = 40;
// A typed name as its field holds it: cut to 40 bytes, never inside a character. Names are
// compared, stored and reported in this form.
std::string StoredSetupName(std::string_view typed);

// Every whole record in file order; empty when setup.dat cannot be read.
std::vector<SiteSetupRecord> ReadSiteSetups();
std::vector<std::string> ReadSetupNames();
// The first record, in file order, whose name equals `name` without regard to case.
std::optional<SiteSetupRecord> LoadSiteSetup(std::string_view name);

// The first sentence of every message that tells a stored password could not be read.
std::string UnreadablePasswordText(std::string_view name);

// A site whose stored password cannot be read: it is not connected with an empty or a wrong
// password; the guard of the handler that connects shows the message.
class UnreadablePasswordError : public std::runtime_error {
 public:
  explicit UnreadablePasswordError(std::string_view name)
      : std::runtime_error(UnreadablePasswordText(name) +
                           "  Open Define FTP Sites and enter the password again.") {}
};

// The site to connect to, found as LoadSiteSetup finds it; throws UnreadablePasswordError
// when its password cannot be read.
std::optional<SiteSetupRecord> FindSiteSetup(std::string_view name);

// The texts of Define FTP Sites' boxes, checked in the window's order (the missing fields,
// then a password its slot cannot hold); the first failure's message, or nothing when the
// setup may be saved.
std::optional<std::string> CheckSiteSetup(const SiteSetupRecord& typed);

enum class SiteSave {
  Added,
  Updated,
  Failed,      // setup.dat could not be written, or no key could be made
  KeyDamaged,  // site.key is damaged: no password is protected under a key that may be lost
};

struct SiteSaveResult {
  SiteSave status = SiteSave::Failed;
  // The key was missing while other sites held protected passwords: a new key was made, and
  // those passwords can no longer be read.
  bool earlierPasswordsLost = false;

  friend bool operator==(const SiteSaveResult& result, SiteSave status) {
    return result.status == status;
  }
};

// Updates the first record with the same name in place (taking over the typed case) or
// appends a new one. Empty proxy boxes are stored as a single blank.
SiteSaveResult SaveSiteSetup(const SiteSetupRecord& typed);

// Drops every record named `name`: the others are written to setup.tmp, which replaces
// setup.dat by a rename; setup.cur is removed; with no record left setup.dat is removed too.
// The number of records left, or nothing when setup.dat could not be rewritten (it is then
// left as it was).
std::optional<std::size_t> DeleteSiteSetup(std::string_view name);

}  // namespace corvane::ftp
