/*
 * Maps site setups to and from 265-byte records in a record book over setup.dat, and leaves the
 * password slot to site_password's protect and reveal calls. Saving checks the site key before it
 * encodes, because encoding may make a new key. Loading decodes each record and flags a password
 * it cannot reveal, which FindSiteSetup turns into an exception. Deleting relies on the book's
 * Drop, then removes setup.cur, and removes setup.dat too when no record is left.
 */
#include "ftp/site_setup.h"

#include <algorithm>

#include "ftp/site_password.h"
#include "platform/core/text.h"
#include "platform/drive/file.h"
#include "platform/drive/known_paths.h"
#include "system/records/record_book.h"

namespace corvane::ftp {
namespace {

using Slot = records::TextSlot<SiteSetupRecord>;

// Password (160, 20) is not a plain text slot: see site_password.h.
constexpr std::size_t kPasswordOffset = 160;
// The offsets tile the record: name 0–40, host 40–120, user 120–160, the password gap 160–180,
// proxy 180–260 and port 260–265, which ends at kSize.
constexpr Slot kTextSlots[] = {
    {0, 40, &SiteSetupRecord::SetupName},  {40, 80, &SiteSetupRecord::Host},
    {120, 40, &SiteSetupRecord::UserId},   {180, 80, &SiteSetupRecord::ProxyServer},
    {260, 5, &SiteSetupRecord::ProxyPort},
};

const records::RecordBook& Book() {
  static const records::RecordBook book(drive::kSetupDat, drive::kSetupTmp, SiteSetupRecord::kSize,
                                        kSetupNameWidth);
  return book;
}

}  // namespace

std::optional<records::Bytes> SiteSetupRecord::Encode() const {
  auto password = ProtectPassword(Password);
  if (!password) return std::nullopt;
  const PasswordSlot& slot = password->slot;
  records::Bytes record(kSize, 0);
  // Inside the loop `slot` names the text slot; the copy below uses the password slot again.
  for (const Slot& slot : kTextSlots) records::PutText(slot.In(record), this->*slot.field);
  std::copy(slot.begin(), slot.end(), record.begin() + kPasswordOffset);
  return record;
}

SiteSetupRecord SiteSetupRecord::Decode(std::span<const std::uint8_t> bytes) {
  SiteSetupRecord r;
  records::GetSlots<SiteSetupRecord>(kTextSlots, bytes, r);
  auto password = RevealPassword(bytes.subspan(kPasswordOffset, kPasswordSlotSize));
  // Only a protected slot can fail to reveal; an older clear slot always yields its text.
  r.PasswordUnreadable = !password;
  r.Password = password.value_or("");
  return r;
}

bool SiteSetupRecord::IsAnonymous() const {
  return SameSetupName(Password, "anonymous");
}

bool SameSetupName(std::string_view a, std::string_view b) {
  return records::SameName(a, b);
}

std::vector<SiteSetupRecord> ReadSiteSetups() {
  std::vector<SiteSetupRecord> out;
  for (const auto& raw : Book().ReadAll()) out.push_back(SiteSetupRecord::Decode(raw));
  return out;
}

std::vector<std::string> ReadSetupNames() {
  return Book().Names();
}

std::string StoredSetupName(std::string_view typed) {
  return std::string(core::CutUtf8(typed, kSetupNameWidth));
}

std::optional<SiteSetupRecord> LoadSiteSetup(std::string_view name) {
  auto setups = Book().ReadAll();
  auto index = Book().Find(setups, name);
  if (!index) return std::nullopt;
  return SiteSetupRecord::Decode(setups[*index]);
}

std::string UnreadablePasswordText(std::string_view name) {
  return "The saved password of " + std::string(name) + " cannot be read.";
}

std::optional<SiteSetupRecord> FindSiteSetup(std::string_view name) {
  auto site = LoadSiteSetup(name);
  if (site && site->PasswordUnreadable) throw UnreadablePasswordError(site->SetupName);
  return site;
}

std::optional<std::string> CheckSiteSetup(const SiteSetupRecord& typed) {
  if (typed.Host.empty()) return "No Host Name Defined.";
  if (typed.UserId.empty()) return "No User ID has been defined.";
  if (typed.Password.empty()) return "No Password has been defined.";
  if (typed.SetupName.empty()) return "No Setup Name has been defined.";
  return PasswordRefusal(typed.Password);
}

SiteSaveResult SaveSiteSetup(const SiteSetupRecord& typed) {
  SiteSetupRecord record = typed;
  record.SetupName = StoredSetupName(typed.SetupName);
  if (record.ProxyServer.empty()) record.ProxyServer = " ";
  if (record.ProxyPort.empty()) record.ProxyPort = " ";

  auto existing = Book().ReadAll();
  // A name that is not found gives existing.size(): with 3 records that is index 3, which Put
  // appends and which is reported as Added.
  const std::size_t index = Book().Find(existing, record.SetupName).value_or(existing.size());
  SiteSaveResult result;
  switch (CheckSiteKey()) {
    case SiteKeyState::Damaged:
      // Returns before Encode, so no password is protected under a key that may be replaced.
      return {SiteSave::KeyDamaged, false};
    case SiteKeyState::Missing:
      // The key goes with the passwords it protects: made anew, it cannot read them.
      for (std::size_t i = 0; i < existing.size(); ++i) {
        // The record at index is being replaced, so its own password does not count as lost.
        if (i != index &&
            IsProtectedPassword(std::span(existing[i]).subspan(kPasswordOffset, kPasswordSlotSize)))
          result.earlierPasswordsLost = true;
      }
      break;
    case SiteKeyState::Present:
      break;
  }
  // When the key is missing, ProtectPassword inside Encode makes and writes the new key.
  auto bytes = record.Encode();
  if (!bytes) return {SiteSave::Failed, false};

  // The new key may already be written, so a failed Put still reports the loss.
  if (!Book().Put(index, *bytes)) return {SiteSave::Failed, result.earlierPasswordsLost};
  result.status = index < existing.size() ? SiteSave::Updated : SiteSave::Added;
  return result;
}

std::optional<std::size_t> DeleteSiteSetup(std::string_view name) {
  auto kept = Book().Drop(name);
  if (!kept) return std::nullopt;
  // setup.cur is removed after any successful drop, and setup.dat only when no record is left.
  drive::RemoveFile(drive::kSetupCur);
  if (*kept == 0) drive::RemoveFile(drive::kSetupDat);
  return kept;
}

}  // namespace corvane::ftp
