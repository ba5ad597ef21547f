// The remote folder and file lists: each entry shows its name readably and keeps the bytes
// the server listed, which are what every request names.
#pragma once

#include "platform/forms/file_list.h"

namespace corvane {

using TRemoteListBox = forms::TNameListBox;

}  // namespace corvane
