// The CSV writer: quoting only where a field needs it, CRLF after every record.
#include "text/csv_field.h"

namespace text {

namespace {

bool LooksLikeFormula(std::string_view field) {
  return !field.empty() && std::string_view("=+-@\t\r").find(field.front()) != std::string_view::npos;
}

}  // namespace

std::string CsvField(std::string_view field, const CsvStyle& style) {
  if (!style.spreadsheet_safe || !LooksLikeFormula(field)) return CsvField(field, style.delimiter);
  // Quoted as well, so that no spreadsheet trims the apostrophe's field or splits it.
  std::string out = "\"'";
  for (const char ch : field) {
    if (ch == '"') out += '"';
    out += ch;
  }
  return out + '"';
}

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
  WriteCsvRecord(out, fields, CsvStyle{delimiter, false});
}

void WriteCsvRecord(std::ostream& out, const std::vector<std::string>& fields, const CsvStyle& style) {
  for (std::size_t i = 0; i < fields.size(); ++i) {
    if (i > 0) out << style.delimiter;
    out << CsvField(fields[i], style);
  }
  out << "\r\n";
}

}  // namespace text
