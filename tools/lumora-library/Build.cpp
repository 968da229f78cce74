/*
 * Turns a folder of source videos into a library: converted videos, thumbnails and group pictures
 * named by their content, plus a JSON catalogue that lists them. Build checks the folders, takes a
 * lock and hands over to Run, whose Go hashes the sources, makes what is missing on parallel jobs,
 * writes the state and the catalogue, and last removes files that neither names. The state file
 * maps source hashes to finished files, which is how a later run skips work already done. Jobs
 * share the map of made files under a mutex; the catalogue is put together after the jobs, on one
 * thread.
 */
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <thread>

#include <nlohmann/json.hpp>
#include <openssl/evp.h>

#include "Jobs.h"
#include "Library.h"
#include "Media.h"
#include "Scan.h"
#include "platform/services/files/FileSystem.h"

namespace library {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// Raise when what a source becomes changes (commands, sizes), so every file is made again.
constexpr int kRecipe = 1;
// Sixteen hex digits are the first 64 bits of the SHA-256. Ours() recognises files by this length,
// so after a change the files with old names would no longer be swept.
constexpr size_t kNameDigits = 16;
// The folders RemoveUnnamed sweeps. They must match the folder names passed to Settle and the ones
// Build creates.
const char* kFolders[] = {"videos", "thumbnails", "groups"};

// The finished files of one source. Names are relative to the library folder, such as
// "videos/<hash>.mp4", and the sizes let Present() notice a file that has gone or changed length.
struct Made {
  std::string video;
  std::uint64_t videoBytes = 0;
  std::string thumbnail;
  std::uint64_t thumbnailBytes = 0;
  double seconds = 0;
  std::string treatment;
  // The source's date when it was first made: the video's upload date from then on, so
  // that touching a file changes nothing.
  std::int64_t added = 0;
};

struct GroupMade {
  std::string header;
  std::uint64_t headerBytes = 0;
  std::string icon;
  std::uint64_t iconBytes = 0;
};

// What state.json carries from one run to the next. Go loads one and writes another, which holds
// only what the new catalogue uses.
struct State {
  std::int64_t version = 0;
  std::map<std::string, Made> videos;     // by source hash
  std::map<std::string, GroupMade> groups;  // by "picture:<hash>" or "video:<address>"
};

// Gives 0 for a file that is missing or cannot be examined, so callers cannot tell that from an
// empty one.
std::uint64_t SizeOf(const fs::path& path) {
  std::error_code ec;
  auto size = fs::file_size(path, ec);
  return ec ? 0 : size;
}

// The bytes > 0 test is needed because SizeOf gives 0 for a missing file, which would otherwise
// match a record of 0 bytes. Only the length is compared, not the content.
bool Present(const fs::path& out, const std::string& name, std::uint64_t bytes) {
  return !name.empty() && bytes > 0 && SizeOf(out / name) == bytes;
}

// A state that is missing, not valid JSON or of another recipe comes back empty, and every video
// is then made again. The version restarts at 0 in that case, but Go also looks at the version in
// the old catalogue, so the published number does not fall back.
State LoadState(const fs::path& out) {
  State state;
  std::ifstream in(out / kStateFolder / "state.json");
  if (!in) return state;
  // With exceptions turned off, bad JSON gives a discarded value, which the is_object() test below
  // turns away.
  json doc = json::parse(in, nullptr, false);
  if (!doc.is_object() || doc.value("recipe", 0) != kRecipe) return state;
  state.version = doc.value("version", std::int64_t{0});
  // Kept in named variables because items() only refers to its object; called on the temporary
  // that value() returns, it would be left dangling in the loop.
  const json videos = doc.value("videos", json::object());
  const json groups = doc.value("groups", json::object());
  for (const auto& [hash, v] : videos.items()) {
    if (!v.is_object()) continue;
    state.videos[hash] = {v.value("video", ""), v.value("videoBytes", std::uint64_t{0}),
                          v.value("thumbnail", ""), v.value("thumbnailBytes", std::uint64_t{0}),
                          v.value("seconds", 0.0), v.value("treatment", ""),
                          v.value("added", std::int64_t{0})};
  }
  for (const auto& [key, g] : groups.items()) {
    if (!g.is_object()) continue;
    state.groups[key] = {g.value("header", ""), g.value("headerBytes", std::uint64_t{0}),
                         g.value("icon", ""), g.value("iconBytes", std::uint64_t{0})};
  }
  return state;
}

std::string StateText(const State& state) {
  json doc = {{"recipe", kRecipe}, {"version", state.version}};
  json videos = json::object();
  for (const auto& [hash, m] : state.videos)
    videos[hash] = {{"video", m.video},         {"videoBytes", m.videoBytes},
                    {"thumbnail", m.thumbnail}, {"thumbnailBytes", m.thumbnailBytes},
                    {"seconds", m.seconds},     {"treatment", m.treatment},
                    {"added", m.added}};
  json groups = json::object();
  for (const auto& [key, g] : state.groups)
    groups[key] = {{"header", g.header}, {"headerBytes", g.headerBytes},
                   {"icon", g.icon},     {"iconBytes", g.iconBytes}};
  doc["videos"] = std::move(videos);
  doc["groups"] = std::move(groups);
  // Titles and names may hold bytes that are not UTF-8. The replace handler writes a substitute
  // character for them, where the default one would throw.
  return doc.dump(1, ' ', false, json::error_handler_t::replace) + "\n";
}

// Moves a finished work file into the library under the name of its content.
lumora::Result<std::pair<std::string, std::uint64_t>> Settle(const fs::path& work,
                                                             const fs::path& out,
                                                             const std::string& folder,
                                                             const std::string& extension) {
  const std::string hash = HashFile(work.string());
  if (hash.empty()) return lumora::Error{"cannot read what ffmpeg wrote"};
  // Equal content gives an equal name, so two sources that convert to the same bytes share one
  // file, and a changed file gets a new address.
  const std::string name = folder + "/" + hash.substr(0, kNameDigits) + "." + extension;
  const std::uint64_t bytes = SizeOf(work);
  std::error_code ec;
  // The name already stands for the content, so a file of the same length there is taken as the
  // same one and the work copy is dropped. A file of another length, for example one cut short, is
  // replaced by the rename.
  if (SizeOf(out / name) == bytes) {
    fs::remove(work, ec);
  } else {
    // The work folder lies inside the library, so this is normally a rename within one file system
    // and no half-written file appears under a final name.
    fs::rename(work, out / name, ec);
    if (ec) return lumora::Error{"cannot move it into the library: " + ec.message()};
  }
  return std::make_pair(name, bytes);
}

// Tells files this program named from files someone else put in the folders.
// "0123456789abcdef.mp4" has its first dot at 16 and passes; "cover.jpg" has it at 5 and is left
// alone. The dot test comes first because it also guarantees the 16 characters that all_of reads.
bool Ours(const std::string& name) {
  const auto dot = name.find('.');
  return dot == kNameDigits &&
         std::all_of(name.begin(), name.begin() + kNameDigits,
                     [](char c) { return std::isxdigit(static_cast<unsigned char>(c)); });
}

class Run {
 public:
  Run(const BuildOptions& options, Report& report, fs::path source, fs::path out)
      : options_(options), report_(report), source_(std::move(source)), out_(std::move(out)),
        work_(out_ / kStateFolder / "work") {}

  // Returns the exit status: 0 for a clean run, 1 when the library was written but problems were
  // reported, 2 when the state or catalogue could not be written, 130 when interrupted.
  int Go();

 private:
  void Read(std::vector<SourceGroup>& groups);
  void MakeVideos(std::vector<SourceGroup>& groups);
  void MakeOne(const SourceVideo& video);
  std::optional<GroupMade> GroupPictures(const SourceGroup& group, const Made& first);
  json Catalogue(const std::vector<SourceGroup>& groups, State& next);
  void RemoveUnnamed(const State& next);

  const BuildOptions& options_;
  Report& report_;
  fs::path source_;
  fs::path out_;
  fs::path work_;
  State state_;
  // Guards made_ and counts_ while jobs run MakeOne.
  std::mutex madeLock_;
  std::map<std::string, Made> made_;  // this run's new files, by source hash
  int counts_[3] = {0, 0, 0};          // by Treatment
  int unchanged_ = 0;
};

// Fills in the hashes, one job per file. Each job writes only to its own group or video, so no
// lock is needed, but the vectors must not grow or shrink while jobs hold references into them. A
// hash left empty marks a file that later steps pass over.
void Run::Read(std::vector<SourceGroup>& groups) {
  std::vector<std::function<void()>> tasks;
  for (SourceGroup& group : groups) {
    if (group.picture) {
      tasks.push_back([this, &group] {
        report_.Started(group.shown + "/" + fs::path(*group.picture).filename().string());
        group.pictureHash = HashFile(*group.picture);
        report_.Finished();
      });
    }
    for (SourceVideo& video : group.videos) {
      tasks.push_back([this, &video] {
        report_.Started(video.shown);
        // Caught before hashing, since empty input has a perfectly valid SHA-256 and the file
        // would otherwise go on to conversion.
        if (SizeOf(video.path) == 0) {
          report_.Problem(video.shown, "an empty file (0 bytes); skipped");
        } else {
          video.hash = HashFile(video.path);
          if (video.hash.empty()) report_.Problem(video.shown, "cannot read the file; skipped");
        }
        report_.Finished();
      });
    }
  }
  report_.StartPhase("reading", static_cast<int>(tasks.size()));
  RunJobs(tasks, options_.jobs);
  report_.EndPhase();
}

// Runs on a job thread and takes one source through all its steps. Any failure reports a problem
// and returns; made_ gets an entry only at the very end, so a video found there has both its files
// in place.
void Run::MakeOne(const SourceVideo& video) {
  // An MP4 whose boxes run past its end was cut short; ffprobe would only say "invalid".
  const std::string extension = fs::path(video.path).extension().string();
  // This early check can go only by the file's name, as nothing has been probed yet. The check
  // after Probe goes by the real container and so covers MP4 data under other extensions.
  const bool mp4Name = extension == ".mp4" || extension == ".m4v" || extension == ".mov" ||
                       extension == ".MP4" || extension == ".MOV";
  if (mp4Name && ReadMp4Layout(video.path).truncated)
    return report_.Problem(video.shown, "the file is cut short (truncated); skipped");
  auto info = Probe(video.path);
  if (!info) return report_.Problem(video.shown, info.message() + "; skipped");
  // Stays at its defaults for containers other than MP4 and MOV.
  Mp4Layout layout;
  if (info->container.find("mp4") != std::string::npos ||
      info->container.find("mov") != std::string::npos) {
    layout = ReadMp4Layout(video.path);
    if (layout.truncated)
      return report_.Problem(video.shown, "the file is cut short (truncated); skipped");
  }
  const Treatment treatment = Choose(*info, layout);
  // MakeVideos starts one job per source hash, so no two jobs write the same work file.
  const fs::path videoWork = work_ / (video.hash + ".mp4");
  const fs::path thumbWork = work_ / (video.hash + ".jpg");
  if (auto made = MakeVideo(video.path, *info, treatment, videoWork.string()); !made)
    return report_.Problem(video.shown, made.message() + "; skipped");
  // The movie header of what ffmpeg wrote says how much of the source it could read;
  // asking ffprobe again would cost a process per video.
  const double seconds = Mp4Seconds(videoWork.string());
  if (seconds <= 0)
    return report_.Problem(video.shown, "ffmpeg made no playable video of it; skipped");
  // Allows for small differences in length but refuses a large loss: of a 60 s source, 50 s is
  // under the limit of 54 and is refused, while 55 s passes. Sources of a second or less are
  // exempt, as are those whose length is given as 0.
  if (info->seconds > 1 && seconds < 0.9 * info->seconds) {
    char text[128];
    std::snprintf(text, sizeof text, "only %.1f s of its %.1f s could be read (a cut file?); skipped",
                  seconds, info->seconds);
    return report_.Problem(video.shown, text);
  }
  // Taken from the converted video rather than the source, so the chosen moment lies within what
  // could be read.
  if (auto thumb = MakeThumbnail(videoWork.string(), PictureSecond(seconds),
                                 thumbWork.string());
      !thumb)
    return report_.Problem(video.shown, thumb.message() + "; skipped");
  // Both files are moved before either result is looked at. If just one fails, the other stays in
  // its folder with no entry naming it, and RemoveUnnamed clears it away.
  auto settledVideo = Settle(videoWork, out_, "videos", "mp4");
  auto settledThumb = Settle(thumbWork, out_, "thumbnails", "jpg");
  if (!settledVideo) return report_.Problem(video.shown, settledVideo.message());
  if (!settledThumb) return report_.Problem(video.shown, settledThumb.message());
  std::lock_guard hold(madeLock_);
  // The source's date is stored here only when the video is made. Later runs copy the old record
  // whole, which keeps the first date.
  made_[video.hash] = {settledVideo->first, settledVideo->second, settledThumb->first,
                       settledThumb->second, seconds, TreatmentName(treatment),
                       video.modified};
  ++counts_[static_cast<int>(treatment)];
}

// Sorts the sources into those whose files are still in place and those to convert, then runs the
// conversions as jobs.
void Run::MakeVideos(std::vector<SourceGroup>& groups) {
  std::set<std::string> wanted;
  std::vector<std::function<void()>> tasks;
  for (SourceGroup& group : groups) {
    for (SourceVideo& video : group.videos) {
      // The same source in two places is converted once. Both copies find the result later,
      // because made_ is keyed by the hash.
      if (video.hash.empty() || !wanted.insert(video.hash).second) continue;
      auto known = state_.videos.find(video.hash);
      // Both files must be in place. If either is gone, the video and its thumbnail are made again
      // together.
      if (known != state_.videos.end() &&
          Present(out_, known->second.video, known->second.videoBytes) &&
          Present(out_, known->second.thumbnail, known->second.thumbnailBytes)) {
        // Needs no lock, as the jobs start only after this loop.
        made_[video.hash] = known->second;
        ++unchanged_;
        continue;
      }
      tasks.push_back([this, &video] {
        report_.Started(video.shown);
        MakeOne(video);
        report_.Finished();
      });
    }
  }
  if (tasks.empty()) return;
  report_.StartPhase("converting", static_cast<int>(tasks.size()));
  RunJobs(tasks, options_.jobs);
  report_.EndPhase();
}

// Finds or makes a group's header and icon. It tries the group's own picture first, then a frame
// of its first listed video, and gives nullopt when neither works; the group is then listed
// without pictures.
std::optional<GroupMade> Run::GroupPictures(const SourceGroup& group, const Made& first) {
  std::vector<std::pair<std::string, std::string>> choices;  // key, source
  // The hash is empty when Read could not read the picture, and then only the video frame is
  // tried.
  if (group.picture && !group.pictureHash.empty())
    choices.emplace_back("picture:" + group.pictureHash, *group.picture);
  choices.emplace_back("video:" + first.video, (out_ / first.video).string());
  for (const auto& [key, from] : choices) {
    auto known = state_.groups.find(key);
    if (known != state_.groups.end() &&
        Present(out_, known->second.header, known->second.headerBytes) &&
        Present(out_, known->second.icon, known->second.iconBytes))
      return known->second;
    // True when the key starts with "picture:", as rfind from position 0 can match nowhere else.
    const bool picture = key.rfind("picture:", 0) == 0;
    // This hash names only the temporary files and is never stored, so it need not be the same
    // from one build of the program to the next.
    const std::string stem = "group-" + std::to_string(std::hash<std::string>{}(key));
    const fs::path header = work_ / (stem + ".jpg");
    const fs::path icon = work_ / (stem + ".png");
    auto made = MakeGroupPictures(from, picture ? 0 : PictureSecond(first.seconds), header.string(),
                                  icon.string());
    if (!made) {
      report_.Problem(picture ? group.shown + "/" + fs::path(from).filename().string() : group.shown + "/",
                      made.message() + (picture ? "; using a frame of the first video" : ""));
      continue;
    }
    auto settledHeader = Settle(header, out_, "groups", "jpg");
    auto settledIcon = Settle(icon, out_, "groups", "png");
    if (!settledHeader || !settledIcon) {
      report_.Problem(group.shown + "/", "cannot keep the group's pictures");
      continue;
    }
    GroupMade g{settledHeader->first, settledHeader->second, settledIcon->first,
                settledIcon->second};
    // Recorded in state_ so that a later group with the same picture reuses the files, and so that
    // Catalogue can carry the entry over into the next state.
    state_.groups[key] = g;
    return g;
  }
  return std::nullopt;
}

namespace {
// {"es": "Estrellita", ...}.
json TitlesJson(const Titles& titles) {
  // Starts as an object so that an empty list gives {} and not null.
  json out = json::object();
  for (const auto& [code, title] : titles)
    out[code] = title;
  return out;
}
}  // namespace

// Builds the "Rhymes" array and, along the way, fills `next` with the records it uses. The two
// must stay in step: RemoveUnnamed deletes whatever `next` does not name, so an entry listed here
// but not recorded would lose its files.
json Run::Catalogue(const std::vector<SourceGroup>& groups, State& next) {
  json rhymes = json::array();
  std::map<std::string, std::string> listed;  // address -> where it was first listed
  for (const SourceGroup& group : groups) {
    json videos = json::array();
    const Made* first = nullptr;
    for (const SourceVideo& video : group.videos) {
      auto made = made_.find(video.hash);
      // These sources failed earlier and have already been reported.
      if (video.hash.empty() || made == made_.end()) continue;
      const Made& m = made->second;
      // Compares the finished file's address, not the source hash, so it also catches different
      // sources that came out as identical videos. The check spans all groups: the first group to
      // list a video keeps it.
      if (auto seen = listed.find(m.video); seen != listed.end()) {
        report_.Note("lumora-library: " + video.shown + ": the same video as " + seen->second +
                     "; listed once");
        continue;
      }
      listed[m.video] = video.shown;
      next.videos[video.hash] = m;
      // The pointer stays valid because made_ no longer changes by now, and a std::map does not
      // move its elements.
      if (!first) first = &m;
      json entry = {{"VideoName", video.title},
                    {"isFree", true},
                    {"UploadDate", std::to_string(m.added ? m.added : video.modified)},
                    {"ThumbnailUrl", m.thumbnail},
                    {"VideoUrl", m.video},
                    {"isFav", false}};
      if (!video.titles.empty()) entry["VideoNameByLanguage"] = TitlesJson(video.titles);
      videos.push_back(std::move(entry));
    }
    if (!first) {
      report_.Problem(group.shown + "/", "none of its videos could be used; left out");
      continue;
    }
    json entry = {{"GroupName", group.name}};
    if (!group.titles.empty()) entry["GroupNameByLanguage"] = TitlesJson(group.titles);
    if (auto pictures = GroupPictures(group, *first)) {
      entry["GroupIcon"] = pictures->icon;
      entry["GroupThumbnail"] = pictures->header;
      // GroupPictures returns the files but not the key they are stored under, so the key is found
      // again by comparing names. Every key that leads to the same two files is kept.
      for (const auto& [key, g] : state_.groups)
        if (g.header == pictures->header && g.icon == pictures->icon) next.groups[key] = g;
    }
    entry["VideosList"] = std::move(videos);
    rhymes.push_back(std::move(entry));
  }
  return rhymes;
}

// Deletes library files that the new state does not name. It looks only in kFolders and only at
// names that pass Ours(), so other files there are left as they are.
void Run::RemoveUnnamed(const State& next) {
  std::set<std::string> named;
  for (const auto& [hash, m] : next.videos) {
    named.insert(m.video);
    named.insert(m.thumbnail);
  }
  for (const auto& [key, g] : next.groups) {
    named.insert(g.header);
    named.insert(g.icon);
  }
  for (const char* folder : kFolders) {
    std::error_code ec;
    for (fs::directory_iterator it(out_ / folder, ec), end; !ec && it != end; it.increment(ec)) {
      const std::string name = it->path().filename().string();
      if (!Ours(name) || named.contains(std::string(folder) + "/" + name)) continue;
      // Kept apart from ec, so that one file that cannot be deleted does not end the loop.
      std::error_code removeError;
      fs::remove(it->path(), removeError);
    }
  }
}

int Run::Go() {
  state_ = LoadState(out_);
  std::vector<SourceGroup> groups = ScanSource(source_.string(), out_.string(), report_);
  Read(groups);
  MakeVideos(groups);
  // An interrupted run may have converted only some of the videos. Going on would publish a
  // catalogue without the rest and then delete their files, so it stops before anything is written
  // or swept.
  if (StopRequested()) {
    report_.Note("lumora-library: interrupted; the catalogue is as it was");
    return 130;
  }

  State next;
  json rhymes = Catalogue(groups, next);
  // The version goes up whenever the list changes, so that apps that keep a copy of the
  // catalogue learn that there is a new one (see --publish).
  const fs::path cataloguePath = out_ / kCatalogueName;
  // Stays null without a catalogue and is discarded if that cannot be parsed. Neither is an
  // object, so both count as a changed list.
  json old;
  if (std::ifstream in(cataloguePath); in) old = json::parse(in, nullptr, false);
  const bool same = old.is_object() && old.contains("Rhymes") && old["Rhymes"] == rhymes;
  // An unchanged list keeps its number. A changed one goes one above the higher of the two known
  // versions: with 4 in the state and 6 in the old catalogue the new one is 7, and a first run
  // gives 1.
  next.version = same ? old.value("LibraryVersion", std::int64_t{1})
                      : std::max(state_.version, old.is_object() ? old.value("LibraryVersion", std::int64_t{0}) : 0) + 1;
  json catalogue = {{"LibraryVersion", next.version}, {"Rhymes", std::move(rhymes)}};
  const std::string text = catalogue.dump(2, ' ', false, json::error_handler_t::replace) + "\n";

  if (auto kept = lumora::files::WriteFileAtomic((out_ / kStateFolder / "state.json").string(),
                                                 StateText(next));
      !kept) {
    report_.Problem(out_.string(), "cannot write the library's state: " + kept.message());
    return 2;
  }
  if (!same || !fs::exists(cataloguePath)) {
    if (auto written = lumora::files::WriteFileAtomic(cataloguePath.string(), text); !written) {
      report_.Problem(cataloguePath.string(), "cannot write the catalogue: " + written.message());
      return 2;
    }
  }
  // Must come after the catalogue is written. If a write above fails, the function has already
  // returned, and the files the old catalogue names are still there.
  RemoveUnnamed(next);

  // Counts catalogue entries, so a video found twice counts once.
  int videos = 0;
  for (const auto& group : catalogue["Rhymes"])
    videos += static_cast<int>(group["VideosList"].size());
  std::printf(
      "lumora-library: %d videos in %zu groups in %s (%d converted, %d repackaged, %d copied, %d "
      "unchanged); %d problems\n",
      videos, catalogue["Rhymes"].size(), out_.c_str(), counts_[static_cast<int>(Treatment::Convert)],
      counts_[static_cast<int>(Treatment::Repackage)], counts_[static_cast<int>(Treatment::Copy)],
      unchanged_, report_.Problems());
  return report_.Problems() > 0 ? 1 : 0;
}

}  // namespace

// Gives the SHA-256 of a file as 64 lower-case hex digits, or an empty string when it cannot be
// opened or read. It reads 1 MiB at a time, so large videos are never held in memory whole.
std::string HashFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return {};
  EVP_MD_CTX* context = EVP_MD_CTX_new();
  EVP_DigestInit_ex(context, EVP_sha256(), nullptr);
  std::vector<char> buffer(1 << 20);
  while (in) {
    in.read(buffer.data(), static_cast<std::streamsize>(buffer.size()));
    // The last read usually comes up short and sets the stream's fail state, yet gcount() still
    // tells how many bytes arrived, and those must be hashed too.
    if (in.gcount() > 0) EVP_DigestUpdate(context, buffer.data(), static_cast<size_t>(in.gcount()));
  }
  // Reaching the end of the file does not set bad(); only a real read error does.
  const bool failed = in.bad();
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  EVP_DigestFinal_ex(context, digest, &length);
  EVP_MD_CTX_free(context);
  if (failed) return {};
  static const char* kHex = "0123456789abcdef";
  std::string hex;
  for (unsigned int i = 0; i < length; ++i) {
    // The high half of the byte comes first: 0xa7 becomes "a7".
    hex += kHex[digest[i] >> 4];
    hex += kHex[digest[i] & 15];
  }
  return hex;
}

int Build(const BuildOptions& options, Report& report) {
  std::error_code ec;
  const fs::path source = fs::canonical(options.source, ec);
  if (ec || !fs::is_directory(source)) {
    report.Problem(options.source, "not a folder");
    return 2;
  }
  // The library may not exist yet, so only the part of the path that does is resolved. Both paths
  // need links resolved for the comparison below to mean anything.
  fs::path out = fs::weakly_canonical(fs::absolute(options.out), ec);
  if (ec) out = fs::absolute(options.out).lexically_normal();
  // True when `inner` is `outer` itself or lies below it. For "/a/lib/src" against "/a/lib" the
  // relative path is "src", so it is inside; "/a/src" gives "../src" and is not. Equal paths give
  // ".", which counts as inside.
  const auto inside = [](const fs::path& inner, const fs::path& outer) {
    auto rel = inner.lexically_relative(outer);
    return !rel.empty() && *rel.begin() != "..";
  };
  if (inside(source, out)) {
    report.Problem(out.string(), "the library cannot hold its own source folder");
    return 2;
  }
  for (const fs::path& dir : {out / kStateFolder / "work", out / "videos", out / "thumbnails", out / "groups"}) {
    fs::create_directories(dir, ec);
    if (ec) {
      report.Problem(dir.string(), "cannot make the folder: " + ec.message());
      return 2;
    }
  }
  const std::string lockPath = (out / kStateFolder / "lock").string();
  // The lock lasts as long as any copy of this descriptor is open. O_CLOEXEC keeps it out of the
  // programs started for conversion, which could otherwise hold the lock after this process ends.
  const int lock = ::open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
  if (lock < 0 || ::flock(lock, LOCK_EX | LOCK_NB) != 0) {
    report.Problem(out.string(), "another lumora-library run is making this library");
    if (lock >= 0) ::close(lock);
    return 2;
  }
  // What an interrupted run left half made.
  for (fs::directory_iterator it(out / kStateFolder / "work", ec), end; !ec && it != end; it.increment(ec)) {
    // The lock is already held here, so these leftovers cannot belong to another run still at
    // work.
    std::error_code removeError;
    fs::remove_all(it->path(), removeError);
  }
  Run run(options, report, source, out);
  // The lock stays held until Go returns, which covers the state, the catalogue and the final
  // sweep.
  const int code = run.Go();
  ::close(lock);
  return code;
}

}  // namespace library
