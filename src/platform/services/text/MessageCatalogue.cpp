/*
 * Parses a binary gettext catalogue into a hash map from message to translated forms, together
 * with its plural rule. Load reads the file into memory and hands it to FromBytes, which takes the
 * byte order from the magic word, checks the header and walks two parallel tables through Reader.
 * Reader checks its accesses against the buffer and returns views; the map holds copies, so the
 * buffer may go once parsing is done. Find and FindPlural only look up what was stored.
 */
#include "platform/services/text/MessageCatalogue.h"

#include <fstream>
#include <iterator>

namespace lumora::text {
namespace {

// One word in two byte orders. The first read is little-endian, so the swapped value turns up when
// the file was written big-endian.
constexpr std::uint32_t kMagic = 0x950412de;
constexpr std::uint32_t kSwappedMagic = 0xde120495;

class Reader {
 public:
  Reader(std::string_view bytes, bool swapped) : bytes_(bytes), swapped_(swapped) {}

  bool Word(std::size_t offset, std::uint32_t& out) const {
    // Subtracting after the first test avoids offset + 4, which could wrap round. The word is
    // built byte by byte, so neither the host's byte order nor alignment matters.
    if (offset > bytes_.size() || bytes_.size() - offset < 4) return false;
    const auto* p = reinterpret_cast<const unsigned char*>(bytes_.data() + offset);
    out = swapped_ ? (std::uint32_t{p[0]} << 24 | std::uint32_t{p[1]} << 16 |
                      std::uint32_t{p[2]} << 8 | p[3])
                   : (std::uint32_t{p[3]} << 24 | std::uint32_t{p[2]} << 16 |
                      std::uint32_t{p[1]} << 8 | p[0]);
    return true;
  }

  // The string of table entry `index` in the table at `table`: (length, offset) pairs.
  bool String(std::size_t table, std::uint32_t index, std::string_view& out) const {
    std::uint32_t length = 0, offset = 0;
    // An entry is two 32-bit words, hence 8 bytes: with the table at 28, entry 2 has its length at
    // 44 and its offset at 48. The index is widened before multiplying so that the product does
    // not wrap at 32 bits.
    const std::size_t at = table + std::size_t{index} * 8;
    if (!Word(at, length) || !Word(at + 4, offset)) return false;
    if (offset > bytes_.size() || bytes_.size() - offset < std::size_t{length}) return false;
    out = bytes_.substr(offset, length);
    return true;
  }

 private:
  std::string_view bytes_;
  bool swapped_;
};

// "a\0b" gives two forms, and an empty text gives one empty form, so the result has at least one
// element.
std::vector<std::string> SplitForms(std::string_view text) {
  std::vector<std::string> forms;
  std::size_t start = 0;
  while (true) {
    const std::size_t end = text.find('\0', start);
    forms.emplace_back(text.substr(start, end == std::string_view::npos ? end : end - start));
    if (end == std::string_view::npos) break;
    start = end + 1;
  }
  return forms;
}

// The value of one header field ("Plural-Forms: ...\n").
std::string_view HeaderField(std::string_view header, std::string_view name) {
  std::size_t at = 0;
  while (at < header.size()) {
    const std::size_t end = header.find('\n', at);
    std::string_view line = header.substr(at, end == std::string_view::npos ? end : end - at);
    // The line must be longer than the name so that the character after it exists; testing that
    // for a colon keeps a longer field name with the same start from matching.
    if (line.size() > name.size() && line.substr(0, name.size()) == name &&
        line[name.size()] == ':')
      return line.substr(name.size() + 1);
    if (end == std::string_view::npos) break;
    at = end + 1;
  }
  return {};
}

}  // namespace

Result<MessageCatalogue> MessageCatalogue::Load(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return Error{"cannot open " + path};
  std::string bytes;
  char buffer[16384];
  // The last, partial block makes read() fail but still leaves a count: 20000 bytes arrive as
  // 16384 and then 3616, and the next round's count of 0 ends the loop.
  while (in.read(buffer, sizeof buffer) || in.gcount() > 0) {
    bytes.append(buffer, static_cast<std::size_t>(in.gcount()));
    if (bytes.size() > kMaxFileBytes) return Error{path + " is larger than a catalogue can be"};
  }
  auto catalogue = FromBytes(bytes);
  if (!catalogue) return Error{path + ": " + catalogue.message()};
  return catalogue;
}

Result<MessageCatalogue> MessageCatalogue::FromBytes(std::string_view bytes) {
  std::uint32_t magic = 0;
  if (!Reader(bytes, false).Word(0, magic) || (magic != kMagic && magic != kSwappedMagic))
    return Error{"not a message catalogue"};
  const Reader reader(bytes, magic == kSwappedMagic);
  std::uint32_t revision = 0, count = 0, originals = 0, translations = 0;
  if (!reader.Word(4, revision) || !reader.Word(8, count) || !reader.Word(12, originals) ||
      !reader.Word(16, translations))
    return Error{"truncated header"};
  // Major revisions other than 0 and 1 are formats we do not know.
  if ((revision >> 16) > 1) return Error{"unknown catalogue revision"};
  // Each message takes 8 bytes in both tables, so a 160-byte file can hold no more than 10. This
  // also bounds the reserve() below, which would otherwise trust a count from the file.
  if (std::size_t{count} > bytes.size() / 16) return Error{"more messages than the file holds"};

  MessageCatalogue catalogue;
  catalogue.messages_.reserve(count);
  for (std::uint32_t i = 0; i < count; ++i) {
    std::string_view original, translated;
    if (!reader.String(originals, i, original) || !reader.String(translations, i, translated))
      return Error{"message " + std::to_string(i) + " lies outside the file"};
    // The entry with the empty original is the header. It is not stored, so Size() leaves it out,
    // and without a Plural-Forms field the default rule stays.
    if (original.empty()) {
      if (auto forms = HeaderField(translated, "Plural-Forms"); !forms.empty()) {
        auto rule = PluralRule::Parse(forms);
        if (!rule) return Error{rule.message()};
        catalogue.plural_ = std::move(rule).value();
      }
      continue;
    }
    // A plural message is keyed "singular\0plural"; we look it up by the singular.
    const std::size_t nul = original.find('\0');
    std::string key(original.substr(0, nul));
    catalogue.messages_[std::move(key)] = Entry{SplitForms(translated)};
  }
  return catalogue;
}

// An empty translation counts as absent. The pointer leads into the catalogue and must not outlive
// it.
const std::string* MessageCatalogue::Find(std::string_view msgid) const {
  auto it = messages_.find(std::string(msgid));
  if (it == messages_.end() || it->second.forms.empty() || it->second.forms[0].empty())
    return nullptr;
  return &it->second.forms[0];
}

const std::string* MessageCatalogue::FindPlural(std::string_view singular, std::uint64_t n) const {
  auto it = messages_.find(std::string(singular));
  if (it == messages_.end()) return nullptr;
  const auto form = static_cast<std::size_t>(plural_.FormFor(n));
  // The rule belongs to the whole file, but an entry may hold fewer forms than it counts: form 2
  // of an entry with two forms gives null.
  if (form >= it->second.forms.size() || it->second.forms[form].empty()) return nullptr;
  return &it->second.forms[form];
}

}  // namespace lumora::text
