#include "ftp/site_setup.h"

#include <algorithm>

#include "ftp/site_password.h"
#include "platform/core/text.h"
#include "platform/drive/file.h"
#include "platform/drive/known_paths.h"
#include "system/code_book.h"

namespace corvane {
namespace {

struct Slot {
  std::size_t offset;
  std::size_t width;
  std::string SiteSetupRecord::*field;
};

// Password (160, 20) is not a plain text slot: see site_password.h.
constexpr std::size_t kPasswordOffset = 160;
constexpr Slot kTextSlots[] = {
    {0, 40, &SiteSetupRecord::SetupName},  {40, 80, &SiteSetupRecord::Host},
    {120, 40, &SiteSetupRecord::UserId},   {180, 80, &SiteSetupRecord::ProxyServer},
    {260, 5, &SiteSetupRecord::ProxyPort},
};

std::string SetupNameOf(std::span<const std::uint8_t> record) {
  return records::GetText(record.first(40));
}

std::vector<records::Bytes> ReadRawSetups() {
  return records::ReadAllRecords(paths::kSetupDat, SiteSetupRecord::kSize);
}

}  // namespace

std::optional<records::Bytes> SiteSetupRecord::Encode() const {
  auto password = ProtectPassword(Password);
  if (!password) return std::nullopt;
  const PasswordSlot& slot = password->slot;
  records::Bytes record(kSize, 0);
  for (const Slot& slot : kTextSlots) {
    records::PutText(std::span(record).subspan(slot.offset, slot.width),
                     CutText(this->*slot.field, slot.width));
  }
  std::copy(slot.begin(), slot.end(), record.begin() + kPasswordOffset);
  return record;
}

SiteSetupRecord SiteSetupRecord::Decode(std::span<const std::uint8_t> bytes) {
  SiteSetupRecord r;
  for (const Slot& slot : kTextSlots)
    r.*slot.field = records::GetText(bytes.subspan(slot.offset, slot.width));
  auto password = RevealPassword(bytes.subspan(kPasswordOffset, kPasswordSlotSize));
  r.PasswordUnreadable = !password;
  r.Password = password.value_or("");
  return r;
}

bool SiteSetupRecord::IsAnonymous() const {
  return SameSetupName(Password, "anonymous");
}

// Names are compared without regard to case everywhere; the code book's rule is the one rule.
bool SameSetupName(std::string_view a, std::string_view b) { return SameCodeName(a, b); }

std::vector<SiteSetupRecord> ReadSiteSetups() {
  std::vector<SiteSetupRecord> out;
  for (const auto& raw : ReadRawSetups()) out.push_back(SiteSetupRecord::Decode(raw));
  return out;
}

std::vector<std::string> ReadSetupNames() {
  std::vector<std::string> out;
  for (const auto& raw : ReadRawSetups()) out.push_back(SetupNameOf(raw));
  return out;
}

std::string StoredSetupName(std::string_view typed) {
  return std::string(text::CutUtf8(typed, kSetupNameWidth));
}

std::optional<SiteSetupRecord> LoadSiteSetup(std::string_view name) {
  for (const auto& raw : ReadRawSetups()) {
    if (SameSetupName(SetupNameOf(raw), name)) return SiteSetupRecord::Decode(raw);
  }
  return std::nullopt;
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

  auto existing = ReadRawSetups();
  std::size_t index = existing.size();
  for (std::size_t i = 0; i < existing.size(); ++i) {
    if (SameSetupName(SetupNameOf(existing[i]), record.SetupName)) {
      index = i;
      break;
    }
  }
  SiteSaveResult result;
  switch (CheckSiteKey()) {
    case SiteKeyState::Damaged:
      return {SiteSave::KeyDamaged, false};
    case SiteKeyState::Missing:
      // The key goes with the passwords it protects: made anew, it cannot read them.
      for (std::size_t i = 0; i < existing.size(); ++i) {
        if (i != index &&
            IsProtectedPassword(std::span(existing[i]).subspan(kPasswordOffset, kPasswordSlotSize)))
          result.earlierPasswordsLost = true;
      }
      break;
    case SiteKeyState::Present:
      break;
  }
  auto bytes = record.Encode();
  if (!bytes) return {SiteSave::Failed, false};

  drive::File file(paths::kSetupDat, drive::OpenMode::Update);
  bool written = file &&
                 file.WriteAt(static_cast<std::int64_t>(index * SiteSetupRecord::kSize), *bytes) &&
                 file.Sync();
  written = file.Close() && written;
  if (!written) return {SiteSave::Failed, result.earlierPasswordsLost};
  result.status = index < existing.size() ? SiteSave::Updated : SiteSave::Added;
  return result;
}

std::optional<std::size_t> DeleteSiteSetup(std::string_view name) {
  std::vector<records::Bytes> kept;
  for (auto& raw : ReadRawSetups()) {
    if (!SameSetupName(SetupNameOf(raw), name)) kept.push_back(std::move(raw));
  }
  drive::File tmp(paths::kSetupTmp, drive::OpenMode::CreateReplace);
  bool written = static_cast<bool>(tmp);
  for (const auto& raw : kept) written = written && tmp.Write(raw);
  written = written && tmp.Sync();
  written = tmp.Close() && written;
  // The rename replaces setup.dat at once: at no moment is there no setup.dat.
  if (!written || !drive::RenameFile(paths::kSetupTmp, paths::kSetupDat)) {
    drive::RemoveFile(paths::kSetupTmp);
    return std::nullopt;
  }
  drive::RemoveFile(paths::kSetupCur);
  if (kept.empty()) drive::RemoveFile(paths::kSetupDat);
  return kept.size();
}

}  // namespace corvane
