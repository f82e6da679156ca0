#include "practice/practice_store.h"

#include <gtest/gtest.h>

#include "model/code_table.h"
#include "model/keying.h"
#include "practice/practice_session.h"
#include "test_util.h"

namespace vellicord {
namespace {

using testing::TempDir;

// A session checked, a sending score and a recognition answer go into one
// store: each write keeps what the others recorded, and whoever follows the
// store hears of each change.
TEST(PracticeStoreTest, EveryPracticeRecordsIntoOneStoreAndFile) {
  const CodeTable table = testing::ShippedCodeTable();
  TempDir dir;
  PracticeStore store(dir / "Vellicord-practice.tsv");
  int changes = 0;
  const Subscription followed = store.OnChanged([&] { ++changes; });
  EXPECT_EQ(store.Read(), "");
  PracticeSession session(table, store, dir.path());

  KeyingParameters keying;
  ASSERT_TRUE(keying.ComputeLengths());
  std::string error;
  ASSERT_TRUE(session.Make(3, KeyingCopy::From(keying), &error)) << error;
  session.Played();
  PracticeSession::Checked checked;
  ASSERT_TRUE(session.Check("KMKMK", "2027-01-04 10:00", &checked, &error)) << error;
  EXPECT_EQ(checked.record_error, "");
  CopyScore keyed;
  ASSERT_TRUE(ScoreCopy("KM", "KA", &keyed, &error)) << error;
  EXPECT_TRUE(store.RecordKeyed(keyed, &error)) << error;
  store.AddRecognition("K", {RecognitionMark::kRight, 420});
  EXPECT_TRUE(store.Save(&error)) << error;
  EXPECT_GE(changes, 4);

  EXPECT_EQ(&session.Stats(), &store.Stats());
  PracticeStore again(store.Path());
  EXPECT_EQ(again.Read(), "");
  EXPECT_EQ(again.Stats(), store.Stats());
  EXPECT_EQ(again.Stats().sessions.size(), 1u);
  EXPECT_EQ(again.Stats().keyed.at("M").taken_for.at("A"), 1);
  EXPECT_EQ(again.Stats().recognition.count("K"), 1u);
}

// A file that cannot be used keeps the run's records in memory and says,
// naming the file, that they are not saved; the file is left alone.
TEST(PracticeStoreTest, AnUnusableFileKeepsRecordsInMemoryAndSaysSo) {
  TempDir dir;
  const auto path = dir / "Vellicord-practice.tsv";
  std::filesystem::create_directory(path);
  PracticeStore store(path);
  CopyScore keyed;
  std::string error;
  ASSERT_TRUE(ScoreCopy("KM", "KM", &keyed, &error)) << error;
  EXPECT_FALSE(store.RecordKeyed(keyed, &error));
  EXPECT_NE(error.find(path.string()), std::string::npos) << error;
  EXPECT_FALSE(store.Writable());
  EXPECT_FALSE(store.RecordKeyed(keyed, &error));
  EXPECT_EQ(error, store.NotSavedText());
  EXPECT_EQ(store.Stats().keyed.at("K").right, 2);  // both kept this run
  EXPECT_TRUE(store.Save(&error));
  EXPECT_TRUE(std::filesystem::is_directory(path));
}

}  // namespace
}  // namespace vellicord
