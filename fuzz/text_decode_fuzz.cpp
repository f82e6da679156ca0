// Text decoding: any bytes decode without harm; UTF-8 passes unchanged;
// decoding what was decoded changes nothing; UTF-16 with its byte-order mark
// decodes to UTF-8; unreadable characters are replaced by valid ones; a text
// file loads as its bytes decode, with CR LF line breaks and without NULs.
#include <cstddef>
#include <cstdint>

#include "fuzz_util.h"
#include "model/text.h"
#include "model/text_file.h"

using namespace vellicord;

namespace {

bool OnlyCrLfBreaks(std::string_view text) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\n') return false;  // every LF is consumed after its CR below
    if (text[i] == '\r') {
      if (i + 1 >= text.size() || text[i + 1] != '\n') return false;
      ++i;
    }
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);

  const std::string decoded = DecodeTextBytes(input);
  std::string_view body = input;
  if (body.starts_with("\xEF\xBB\xBF")) body.remove_prefix(3);
  if (IsValidUtf8(body) && body.find('\0') == std::string_view::npos) {
    FUZZ_CHECK(decoded == body, "valid UTF-8 was changed");
  }
  // A decoded text decodes to itself (a second byte-order mark aside), so a
  // file opened and saved again never drifts.
  if (!decoded.starts_with("\xEF\xBB\xBF")) {
    FUZZ_CHECK(DecodeTextBytes(decoded) == decoded, "decoding twice changes the text");
  }

  // Characters cover the text exactly, whatever its bytes.
  std::size_t covered = 0, count = 0;
  ForEachChar(decoded, [&](std::string_view c) {
    FUZZ_CHECK(!c.empty() && c.size() <= 4, "character of " + std::to_string(c.size()) + " bytes");
    FUZZ_CHECK(c.data() == decoded.data() + covered, "characters skip or overlap bytes");
    FUZZ_CHECK(UpperToken(c).size() == c.size(), "upper-casing changed a length");
    covered += c.size();
    ++count;
  });
  FUZZ_CHECK(covered == decoded.size() && count == CountChars(decoded), "characters miss bytes");

  const std::string normal = NormalizeLineBreaks(decoded);
  FUZZ_CHECK(OnlyCrLfBreaks(normal), "a line break is not CR LF");
  FUZZ_CHECK(NormalizeLineBreaks(normal) == normal, "normalising twice changes the text");

  std::string replaced = decoded;
  const std::size_t unreadable = CountUnreadableChars(decoded);
  FUZZ_CHECK(ReplaceUnreadableChars(&replaced) >= unreadable, "an unreadable character went uncounted");
  FUZZ_CHECK(IsValidUtf8(replaced), "replacing left bytes that are no UTF-8");

  // A file reads as its bytes decode: as UTF-16 when they begin with its mark.
  std::string expected = normal;
  if (std::string utf16; DecodeUtf16WithBom(input, &utf16)) {
    FUZZ_CHECK(IsValidUtf8(utf16), "UTF-16 decoded to bytes that are no UTF-8");
    expected = NormalizeLineBreaks(DecodeTextBytes(utf16));
  }

  const auto path = fuzz::ScratchDir() / "input.txt";
  fuzz::WriteBytes(path, input);
  std::string text = "unchanged", error;
  const TextFileResult result = LoadTextFile(path, &text, &error);
  if (result == TextFileResult::kOk) {
    FUZZ_CHECK(text == expected, "the file reads otherwise than its bytes decode");
    FUZZ_CHECK(OnlyCrLfBreaks(text), "a loaded text has a line break that is not CR LF");
    FUZZ_CHECK(text.find('\0') == std::string::npos, "a loaded text holds a NUL");
  } else {
    FUZZ_CHECK(text == "unchanged", "a failed load changed the text");
    FUZZ_CHECK(error.find(path.string()) != std::string::npos,
               "the message does not name the file: " + error);
  }
  return 0;
}
