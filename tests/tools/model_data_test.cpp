// plugininspect model-data, run as a separate program on a temporary machine
// with the sample driver installed: the first run builds the record from the
// data files, the second takes it from the cache files the first wrote.
#include "host_fixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

class ModelDataHost : public brnt::testing::SamplePrinterHost {};

using Result = brnt::testing::HostResult;

TEST_F(ModelDataHost, SecondRunTakesTheRecordFromTheCacheFiles) {
  Result first = Inspect({"model-data", "Office"});
  ASSERT_EQ(first.rc, 0) << first.err;
  EXPECT_NE(first.out.find("model: Velnora BRNT Sample\nrecord: built from the data files\n"
                           "paper table: built from the data files, 59 rows\n"),
            std::string::npos)
      << first.out;
  EXPECT_NE(first.out.find("   0 id   9 A4 "), std::string::npos);
  EXPECT_NE(first.out.find("   0 id   7 Automatic\n"), std::string::npos);
  EXPECT_NE(first.out.find("pages per minute 35,"), std::string::npos);
  EXPECT_TRUE(std::filesystem::exists(machine_.drive() / "ProgramData/VelNora/Drv/BRNT/BRNTS01.cah"));

  Result second = Inspect({"model-data", "Office"});
  ASSERT_EQ(second.rc, 0) << second.err;
  EXPECT_NE(second.out.find("record: from its cache file\n"), std::string::npos) << second.out;
  // Everything after the lines that say where the data came from is the same.
  EXPECT_EQ(second.out.substr(second.out.find("versions:")), first.out.substr(first.out.find("versions:")));
}

TEST_F(ModelDataHost, UnknownPrinterAndUsage) {
  EXPECT_EQ(Inspect({"model-data", "Nobody"}).rc, 1);
  EXPECT_EQ(Inspect({"model-data"}).rc, 2);
}

}  // namespace
