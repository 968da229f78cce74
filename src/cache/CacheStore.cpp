/*
 * Turns a finished request into a stored file and reads stored files back. Store and IsCached are
 * two halves of one check: Store puts a file's digest into CacheIndex, and IsCached later asks the
 * index to verify the file against it. Data files take another route, through the save functions
 * of Utilities, and have no row. PrepareIndex has to succeed before unsynced downloads are sent.
 * The state kept here is the audio pointer, which LoadClip needs and SetAudio supplies.
 */
#include "cache/CacheStore.h"

#include "cache/CacheIndex.h"

#include "common/SingletonSupport.h"
#include "platform/core/Log.h"
#include "platform/services/files/FileSystem.h"
#include "platform/services/http/UrlEncoding.h"
#include "storage/DataFileNaming.h"

namespace files = lumora::files;

namespace {

struct StoreState {
  lumora::Audio* audio = nullptr;
};

StoreState& Book() {
  return singleton_support::PerRun<StoreState>();
}

lumora::Result<lumora::Audio*> AudioForClips() {
  // The app's one Audio decodes clips; opening a mixer here would take the device from it.
  if (lumora::Audio* audio = Book().audio) return audio;
  return lumora::Error{"cannot decode sounds: no audio service was handed to the file cache"};
}

}  // namespace

std::string CacheStore::Folder(EFileType kind) {
  return files::Join(Utilities::SavePath(), FileTypeName(kind));
}

bool CacheStore::IsRecordedKind(EFileType kind) {
  return kind == EFileType::Video || kind == EFileType::Audio || kind == EFileType::Image;
}

// For a recorded kind this is more than a query, since Verify may delete the file. Other kinds
// only need a plain file at the path; a directory of that name does not count.
bool CacheStore::IsCached(const CacheUrl& entry) {
  if (entry.path.empty()) return false;
  if (IsRecordedKind(entry.kind)) return CacheIndex::Current().Verify(entry.path);
  return files::Exists(entry.path) && !files::IsDirectory(entry.path);
}

lumora::Status CacheStore::PrepareIndex() {
  return CacheIndex::Current().Prepare();
}

void CacheStore::Forget(const std::string& path) {
  CacheIndex::Current().Forget(path);
}

lumora::Status CacheStore::Store(const CacheUrl& entry, const lumora::HttpRequest& http) {
  if (entry.kind == EFileType::Invalid) return lumora::Success();
  if (auto s = files::CreateDirectories(Folder(entry.kind)); !s) return s;

  // Data returns before any Record call, so the index holds no row for it.
  if (entry.kind == EFileType::Data) {
    if (!entry.data) return lumora::Error{"no data file name for " + entry.normalised};
    auto saved = Utilities::SaveJson(http.Text(), entry.data->key, DataSaveType,
                                     entry.data->directory, entry.data->extension);
    if (!saved) return lumora::Error{saved.message()};
    return lumora::Success();
  }
  // A streamed download was renamed into place, unsynced, by the client when it completed:
  // its row is what lets the next run tell whether all of it reached the device.
  if (http.Kind() == lumora::DownloadKind::File && http.FilePath() == entry.path) {
    // The digest the request already carries saves reading the file again; without one, the file
    // is read back from disk. If that fails, no row is recorded and the caller gets the error.
    auto digest = http.FileDigest() ? lumora::Result<files::FileDigest>(*http.FileDigest())
                                    : files::DigestOfFile(entry.path);
    if (!digest) return lumora::Error{digest.message()};
    CacheIndex::Current().Record(entry.path, *digest);
    return lumora::Success();
  }
  // Answers held in memory end here. The write comes before Record, so a failed write leaves no
  // row describing bytes that are not there.
  if (auto s = files::WriteFileAtomic(entry.path, http.Body()); !s) return s;
  CacheIndex::Current().Record(entry.path, files::DigestOf(http.Body()));
  return lumora::Success();
}

std::string CacheStore::NameOf(const std::string& url) {
  auto segment = UrlLastSegment(url);
  if (!segment) return {};
  // The cut at the first dot comes before decoding: "my%20cat.v2.png" becomes "my%20cat", then "my
  // cat". An encoded dot (%2E) therefore stays in the name, and a segment without a dot is kept
  // whole.
  return lumora::http::PercentDecode(std::string_view(*segment).substr(0, segment->find('.')));
}

lumora::Result<std::shared_ptr<const CachedImage>> CacheStore::LoadImage(const CacheUrl& entry) {
  if (entry.path.empty() || !files::Exists(entry.path)) {
    return lumora::Error{"no cached image for " + entry.normalised};
  }
  auto decoded = lumora::DecodeImageFile(entry.path);
  if (!decoded) return lumora::Error{decoded.message()};
  auto image = std::make_shared<CachedImage>();
  image->name = NameOf(entry.normalised);
  image->pixels = std::move(*decoded);
  return std::shared_ptr<const CachedImage>(std::move(image));
}

std::optional<std::string> CacheStore::LoadData(const CacheUrl& entry) {
  if (!entry.data) return std::nullopt;
  return Utilities::LoadJsonData(entry.data->key, DataSaveType, entry.data->directory,
                                 entry.data->extension);
}

// The parameters are taken by value so that they live in the coroutine's frame, which the fail
// lambda refers to. One of the two handlers is called, if set.
lumora::Task CacheStore::LoadClip(std::string path,
                                  std::function<void(std::shared_ptr<lumora::AudioClip>)> onLoad,
                                  std::function<void(EFailureReason, const std::string&)> onFail) {
  auto fail = [&](const std::string& message) {
    lumora::Log::Error(message);
    if (onFail) onFail(EFailureReason::TECHNICAL, message);
  };
  auto audio = AudioForClips();
  if (!audio) {
    fail(audio.message());
    co_return;
  }
  auto bytes = files::ReadFile(path);
  if (!bytes) {
    fail(bytes.message());
    co_return;
  }
  // The clip is named after the file's base name, like the file's own URL.
  std::string name = path.substr(path.rfind('/') + 1);
  // "boom.take1.ogg" becomes "boom"; a name without a dot stays as it is.
  name = name.substr(0, name.find('.'));
  auto clip = (*audio)->LoadClip(bytes->data(), bytes->size(), name);
  if (!clip) {
    fail(clip.message());
    co_return;
  }
  if (onLoad) onLoad(std::move(*clip));
}

void CacheStore::SetAudio(lumora::Audio* audio) {
  Book().audio = audio;
}
