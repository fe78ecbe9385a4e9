// The system layer's timers: a node per pending timer, a list of nodes
// sorted by awaken time (earliest first), and a pool the nodes come from.
//
// Not thread-safe: the loop thread (or a holder of the stack lock) owns the
// list and the pool.
#pragma once

#include <stddef.h>

#include "matter/system/clock.h"
#include "matter/system/object_pool.h"

namespace chip {
namespace System {

class Layer;
using TimerCompleteCallback = void (*)(Layer *aLayer, void *appState);

class TimerList {
 public:
  class Node {
   public:
    Node(Layer &layer, Clock::Timestamp awakenTime, TimerCompleteCallback callback, void *appState)
        : mAwakenTime(awakenTime), mLayer(&layer), mCallback(callback), mAppState(appState), mNextTimer(nullptr) {}
    Clock::Timestamp AwakenTime() const { return mAwakenTime; }
    Layer *GetLayer() const { return mLayer; }
    TimerCompleteCallback GetCallback() const { return mCallback; }
    void *GetAppState() const { return mAppState; }

   private:
    friend class TimerList;
    Clock::Timestamp mAwakenTime;
    Layer *mLayer;
    TimerCompleteCallback mCallback;
    void *mAppState;
    Node *mNextTimer;
  };

  // Inserts `node` after every node that awakens no later; returns the
  // earliest node afterwards.
  Node *Add(Node *node);
  // Unlinks `node` if listed; returns the earliest node afterwards.
  Node *Remove(Node *node);
  // Unlinks and returns the first node with this (callback, state), or null.
  Node *Remove(TimerCompleteCallback callback, void *appState);
  // Unlinks and returns the earliest node, or null.
  Node *PopEarliest();
  // Unlinks and returns the earliest node if it awakens before `t`.
  Node *PopIfEarlier(Clock::Timestamp t);
  Node *Earliest() const { return mEarliestTimer; }
  bool Empty() const { return mEarliestTimer == nullptr; }
  // Time from now until the first node with this pair awakens (0 when it is
  // due or absent).
  Clock::Timeout GetRemainingTime(TimerCompleteCallback callback, void *appState) const;
  bool Contains(TimerCompleteCallback callback, void *appState) const;

 private:
  Node *mEarliestTimer = nullptr;
};

// Nodes from a pool of N.
template <size_t N>
class TimerPool {
 public:
  explicit TimerPool() : mTimerPool(Stats::kSystemLayer_NumTimers) {}

  // A node, or null when all N are live.
  TimerList::Node *Create(Layer &layer, Clock::Timestamp awakenTime, TimerCompleteCallback callback,
                          void *appState) {
    return mTimerPool.CreateObject(layer, awakenTime, callback, appState);
  }
  void Release(TimerList::Node *node) { mTimerPool.ReleaseObject(node); }
  // Gives the node back to the pool first, then calls its callback.
  void Invoke(TimerList::Node *node) {
    Layer *layer = node->GetLayer();
    TimerCompleteCallback callback = node->GetCallback();
    void *appState = node->GetAppState();
    Release(node);
    callback(layer, appState);
  }
  size_t Allocated() const { return mTimerPool.Allocated(); }

 private:
  BitMapObjectPool<TimerList::Node, N> mTimerPool;
};

}  // namespace System
}  // namespace chip
