/*
 * Checks the property list reader from two sides: parsePropertyList on bytes in memory and
 * readPropertyList on files. Most good input comes from libplist, which writes one sample tree as
 * XML or binary; shapes such as very deep nesting are put together by hand. Refused input must
 * give one exact error, which keeps malformed bytes apart from those over the size cap, and from
 * files that are missing, not regular, open to other writers or denied. Each test builds its own
 * data and shares no state with the others.
 */
#include "platform/PropertyList.h"

#include "testing/ChildProcess.h"
#include "testing/TempDir.h"

#include <cstdlib>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <plist/plist.h>
#include <random>
#include <sys/stat.h>
#include <unistd.h>

namespace korvane::platform::property_list_test {
namespace {

using Kind = PropertyListValue::Kind;

enum class Format { xml, binary };

// Serialises a libplist tree, then frees it.
std::string serialise(plist_t root, Format format)
{
    // libplist allocates the buffer and sets the length. The copy goes by that length because a
    // binary list holds NUL bytes.
    char* bytes = nullptr;
    std::uint32_t length = 0;
    if (format == Format::xml) {
        plist_to_xml(root, &bytes, &length);
    } else {
        plist_to_bin(root, &bytes, &length);
    }
    std::string result(bytes, length);
    std::free(bytes);
    // Frees the children as well, so a tree can be serialised only once and callers build a new
    // one for each call.
    plist_free(root);
    return result;
}

// An Info.plist-like dictionary with one value of every kind.
plist_t sampleDictionary()
{
    // Each item set or appended below then belongs to its container, so freeing the root frees
    // them all.
    plist_t root = plist_new_dict();
    plist_dict_set_item(root, "CFBundleName", plist_new_string("Préview"));
    // Stored as the unsigned pattern 2^64 - 42, which is 18446744073709551574; the test expects
    // -42 back from both formats.
    plist_dict_set_item(root, "Count", plist_new_uint(static_cast<std::uint64_t>(-42)));
    // Above 4294967295, so a reader that kept 32 bits would lose part of it.
    plist_dict_set_item(root, "Big", plist_new_uint(5'000'000'000ULL));
    plist_dict_set_item(root, "Ratio", plist_new_real(0.25));
    plist_dict_set_item(root, "Enabled", plist_new_bool(1));
    // 2001-01-01 plus one day.
    plist_dict_set_item(root, "When", plist_new_date(86400, 0));
    // The length is passed because the data begins with a NUL, where a C string would end.
    plist_dict_set_item(root, "Blob", plist_new_data("\x00\x01\xff", 3));
    plist_t list = plist_new_array();
    plist_array_append_item(list, plist_new_string("a"));
    plist_t inner = plist_new_dict();
    plist_dict_set_item(inner, "k", plist_new_bool(0));
    plist_array_append_item(list, inner);
    plist_dict_set_item(root, "List", list);
    return root;
}

// A binary list of `depth` nested arrays, each holding `fanout` references to
// the next one (so with fanout 2 the tree it stands for doubles per level).
std::string nestedBinaryArrays(std::uint32_t depth, unsigned fanout)
{
    // The layout is the 8-byte header, the arrays, the table of their offsets and a 32-byte
    // trailer. The arrays are numbered 0 to depth, and the number is the index into the table.
    // With fanout 1 each array but the last takes 5 bytes, so they start at 8, 13, 18 and so on.
    std::string bytes = "bplist00";
    auto put32 = [&bytes](std::uint32_t value) {
        for (int shift = 24; shift >= 0; shift -= 8) {
            bytes.push_back(static_cast<char>((value >> shift) & 0xFF));
        }
    };
    std::vector<std::uint32_t> offsets;
    for (std::uint32_t i = 0; i < depth; ++i) {
        offsets.push_back(static_cast<std::uint32_t>(bytes.size()));
        // The high half of the byte marks an array and the low half is its count, so a fanout of 1
        // gives 0xA1. The fanout must stay below 15, a value that announces a longer count in the
        // bytes after it.
        bytes.push_back(static_cast<char>(0xA0 | fanout));
        for (unsigned k = 0; k < fanout; ++k) {
            // The references of one array all name the next one, so the bytes grow with depth
            // times fanout, but the tree with fanout to the power of depth.
            put32(i + 1);
        }
    }
    offsets.push_back(static_cast<std::uint32_t>(bytes.size()));
    bytes.push_back(static_cast<char>(0xA0)); // the innermost, empty array
    const auto tableOffset = static_cast<std::uint32_t>(bytes.size());
    for (std::uint32_t offset : offsets) {
        put32(offset);
    }
    // The trailer is six zero bytes, two widths, then the number of objects, the root's number and
    // the table's offset at 8 bytes each: 6 + 2 + 24 = 32. Both widths must match put32.
    // References of two bytes could not number the 500,001 arrays of the deepest case.
    bytes.append(6, '\0');
    bytes.push_back(4); // offset width
    bytes.push_back(4); // reference width
    auto put64 = [&](std::uint64_t value) {
        for (int shift = 56; shift >= 0; shift -= 8) {
            bytes.push_back(static_cast<char>((value >> shift) & 0xFF));
        }
    };
    put64(offsets.size());
    put64(0);
    put64(tableOffset);
    return bytes;
}

std::string nestedXmlArrays(std::size_t depth)
{
    std::string text = "<?xml version=\"1.0\"?><plist version=\"1.0\">";
    for (std::size_t i = 0; i < depth; ++i) {
        text += "<array>";
    }
    for (std::size_t i = 0; i < depth; ++i) {
        text += "</array>";
    }
    return text + "</plist>";
}

TEST(PropertyListTest, readsEveryKindFromXmlAndBinary)
{
    for (Format format : {Format::xml, Format::binary}) {
        SCOPED_TRACE(format == Format::xml ? "xml" : "binary");
        const auto parsed = parsePropertyList(serialise(sampleDictionary(), format));
        ASSERT_TRUE(parsed.has_value());
        const PropertyListValue& root = *parsed;
        EXPECT_EQ(root.kind(), Kind::dictionary);
        EXPECT_EQ(root.stringFor("CFBundleName"), "Préview");
        EXPECT_EQ(root.find("Count")->integerValue(), -42);
        EXPECT_EQ(root.find("Big")->integerValue(), 5'000'000'000LL);
        EXPECT_EQ(root.find("Ratio")->realValue(), 0.25);
        EXPECT_EQ(root.find("Enabled")->booleanValue(), true);
        // 978307200 is 2001-01-01 in seconds since 1970. libplist was given seconds since 2001, so
        // the 86400 has to come back with that added.
        EXPECT_EQ(root.find("When")->dateValue(),
                  Date::fromSecondsSince1970(978307200.0 + 86400.0));
        EXPECT_EQ(root.find("Blob")->dataValue(), std::string("\x00\x01\xff", 3));
        const auto* list = root.find("List")->arrayValue();
        ASSERT_NE(list, nullptr);
        ASSERT_EQ(list->size(), 2u);
        EXPECT_EQ((*list)[0].stringValue(), "a");
        EXPECT_EQ((*list)[1].find("k")->booleanValue(), false);

        // Asking for another kind gives nothing rather than a conversion.
        EXPECT_EQ(root.stringFor("Count"), std::nullopt);
        // The sample passes 1 for it, yet a boolean does not read as an integer. Below, a missing
        // key and a lookup in an array both give null.
        EXPECT_EQ(root.find("Enabled")->integerValue(), std::nullopt);
        EXPECT_EQ(root.find("Missing"), nullptr);
        EXPECT_EQ(root.find("List")->find("a"), nullptr);
        EXPECT_EQ(root.find("List")->dictionaryValue(), nullptr);
    }
    // Both encodings of one tree read as equal values.
    EXPECT_EQ(parsePropertyList(serialise(sampleDictionary(), Format::xml)),
              parsePropertyList(serialise(sampleDictionary(), Format::binary)));
}

TEST(PropertyListTest, refusesInputThatIsNotAPropertyListOrPassesTheLimits)
{
    const std::string binary = serialise(sampleDictionary(), Format::binary);
    const std::string xml = serialise(sampleDictionary(), Format::xml);
    struct Case {
        const char* name;
        std::string bytes;
        PropertyListError expected;
    };
    // The trailer is found from the end, so cutting off five bytes shifts all its fields. The
    // half-million case takes about 4.5 MB and has to stay under the default size cap, or the
    // answer would be tooLarge. The case of shared references takes only 565 bytes, so the size
    // cap does not catch it; what counts there is the number of values it stands for.
    const Case cases[] = {
        {"empty", "", PropertyListError::malformed},
        {"plain text", "hello, world", PropertyListError::malformed},
        {"JSON", R"({"CFBundleName": "x"})", PropertyListError::malformed},
        {"binary cut short", binary.substr(0, binary.size() - 5), PropertyListError::malformed},
        {"binary header only", "bplist00", PropertyListError::malformed},
        {"XML cut short", xml.substr(0, xml.size() / 2), PropertyListError::malformed},
        {"XML nested past the limit", nestedXmlArrays(513), PropertyListError::malformed},
        {"binary nested past the limit", nestedBinaryArrays(600, 1), PropertyListError::malformed},
        // Nested far enough to overflow libplist's recursion if it got to parse it.
        {"binary nested half a million deep", nestedBinaryArrays(500'000, 1),
         PropertyListError::malformed},
        // 40 levels of two references each stand for 2^40 values.
        {"binary shared references expanding", nestedBinaryArrays(40, 2),
         PropertyListError::malformed},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto parsed = parsePropertyList(c.bytes);
        ASSERT_FALSE(parsed.has_value());
        EXPECT_EQ(parsed.error(), c.expected);
    }

    // The accepted side of the limits. For XML the border is exact: 512 arrays pass and 513 are
    // refused. For binary, 500 pass and 600 are refused.
    EXPECT_TRUE(parsePropertyList(nestedXmlArrays(512)).has_value());
    EXPECT_TRUE(parsePropertyList(nestedBinaryArrays(500, 1)).has_value());
    // Sharing is not refused as such: 12 levels of two references stand for 4096 copies of the
    // innermost array, 8191 arrays in all.
    EXPECT_TRUE(parsePropertyList(nestedBinaryArrays(12, 2)).has_value());
    // The cap is one byte under the length and answers with its own error, although the list is
    // well formed.
    EXPECT_EQ(parsePropertyList(xml, PropertyListLimits{.maximumBytes = xml.size() - 1}).error(),
              PropertyListError::tooLarge);
}

// Puts the body unchanged into the usual frame, so that the body alone decides whether the list is
// read.
std::string xmlDocument(const std::string& body)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
           "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
           "<plist version=\"1.0\">" +
           body + "</plist>\n";
}

// Every scalar's text is read exactly or the whole list is refused: a damaged
// value never reads as some other value.
TEST(PropertyListTest, xmlScalarsWhoseTextIsNotExactlyOfTheirKindAreErrors)
{
    // Some cases lie just past a border: 18446744073709551616 is 2^64, one more than 64 bits hold,
    // and -9223372036854775809 is one below INT64_MIN. 1e999 is too large for a double. In QR==
    // the letters stand for 010000 and 010001: the first eight bits make 01000001, an A, and the
    // 0001 left over is not zero, whereas QQ== would leave 0000. QUK= likewise gives AB and leaves
    // 10. QUJDR ends in a single letter, whose six bits are too few for a byte.
    const std::string refused[] = {
        "<integer>99999999999999999999999</integer>",
        "<integer>-99999999999999999999999</integer>",
        "<integer>18446744073709551616</integer>",
        "<integer>-9223372036854775809</integer>",
        "<integer>12abc</integer>",
        "<integer>1 2</integer>",
        "<integer>+-1</integer>",
        "<integer>0x</integer>",
        "<integer>1.0</integer>",
        "<integer></integer>",
        "<integer/>",
        "<integer>  </integer>",
        "<integer>\n</integer>",
        // A writer signs only a negative number and writes hexadecimal only
        // for a bit pattern, never signed; white space goes around a number,
        // never into it.
        "<integer>+12</integer>",
        "<integer>-0x1</integer>",
        "<integer>+0x1</integer>",
        "<integer>- 12</integer>",
        "<integer>\v12</integer>",
        "<integer>&#160;12</integer>",
        "<real>1. 5</real>",
        "<date>2024-01-01 T00:00:00Z</date>",
        "<real>abc</real>",
        "<real>1e999</real>",
        "<real>-1e999</real>",
        "<real>nan</real>",
        "<real>inf</real>",
        "<real>-infinity</real>",
        "<real>0x1p3</real>",
        "<real>1.5x</real>",
        "<real>1e</real>",
        "<real>+-1</real>",
        "<real>--1</real>",
        "<real>.</real>",
        "<real></real>",
        "<date>garbage</date>",
        "<date>2024-13-45T99:99:99Z</date>",
        "<date>2023-02-29T00:00:00Z</date>",
        "<date>2024-04-31T00:00:00Z</date>",
        "<date>2024-01-01T24:00:00Z</date>",
        "<date>2024-01-01T00:60:00Z</date>",
        "<date>2024-01-01T00:00:60Z</date>",
        "<date>2024-00-10T00:00:00Z</date>",
        "<date>2024-01-01T00:00:00</date>",
        "<date>2024-01-01T00:00:00Zjunk</date>",
        "<date></date>",
        "<data>!!!!</data>",
        "<data>QUJD=RA==</data>",
        "<data>QUJDR</data>",
        "<data>QQ===</data>",
        // Bits past the last whole byte that an encoder leaves zero.
        "<data>QR==</data>",
        "<data>QUK=</data>",
        "<data>QUJDRB</data>",
        "<true>x</true>",
        "<false>0</false>",
        "<true><string/></true>",
        // A boolean is an empty element: nothing between its tags.
        "<false> </false>",
        "<true>\n</true>",
        // Text that is not UTF-8 names no character: a byte of Latin-1, a
        // sequence cut short, an overlong form, a surrogate.
        "<string>caf\xE9</string>",
        "<string>\xC3</string>",
        "<string>\xC0\xAF</string>",
        "<string>\xED\xA0\x80</string>",
        "<dict><key>\xFF</key><true/></dict>",
        "<string>a<b/></string>",
        "<string>&nosuch;</string>",
        "<string>&#0;</string>",
        "<string>a&#x0;b</string>",
        "<string>a</strin>",
        "<dict><key>a</key></dict>",
        "<dict><string>a</string><string>b</string></dict>",
        "<dict>text<key>a</key><true/></dict>",
        "<array>text</array>",
        "<array><true/></dict>",
        "<unknown/>",
        "<key>a</key>",
    };
    for (const std::string& body : refused) {
        SCOPED_TRACE(body);
        const auto parsed = parsePropertyList(xmlDocument(body));
        // The message is evaluated only when the assertion fails, which is just when there is a
        // value to take the kind of.
        ASSERT_FALSE(parsed.has_value()) << "read as kind " << static_cast<int>(parsed->kind());
        EXPECT_EQ(parsed.error(), PropertyListError::malformed);
    }

    // A NUL anywhere: written into the text (XML allows none), or inside a
    // binary list's text, which libplist would cut short ("a<NUL>c" as "a").
    EXPECT_EQ(parsePropertyList(xmlDocument(std::string("<string>a\0b</string>", 20))).error(),
              PropertyListError::malformed);
    // plist_new_string takes a C string, which a NUL would end, so the list is written with abc
    // and changed afterwards.
    plist_t withNul = plist_new_dict();
    plist_dict_set_item(withNul, "path", plist_new_string("abc"));
    std::string binary = serialise(withNul, Format::binary);
    // S is the byte 0x53: the 5 marks ASCII text and the 3 is its length.
    const std::size_t text = binary.find("Sabc"); // ASCII text of three characters
    ASSERT_NE(text, std::string::npos);
    EXPECT_EQ(parsePropertyList(binary)->stringFor("path"), "abc");
    // The marker is at text and the a at text + 1, so this overwrites the b. The stored length
    // stays 3 and no offset moves, which leaves the NUL as the one difference from the list that
    // was just read.
    binary[text + 2] = '\0';
    const auto parsed = parsePropertyList(binary);
    ASSERT_FALSE(parsed.has_value()) << parsed->stringFor("path").value_or("?");
    EXPECT_EQ(parsed.error(), PropertyListError::malformed);
}

TEST(PropertyListTest, xmlScalarsInEveryAcceptedFormReadExactly)
{
    struct Case {
        std::string body;
        PropertyListValue expected;
    };
    const auto date = [](double seconds) {
        return PropertyListValue::date(Date::fromSecondsSince1970(seconds));
    };
    // Several values show a rule. 010 is decimal ten, not octal eight, and 18446744073709551615 is
    // taken as a 64-bit pattern and gives -1. 2100 is no leap year, so its March 1 comes 59 days
    // after January 1: 4102444800 + 59 * 86400 = 4107542400. QUJDRA lacks its padding but leaves
    // only zero bits, unlike QUJDRB, which is refused. A comment vanishes from text, while CDATA
    // keeps its markup literally. Of two equal keys the later wins, so k is 2.
    const Case cases[] = {
        {"<integer>0</integer>", PropertyListValue::integer(0)},
        {"<integer>-42</integer>", PropertyListValue::integer(-42)},
        {"<integer>-0</integer>", PropertyListValue::integer(0)},
        {"<integer>010</integer>", PropertyListValue::integer(10)},
        {"<integer>0x1F</integer>", PropertyListValue::integer(31)},
        {"<integer>0X10</integer>", PropertyListValue::integer(16)},
        {"<integer>9223372036854775807</integer>", PropertyListValue::integer(INT64_MAX)},
        {"<integer>-9223372036854775808</integer>", PropertyListValue::integer(INT64_MIN)},
        {"<integer>18446744073709551615</integer>", PropertyListValue::integer(-1)},
        // As a writer that puts each text on its own line leaves them.
        {"<integer>\n\t\t12\n\t</integer>", PropertyListValue::integer(12)},
        {"<integer>12\r\n</integer>", PropertyListValue::integer(12)},
        {"<real>0.25</real>", PropertyListValue::real(0.25)},
        {"<real>-1.5e3</real>", PropertyListValue::real(-1500)},
        {"<real>+.5</real>", PropertyListValue::real(0.5)},
        {"<real>3.</real>", PropertyListValue::real(3)},
        {"<real>7</real>", PropertyListValue::real(7)},
        {"<real> 1.5\n</real>", PropertyListValue::real(1.5)},
        {"<date>2001-01-01T00:00:00Z</date>", date(978307200)},
        {"<date>1970-01-01T00:00:00Z</date>", date(0)},
        {"<date>\n2001-01-01T00:00:00Z\n</date>", date(978307200)},
        {"<date>2024-02-29T23:59:59Z</date>", date(1709251199)},
        {"<date>2100-03-01T00:00:00Z</date>", date(4107542400)},
        {"<date>1900-01-01T00:00:00Z</date>", date(-2208988800)},
        {"<data>QUJD</data>", PropertyListValue::data("ABC")},
        {"<data>\n\tQUJ\n\tDRA==\n</data>", PropertyListValue::data("ABCD")},
        {"<data>QUJDRA</data>", PropertyListValue::data("ABCD")},
        {"<data></data>", PropertyListValue::data("")},
        {"<data/>", PropertyListValue::data("")},
        {"<true/>", PropertyListValue::boolean(true)},
        {"<false/>", PropertyListValue::boolean(false)},
        // The canonical form of an empty element.
        {"<true></true>", PropertyListValue::boolean(true)},
        {"<false></false>", PropertyListValue::boolean(false)},
        {"<string/>", PropertyListValue::string("")},
        {"<string> a &amp; b &lt;c&gt; &quot;&apos; &#233;&#x1F600;</string>",
         PropertyListValue::string(" a & b <c> \"' \xC3\xA9\xF0\x9F\x98\x80")},
        {"<string>a<!-- note -->  <![CDATA[<b>&amp;]]></string>",
         PropertyListValue::string("a  <b>&amp;")},
        {"<dict>\n <!-- c --> <key>k</key> <integer>1</integer> <key>k</key><integer>2</integer>"
         "<key/><array/></dict>",
         PropertyListValue::dictionary(
             {{"k", PropertyListValue::integer(2)}, {"", PropertyListValue::array({})}})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.body);
        const auto parsed = parsePropertyList(xmlDocument(c.body));
        ASSERT_TRUE(parsed.has_value());
        EXPECT_EQ(*parsed, c.expected);
    }
    // The root may also stand without <plist> around it.
    EXPECT_EQ(parsePropertyList("<dict><key>a</key><true/></dict>"),
              PropertyListValue::dictionary({{"a", PropertyListValue::boolean(true)}}));
    // A UTF-8 byte order mark may come first, and the XML declaration and the version may be left
    // out.
    EXPECT_EQ(parsePropertyList("\xEF\xBB\xBF<plist><string>x</string></plist>"),
              PropertyListValue::string("x"));
}

TEST(PropertyListTest, refusesABinaryListWhoseArrayContainsItself)
{
    // One array whose only element is itself.
    std::string bytes = "bplist00";
    bytes += "\xA1\x00"; // object 0 at offset 8: array of one, reference 0
    const char tail[] = {8, 0, 0, 0, 0, 0, 0, 1, 1, 0, 0, 0, 0, 0, 0, 0, 1,
                         0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 10};
    bytes.append(tail, sizeof tail);
    const auto parsed = parsePropertyList(bytes);
    ASSERT_FALSE(parsed.has_value());
    EXPECT_EQ(parsed.error(), PropertyListError::malformed);
}

TEST(PropertyListTest, damagedBytesGiveAnErrorOrAValueNeverACrash)
{
    const std::string binary = serialise(sampleDictionary(), Format::binary);
    const std::string xml = serialise(sampleDictionary(), Format::xml);
    // The fixed seed gives the same damage in each run, so a crash can be repeated.
    std::mt19937 random(20240611);
    for (const std::string* original : {&binary, &xml}) {
        // The outcome of each parse is dropped: a change may hit a byte that leaves the list
        // readable, so a value is as right as an error. The test passes by reaching its end.
        for (int round = 0; round < 3000; ++round) {
            std::string damaged = *original;
            const int changes = 1 + static_cast<int>(random() % 4);
            for (int i = 0; i < changes; ++i) {
                damaged[random() % damaged.size()] = static_cast<char>(random() & 0xFF);
            }
            // About a quarter of the rounds also cut the bytes, to a length from 0 to one less
            // than the whole.
            if (random() % 4 == 0) {
                damaged.resize(random() % damaged.size());
            }
            (void)parsePropertyList(damaged);
        }
    }
}

TEST(PropertyListTest, readsOnlyRegularFilesAndRefusesLinksUnlessAsked)
{
    testing::TempDir dir;
    const auto info = dir.writeFile("Info.plist", serialise(sampleDictionary(), Format::binary));
    // The link leads to a list that reads well, so its refusal below is due to the link alone.
    std::filesystem::create_symlink(info, dir / "link.plist");
    dir.makeFolder("folder.plist");
    // Nothing writes to this pipe, so a reader that opened it in blocking mode would hang instead
    // of answering.
    ASSERT_EQ(::mkfifo((dir / "pipe.plist").c_str(), 0600), 0);
    // A sparse file: its size is over the cap but it has almost no blocks, so
    // a reader that read it whole first would still be fast; the cap must come
    // from the size alone.
    {
        const int fd = ::open((dir / "huge.plist").c_str(), O_CREAT | O_WRONLY, 0600);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::ftruncate(fd, 9 * 1024 * 1024), 0);
        ::close(fd);
    }

    ASSERT_TRUE(readPropertyList(info).has_value());
    EXPECT_EQ(readPropertyList(info)->stringFor("CFBundleName"), "Préview");

    struct Case {
        const char* name;
        std::string path;
        PropertyListReadOptions options;
        PropertyListError expected;
    };
    // Empty options keep the defaults: a link is not followed, and the size cap lies somewhere
    // under the 9 MiB of the sparse file. A missing file and a missing folder on the way give the
    // same error. The lowered cap of 16 bytes refuses the very file that was read above.
    const Case cases[] = {
        {"missing", dir / "missing.plist", {}, PropertyListError::notFound},
        {"missing folder on the way", dir / "nowhere/Info.plist", {}, PropertyListError::notFound},
        {"symbolic link", dir / "link.plist", {}, PropertyListError::notARegularFile},
        {"folder", dir / "folder.plist", {}, PropertyListError::notARegularFile},
        {"pipe", dir / "pipe.plist", {}, PropertyListError::notARegularFile},
        {"over the size cap", dir / "huge.plist", {}, PropertyListError::tooLarge},
        {"under a lowered cap",
         info,
         {.limits = {.maximumBytes = 16}},
         PropertyListError::tooLarge},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto read = readPropertyList(c.path, c.options);
        ASSERT_FALSE(read.has_value());
        EXPECT_EQ(read.error(), c.expected);
    }

    const auto followed = readPropertyList(dir / "link.plist", {.followsSymbolicLinks = true});
    ASSERT_TRUE(followed.has_value());
    EXPECT_EQ(followed->stringFor("CFBundleName"), "Préview");
}

TEST(PropertyListTest, aRequiredOwnerRefusesFilesOthersCouldHaveWritten)
{
    testing::TempDir dir;
    const auto info = dir.writeFile("Info.plist", serialise(sampleDictionary(), Format::xml));
    struct Case {
        const char* name;
        ::mode_t mode;
        // The owner the reader is told to require, not one set on the file. Giving a file away
        // takes privileges, so the last case asks for the next user ID instead.
        std::uint32_t owner;
        bool read;
    };
    // The write bits beyond the owner's decide: 0664 has the group's bit 020 and 0646 has the
    // others' bit 002. Being readable by everyone, as with 0644 and 0444, is accepted.
    const Case cases[] = {
        {"the owner's alone", 0644, ::geteuid(), true},
        {"read-only", 0444, ::geteuid(), true},
        {"writable by the group", 0664, ::geteuid(), false},
        {"writable by others", 0646, ::geteuid(), false},
        {"another owner's", 0644, ::geteuid() + 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(::chmod(info.c_str(), c.mode), 0);
        const auto read = readPropertyList(info, {.requiredOwner = c.owner});
        if (c.read) {
            EXPECT_TRUE(read.has_value());
        } else {
            EXPECT_EQ(read.error(), PropertyListError::untrusted);
        }
    }
}

TEST(PropertyListTest, aFileTheUserMayNotReadIsAccessDenied)
{
    testing::TempDir dir;
    ::chmod(dir.path().c_str(), 0755);
    // The folder was just opened to other users so that they can reach this file; the refusal then
    // has to come from the file's own mode, which drops to 0 once it is written.
    const auto info = dir.writeFile("Info.plist", serialise(sampleDictionary(), Format::xml));
    ::chmod(info.c_str(), 0);
    // Root can read a file of mode 0 all the same, so the read has to run without privileges. The
    // answer is text, either the word read or the error's description.
    const auto result = testing::runWithoutPrivileges([&] {
        const auto read = readPropertyList(info);
        return read ? std::string("read") : description(read.error());
    });
    // Without a value the check never ran, and that fails the test rather than letting it pass
    // unnoticed.
    ASSERT_TRUE(result.has_value()) << "could not run as an unprivileged user";
    EXPECT_EQ(*result, description(PropertyListError::accessDenied));
}

} // namespace
} // namespace korvane::platform::property_list_test
