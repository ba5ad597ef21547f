// The key-component boxes of the Code Book, the FTP window and the message window, filled
// from the installed key set alike.
#pragma once

#include <QComboBox>

namespace corvane::system_forms {

// The wheel-set names, then "1" to "n" for the schemes, the text parameters and (where a box
// is given) the binary parameters, n the count of whole records of each file; each box shows
// its first entry, none when its file has no record.
void FillKeyComponentBoxes(QComboBox* wheelSet, QComboBox* scheme, QComboBox* textParameter,
                           QComboBox* binaryParameter = nullptr);

}  // namespace corvane::system_forms
