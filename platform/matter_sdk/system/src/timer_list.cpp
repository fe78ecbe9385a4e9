// The sorted timer list (see matter/system/timer_list.h).
#include "matter/system/timer_list.h"

#include "matter/system/layer.h"

namespace chip {
namespace System {

TimerList::Node *TimerList::Add(Node *node) {
  Node **link = &mEarliestTimer;
  while (*link != nullptr && (*link)->mAwakenTime <= node->mAwakenTime) link = &(*link)->mNextTimer;
  node->mNextTimer = *link;
  *link = node;
  return mEarliestTimer;
}

TimerList::Node *TimerList::Remove(Node *node) {
  for (Node **link = &mEarliestTimer; *link != nullptr; link = &(*link)->mNextTimer) {
    if (*link == node) {
      *link = node->mNextTimer;
      node->mNextTimer = nullptr;
      break;
    }
  }
  return mEarliestTimer;
}

TimerList::Node *TimerList::Remove(TimerCompleteCallback callback, void *appState) {
  for (Node **link = &mEarliestTimer; *link != nullptr; link = &(*link)->mNextTimer) {
    Node *node = *link;
    if (node->mCallback == callback && node->mAppState == appState) {
      *link = node->mNextTimer;
      node->mNextTimer = nullptr;
      return node;
    }
  }
  return nullptr;
}

TimerList::Node *TimerList::PopEarliest() {
  Node *node = mEarliestTimer;
  if (node != nullptr) {
    mEarliestTimer = node->mNextTimer;
    node->mNextTimer = nullptr;
  }
  return node;
}

TimerList::Node *TimerList::PopIfEarlier(Clock::Timestamp t) {
  if (mEarliestTimer == nullptr || !(mEarliestTimer->mAwakenTime < t)) return nullptr;
  return PopEarliest();
}

Clock::Timeout TimerList::GetRemainingTime(TimerCompleteCallback callback, void *appState) const {
  for (const Node *node = mEarliestTimer; node != nullptr; node = node->mNextTimer) {
    if (node->mCallback == callback && node->mAppState == appState) {
      const Clock::Timestamp now = SystemClock().GetMonotonicTimestamp();
      if (node->mAwakenTime <= now) return Clock::Timeout(0);
      return Clock::Timeout(static_cast<uint32_t>((node->mAwakenTime - now).count()));
    }
  }
  return Clock::Timeout(0);
}

bool TimerList::Contains(TimerCompleteCallback callback, void *appState) const {
  for (const Node *node = mEarliestTimer; node != nullptr; node = node->mNextTimer) {
    if (node->mCallback == callback && node->mAppState == appState) return true;
  }
  return false;
}

}  // namespace System
}  // namespace chip
