// The logic of the FTP window's transfers that needs no window: the cipher settings taken
// from the settings panel, the check of remote names that become local file names, the
// signature test of a downloaded file, and the cipher's setup and file routine of the chosen
// mode for one file.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace corvane::ftpclient {
class TNMFTP;
}

namespace corvane::ftp {

// Widths of the cipher settings' text fields; a field holds one character less.
inline constexpr std::size_t kWheelSetNameWidth = 10;
inline constexpr std::size_t kSchemeNumberWidth = 15;
inline constexpr std::size_t kParameterNumberWidth = 12;
inline constexpr std::size_t kShiftRatioWidth = 5;
inline constexpr std::size_t kEncryptionModeWidth = 16;

// The settings panel's boxes as the user left them.
struct SettingsPanel {
  std::string WheelSetName;           // Key Component 1
  std::string SchemeNumber;           // Component 2
  std::string TextParameterNumber;    // Component 3 - Text
  std::string BinaryParameterNumber;  // Component 3 - Binary
  std::string ShiftRatio;
  std::string EncryptionMode;
  bool UseExpansion = false;
};

// Fills cipher::CipherSettings from the panel, once per press of an encrypted transfer: a box
// left empty keeps its field's previous value, a longer text is cut to its field; the Shift
// Ratio's number (0 without digits) becomes the Shift of both engines.
void FillCipherSettings(const SettingsPanel& panel);

// A remote name that would leave the local folder, or name another place in it, when it
// becomes part of a local path: it holds a back slash, a slash, two dots in a row or a
// control character (a NUL ends the path early and names another file; the others are no
// part of a file name the user could have meant).
bool IsRefusedRemoteName(std::string_view name);
// The message that refuses such a name, and its caption.
std::string RefusedRemoteNameText(std::string_view name);
inline constexpr std::string_view kRefusedRemoteNameCaption = "Invalid File Name";

// Whether a downloaded file's first bytes are the encrypted transfer file's signature, in any
// letter case (a file shorter than the signature does not begin with it).
bool BeginsWithSignature(std::string_view firstBytes);

enum class CryptResult {
  Done,
  SetupFailed,  // the setup told the user; the same settings fail for every file
  FileFailed,   // the file routine told the user; the file was left as it was
};
// Loads the setup of the chosen mode and encrypts a local file into crypt.dat.
CryptResult EncryptForUpload(std::string_view localPath);
// Loads the setup of the chosen mode and decrypts a downloaded file in place.
CryptResult DecryptDownload(std::string_view localPath);

// A close request came to a window during a call. While `ftp` transfers, asks the user
// whether to stop the transfer (`question`, the "Stop Transfer?" box); Yes stops it. True
// when the window is to close once the call has ended; otherwise the request is dropped.
bool StopTransferToClose(ftpclient::TNMFTP& ftp, std::string_view question);
inline constexpr std::string_view kStopToCloseWindowText =
    "A transfer is running.  Stop it and close the window?";
inline constexpr std::string_view kStopToCloseProgramText =
    "A transfer is running.  Stop it and close the program?";
inline constexpr std::string_view kStopTransferCaption = "Stop Transfer?";

}  // namespace corvane::ftp
