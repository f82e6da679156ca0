// Callbacks a subject calls when something happens, without Qt: Listeners
// holds them, and each stays until the Subscription that Add gave is
// destroyed or reset, which may be before or after the subject's end. A
// callback may add or drop subscriptions while it runs: a dropped one is not
// called again, an added one is called from the next Notify on.
// Not thread-safe: the subject, its listeners and their subscriptions belong
// to one thread.
#pragma once

#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace vellicord {

class Subscription {
 public:
  Subscription() = default;
  explicit Subscription(std::function<void()> drop) : drop_(std::move(drop)) {}
  Subscription(Subscription&& other) noexcept : drop_(std::exchange(other.drop_, nullptr)) {}
  Subscription& operator=(Subscription&& other) noexcept {
    if (this != &other) {
      Reset();
      drop_ = std::exchange(other.drop_, nullptr);
    }
    return *this;
  }
  Subscription(const Subscription&) = delete;
  Subscription& operator=(const Subscription&) = delete;
  ~Subscription() { Reset(); }

  // Stops the callback; nothing when already stopped.
  void Reset() {
    if (drop_) std::exchange(drop_, nullptr)();
  }

 private:
  std::function<void()> drop_;
};

template <typename... Args>
class Listeners {
 public:
  Listeners() = default;
  Listeners(const Listeners&) = delete;
  Listeners& operator=(const Listeners&) = delete;

  [[nodiscard]] Subscription Add(std::function<void(Args...)> callback) {
    auto entry = std::make_shared<Entry>(Entry{std::move(callback), true});
    entries_->push_back(entry);
    return Subscription([list = std::weak_ptr<Entries>(entries_), weak = std::weak_ptr<Entry>(entry)] {
      const auto entry = weak.lock();
      if (!entry) return;
      entry->live = false;
      if (const auto entries = list.lock()) std::erase(*entries, entry);
    });
  }

  void Notify(Args... args) const {
    const Entries now = *entries_;  // callbacks may change the list
    for (const auto& entry : now) {
      if (entry->live) entry->callback(args...);
    }
  }

 private:
  struct Entry {
    std::function<void(Args...)> callback;
    bool live;
  };
  using Entries = std::vector<std::shared_ptr<Entry>>;
  std::shared_ptr<Entries> entries_ = std::make_shared<Entries>();
};

}  // namespace vellicord
