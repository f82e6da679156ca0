#include "practice/lessons.h"

namespace vellicord {

const std::vector<std::string>& DocumentedOrder(LessonKind kind) {
  static const std::vector<std::string> koch = {
      "K", "M", "U", "R", "E", "S", "N", "A", "P", "T", "L", "W", "I", ".", "J",
      "Z", "=", "F", "O", "Y", ",", "V", "G", "5", "/", "Q", "9", "2", "H", "3",
      "8", "B", "?", "4", "7", "C", "1", "D", "6", "0", "X", "[AR]", "[SK]", "[KN]"};
  // Most used kana first, the voiced mark early (it makes ｶﾞ, ﾀﾞ, ﾊﾞ...);
  // the lone dot and dash (ﾍ, ﾑ) late, as they are rare; the half-voiced
  // mark, the long-vowel mark and the punctuation last. The small kana key
  // as the large ones and the obsolete ヰ and ヱ are left out.
  static const std::vector<std::string> wabun = {
      "ｲ", "ﾉ", "ﾝ", "ﾄ", "ｼ", "ｶ", "ﾀ", "ﾃ", "ﾅ", "ｳ", "ﾙ", "ﾞ", "ﾆ", "ﾊ", "ｸ", "ｷ", "ﾏ",
      "ｺ", "ｽ", "ﾗ", "ﾚ", "ﾘ", "ﾂ", "ﾓ", "ｻ", "ｱ", "ｵ", "ﾖ", "ｾ", "ｹ", "ﾐ", "ｴ", "ﾁ", "ﾜ",
      "ﾒ", "ｦ", "ﾔ", "ｿ", "ﾛ", "ﾎ", "ﾋ", "ﾌ", "ﾈ", "ﾕ", "ﾑ", "ﾍ", "ﾇ", "ﾟ", "ｰ", "､", "｡"};
  return kind == LessonKind::kWabun ? wabun : koch;
}

std::vector<std::string> LessonOrder(LessonKind kind, const CodeTable& table) {
  std::vector<std::string> order;
  for (const std::string& token : DocumentedOrder(kind)) {
    const std::string code = table.FindCode(token);
    if (code.find_first_of(".-") != std::string::npos) order.push_back(token);
  }
  return order;
}

bool LessonTokens(const std::vector<std::string>& order, int n, std::vector<std::string>* tokens,
                  std::string* error) {
  const int size = static_cast<int>(order.size());
  if (size < kFirstLesson) {
    *error = "the code table holds fewer than two characters of this lesson order";
    return false;
  }
  if (n < kFirstLesson || n > size) {
    *error = "there are lessons " + std::to_string(kFirstLesson) + " to " + std::to_string(size) +
             ", not " + std::to_string(n);
    return false;
  }
  tokens->assign(order.begin(), order.begin() + n);
  return true;
}

}  // namespace vellicord
