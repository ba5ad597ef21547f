/*
 * Tells whether a key set is installed by trying to open k1.dat.
 */
#include "system/records/system_present.h"

#include "platform/drive/file.h"
#include "platform/drive/known_paths.h"

namespace corvane::records {

bool IsSystemPresent() {
  return drive::CanOpenForReading(drive::kK1DatUpper);
}

}  // namespace corvane::records
