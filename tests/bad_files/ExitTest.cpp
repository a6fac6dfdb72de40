// A program that ends through std::exit while its forms are alive: the application object's
// destructor, run among the static destructors, takes the forms down while it still stands.
// Built with the sanitizers (-DSANITIZE=address) a wrong order ends the child with an error.
#include <gtest/gtest.h>

#include <cstdlib>

#include "vcl.h"

namespace {

TEST(ApplicationExit, ExitWithFormsAliveIsClean) {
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
