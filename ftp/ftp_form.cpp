#include "ftp/ftp_form.h"

namespace corvane {

TFTPCon* FTPCon = nullptr;

TFTPCon::TFTPCon() : TForm("Quorix Encryption FTP v4.0") {}

}  // namespace corvane
