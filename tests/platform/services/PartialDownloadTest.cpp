/*
 * Checks the bookkeeping that lets an interrupted download resume: a partial body and a
 * description of it are kept under paths derived from the target. The first test takes one
 * description through writing, reading back and damage. The second plants different combinations
 * of the two companion files and checks which of them a sweep of the directory keeps.
 */
#include "platform/services/http/PartialDownload.h"

#include <gtest/gtest.h>

#include "platform/services/files/FileSystem.h"
#include "support/TempDir.h"

namespace lumora::http {
namespace {

TEST(PartialDownload, ADescriptionRoundTripsAndATornOneReadsAsAbsent) {
  test::TempDir dir;
  const std::string target = dir.File("clip.mp4");
  const PartialValidator validator{"\"abc-1\"", "Sun, 06 Nov 1994 08:49:37 GMT", 4096};
  ASSERT_TRUE(WritePartialValidator(target, validator));
  auto read = ReadPartialValidator(target);
  ASSERT_TRUE(read);
  EXPECT_EQ(read->etag, validator.etag);
  EXPECT_EQ(read->lastModified, validator.lastModified);
  EXPECT_EQ(read->length, 4096u);
  // With both an etag and a date on record, the etag is the one offered, its quotes included.
  EXPECT_EQ(read->IfRange(), "\"abc-1\"");

  // Cut anywhere before its last line, a description is no description.
  const std::string whole = files::ReadFile(PartialMetaPathOf(target)).value();
  for (size_t cut : {size_t{0}, whole.size() / 2, whole.size() - 5}) {
    SCOPED_TRACE(cut);
    ASSERT_TRUE(files::WriteFileAtomic(PartialMetaPathOf(target), whole.substr(0, cut)));
    EXPECT_FALSE(ReadPartialValidator(target));
  }
  // Without a validator or a length nothing can be resumed.
  for (const PartialValidator& useless :
       {PartialValidator{"", "", 10}, PartialValidator{"\"e\"", "", 0}}) {
    // Writing such a description succeeds; it is the reader that turns it down.
    ASSERT_TRUE(WritePartialValidator(target, useless));
    EXPECT_FALSE(ReadPartialValidator(target));
  }
}

TEST(PartialDownload, OnlyDescribedPartialFilesSurviveTheSweep) {
  test::TempDir dir;
  struct Case {
    const char* name;
    bool partial, meta, stays;
  };
  const Case cases[] = {
      {"kept.mp4", true, true, true},
      {"bodyless.mp4", false, true, false},
      {"undescribed.mp4", true, false, false},
  };
  for (const Case& c : cases) {
    const std::string target = dir.File(c.name);
    if (c.partial) {
      ASSERT_TRUE(files::WriteFileAtomic(PartialPathOf(target), "prefix"));
    }
    if (c.meta) {
      ASSERT_TRUE(WritePartialValidator(target, {"\"e\"", "", 100}));
    }
  }
  ASSERT_TRUE(files::WriteFileAtomic(dir.File("finished.mp4"), "whole"));
  // A pair stays only when both halves exist, so a lone half goes too. The finished file has
  // neither companion and must come through untouched.
  RemoveOrphanedPartials(dir.Path());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string target = dir.File(c.name);
    EXPECT_EQ(files::Exists(PartialPathOf(target)), c.stays);
    EXPECT_EQ(files::Exists(PartialMetaPathOf(target)), c.stays);
  }
  EXPECT_TRUE(files::Exists(dir.File("finished.mp4")));
}

}  // namespace
}  // namespace lumora::http
