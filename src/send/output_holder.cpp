/*
 * Lets one user at a time hold the output and tells the observers when the holder changes. Take
 * and Release set holder_ before they call Notify, so observers run after the change. A
 * Subscription unregisters its observer when it is destroyed or assigned over.
 */
#include "send/output_holder.h"

#include <utility>
#include <vector>

namespace vellicord {

bool OutputHolder::Take(OutputUser user) {
  if (user == OutputUser::kNone || BusyFor(user)) return false;
  // Holds are not counted: a repeated Take succeeds without a notification, and a single Release
  // ends the hold.
  if (holder_ == user) return true;
  holder_ = user;
  Notify();
  return true;
}

void OutputHolder::Release(OutputUser user) {
  if (!HeldBy(user)) return;
  holder_ = OutputUser::kNone;
  Notify();
}

OutputHolder::Subscription OutputHolder::Observe(std::function<void()> changed) {
  const int id = next_id_++;
  observers_[id] = std::make_shared<std::function<void()>>(std::move(changed));
  return Subscription(this, id);
}

void OutputHolder::Notify() {
  // A copy: observers may subscribe or unsubscribe meanwhile; one removed
  // before its turn is not called.
  std::vector<std::pair<int, std::shared_ptr<std::function<void()>>>> now(observers_.begin(),
                                                                          observers_.end());
  for (const auto& [id, changed] : now) {
    if (observers_.count(id)) (*changed)();
  }
}

OutputHolder::Subscription& OutputHolder::Subscription::operator=(Subscription&& other) noexcept {
  if (this != &other) {
    if (holder_) holder_->observers_.erase(id_);
    // Clearing the source's pointer keeps its destructor from erasing the id that now belongs
    // here.
    holder_ = std::exchange(other.holder_, nullptr);
    id_ = other.id_;
  }
  return *this;
}

OutputHolder::Subscription::~Subscription() {
  if (holder_) holder_->observers_.erase(id_);
}

}  // namespace vellicord
