/*
 * Hands out one shared front end, built on first use.
 */
#include "support/test_front_end.h"

#include "platform/host/terminal/host_testing.h"

InProcessFrontEnd& TestFrontEnd() {
  static InProcessFrontEnd frontEnd;
  return frontEnd;
}

void ResetScreenForTest() {
  HostResetScreen();
  // The static object outlives each test, so old state must go.
  TestFrontEnd().Reset();
  HostUseFrontEnd(TestFrontEnd());
}
