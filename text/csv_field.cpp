// The CSV writer: quoting only where a field needs it, CRLF after every record.
#include "text/csv_field.h"

namespace text {

std::string CsvField(std::string_view field, char delimiter) {
  bool quote = !field.empty() && (field.front() == ' ' || field.back() == ' ');
  for (const char ch : field) {
    const auto c = static_cast<unsigned char>(ch);
    if (ch == delimiter || c == ',' || c == '"' || c < 0x20 || c == 0x7F) quote = true;
  }
  if (!quote) return std::string(field);
  std::string out = "\"";
  for (const char ch : field) {
    if (ch == '"') out += '"';
    out += ch;
  }
  out += '"';
  return out;
}

void WriteCsvRecord(std::ostream& out, const std::vector<std::string>& fields, char delimiter) {
  for (std::size_t i = 0; i < fields.size(); ++i) {
    if (i > 0) out << delimiter;
    out << CsvField(fields[i], delimiter);
  }
  out << "\r\n";
}

}  // namespace text
