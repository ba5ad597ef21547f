// The installation from a medium that fails to give a file's bytes (EIO, injected under the
// program by the preloaded read-error library): the installation ends naming the file, and
// no copy cut short takes a file's place.
#include <gtest/gtest.h>

#include <string>

#include "installer/install.h"
#include "platform/drive/known_paths.h"
#include "tests/installer/medium_fixture.h"
#include "tests/support/read_error.h"
#include "tests/support/temp_drive.h"

namespace corvane {
namespace {

using test::FakeMedium;
using test::ReadErrorAfter;

TEST(InstallReadErrors, AFileTheMediumFailsToGiveEndsTheInstallationNamingIt) {
  ASSERT_TRUE(ReadErrorAfter::Loaded()) << "the library is not preloaded";
  for (const std::string& name :
       {std::string(installer::kMainProgram), std::string("qt.conf"),
        std::string(installer::kRuntimeList), std::string(installer::kHelpFiles[0])}) {
    SCOPED_TRACE(name);
    test::TempDriveC c(/*installFolders=*/false);
    FakeMedium medium;
    installer::InstallOutcome outcome;
    {
      ReadErrorAfter failing(medium.Root() / name, 10);
      outcome = installer::InstallFiles(medium.Win(), [](std::string_view) {});
    }
    if (name == installer::kRuntimeList) {
      EXPECT_EQ(outcome.failure, "Cannot read file \"" + drive::JoinWin(medium.Win(), name) +
                                     "\". The installation was not completed.");
    } else {
      EXPECT_NE(outcome.failure.find(name + " could not be copied"), std::string::npos)
          << outcome.failure;
      EXPECT_TRUE(outcome.failure.ends_with(". The installation was not completed."));
    }
    EXPECT_FALSE(c.Exists(drive::JoinWin(drive::kFtpFolder, name)));
  }
}

}  // namespace
}  // namespace corvane
