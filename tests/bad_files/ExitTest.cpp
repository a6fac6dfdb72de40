// A program that ends through std::exit while its forms are alive: the application object's
// destructor, run among the static destructors, takes the forms down while it still stands.
// Built with the sanitizers (-DSANITIZE=address) a wrong order ends the child with an error.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdlib>

#include "vcl.h"

namespace {

TEST(ApplicationExit, ExitWithFormsAliveIsClean) {
  // std::exit skips the destructors of main's stack, so what the Qt application holds is
  // never freed; the child is started afresh with leak detection off, since leaks are not
  // what this test looks at.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  setenv("ASAN_OPTIONS", "detect_leaks=0", 1);
  EXPECT_EXIT(
      {
        TForm* main = nullptr;
        Application->CreateForm(main);
        TForm* second = nullptr;
        Application->CreateForm(second);
        auto* label = new TLabel(second);
        label->SetParent(second);
        std::exit(0);
      },
      ::testing::ExitedWithCode(0), "");
}

}  // namespace
