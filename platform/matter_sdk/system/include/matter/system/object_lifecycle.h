// ObjectLifeCycle: the states a stack object goes through and the only
// transitions allowed between them. Each Set* call makes one transition and
// answers whether it was allowed (the state is unchanged otherwise).
//
// Not thread-safe: the object's owner (the loop thread) drives it.
#pragma once

#include <stdint.h>

namespace chip {

class ObjectLifeCycle {
 public:
  enum class State : uint8_t {
    Uninitialized = 0,
    Initializing = 1,
    Initialized = 2,
    ShuttingDown = 3,
    Shutdown = 4,
    Destroyed = 5,
  };

  State GetState() const { return mState; }
  bool IsInitializing() const { return mState == State::Initializing; }
  bool IsInitialized() const { return mState == State::Initialized; }
  bool IsUninitialized() const { return mState == State::Uninitialized; }
  bool IsShuttingDown() const { return mState == State::ShuttingDown; }
  bool IsShutdown() const { return mState == State::Shutdown; }

  bool SetInitializing() { return Transition(State::Uninitialized, State::Initializing); }
  bool SetInitialized() { return Transition(State::Initializing, State::Initialized); }
  bool SetShuttingDown() { return Transition(State::Initialized, State::ShuttingDown); }
  bool SetShutdown() { return Transition(State::ShuttingDown, State::Shutdown); }
  // Back to Uninitialized from Initialized (a shutdown without steps) or
  // from Shutdown.
  bool Reset() {
    return Transition(State::Initialized, State::Uninitialized) || Transition(State::Shutdown, State::Uninitialized);
  }
  // Only from Uninitialized or Shutdown.
  bool Destroy() {
    return Transition(State::Uninitialized, State::Destroyed) || Transition(State::Shutdown, State::Destroyed);
  }

 private:
  bool Transition(State from, State to) {
    if (mState != from) return false;
    mState = to;
    return true;
  }
  State mState = State::Uninitialized;
};

}  // namespace chip
