/*
 * Fills the key-component combo boxes from the installed files: wheel-set names from the wheel-set
 * reader, and for the scheme and parameter files the counting numbers up to RecordCount for each
 * file's record size.
 */
#include "system/forms/key_boxes.h"

#include "platform/drive/known_paths.h"
#include "platform/forms/combo_boxes.h"
#include "system/records/key_records.h"
#include "system/records/record_file.h"

namespace corvane::system_forms {

namespace {
void FillRecordNumbers(QComboBox* box, std::string_view winPath, std::size_t recordSize) {
  forms::FillBox(box, forms::CountingNumbers(records::RecordCount(winPath, recordSize)));
}
}  // namespace

void FillKeyComponentBoxes(QComboBox* wheelSet, QComboBox* scheme, QComboBox* textParameter,
                           QComboBox* binaryParameter) {
  forms::FillBox(wheelSet, records::ReadWheelSetNames());
  FillRecordNumbers(scheme, drive::kK2Dat, records::SchemeRecord::kSize);
  FillRecordNumbers(textParameter, drive::kK3Txt, records::ParameterRecord::kSize);
  // The binary box is optional; a null pointer skips that file entirely.
  if (binaryParameter)
    FillRecordNumbers(binaryParameter, drive::kK3Bin, records::ParameterRecord::kSize);
}

}  // namespace corvane::system_forms
