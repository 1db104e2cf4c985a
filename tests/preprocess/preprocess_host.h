// The pipeline host with the preprocess filter deliverable ahead of the two
// stand-in later filters of the sample configuration, on a printer of its
// own.
#pragma once

#include "pipeline_host_fixture.h"

namespace pptest {

inline constexpr char kPreprocessPrinter[] = "Preprocess";

class PreprocessHostTest : public hosttest::HostTest {
 protected:
  void SetUp() override {
    hosttest::HostTest::SetUp();
    ASSERT_NO_FATAL_FAILURE(
        InstallDriver("Preprocess Driver", kPreprocessPrinter, SourceConfig("data/samples/standin-pipelineconfig.xml"),
                      {"BRNTFilterPreprocess.dll", "TstStandInFinishing.dll", "TstStandInRotation.dll"}));
  }
};

}  // namespace pptest
