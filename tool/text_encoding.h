// The character encodings of the CSV files archery-tool reads and writes, and the
// conversion of their texts to and from UTF-8.
//
//   utf-8    the default; a byte order mark at the start of a file is read and, with
//            export --bom, written
//   cp1252   Windows-1252, what spreadsheets on Windows save as "CSV" in Western Europe
//            and the Americas
//   latin1   ISO 8859-1
//   cp437    the club program's own code page, through the project's table (text/cp437.h,
//            the interchange form: the form in which the records store it)
//
// Windows-1252 and Latin-1 go through the C library's iconv. All four are supersets of
// ASCII with one byte per ASCII character, so a CSV file's separators, quotes and line
// ends are found in the raw bytes and only the fields are converted.
//
// Contract: a converter holds its iconv descriptor for its lifetime; not thread-safe.
// Every refusal is a message in words naming the offending byte or character and where
// it stands (from 1), with control characters escaped (text/message_text.h).
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace tool {

enum class TextEncoding { kUtf8, kCp1252, kLatin1, kCp437 };

// "utf-8", "cp1252", "latin1", "cp437" (and the common other spellings: utf8,
// windows-1252, iso-8859-1, ibm437, in any case).
std::optional<TextEncoding> ParseTextEncoding(std::string_view name);
// The name --encoding takes: "utf-8", "cp1252", "latin1", "cp437".
std::string_view TextEncodingName(TextEncoding encoding);
// The name for messages: "UTF-8", "Windows-1252", "Latin-1", "code page 437".
std::string_view TextEncodingTitle(TextEncoding encoding);

// The position (from 0) of the first byte that does not start or continue a well-formed
// UTF-8 sequence (overlong forms and surrogates included), or npos.
std::size_t FirstBadUtf8Byte(std::string_view bytes);

// Texts of one encoding turned into UTF-8.
class TextDecoder {
 public:
  explicit TextDecoder(TextEncoding encoding);
  ~TextDecoder();
  TextDecoder(const TextDecoder&) = delete;
  TextDecoder& operator=(const TextDecoder&) = delete;

  // False with error set when the bytes are not a text of the encoding: UTF-8 that is not
  // well formed, or a byte Windows-1252 leaves undefined.
  bool Decode(std::string_view bytes, std::string& utf8, std::string& error);
  // The same for a text that becomes its UTF-8 form; a UTF-8 text is only checked
  // (no copy). Unchanged on a refusal.
  bool DecodeInPlace(std::string& text, std::string& error);
  TextEncoding encoding() const { return encoding_; }

 private:
  struct Iconv;
  TextEncoding encoding_;
  std::unique_ptr<Iconv> iconv_;
};

// UTF-8 texts turned into one encoding.
class TextEncoder {
 public:
  explicit TextEncoder(TextEncoding encoding);
  ~TextEncoder();
  TextEncoder(const TextEncoder&) = delete;
  TextEncoder& operator=(const TextEncoder&) = delete;

  // False with error set when a character has no form in the encoding.
  bool Encode(std::string_view utf8, std::string& bytes, std::string& error);
  TextEncoding encoding() const { return encoding_; }

 private:
  struct Iconv;
  TextEncoding encoding_;
  std::unique_ptr<Iconv> iconv_;
};

}  // namespace tool
