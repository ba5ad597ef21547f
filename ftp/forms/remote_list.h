// The remote folder and file lists: each entry shows its name readably and keeps the bytes
// the server listed, which are what every request names.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/forms/file_list.h"

namespace corvane {

class TRemoteListBox : public forms::TListBox {
  Q_OBJECT
 public:
  explicit TRemoteListBox(QWidget* parent = nullptr, bool multiSelect = false,
                          bool sorted = false);

  // Adds a name as the server listed it; a sorted list puts it in its place.
  void AddName(std::string_view bytes);
  void AddNames(const std::vector<std::string>& names);
  // The listed bytes of an entry.
  std::string Name(int row) const;
  std::vector<std::string> Names() const;
  // Selected entries' bytes, in list order.
  std::vector<std::string> SelectedNames() const;
  std::optional<std::string> FirstSelectedName() const;
};

}  // namespace corvane
