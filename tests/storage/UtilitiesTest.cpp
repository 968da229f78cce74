/*
 * Pins down the save file format and what loading does with damaged or half-finished saves. A
 * value is wrapped in an envelope of tag, length and content; the unique ids and MD5 sums are
 * computed over that envelope. Saving writes the file and records a digest id in the shared
 * preference store under the file key plus "MD5", and loading accepts a file when its bytes match
 * a recorded id. File and preferences therefore form one state, and the SaveFile tests change one
 * side at a time to see the load refuse or recover.
 */
#include "storage/Utilities.h"

#include <gtest/gtest.h>

#include <set>

#include "platform/core/Log.h"
#include "platform/services/crypto/Crypto.h"
#include "platform/services/files/FileSystem.h"
#include "platform/services/prefs/PreferenceStore.h"
#include "support/AppStorage.h"
#include "support/SmallTmpfs.h"

namespace {

namespace files = lumora::files;
using lumora::PreferenceStore;

// A read failure is reported but does not stop the test; the caller goes on with an empty string.
std::string FileContent(const std::string& path) {
  auto content = files::ReadFile(path);
  EXPECT_TRUE(content) << (content ? "" : content.message());
  return content ? *content : std::string();
}

// Copies byte for byte, zero bytes included, so that envelopes can be compared with file contents
// and passed to the crypto functions.
std::string Text(const Bytes& bytes) {
  return std::string(bytes.begin(), bytes.end());
}

const ESaveTypes kForms[] = {ESaveTypes::Readable, ESaveTypes::Unreadable};

TEST(SaveFileEnvelope, GivesEachKindOfValueBackUnchanged) {
  const Guid guid = Guid::NewGuid();
  // Empty text and empty bytes are both listed because their contents are equal and the tag alone
  // tells them apart.
  const EnvelopeValue values[] = {std::string(), std::string("{\"a\":\"\xC3\xA9\"}"),
                                  Bytes{0, 255, 7}, Bytes{}, guid};
  for (const auto& value : values) {
    auto back = Utilities::ByteArrayToObject(Utilities::ObjectToByteArray(value));
    ASSERT_TRUE(back);
    EXPECT_EQ(*back, value);
  }
  // The same bytes as text and as bytes are two different values.
  EXPECT_NE(Utilities::ObjectToByteArray(std::string("ab")),
            Utilities::ObjectToByteArray(Bytes{'a', 'b'}));
}

// An envelope is one tag byte, a four-byte big-endian length and the content, with nothing after
// it. "abc" takes 8 bytes; {1, 0, 0} ends inside the length, and the truncated copy declares 3
// bytes but holds 2.
TEST(SaveFileEnvelope, RejectsBytesThatAreNotExactlyOneEnvelope) {
  const Bytes good = Utilities::ObjectToByteArray(std::string("abc"));
  Bytes truncated(good.begin(), good.end() - 1);
  Bytes longer = good;
  longer.push_back('x');
  Bytes unknownTag = good;
  unknownTag[0] = 9;
  Bytes shortGuid = good;
  shortGuid[0] = 3;  // a GUID needs 16 bytes
  for (const Bytes& bad : {Bytes{}, Bytes{1, 0, 0}, truncated, longer, unknownTag, shortGuid})
    EXPECT_FALSE(Utilities::ByteArrayToObject(bad)) << Text(bad);
}

// The literal is split after \x03 because a, b and c are hex digits and would be read as part of
// that escape. The length 8 is passed because the zero bytes would otherwise end the string after
// the tag.
TEST(UniqueId, IsSha256OfTheEnvelopeFoldedBigEndianInDecimal) {
  // Built by hand from the documented layout: tag 1, length 3, "abc".
  const std::string envelope(
      "\x01\x00\x00\x00\x03"
      "abc",
      8);
  const auto digest = lumora::crypto::Sha256(envelope);
  std::uint64_t expected = 0;
  // The first six digest bytes are read as one big-endian number: bytes 1 and 2 alone would give 1
  // * 256 + 2 = 258.
  for (int i = 0; i < 6; ++i)
    expected = expected * 256 + digest[i];
  EXPECT_EQ(Utilities::GenerateUniqueId(std::string("abc")), std::to_string(expected));
}

// Six bytes hold at most 2^48 - 1 = 281474976710655, which has 15 digits. The inputs are fixed, so
// the check for 2000 distinct ids gives the same result on every run.
TEST(UniqueId, IsStableDecimalOfAtMostFifteenDigitsWithoutLeadingZeros) {
  std::set<std::string> ids;
  for (int i = 0; i < 2000; ++i) {
    const std::string value = "https://127.0.0.1/video/" + std::to_string(i) + ".mp4";
    const std::string id = Utilities::GenerateUniqueId(value);
    ASSERT_EQ(id, Utilities::GenerateUniqueId(value));
    ASSERT_FALSE(id.empty());
    ASSERT_LE(id.size(), 15u) << id;
    ASSERT_TRUE(id == "0" || id[0] != '0') << id;
    ASSERT_EQ(id.find_first_not_of("0123456789"), std::string::npos) << id;
    ids.insert(id);
  }
  EXPECT_EQ(ids.size(), 2000u);
}

TEST(Md5CheckSum, IsThirtyTwoUpperCaseHexDigitsOfTheEnvelope) {
  // Across 200 sums a byte below 16 is practically certain to occur, so a lost leading zero would
  // show up as a text shorter than 32 digits.
  for (int i = 0; i < 200; ++i) {
    const Guid guid = Guid::NewGuid();
    const std::string sum = Utilities::GetMD5CheckSum(guid);
    ASSERT_EQ(sum.size(), 32u);
    ASSERT_EQ(sum.find_first_not_of("0123456789ABCDEF"), std::string::npos) << sum;
  }
  std::string expected =
      lumora::crypto::Md5Hex(Text(Utilities::ObjectToByteArray(std::string("x"))));
  // Upper-casing makes the comparison independent of the case Md5Hex returns. The cast to unsigned
  // char is needed because toupper is undefined for negative values.
  for (char& c : expected)
    c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  EXPECT_EQ(Utilities::GetMD5CheckSum(std::string("x")), expected);
}

TEST(GuidText, ParsesWhatItPrintsAndRejectsOtherText) {
  const Guid guid = Guid::NewGuid();
  ASSERT_EQ(Guid::Parse(guid.ToString()), guid);
  EXPECT_TRUE(lumora::crypto::IsGuidText(guid.ToString()));
  // The fourth text has the full 36 characters but no dashes, and the last has the right shape but
  // a "g", so neither length nor layout alone is enough.
  for (const char* bad :
       {"", "0123", "01234567-89ab-cdef-0123-45678", "0123456789abcdef0123456789abcdef0123",
        "0123456g-89ab-cdef-0123-456789abcdef"})
    EXPECT_FALSE(Guid::Parse(bad)) << bad;
}

struct Record {
  std::string Name;
  std::vector<std::string> Items;
  // The visitor receives each field's JSON name with a reference to the field, so the same list
  // can serve reading and writing. A field left out here would not take part in either.
  template <typename V>
  void Fields(V& v) {
    v("Name", Name);
    v("Items", Items);
  }
};

TEST(Clone, CopyOfARecordListSharesNothing) {
  std::vector<Record> original{{"a", {"1", "2"}}, {"b", {}}};
  auto copy = Utilities::Clone(original);
  // Changes the copy at three depths: an inner list, a field and the outer list. The original must
  // show none of them.
  copy[0].Items.push_back("3");
  copy[1].Name = "changed";
  copy.pop_back();
  ASSERT_EQ(original.size(), 2u);
  EXPECT_EQ(original[0].Items, (std::vector<std::string>{"1", "2"}));
  EXPECT_EQ(original[1].Name, "b");
}

class SaveFile : public ::testing::Test {
 protected:
  std::string SavePathOf(const std::string& key) const { return Utilities::FilePathOf(key); }
  // Fetches the store on each call instead of keeping a reference, which would not survive closing
  // and reopening the shared store.
  PreferenceStore& Prefs() { return PreferenceStore::Shared(); }
  lumora::test::AppStorage storage_;
};

TEST_F(SaveFile, RoundTripsInBothFormsUnderTheDocumentedNames) {
  EXPECT_EQ(Utilities::SavePath(), storage_.DataDir() + "/Save");
  EXPECT_EQ(SavePathOf("Lumora"), storage_.DataDir() + "/Save/Lumora.lumora");
  // The second pass saves an empty text over the first one's files, so empty content must load as
  // present and not as absent.
  for (const std::string& text :
       {std::string("{\"FavVideoList\":[\"\xE2\x98\x85\"]}"), std::string()}) {
    auto readable = Utilities::SaveJson(text, "Plain", ESaveTypes::Readable);
    ASSERT_TRUE(readable) << readable.message();
    EXPECT_EQ(*readable, text);
    EXPECT_EQ(FileContent(SavePathOf("Plain")), text);
    EXPECT_EQ(Utilities::LoadJsonData("Plain", ESaveTypes::Readable), text);

    // For this form SaveJson returns the Base64 text, without the outer envelope that the file
    // adds.
    auto wrapped = Utilities::SaveJson(text, "Lumora", ESaveTypes::Unreadable);
    ASSERT_TRUE(wrapped) << wrapped.message();
    // The file is the Base64 text in an envelope; the Base64 text is the text's envelope.
    const std::string file = FileContent(SavePathOf("Lumora"));
    EXPECT_EQ(file, Text(Utilities::ObjectToByteArray(*wrapped)));
    EXPECT_EQ(lumora::crypto::Base64Decode(*wrapped).value(),
              Text(Utilities::ObjectToByteArray(text)));
    EXPECT_EQ(Utilities::LoadJsonData("Lumora", ESaveTypes::Unreadable), text);

    // The digest id is the unique id of the file's MD5 bytes.
    const std::string md5 = lumora::crypto::Md5Hex(file);
    Bytes md5Bytes;
    // Each pair of hex digits becomes one byte, for example "0a" gives 10. The id is taken over
    // these 16 bytes, not over the 32-character text.
    for (size_t i = 0; i < md5.size(); i += 2)
      md5Bytes.push_back(static_cast<std::uint8_t>(std::stoi(md5.substr(i, 2), nullptr, 16)));
    EXPECT_EQ(Prefs().GetString("LumoraMD5"), Utilities::GenerateUniqueId(md5Bytes));
  }
}

// Nothing such as a time or a random value may enter the file, or the digest of an unchanged
// record would differ from save to save.
TEST_F(SaveFile, SameTextTwiceGivesTheSameBytesAndDigest) {
  for (ESaveTypes form : kForms) {
    ASSERT_TRUE(Utilities::SaveJson("{\"x\":1}", "Twice", form));
    const std::string first = FileContent(SavePathOf("Twice"));
    const std::string firstId = Prefs().GetString("TwiceMD5");
    ASSERT_TRUE(Utilities::SaveJson("{\"x\":1}", "Twice", form));
    EXPECT_EQ(FileContent(SavePathOf("Twice")), first);
    EXPECT_EQ(Prefs().GetString("TwiceMD5"), firstId);
  }
}

TEST_F(SaveFile, ShorterTextOverLongerLeavesNothingOfTheOld) {
  for (ESaveTypes form : kForms) {
    ASSERT_TRUE(Utilities::SaveJson(std::string(5000, 'L'), "Shrink", form));
    ASSERT_TRUE(Utilities::SaveJson("{}", "Shrink", form));
    EXPECT_EQ(Utilities::LoadJsonData("Shrink", form), "{}");
    // In the Unreadable form "{}" becomes a 7-byte envelope, then 12 Base64 characters, then a
    // 17-byte file.
    const std::string expected =
        form == ESaveTypes::Readable
            ? std::string("{}")
            : Text(Utilities::ObjectToByteArray(
                  lumora::crypto::Base64Encode(Utilities::ObjectToByteArray(std::string("{}")))));
    EXPECT_EQ(FileContent(SavePathOf("Shrink")), expected);
  }
}

TEST_F(SaveFile, ChangedFileOrLostDigestLoadsAsAbsent) {
  struct Damage {
    const char* name;
    // A plain function pointer is enough because the lambdas below capture nothing; file and store
    // are handed in.
    void (*apply)(const std::string& path, PreferenceStore& prefs);
  };
  const Damage damages[] = {
      {"digest key deleted",
       [](const std::string&, PreferenceStore& p) { (void)p.Delete("DamagedMD5"); }},
      {"store cleared", [](const std::string&, PreferenceStore& p) { (void)p.DeleteAll(); }},
      {"one byte changed",
       [](const std::string& path, PreferenceStore&) {
         std::string content = files::ReadFile(path).value();
         // XOR with 1 always changes the byte, whereas writing a fixed value could happen to match
         // the old one.
         content[content.size() / 2] ^= 0x01;
         ASSERT_TRUE(files::WriteFileAtomic(path, content));
       }},
      {"file truncated",
       [](const std::string& path, PreferenceStore&) {
         std::string content = files::ReadFile(path).value();
         ASSERT_TRUE(files::WriteFileAtomic(path, content.substr(0, content.size() - 1)));
       }},
      {"digest of another file",
       [](const std::string&, PreferenceStore& p) {
         (void)p.SetString("DamagedMD5", Utilities::GenerateUniqueId(std::string("other")));
       }},
  };
  for (ESaveTypes form : kForms) {
    for (const Damage& damage : damages) {
      // Each damage starts from a fresh save that is shown to load, so the refusal afterwards is
      // due to that damage.
      ASSERT_TRUE(Utilities::SaveJson("{\"Autoplay\":false}", "Damaged", form));
      ASSERT_TRUE(Utilities::LoadJsonData("Damaged", form));
      damage.apply(SavePathOf("Damaged"), Prefs());
      EXPECT_FALSE(Utilities::LoadJsonData("Damaged", form))
          << damage.name << " form " << static_cast<int>(form);
    }
  }
  // Loading in the other form than the file was saved in fails the decoding.
  ASSERT_TRUE(Utilities::SaveJson("plain text", "Mixed", ESaveTypes::Readable));
  EXPECT_FALSE(Utilities::LoadJsonData("Mixed", ESaveTypes::Unreadable));
}

TEST_F(SaveFile, LoadingCreatesNothingAndSavingCreatesTheDirectories) {
  const std::string location = storage_.DataDir() + "/Save/Data/deeper";
  // Both loads must report absent without creating the save directory as a side effect.
  EXPECT_FALSE(Utilities::LoadJsonData("123", ESaveTypes::Unreadable, location, ".json"));
  EXPECT_FALSE(Utilities::LoadJsonData("Lumora", ESaveTypes::Unreadable));
  EXPECT_FALSE(files::Exists(storage_.DataDir() + "/Save"));

  ASSERT_TRUE(Utilities::SaveJson("[]", "123", ESaveTypes::Unreadable, location, ".json"));
  EXPECT_TRUE(files::Exists(location + "/123.json"));
  // The digest key is built from the file key alone; the directory and the extension do not enter
  // it.
  EXPECT_TRUE(Prefs().Has("123MD5"));
  EXPECT_EQ(Utilities::LoadJsonData("123", ESaveTypes::Unreadable, location, ".json"), "[]");
  // The directory exists now, but not this key's file.
  EXPECT_FALSE(Utilities::LoadJsonData("124", ESaveTypes::Unreadable, location, ".json"));
}

// An unknown form counts as a successful save with an empty result, not as an error, so the file
// and the digest have to be checked separately.
TEST_F(SaveFile, AnUnknownFormWritesNothing) {
  const auto other = static_cast<ESaveTypes>(2);
  auto saved = Utilities::SaveJson("{}", "Other", other);
  ASSERT_TRUE(saved);
  EXPECT_EQ(*saved, "");
  EXPECT_FALSE(files::Exists(SavePathOf("Other")));
  EXPECT_FALSE(Prefs().Has("OtherMD5"));
  // A real file with a valid digest now exists, so the failed load below comes from the form and
  // not from a missing file.
  ASSERT_TRUE(Utilities::SaveJson("{}", "Other", ESaveTypes::Readable));
  EXPECT_FALSE(Utilities::LoadJsonData("Other", other));
}

// The states a kill can leave inside a save, made by hand: the second id written but the
// file not yet renamed, and the file renamed but the ids not yet switched.
TEST_F(SaveFile, EitherIdOfAnInterruptedSaveIsAccepted) {
  // Saved first just to learn the id of "new". Equal text gives an equal id, so it stays usable
  // after "old" has replaced the file.
  ASSERT_TRUE(Utilities::SaveJson("new", "Cut", ESaveTypes::Unreadable));
  const std::string newId = Prefs().GetString("CutMD5");
  ASSERT_TRUE(Utilities::SaveJson("old", "Cut", ESaveTypes::Unreadable));
  const std::string oldId = Prefs().GetString("CutMD5");
  ASSERT_NE(newId, oldId);
  EXPECT_FALSE(Prefs().Has("CutMD5Pending"));

  // Killed before the rename: the old file and its id stand; the stale second id goes.
  ASSERT_TRUE(Prefs().SetString("CutMD5Pending", newId));
  EXPECT_EQ(Utilities::LoadJsonData("Cut", ESaveTypes::Unreadable), "old");
  EXPECT_FALSE(Prefs().Has("CutMD5Pending"));

  // Killed after the rename: the new file loads through the second id, which then
  // becomes the digest id.
  ASSERT_TRUE(Utilities::SaveJson("new", "Cut", ESaveTypes::Unreadable));
  // The save above completed and recorded newId, so the old id is put back to recreate the moment
  // before the switch.
  ASSERT_TRUE(Prefs().SetString("CutMD5", oldId));
  ASSERT_TRUE(Prefs().SetString("CutMD5Pending", newId));
  EXPECT_EQ(Utilities::LoadJsonData("Cut", ESaveTypes::Unreadable), "new");
  EXPECT_EQ(Prefs().GetString("CutMD5"), newId);
  EXPECT_FALSE(Prefs().Has("CutMD5Pending"));
}

TEST_F(SaveFile, AFullDiskFailsTheSaveAndKeepsThePreviousFileLoadable) {
  // The text of 200 KiB cannot fit on 64 KiB. The preference store lies outside this disk, so
  // digest ids can still be written and removed while the file write fails.
  lumora::test::SmallTmpfs disk(64 * 1024);
  if (!disk.Mounted()) GTEST_SKIP() << disk.Why();
  ASSERT_TRUE(Utilities::SaveJson("{\"kept\":true}", "Full", ESaveTypes::Unreadable, disk.Path()));
  auto saved = Utilities::SaveJson(std::string(200 * 1024, 'x'), "Full", ESaveTypes::Unreadable,
                                   disk.Path());
  ASSERT_FALSE(saved);
  EXPECT_NE(saved.message().find("disk full"), std::string::npos) << saved.message();
  EXPECT_EQ(Utilities::LoadJsonData("Full", ESaveTypes::Unreadable, disk.Path()),
            "{\"kept\":true}");
  // The failed save must take back its second id, and the listing below shows that it leaves no
  // temporary file either.
  EXPECT_FALSE(Prefs().Has("FullMD5Pending"));
  auto names = files::ListDirectory(disk.Path());
  ASSERT_TRUE(names);
  EXPECT_EQ(*names, std::vector<std::string>{"Full.lumora"});
}

TEST_F(SaveFile, TypedLoadGivesAbsentForTextThatIsNotTheRecord) {
  ASSERT_TRUE(
      Utilities::SaveJson("{\"Name\":\"n\",\"Items\":[\"a\"]}", "Rec", ESaveTypes::Unreadable));
  auto record = Utilities::LoadJsonData<Record>("Rec", ESaveTypes::Unreadable);
  ASSERT_TRUE(record);
  EXPECT_EQ(record->Name, "n");
  EXPECT_EQ(record->Items, std::vector<std::string>{"a"});
  // These texts are saved properly and pass the digest check, so it is the parsing that gives
  // absent. "[1,2]" is valid JSON but not an object.
  for (const char* bad : {"not json", "[1,2]", "{\"Name\":"}) {
    ASSERT_TRUE(Utilities::SaveJson(bad, "Rec", ESaveTypes::Unreadable));
    EXPECT_FALSE(Utilities::LoadJsonData<Record>("Rec", ESaveTypes::Unreadable)) << bad;
  }
  EXPECT_FALSE(Utilities::LoadJsonData<Record>("Missing", ESaveTypes::Unreadable));
}

TEST_F(SaveFile, ReadableLoadLogsThePathAndSkipsAByteOrderMark) {
  ASSERT_TRUE(Utilities::SaveJson("\xEF\xBB\xBF{}", "Bom", ESaveTypes::Readable));
  // Capturing starts after the save, so the path found in the log was written by the load.
  lumora::ScopedLogCapture log;
  EXPECT_EQ(Utilities::LoadJsonData("Bom", ESaveTypes::Readable), "{}");
  EXPECT_TRUE(log->Contains("saveFilePath" + SavePathOf("Bom")));
}

}  // namespace
