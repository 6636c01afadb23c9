// The guard around the program's run: an escaping exception is shown with the application title
// ("Sonimet v1.3") as caption and the error icon, and the program still ends with 0.
#include <stdexcept>

#include "application.h"
#include "window_fixture.h"

namespace {

TEST(EntryTest, ExceptionIsShownAndTheRunEndsWithZero) {
  struct Case {
    const char* name;
    std::function<void()> steps;
    const char* shown;  // nullptr: no box
  };
  const Case kCases[] = {
      {"no exception", [] {}, nullptr},
      {"standard exception", [] { throw std::runtime_error("Out of resources"); },
       "Out of resources"},
      {"anything else", [] { throw 42; }, "Unknown exception."},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    RecordedBoxes boxes;
    EXPECT_EQ(RunGuarded(c.steps), 0);
    if (c.shown == nullptr) {
      EXPECT_TRUE(boxes.boxes().empty());
      continue;
    }
    ASSERT_EQ(boxes.boxes().size(), 1u);
    EXPECT_EQ(boxes.boxes()[0].text, c.shown);
    EXPECT_EQ(boxes.boxes()[0].caption, "Sonimet v1.3");
    EXPECT_EQ(boxes.boxes()[0].flags, MB_OK | MB_ICONERROR);
  }
}

}  // namespace
