#include "model/listeners.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace vellicord {
namespace {

TEST(ListenersTest, ADroppedCallbackIsNotCalledAndEitherSideMayGoFirst) {
  auto subject = std::make_unique<Listeners<int>>();
  std::vector<int> heard;
  Subscription second;
  // The first drops the second while the call is under way.
  Subscription first = subject->Add([&](int n) {
    heard.push_back(n);
    second.Reset();
  });
  second = subject->Add([&](int n) { heard.push_back(-n); });
  subject->Notify(1);
  EXPECT_EQ(heard, std::vector<int>{1});

  first = Subscription();  // moved over: the old callback goes
  subject->Notify(2);
  EXPECT_EQ(heard, std::vector<int>{1});

  // A subscription that outlives its subject is dropped without harm.
  Subscription late = subject->Add([&](int n) { heard.push_back(n); });
  subject->Notify(3);
  subject.reset();
  late.Reset();
  EXPECT_EQ(heard, (std::vector<int>{1, 3}));
}

}  // namespace
}  // namespace vellicord
