// Reading the message of a refused call.
#pragma once

#include <string>

namespace zelk::test {

// The message of the E that `call` raises, or "" when it raises none.
template <class E, class F>
std::string message_of(F&& call) {
  try {
    call();
  } catch (const E& e) {
    return e.what();
  }
  return {};
}

}  // namespace zelk::test
