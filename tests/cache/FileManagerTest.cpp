/*
 * Checks how a URL becomes a place in the on-disk cache. The file kind and extension come from the
 * last path segment, while the id comes from the normalised absolute URL, so different spellings
 * of one address share a file. The path tests then join save folder, kind folder, id and
 * extension, and create and delete real files there. Batch ids build on the same normalisation and
 * refuse lists holding an unsupported kind.
 */
#include "cache/FileManager.h"

#include <gtest/gtest.h>

#include "cache/UrlForm.h"
#include "platform/services/files/FileSystem.h"
#include "storage/Utilities.h"
#include "support/AppStorage.h"

namespace {

namespace files = lumora::files;

TEST(FileManagerUrlParts, KindExtensionAndBaseNameFollowTheLastSegment) {
  struct Case {
    const char* url;
    const char* format;
    const char* name;
    EFileType type;
  };
  // Query and fragment are cut off before the segment is split, and percent escapes in the name
  // are decoded. The piece after the first dot decides the kind, so clip.mp4.part counts as Video
  // while a.b.mp4 yields "b" and is Invalid. A relative address gives an empty name as well as an
  // empty format.
  const Case cases[] = {
      {"http://h.test/a/clip.mp4", "mp4", "clip", EFileType::Video},
      {"https://h.test/x/film.avi?v=2#t", "avi", "film", EFileType::Video},
      {"http://h.test/s%20ong.mp3", "mp3", "s ong", EFileType::Audio},
      {"http://h.test/pic.jpg", "jpg", "pic", EFileType::Image},
      {"http://h.test/icon.png", "png", "icon", EFileType::Image},
      {"http://h.test/videoData.json", "json", "videoData", EFileType::Data},
      // Between the first and the second dot, case-sensitive.
      {"http://h.test/a.b.mp4", "b", "a", EFileType::Invalid},
      {"http://h.test/clip.MP4", "MP4", "clip", EFileType::Invalid},
      {"http://h.test/clip.mp4.part", "mp4", "clip", EFileType::Video},
      {"http://h.test/noextension", "", "noextension", EFileType::Invalid},
      {"http://h.test/", "", "", EFileType::Invalid},
      {"relative/clip.mp4", "", "", EFileType::Invalid},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.url);
    EXPECT_EQ(FileManager::GetFileFormat(c.url), c.format);
    EXPECT_EQ(FileManager::GetFileName(c.url), c.name);
    EXPECT_EQ(FileManager::GetFileType(c.url), c.type);
  }
}

TEST(FileManagerUrlParts, KindsCarryTheirExtensionLists) {
  EXPECT_EQ(FileTypeExtensions(EFileType::Video), ".avi|.mp4");
  EXPECT_EQ(FileTypeExtensions(EFileType::Audio), ".mp3");
  EXPECT_EQ(FileTypeExtensions(EFileType::Image), ".png|.jpg");
  EXPECT_EQ(FileTypeExtensions(EFileType::Data), ".json");
  // The unsupported kind yields a lone dot, not an empty string.
  EXPECT_EQ(FileTypeExtensions(EFileType::Invalid), ".");
}

TEST(UrlNormalisation, SpellingsOfOneResourceMeetInOneForm) {
  // A port is dropped only when it is the scheme's default, so 8080 stays. In /a/./b/../clip.mp4
  // the single dot vanishes and the double dot removes b, leaving /a/clip.mp4. Existing escapes
  // are upper-cased but not decoded, so %2f never turns into a path separator, and a percent sign
  // that starts no escape becomes %25.
  const std::pair<const char*, const char*> cases[] = {
      {"HTTP://Media.Example.TEST:80/v/clip.mp4", "http://media.example.test/v/clip.mp4"},
      {"https://h.test:443/a/./b/../clip.mp4", "https://h.test/a/clip.mp4"},
      {"http://h.test:8080/x", "http://h.test:8080/x"},
      {"http://h.test", "http://h.test/"},
      {"http://h.test/my song.mp3", "http://h.test/my%20song.mp3"},
      {"http://h.test/%7e%2f?q=a b#f", "http://h.test/%7E%2F?q=a%20b#f"},
      {"http://h.test/100%.png", "http://h.test/100%25.png"},
      {"http://user@H.test/\xC3\xA9.png", "http://user@h.test/%C3%A9.png"},
      {"http://[::1]:80/x.png", "http://[::1]/x.png"},
  };
  for (const auto& [given, expected] : cases) {
    auto normalised = NormalizedAbsoluteUrl(given);
    // Must be an ASSERT, because the next line dereferences the result.
    ASSERT_TRUE(normalised) << given;
    EXPECT_EQ(*normalised, expected) << given;
  }
  EXPECT_FALSE(NormalizedAbsoluteUrl("clip.mp4"));
  EXPECT_FALSE(NormalizedAbsoluteUrl("/v/clip.mp4"));
  EXPECT_FALSE(NormalizedAbsoluteUrl(""));
}

TEST(FileManagerPaths, VideoIsStoredUnderTheIdOfItsWholeNormalisedUrl) {
  lumora::test::AppStorage storage;
  const std::string url = "http://cdn.test/group/clip.mp4";
  // The id is taken from the full URL including the folder, and the extension is appended after
  // it.
  const std::string expected = files::Join(
      files::Join(Utilities::SavePath(), "Video"),
      Utilities::GenerateUniqueId(std::string("http://cdn.test/group/clip.mp4")) + ".mp4");
  EXPECT_EQ(FileManager::GetFilePath(url), expected);
  EXPECT_EQ(FileManager::GetFilePath("HTTP://CDN.test:80/group/./clip.mp4"), expected);
  // Another folder, another file.
  EXPECT_NE(FileManager::GetFilePath("http://cdn.test/other/clip.mp4"), expected);
  EXPECT_EQ(FileManager::GetFilePath("not a url"), "");

  EXPECT_FALSE(FileManager::IsFileDownloaded(url));
  ASSERT_TRUE(files::CreateDirectories(files::Join(Utilities::SavePath(), "Video")));
  // Stops the test on failure, since the checks below mean nothing without a file on disk.
  ASSERT_TRUE(files::WriteFileAtomic(expected, "bytes"));
  EXPECT_TRUE(FileManager::IsFileDownloaded(url));
  FileManager::RemoveFile(url);
  EXPECT_FALSE(files::Exists(expected));
}

TEST(FileManagerPaths, RemoveFolderDeletesOnlyThatKind) {
  lumora::test::AppStorage storage;
  const std::string save = Utilities::SavePath();
  for (const char* kind : {"Video", "Image"}) {
    ASSERT_TRUE(files::CreateDirectories(files::Join(save, kind)));
    // Both folders hold a file, so this also shows that a non-empty folder is removed.
    ASSERT_TRUE(files::WriteFileAtomic(files::Join(files::Join(save, kind), "1.bin"), "x"));
  }
  FileManager::RemoveFolder(EFileType::Video);
  EXPECT_FALSE(files::Exists(files::Join(save, "Video")));
  EXPECT_TRUE(files::Exists(files::Join(files::Join(save, "Image"), "1.bin")));
  FileManager::RemoveFolder(EFileType::Audio);  // absent: nothing happens
}

TEST(FileManagerBatchIds, OneUrlUsesItsOwnIdAndListsUseTheWholeOrderedList) {
  const std::string a = "http://cdn.test/g1/thumb.png";
  const std::string b = "http://cdn.test/g2/pic.png";
  const std::string c = "http://cdn.test/g1/icon.png";

  EXPECT_EQ(FileManager::BatchId({a}), Utilities::GenerateUniqueId(*NormalizedAbsoluteUrl(a)));
  EXPECT_EQ(FileManager::BatchId({"HTTP://cdn.test:80/g1/thumb.png"}), FileManager::BatchId({a}));
  // An empty list gives a present but empty id, unlike the missing value returned for rejected
  // lists below.
  EXPECT_EQ(FileManager::BatchId({}), std::string());

  // Two lists that end in the same file name are two batches; so is another order.
  EXPECT_NE(FileManager::BatchId({a, b}), FileManager::BatchId({c, b}));
  EXPECT_NE(FileManager::BatchId({a, b}), FileManager::BatchId({b, a}));
  EXPECT_EQ(FileManager::BatchId({a, b}), FileManager::BatchId({a, b}));

  EXPECT_FALSE(FileManager::BatchId({"http://cdn.test/clip.MP4"}));
  // One unsupported entry rejects the whole batch, even though the first URL is valid alone.
  EXPECT_FALSE(FileManager::BatchId({a, "http://cdn.test/readme.txt"}));
}

}  // namespace
