// Profiles: one profile per child on a shared device (at most kMaxProfiles), each with its
// name, its avatar (one of the animals of art/ProfileAvatars), the catalogue groups it may
// see and its own favourites, resume places and screen-time day.
//
// The list is one JSON record in the preference store (GameConstants::PROFILES), with a copy
// of the last record that was written whole (PROFILES_LAST_GOOD); which profile is in use is
// the int key PROFILE_ACTIVE. A profile's own data stays in the stores that already hold it,
// under names that ProfileKey and ProfileFile derive from its id. The first profile (id 1)
// keeps the names of the single-user app, so the data of a device that had no profiles yet
// is that profile's without being moved: nothing can be lost half way through a migration.
//
// A record that cannot be read never opens everything: a damaged list is replaced by the
// last good copy with every "show new groups" switch off, and without one by a single
// profile that sees nothing until a parent chooses; a damaged member of one profile takes
// that profile's value from the last good copy, else the safe default (no approved groups,
// new groups hidden). Each fallback is logged.
//
// Main thread only (the preference store's rule). The object is a snapshot: it reads the
// store in Load() and writes it in Save(); it does not follow changes made by another one.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

struct ChildProfile {
  int Id = 1;
  std::string Name;
  int Avatar = 0;
  // The groups the parent approved, by GroupName.
  std::vector<std::string> ApprovedGroups;
  // Every group of the catalogue when the parent last chose: a group outside it is new.
  std::vector<std::string> KnownGroups;
  bool ShowNewGroups = true;

  // Approved, or new while ShowNewGroups is on. Inline: the catalogue's filter (and its
  // fuzz target) needs nothing else of the store.
  bool MaySee(std::string_view groupName) const {
    auto has = [groupName](const std::vector<std::string>& names) {
      for (const std::string& name : names)
        if (name == groupName) return true;
      return false;
    };
    return has(ApprovedGroups) || (ShowNewGroups && !has(KnownGroups));
  }

  bool operator==(const ChildProfile&) const = default;
};

class Profiles {
 public:
  static constexpr std::size_t kMaxProfiles = 8;
  static constexpr std::size_t kMaxNameChars = 40;
  static constexpr int kFirstId = 1;
  // The animals drawn for avatars; an avatar outside 0..kAvatarCount-1 reads as 0.
  static constexpr int kAvatarCount = 8;

  // The list in the shared preference store; on a device without one, a single profile
  // that sees every group (the single user of earlier versions).
  static Profiles Load();

  const std::vector<ChildProfile>& All() const { return profiles_; }
  const ChildProfile& Active() const;
  int ActiveId() const { return Active().Id; }
  const ChildProfile* Find(int id) const;
  // Whether Load() found something damaged and fell back (see above).
  bool WasDamaged() const { return damaged_; }

  // Each change is written at once; false when the store did not keep it.
  bool Switch(int id);
  // The new profile (seeing every group), or nullptr when there are kMaxProfiles already.
  const ChildProfile* Add(std::string_view name, int avatar);
  bool Rename(int id, std::string_view name);
  bool SetAvatar(int id, int avatar);
  // The parent's choice among `catalogueGroups` (every group the catalogue has now).
  bool Approve(int id, std::vector<std::string> approved,
               const std::vector<std::string>& catalogueGroups);
  bool SetShowNewGroups(int id, bool show);
  // Removes the profile and erases its own data; the last profile is never removed.
  bool Remove(int id);

 private:
  ChildProfile* FindMutable(int id);
  bool Save();

  std::vector<ChildProfile> profiles_;
  int nextId_ = kFirstId + 1;
  int activeId_ = kFirstId;
  bool damaged_ = false;
};

// The name of profile `id`'s copy of the preference key `base`: `base` itself for the first
// profile, "<base>.<id>" for the others.
std::string ProfileKey(std::string_view base, int id);
// The same for a file name: "ResumePositions.json" stays for the first profile and is
// "ResumePositions.2.json" for profile 2.
std::string ProfileFile(std::string_view fileName, int id);
// The profile in use, read from the store now.
int ActiveProfileId();
