/*
 * Checks that a ScriptedPrompts stands in for the real dialogs during its lifetime, answers from
 * its queues in order and records what it was asked.
 */
#include "dialogs/prompts.h"

#include <gtest/gtest.h>

namespace vellicord::ui {
namespace {

TEST(Prompts, ScriptedPromptsAnswerWhileInstalled) {
  {
    ScriptedPrompts scripted;
    scripted.file_names = {"a.txt"};
    EXPECT_EQ(&Prompts::Current(), &scripted);
    EXPECT_EQ(Prompts::Current().OpenFileName(nullptr, "", "", ""), "a.txt");
    // The open call above used up the only file name, so this one gets the empty text that means
    // Cancel.
    EXPECT_EQ(Prompts::Current().SaveFileName(nullptr, "", "", "", "wav"), "");  // cancelled
    scripted.answers = {true};
    EXPECT_TRUE(Prompts::Current().Confirm(nullptr, "", "first?"));
    EXPECT_FALSE(Prompts::Current().Confirm(nullptr, "", "second?"));  // no answer left: no
    EXPECT_EQ(scripted.questions, (std::vector<QString>{"first?", "second?"}));
    Prompts::Current().Message(nullptr, QMessageBox::Warning, "Vellicord", "x");
    ASSERT_EQ(scripted.messages.size(), 1u);
    EXPECT_EQ(scripted.messages[0].text, "x");
  }
  EXPECT_EQ(dynamic_cast<ScriptedPrompts*>(&Prompts::Current()), nullptr);  // real ones again
}

}  // namespace
}  // namespace vellicord::ui
