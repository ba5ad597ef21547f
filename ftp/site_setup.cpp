#include "ftp/site_setup.h"

#include <algorithm>

#include "ftp/site_password.h"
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
  records::Bytes record(kSize, 0);
  for (const Slot& slot : kTextSlots) {
    records::PutText(std::span(record).subspan(slot.offset, slot.width),
                     CutText(this->*slot.field, slot.width));
  }
  std::copy(password->begin(), password->end(), record.begin() + kPasswordOffset);
  return record;
}

SiteSetupRecord SiteSetupRecord::Decode(std::span<const std::uint8_t> bytes) {
  SiteSetupRecord r;
  for (const Slot& slot : kTextSlots)
    r.*slot.field = records::GetText(bytes.subspan(slot.offset, slot.width));
  r.Password = RevealPassword(bytes.subspan(kPasswordOffset, kPasswordSlotSize));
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

std::optional<SiteSetupRecord> FindSiteSetup(std::string_view name) {
  for (const auto& raw : ReadRawSetups()) {
    if (SameSetupName(SetupNameOf(raw), name)) return SiteSetupRecord::Decode(raw);
  }
  return std::nullopt;
}

std::optional<std::string> CheckSiteSetup(const SiteSetupRecord& typed) {
  if (typed.Host.empty()) return "No Host Name Defined.";
  if (typed.UserId.empty()) return "No User ID has been defined.";
  if (typed.Password.empty()) return "No Password has been defined.";
  if (typed.Password.size() > kMaxSitePassword)
    return "The Password can be at most " + std::to_string(kMaxSitePassword) + " characters long.";
  if (typed.SetupName.empty()) return "No Setup Name has been defined.";
  return std::nullopt;
}

SiteSave SaveSiteSetup(const SiteSetupRecord& typed) {
  SiteSetupRecord record = typed;
  if (record.ProxyServer.empty()) record.ProxyServer = " ";
  if (record.ProxyPort.empty()) record.ProxyPort = " ";
  auto bytes = record.Encode();
  if (!bytes) return SiteSave::Failed;

  auto existing = ReadRawSetups();
  std::size_t index = existing.size();
  for (std::size_t i = 0; i < existing.size(); ++i) {
    if (SameSetupName(SetupNameOf(existing[i]), typed.SetupName)) {
      index = i;
      break;
    }
  }
  drive::File file(paths::kSetupDat, drive::OpenMode::Update);
  bool written = file &&
                 file.WriteAt(static_cast<std::int64_t>(index * SiteSetupRecord::kSize), *bytes) &&
                 file.Sync();
  written = file.Close() && written;
  if (!written) return SiteSave::Failed;
  return index < existing.size() ? SiteSave::Updated : SiteSave::Added;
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
