// The guard around the program's run: an escaping exception is shown with the application title
// ("Sonimet v1.3") as caption and the error icon, and the program then ends with status 1, so
// that whoever started it learns it failed; a clean run ends with 0.
#include <stdexcept>

#include "application.h"
#include "window_fixture.h"

namespace {

TEST(EntryTest, ExceptionIsShownAndTheRunEndsWithOne) {
  struct Case {
    const char* name;
    std::function<void()> steps;
    const char* shown;  // nullptr: no box
    int status;
  };
  const Case kCases[] = {
      {"no exception", [] {}, nullptr, 0},
      {"standard exception", [] { throw std::runtime_error("Out of resources"); },
       "Out of resources", 1},
      {"anything else", [] { throw 42; }, "Unknown exception.", 1},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    RecordedBoxes boxes;
    EXPECT_EQ(RunGuarded(c.steps), c.status);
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
