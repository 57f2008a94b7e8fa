// Fuzz harness: terminal input through the key decoder, as ncurses hands it over: key
// codes, characters (any Unicode value) and the ends of input between them.
//
// Besides the sanitizers' findings: after the end of input no escape sequence may stay
// open, and no input may give more keys than it has parts.
//
// Input: one part after the other, each starting with a byte b:
//   b < 0x80        the character b
//   0x80..0xBF      a key code: 0x100 + (b & 3) * 256 + the next byte
//   0xC0..0xFE      the character (b & 0x1F) << 16 | the next two bytes
//   0xFF            the end of input (nothing more is waiting)
#include <cstdint>
#include <vector>

#include "console/key_decoder.h"
#include "fuzz/fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::FuzzInput in(data, size);
  console::KeyDecoder decoder;
  std::vector<console::DecodedKey> keys;
  size_t parts = 0;
  while (!in.empty()) {
    const uint8_t b = in.Byte();
    ++parts;
    if (b == 0xFF) {
      decoder.EndOfInput(keys);
      if (decoder.SequenceOpen()) fuzz::Finding("an escape sequence stays open after the end of input");
    } else if (b < 0x80) {
      decoder.Feed(false, b, keys);
    } else if (b < 0xC0) {
      decoder.Feed(true, 0x100u + (b & 3u) * 256u + in.Byte(), keys);
    } else {
      const uint32_t high = static_cast<uint32_t>(b & 0x1F) << 16;
      decoder.Feed(false, high | in.U16(), keys);
    }
    if (keys.size() > parts) fuzz::Finding("more keys than parts of input");
  }
  decoder.EndOfInput(keys);
  if (decoder.SequenceOpen()) fuzz::Finding("an escape sequence stays open after the end of input");
  return 0;
}
