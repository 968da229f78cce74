// lumora-library on a folder made by ffmpeg here: three groups (one of them with nothing
// usable), a webm, a mov of an odd size, an MP4 to copy and one to repackage, a group
// picture and a group without, a cut file, an empty one, one ffmpeg cannot read, a folder
// without videos and a symbolic link loop.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <regex>
#include <set>
#include <thread>

#include "catalogue/VideoCollection.h"
#include "platform/services/text/Translations.h"
#include "support/Process.h"
#include "support/TempDir.h"

namespace lumora {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

std::string Tool() {
  return std::string(LUMORA_BUILD_DIR) + "/tools/lumora-library";
}

// The assertion returns from this helper alone, so a caller runs on after a failure, though the
// test is marked failed. The -y lets a clip replace one of the same name, which the test on
// changed content needs.
void Ffmpeg(std::vector<std::string> args) {
  args.insert(args.begin(), {"/usr/bin/ffmpeg", "-nostdin", "-hide_banner", "-loglevel", "error", "-y"});
  auto run = test::RunProcess(args, 120);
  ASSERT_EQ(run.exitCode, 0) << run.err;
}

std::string Read(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

json Streams(const fs::path& path) {
  auto run = test::RunProcess({"/usr/bin/ffprobe", "-v", "error", "-print_format", "json", "-show_streams",
                               "-show_format", path.string()});
  return json::parse(run.out, nullptr, false);
}

// Whether an MP4's index box comes before its media box.
bool IndexFirst(const fs::path& path) {
  const std::string bytes = Read(path);
  size_t at = 0;
  // Top-level boxes are walked one by one: four bytes of big-endian size, which counts the header,
  // then four of type. A first box of 00 00 00 20 ftyp moves at to 32, where the next header is
  // read. Sizes 0 and 1 are special forms in MP4 (to the end of the file, and a 64-bit size
  // further on); on a box other than moov they end the walk with false, as does running out of
  // bytes.
  while (at + 8 <= bytes.size()) {
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data() + at);
    const size_t size = (size_t{p[0]} << 24) | (p[1] << 16) | (p[2] << 8) | p[3];
    const std::string type = bytes.substr(at + 4, 4);
    if (type == "moov") return true;
    if (type == "mdat" || size < 8) return false;
    at += size;
  }
  return false;
}

// fixture_ is shared by the suite and holds the clips ffmpeg makes once; dir_ is new for each
// test, so a test may delete, replace or damage files in source_ and out_ without touching the
// others. A test calls Make to fill out_, then reads the catalogue and files back from there.
class LibraryTool : public ::testing::Test {
 protected:
  // The source folder is made once; each test works on its own copy.
  static void SetUpTestSuite() {
    fixture_ = new test::TempDir();
    MakeSource(fs::path(fixture_->Path()) / "source");
  }
  static void TearDownTestSuite() {
    delete fixture_;
    fixture_ = nullptr;
  }

  void SetUp() override {
    source_ = fs::path(dir_.Path()) / "source";
    out_ = fs::path(dir_.Path()) / "library";
    // Links are copied as links: followed, the loop back to the parent folder would be copied into
    // itself over and over. Its target is relative, so the copy points into this test's own
    // folder.
    fs::copy(fs::path(fixture_->Path()) / "source", source_,
             fs::copy_options::recursive | fs::copy_options::copy_symlinks);
  }

  // The sources are chosen by what they ask of the tool: the webm and the mov are converted, the
  // MP4 with its index last is repackaged and the one with its index first is copied. The
  // parameter stands for the fixture's folder, not for the member of the same name, which a static
  // function cannot reach.
  static void MakeSource(const fs::path& source_) {
    const fs::path animals = source_ / "Animal Songs";
    const fs::path unicode = source_ / "Ünïcode Группа";
    const fs::path broken = source_ / "Broken";
    for (const fs::path& d : {animals, unicode, broken, source_ / "Nothing here"})
      fs::create_directories(d);
    std::ofstream(source_ / "Nothing here" / "notes.txt") << "no videos here\n";
    const std::string pattern = "testsrc2=s=320x240:r=25";
    Ffmpeg({"-f", "lavfi", "-i", pattern, "-f", "lavfi", "-i", "sine=frequency=440", "-t", "3",
            "-c:v", "libvpx", "-b:v", "300k", "-c:a", "libvorbis",
            (animals / "cat's \"song\".webm").string()});
    Ffmpeg({"-f", "lavfi", "-i", "testsrc2=s=321x179:r=25", "-f", "lavfi", "-i", "sine", "-t", "3",
            "-c:v", "mpeg4", "-c:a", "aac", (animals / "odd size.mov").string()});
    Ffmpeg({"-f", "lavfi", "-i", "color=red:s=300x300", "-frames:v", "1",
            (animals / "group.jpg").string()});
    // H.264 in yuv420p with AAC, and faststart to put the index before the media: nothing is left
    // to change, so the test expects the same bytes in the library.
    Ffmpeg({"-f", "lavfi", "-i", "mandelbrot=s=320x240:r=25", "-f", "lavfi", "-i", "sine", "-t",
            "3", "-c:v", "libx264", "-preset", "ultrafast", "-pix_fmt", "yuv420p", "-c:a", "aac",
            "-movflags", "+faststart", (unicode / "Песня №1.mp4").string()});
    // The same codecs without faststart, so ffmpeg writes the index after the media; this is the
    // file counted as repackaged, and IndexFirst must hold for the result.
    Ffmpeg({"-f", "lavfi", "-i", "rgbtestsrc=s=320x240:r=25", "-f", "lavfi", "-i", "sine", "-t",
            "3", "-c:v", "libx264", "-preset", "ultrafast", "-pix_fmt", "yuv420p", "-c:a", "aac",
            (unicode / "index last.mp4").string()});
    // The index of this file is at its end, so keeping the first half loses it.
    const std::string whole = Read(unicode / "index last.mp4");
    std::ofstream(broken / "cut.mp4", std::ios::binary) << whole.substr(0, whole.size() / 2);
    std::ofstream(broken / "empty.mp4");
    std::ofstream(broken / "not a video.mkv") << "this is text, not a video\n";
    fs::create_directory_symlink("..", animals / "loop");
  }

  test::ProcessResult Make(std::vector<std::string> extra = {}) {
    std::vector<std::string> args{Tool(), "--jobs", "2", source_.string(), out_.string()};
    args.insert(args.begin() + 1, extra.begin(), extra.end());
    return test::RunProcess(args, 120);
  }

  json Catalogue() { return json::parse(Read(out_ / "videoData.json"), nullptr, false); }

  // Every file the catalogue names, relative to the library.
  std::set<std::string> Named() {
    std::set<std::string> named;
    // Kept in a local so that the loop's reference into it stays valid; a range-for over a part of
    // a temporary could outlive it.
    const json catalogue = Catalogue();
    for (const auto& group : catalogue["Rhymes"]) {
      named.insert(group["GroupIcon"].get<std::string>());
      named.insert(group["GroupThumbnail"].get<std::string>());
      for (const auto& video : group["VideosList"]) {
        named.insert(video["VideoUrl"].get<std::string>());
        named.insert(video["ThumbnailUrl"].get<std::string>());
      }
    }
    return named;
  }

  std::set<std::string> FilesIn(const std::string& folder) {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(out_ / folder))
      names.insert(folder + "/" + entry.path().filename().string());
    return names;
  }

  static inline test::TempDir* fixture_ = nullptr;
  test::TempDir dir_;
  fs::path source_;
  fs::path out_;
};

TEST_F(LibraryTool, MakesTheCatalogueConvertingOnlyWhatNeedsItAndNamesEachProblem) {
  auto run = Make();
  EXPECT_EQ(run.exitCode, 1) << "problems make a non-zero exit; " << run.err;
  EXPECT_NE(run.out.find("4 videos in 2 groups"), std::string::npos) << run.out;
  // The four videos are 2 + 1 + 1 + 0. The six problems are the three files in Broken, Broken
  // itself for having nothing usable, the folder without videos and the link loop.
  EXPECT_NE(run.out.find("(2 converted, 1 repackaged, 1 copied, 0 unchanged); 6 problems"),
            std::string::npos)
      << run.out;
  // One line for each, naming the file.
  for (const char* line : {"Broken/cut.mp4: the file is cut short", "Broken/empty.mp4: an empty file",
                           "Broken/not a video.mkv: ffmpeg cannot read it",
                           "Broken/: none of its videos could be used",
                           "Nothing here/: a group folder with no videos",
                           "Animal Songs/loop: a symbolic link loop"}) {
    EXPECT_NE(run.err.find(std::string("lumora-library: ") + line), std::string::npos)
        << line << "\n" << run.err;
  }

  json catalogue = Catalogue();
  ASSERT_TRUE(catalogue.is_object()) << Read(out_ / "videoData.json");
  ASSERT_EQ(catalogue["Rhymes"].size(), 2u);
  const json& animals = catalogue["Rhymes"][0];
  const json& unicode = catalogue["Rhymes"][1];
  EXPECT_EQ(animals["GroupName"], "Animal Songs");
  EXPECT_EQ(unicode["GroupName"], "Ünïcode Группа");
  ASSERT_EQ(animals["VideosList"].size(), 2u);
  ASSERT_EQ(unicode["VideosList"].size(), 2u);
  EXPECT_EQ(animals["VideosList"][0]["VideoName"], "cat's \"song\"");
  EXPECT_EQ(animals["VideosList"][1]["VideoName"], "odd size");
  // Names are expected in byte order, Latin i (0x69) before the Cyrillic letter (0xD0 in UTF-8).
  // Later tests pick videos by these positions.
  EXPECT_EQ(unicode["VideosList"][0]["VideoName"], "index last");
  EXPECT_EQ(unicode["VideosList"][1]["VideoName"], "Песня №1");

  const std::regex videoName("videos/[0-9a-f]{16}\\.mp4");
  const std::regex thumbName("thumbnails/[0-9a-f]{16}\\.jpg");
  for (const json* group : {&animals, &unicode}) {
    for (const auto& video : (*group)["VideosList"]) {
      const std::string address = video["VideoUrl"];
      SCOPED_TRACE(address);
      EXPECT_TRUE(std::regex_match(address, videoName));
      EXPECT_TRUE(std::regex_match(video["ThumbnailUrl"].get<std::string>(), thumbName));
      json probe = Streams(out_ / address);
      ASSERT_TRUE(probe.is_object());
      EXPECT_NE(probe["format"]["format_name"].get<std::string>().find("mp4"), std::string::npos);
      // Stream 0 is read as the picture and stream 1 as the sound, so the order inside the file is
      // checked as well. Even sides matter because yuv420p stores colour at half the width and
      // height.
      const json& v = probe["streams"][0];
      EXPECT_EQ(v["codec_name"], "h264");
      EXPECT_EQ(v["pix_fmt"], "yuv420p");
      EXPECT_EQ(v["width"].get<int>() % 2, 0);
      EXPECT_EQ(v["height"].get<int>() % 2, 0);
      EXPECT_EQ(probe["streams"][1]["codec_name"], "aac");
      EXPECT_TRUE(IndexFirst(out_ / address));
      json thumb = Streams(out_ / video["ThumbnailUrl"].get<std::string>());
      // Thumbnails are 16:9 whatever the clip's shape: the sources here are 320x240 and 321x179.
      EXPECT_EQ(thumb["streams"][0]["width"], 320);
      EXPECT_EQ(thumb["streams"][0]["height"], 180);
    }
  }
  // The odd size keeps its shape at even sides; the fine MP4 is the very same bytes.
  json odd = Streams(out_ / animals["VideosList"][1]["VideoUrl"].get<std::string>());
  EXPECT_EQ(odd["streams"][0]["width"], 320);
  EXPECT_EQ(odd["streams"][0]["height"], 178);
  EXPECT_EQ(Read(out_ / unicode["VideosList"][1]["VideoUrl"].get<std::string>()),
            Read(source_ / "Ünïcode Группа" / "Песня №1.mp4"));
  // Group pictures: from group.jpg (all red) and from the first video, at their sizes.
  for (const json* group : {&animals, &unicode}) {
    json header = Streams(out_ / (*group)["GroupThumbnail"].get<std::string>());
    json icon = Streams(out_ / (*group)["GroupIcon"].get<std::string>());
    EXPECT_EQ(header["streams"][0]["width"], 460);
    EXPECT_EQ(header["streams"][0]["height"], 640);
    EXPECT_EQ(icon["streams"][0]["width"], 128);
    EXPECT_EQ(icon["streams"][0]["height"], 128);
  }
  EXPECT_NE(Read(out_ / animals["GroupIcon"].get<std::string>()),
            Read(out_ / unicode["GroupIcon"].get<std::string>()));

  auto check = test::RunProcess({Tool(), "--check", out_.string()}, 120);
  EXPECT_EQ(check.exitCode, 0) << check.err;
  EXPECT_NE(check.out.find("0 problems"), std::string::npos) << check.out;
}

// Titles per language from the small files beside a group and its videos, hostile ones
// among them; the app shows them in its language.
TEST_F(LibraryTool, TakesTitlesPerLanguageFromTheFilesBesideGroupsAndVideos) {
  // Only the group whose videos are copied or repackaged: no conversion to wait for.
  for (const char* gone : {"Animal Songs", "Broken", "Nothing here"})
    fs::remove_all(source_ / gone);
  const fs::path group = source_ / "Ünïcode Группа";
  std::ofstream(group / "titles.txt", std::ios::binary)
      << "\xEF\xBB\xBF# the group's names\r\n"
         "es: Canciones rusas\r\n"
         "\r\n"
         "pt-BR: Can\xC3\xA7\xC3\xB5" "es russas\r\n"
         "de Lieder\n"                        // no colon
         "fr: Chansons \xC3\x28 russes\n"     // not UTF-8
         "es: Otra vez\n"                     // a second Spanish title
         "../x: escape\n"                     // no language code
         "es.UTF-8: locale\n"                 // a locale, not a code
         "it:\n"                              // no title
         "tlh: unknown but well formed\n"
         "de: Lieder\x01" "aus Russland\n";       // a control character
  std::ofstream(group / "Песня №1.titles") << "es: Canción número uno\nen: Song Number One\n" +
                                                 std::string(400, 'x');  // a line with no colon
  // A well-formed title comes first, 5,005 bytes with its line end; the 204,800 bytes appended
  // next take the file past 64 KiB, and the title is then not used either.
  std::ofstream(group / "index last.titles") << "fr: " << std::string(5000, 'a') << "\n";
  // Far too large for titles: left out whole, with one line.
  std::ofstream(group / "index last.titles", std::ios::app) << std::string(200 * 1024, '#');

  auto run = Make();
  EXPECT_EQ(run.exitCode, 1) << "each bad line is a problem; " << run.err;
  const std::string titles = "lumora-library: Ünïcode Группа/titles.txt: line ";
  for (const std::string& line :
       {titles + "5: not \"language: title\"", titles + "6: not UTF-8 text",
        titles + "7: a second title for \"es\"", titles + "8: \"../x\" is not a language code",
        titles + "9: \"es.UTF-8\" is not a language code", titles + "10: no title after \"it:\"",
        std::string("lumora-library: Ünïcode Группа/Песня №1.titles: line 3: not \"language: title\""),
        std::string("lumora-library: Ünïcode Группа/index last.titles: larger than 64 KiB")}) {
    EXPECT_NE(run.err.find(line), std::string::npos) << line << "\n" << run.err;
  }
  // Six bad lines in titles.txt, one in the video's file and one file too large. The other groups
  // are gone, so their problems do not count here.
  EXPECT_NE(run.out.find("; 8 problems"), std::string::npos) << run.out;

  const json catalogue = Catalogue();
  ASSERT_TRUE(catalogue.is_object()) << Read(out_ / "videoData.json");
  ASSERT_EQ(catalogue["Rhymes"].size(), 1u);
  const json& entry = catalogue["Rhymes"][0];
  EXPECT_EQ(entry["GroupName"], "Ünïcode Группа");
  // The first Spanish title wins over the second, pt-BR becomes pt_BR and the control character
  // becomes a space. German comes from the last line: the earlier one had no colon, so it does not
  // make this a second title.
  EXPECT_EQ(entry["GroupNameByLanguage"], json({{"es", "Canciones rusas"},
                                                {"pt_BR", "Canções russas"},
                                                {"tlh", "unknown but well formed"},
                                                {"de", "Lieder aus Russland"}}));
  ASSERT_EQ(entry["VideosList"].size(), 2u);
  EXPECT_FALSE(entry["VideosList"][0].contains("VideoNameByLanguage")) << "index last: too large";
  EXPECT_EQ(entry["VideosList"][1]["VideoNameByLanguage"],
            json({{"es", "Canción número uno"}, {"en", "Song Number One"}}));

  // The app reads them as any catalogue's titles.
  auto parsed = VideoCollection::Parse(Read(out_ / "videoData.json"));
  ASSERT_TRUE(parsed) << parsed.message();
  text::Translations::Global().LoadFrom(std::string(LUMORA_BUILD_DIR) + "/locale");
  text::Translations::Global().Choose("es");
  EXPECT_EQ((*parsed->Rhymes)[0].ShownName(), "Canciones rusas");
  EXPECT_EQ((*parsed->Rhymes)[0].VideosList[1].ShownName(), "Canción número uno");
  text::Translations::Global().Choose("it");
  EXPECT_EQ((*parsed->Rhymes)[0].ShownName(), "Ünïcode Группа") << "no Italian title";
  // The chosen language is shared by the process, so it is cleared for the tests that follow.
  text::Translations::Global().Choose({});
}

TEST_F(LibraryTool, RunsAgainDoingOnlyWhatChangedByContent) {
  // The exit code is 1 and not 0 because the broken sources are still among the files; the
  // catalogue is made all the same.
  ASSERT_EQ(Make().exitCode, 1);
  const std::string first = Read(out_ / "videoData.json");
  // A new date on the same bytes is no change.
  fs::last_write_time(source_ / "Animal Songs" / "odd size.mov",
                      fs::file_time_type::clock::now() + std::chrono::hours(1));
  auto again = Make({"--quiet"});
  EXPECT_NE(again.out.find("(0 converted, 0 repackaged, 0 copied, 4 unchanged)"), std::string::npos)
      << again.out;
  // Equal to the byte, so LibraryVersion too stays the same when nothing has changed; once a video
  // is removed below, it must grow.
  EXPECT_EQ(Read(out_ / "videoData.json"), first);

  // A removed source goes from the catalogue, and its files from the library.
  const auto before = FilesIn("videos");
  fs::remove(source_ / "Animal Songs" / "odd size.mov");
  auto removed = Make();
  EXPECT_NE(removed.out.find("3 videos in 2 groups"), std::string::npos) << removed.out;
  json catalogue = Catalogue();
  ASSERT_EQ(catalogue["Rhymes"][0]["VideosList"].size(), 1u);
  EXPECT_GT(catalogue["LibraryVersion"].get<int>(), json::parse(first)["LibraryVersion"].get<int>());
  EXPECT_EQ(FilesIn("videos").size(), before.size() - 1);
  std::set<std::string> present;
  for (const char* folder : {"videos", "thumbnails", "groups"})
    for (const std::string& name : FilesIn(folder))
      present.insert(name);
  EXPECT_EQ(present, Named()) << "every file named, and nothing else kept";

  // Changed content under the same name is made again.
  Ffmpeg({"-f", "lavfi", "-i", "testsrc=s=320x240:r=25", "-t", "2", "-c:v", "libvpx",
          (source_ / "Animal Songs" / "cat's \"song\".webm").string()});
  auto changed = Make();
  // Three videos remain after the removal: the replaced webm is converted and the other two are
  // left alone.
  EXPECT_NE(changed.out.find("(1 converted, 0 repackaged, 0 copied, 2 unchanged)"),
            std::string::npos)
      << changed.out;
}

TEST_F(LibraryTool, CheckNamesADamagedOrMissingFile) {
  ASSERT_EQ(Make().exitCode, 1);
  json catalogue = Catalogue();
  const std::string damaged = catalogue["Rhymes"][0]["VideosList"][0]["VideoUrl"];
  const std::string missing = catalogue["Rhymes"][1]["VideosList"][0]["ThumbnailUrl"];
  {
    // Opened for reading and writing so the file is not truncated: 20 bytes inside it change and
    // the length stays, so the content itself has to be read to notice.
    std::fstream file(out_ / damaged, std::ios::in | std::ios::out | std::ios::binary);
    file.seekp(2000);
    file.write("damage damage damage", 20);
  }
  fs::remove(out_ / missing);
  auto check = test::RunProcess({Tool(), "--check", "--jobs", "2", out_.string()}, 120);
  EXPECT_EQ(check.exitCode, 1);
  EXPECT_NE(check.err.find(damaged + ": its content is not the one its name stands for"),
            std::string::npos)
      << check.err;
  EXPECT_NE(check.err.find(missing + ": ("), std::string::npos) << check.err;
  EXPECT_NE(check.out.find("2 problems"), std::string::npos) << check.out;
}

TEST_F(LibraryTool, AKilledRunLeavesTheLastGoodCatalogue) {
  ASSERT_EQ(Make().exitCode, 1);
  const std::string good = Read(out_ / "videoData.json");
  // Enough new work that the kill lands while ffmpeg converts.
  for (int i = 0; i < 3; ++i)
    Ffmpeg({"-f", "lavfi", "-i", "testsrc2=s=640x480:r=25", "-t", "6", "-vf",
            "hue=h=" + std::to_string(60 * i), "-c:v", "mpeg4", "-q:v", "3",
            (source_ / "Animal Songs" / ("long " + std::to_string(i) + ".avi")).string()});
  // The killed run thus has a video to drop as well as three to add. The old catalogue still names
  // that video, so its files must survive the kill for the check below to pass.
  fs::remove(source_ / "Animal Songs" / "odd size.mov");

  // Forked here rather than run through RunProcess, because the process id is needed to kill it
  // midway.
  const pid_t child = fork();
  if (child == 0) {
    const int null = open("/dev/null", O_WRONLY);
    dup2(null, 1);
    dup2(null, 2);
    std::string tool = Tool(), jobs = "--jobs", two = "2", src = source_.string(), out = out_.string();
    char* argv[] = {tool.data(), jobs.data(), two.data(), src.data(), out.data(), nullptr};
    execv(argv[0], argv);
    // Reached when execv fails. _exit skips the exit handlers and buffers copied from the test
    // process, which would otherwise run or be written twice.
    _exit(127);
  }
  ASSERT_GT(child, 0);
  // Killed once a conversion has started writing.
  const fs::path work = out_ / ".lumora-library" / "work";
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  bool converting = false;
  while (!converting && std::chrono::steady_clock::now() < deadline) {
    // The folder may not exist yet; with an error code the iterator is then empty instead of
    // throwing, and the loop looks again 5 ms later.
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(work, ec))
      if (entry.path().extension() == ".mp4" && entry.file_size(ec) > 0) converting = true;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  // Killed and reaped before the assertions, so a failed check leaves no child behind. A run that
  // had already ended by itself keeps its own exit status, which the WIFSIGNALED check turns into
  // a failure, as nothing was interrupted.
  kill(child, SIGKILL);
  int status = 0;
  waitpid(child, &status, 0);
  ASSERT_TRUE(converting) << "the run never started a conversion";
  ASSERT_TRUE(WIFSIGNALED(status)) << "the run ended before the kill";

  EXPECT_EQ(Read(out_ / "videoData.json"), good);
  auto check = test::RunProcess({Tool(), "--check", out_.string()}, 120);
  EXPECT_EQ(check.exitCode, 0) << "the last good catalogue names only whole files\n" << check.err;

  auto finished = Make();
  // Four videos less the removed one plus the three new ones make 6. The work folder must be empty
  // too, so what the killed run left there is cleared away.
  EXPECT_NE(finished.out.find("6 videos in 2 groups"), std::string::npos) << finished.out;
  EXPECT_TRUE(fs::is_empty(work));
}

}  // namespace
}  // namespace lumora
