// The remote folder and file lists: each entry shows its name readably and keeps the bytes
// the server listed, which are what every request names; a folder of a million files is
// listed in them.
#pragma once

#include "platform/forms/name_list.h"

namespace corvane::ftp_forms {

using TRemoteListBox = forms::TNameList;

}  // namespace corvane::ftp_forms
