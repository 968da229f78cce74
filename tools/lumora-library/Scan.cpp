/*
 * Turns a source folder into a sorted list of groups with their videos, pictures and titles.
 * ScanSource lists the top folder and hands its sub-folders to one Walker, whose Collect descends
 * into them and adds what it finds to the group. The Walker's set of seen folders lasts for the
 * whole scan, so a folder reachable from two groups is read only under the first. Unreadable or
 * misplaced entries are reported and passed over, and the scan goes on.
 */
#include "Scan.h"

#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <set>
#include <utility>

namespace library {
namespace {

namespace fs = std::filesystem;

// Containers ffmpeg reads that people keep videos in. Anything else in a group folder is
// passed over quietly (notes, subtitles, pictures).
const std::set<std::string> kVideoExtensions = {
    "3g2", "3gp", "asf", "avi", "dv",  "f4v", "flv", "m2t", "m2ts", "m4v", "mkv", "mov",
    "mp4", "mpeg", "mpg", "mts", "mxf", "ogm", "ogv", "qt",  "rm",   "rmvb", "ts", "vob",
    "webm", "wmv", "y4m"};
const char* kGroupPictures[] = {"group.png", "group.jpg", "group.jpeg"};

std::string Lower(std::string text) {
  for (char& c : text)
    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

// The extension in lower case without its dot ("Clip.MP4" gives "mp4"), or empty when there is
// none.
std::string Extension(const fs::path& path) {
  std::string ext = path.extension().string();
  return ext.empty() ? ext : Lower(ext.substr(1));
}

struct Walker {
  Report& report;
  std::string source;
  std::string skip;
  // Device and inode identify a folder whatever path or link led to it, which is what ends a loop.
  std::set<std::pair<dev_t, ino_t>> seen;

  std::string Shown(const fs::path& path) const {
    std::error_code ec;
    auto relative = fs::path(path).lexically_relative(source);
    // Falls back to the full path when no relative one can be formed.
    return relative.empty() ? path.string() : relative.string();
  }

  // Marks a folder seen; false (with a problem line) when it was seen already.
  bool Enter(const fs::path& dir) {
    struct stat info {};
    if (::stat(dir.c_str(), &info) != 0) return false;
    if (!seen.insert({info.st_dev, info.st_ino}).second) {
      report.Problem(Shown(dir), "a symbolic link loop (this folder is already read); skipped");
      return false;
    }
    return true;
  }

  // Adds the videos under `dir` to `group`. The caller must have passed `dir` through Enter first,
  // since Collect marks only the folders below it. `top` is true just for the group's own folder,
  // so a group.png deeper down is not taken as the picture.
  void Collect(const fs::path& dir, SourceGroup& group, bool top) {
    std::error_code ec;
    std::vector<fs::directory_entry> entries;
    for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec))
      entries.push_back(*it);
    // A listing that fails part way is dropped whole: nothing from this folder is added.
    if (ec) {
      report.Problem(Shown(dir), "cannot read the folder: " + ec.message());
      return;
    }
    std::sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) {
      return NaturalLess(a.path().filename().string(), b.path().filename().string());
    });
    for (const auto& entry : entries) {
      const fs::path path = entry.path();
      const std::string name = path.filename().string();
      if (name.empty() || name[0] == '.') continue;
      // Compares the paths as spelled, so `skip` has to be written the way paths built from
      // `source` are.
      if (path == skip) continue;
      std::error_code statError;
      // Follows links, so a linked file or folder is treated as its target. When there is no
      // target, the entry itself is asked whether it is a link; an entry that merely vanished is
      // passed over quietly.
      const auto status = fs::status(path, statError);
      if (statError || !fs::exists(status)) {
        if (fs::is_symlink(entry.symlink_status(statError)))
          report.Problem(Shown(path), "a broken symbolic link; skipped");
        continue;
      }
      if (fs::is_directory(status)) {
        if (Enter(path)) Collect(path, group, false);
        continue;
      }
      if (!fs::is_regular_file(status)) continue;
      // The first match in sorted order wins: group.jpeg, then group.jpg, then group.png. Later
      // ones fall through to the extension test, which drops them.
      if (top && !group.picture) {
        const std::string lower = Lower(name);
        if (std::find(std::begin(kGroupPictures), std::end(kGroupPictures), lower) !=
            std::end(kGroupPictures)) {
          group.picture = path.string();
          continue;
        }
      }
      if (!kVideoExtensions.contains(Extension(path))) continue;
      SourceVideo video;
      video.path = path.string();
      video.shown = Shown(path);
      video.title = path.stem().string();
      std::replace(video.title.begin(), video.title.end(), '_', ' ');
      struct stat info {};
      // `modified` stays 0 when this fails.
      if (::stat(path.c_str(), &info) == 0) video.modified = info.st_mtime;
      fs::path titles = path;
      // "Song.mp4" and "Song.mkv" in one folder both read "Song.titles".
      titles.replace_extension(kVideoTitlesExtension);
      video.titles = ReadTitles(titles.string(), Shown(titles), report);
      group.videos.push_back(std::move(video));
    }
  }
};

}  // namespace

// Walks both names together, comparing runs of digits as numbers and other characters without
// case. In "Song 2" and "Song 10" the runs are "2" and "10", and the shorter number comes first.
bool NaturalLess(const std::string& a, const std::string& b) {
  size_t i = 0;
  size_t j = 0;
  while (i < a.size() && j < b.size()) {
    const bool da = std::isdigit(static_cast<unsigned char>(a[i]));
    const bool db = std::isdigit(static_cast<unsigned char>(b[j]));
    if (da && db) {
      size_t ei = i;
      size_t ej = j;
      while (ei < a.size() && std::isdigit(static_cast<unsigned char>(a[ei]))) ++ei;
      while (ej < b.size() && std::isdigit(static_cast<unsigned char>(b[ej]))) ++ej;
      std::string na = a.substr(i, ei - i);
      std::string nb = b.substr(j, ej - j);
      // Without leading zeros a longer run is a larger number, and equal lengths compare as text,
      // so no run is too long to compare. A run of zeros alone becomes empty and sorts before the
      // rest.
      na.erase(0, std::min(na.find_first_not_of('0'), na.size()));
      nb.erase(0, std::min(nb.find_first_not_of('0'), nb.size()));
      if (na.size() != nb.size()) return na.size() < nb.size();
      if (na != nb) return na < nb;
      i = ei;
      j = ej;
      continue;
    }
    const int ca = std::tolower(static_cast<unsigned char>(a[i]));
    const int cb = std::tolower(static_cast<unsigned char>(b[j]));
    if (ca != cb) return ca < cb;
    ++i;
    ++j;
  }
  // One name has run out here, so a prefix comes first: "Song" before "Song 2".
  if (a.size() - i != b.size() - j) return a.size() - i < b.size() - j;
  // Names equal up to case or leading zeros still get a fixed order: "Song 02" before "Song 2".
  return a < b;
}

std::vector<SourceGroup> ScanSource(const std::string& source, const std::string& skip,
                                    Report& report) {
  Walker walker{report, source, skip, {}};
  std::vector<SourceGroup> groups;
  // Marks the source itself, so that a link back to it from inside a group is not read as a
  // sub-folder.
  walker.Enter(source);
  std::error_code ec;
  std::vector<fs::path> children;
  for (fs::directory_iterator it(source, ec), end; !ec && it != end; it.increment(ec))
    children.push_back(it->path());
  if (ec) {
    report.Problem(source, "cannot read the folder: " + ec.message());
    return groups;
  }
  std::sort(children.begin(), children.end(), [](const fs::path& a, const fs::path& b) {
    return NaturalLess(a.filename().string(), b.filename().string());
  });
  for (const fs::path& child : children) {
    const std::string name = child.filename().string();
    if (name.empty() || name[0] == '.' || child == skip) continue;
    std::error_code statError;
    const auto status = fs::status(child, statError);
    if (statError || !fs::exists(status)) {
      if (fs::is_symlink(fs::symlink_status(child, statError)))
        report.Problem(walker.Shown(child), "a broken symbolic link; skipped");
      continue;
    }
    if (!fs::is_directory(status)) {
      if (fs::is_regular_file(status) && kVideoExtensions.contains(Extension(child)))
        report.Problem(name, "not in a group folder (each sub-folder is a group); skipped");
      continue;
    }
    if (!walker.Enter(child)) continue;
    SourceGroup group;
    group.name = name;
    group.shown = name;
    walker.Collect(child, group, true);
    // Read before the check for videos, so that faults in the titles file are reported even for a
    // group that is left out.
    group.titles = ReadTitles((child / kGroupTitlesFile).string(),
                              walker.Shown(child / kGroupTitlesFile), report);
    if (group.videos.empty()) {
      report.Problem(name + "/", "a group folder with no videos; left out");
      continue;
    }
    groups.push_back(std::move(group));
  }
  return groups;
}

}  // namespace library
