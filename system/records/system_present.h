#pragma once

namespace corvane::records {

// A key set is installed exactly when the system folder's k1.dat can be opened for reading.
// Nothing is read; the other key files are not looked at.
bool IsSystemPresent();

}  // namespace corvane::records
