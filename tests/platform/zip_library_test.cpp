// The zip library is loaded by the first archive read: before it the process has not mapped
// libzip, a library that cannot be loaded is reported with the reason, and a later load of
// the real one works.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "platform/zip_library.h"

namespace {

bool MapsHold(const std::string& text) {
  std::ifstream maps("/proc/self/maps");
  std::stringstream all;
  all << maps.rdbuf();
  return all.str().find(text) != std::string::npos;
}

// One test, in order: the library is process-wide and loads once.
TEST(ZipLibrary, IsMappedOnlyByTheFirstLoadAndAMissingOneSaysWhy) {
  ASSERT_FALSE(ziplib::LibraryLoaded()) << "nothing loads the zip library before this test in its process";
  EXPECT_FALSE(MapsHold("libzip")) << "libzip is mapped before any archive is read";

  ziplib::SetLibraryName("libzip-absent-for-tests.so.4");
  std::string why;
  EXPECT_EQ(ziplib::Load(&why), nullptr);
  EXPECT_NE(why.find("libzip-absent-for-tests.so.4"), std::string::npos) << why;
  EXPECT_FALSE(ziplib::LibraryLoaded());
  EXPECT_FALSE(MapsHold("libzip"));

  ziplib::SetLibraryName(ziplib::kLibraryName);
  why.clear();
  const ziplib::Api* zip = ziplib::Load(&why);
  ASSERT_NE(zip, nullptr) << why;
  EXPECT_TRUE(ziplib::LibraryLoaded());
  EXPECT_TRUE(MapsHold("libzip"));
  int error = 0;
  EXPECT_EQ(zip->open("/nonexistent-folder-for-tests/a.zip", ZIP_RDONLY, &error), nullptr);
  EXPECT_EQ(error, ZIP_ER_NOENT);

  // Loaded once, a library named later changes nothing.
  ziplib::SetLibraryName("libzip-absent-for-tests.so.4");
  EXPECT_EQ(ziplib::Load(&why), zip);
}

}  // namespace
