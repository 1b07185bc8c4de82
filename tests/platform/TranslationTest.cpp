/*
 * Tests how the program picks its language and translates its texts: the language comes from
 * gettext-style environment variables or a Windows language id, and texts come from compiled
 * message catalogs in either byte order, which are refused when damaged. Switching the language
 * changes the translated texts and the digit grouping together. Catalogs built for the tests are
 * found relative to the test program's own file. The fixture resets to German after each test
 * because useLanguage changes state that every later test sees.
 */
#include <gtest/gtest.h>

#include "platform/ProgramInfo.h"
#include "platform/RegularFile.h"
#include "platform/Translation.h"

using platform::UserLanguage;

namespace {

constexpr UserLanguage De = UserLanguage::German;
constexpr UserLanguage En = UserLanguage::English;

// The catalogs the build made: CATALOG_LITTLE and CATALOG_BIG lie this far from the test program.
std::string besideTest(const char* relative)
{
    // The program's folder with its final separator, then the relative name: "/b/tests/run" and
    // "x.mo" give "/b/tests/x.mo". Searching for both '/' and '\' lets one line serve both
    // systems, and with no separator at all npos + 1 wraps to 0, leaving the relative name alone.
    const std::string program = platform::programFilePath();
    return program.substr(0, program.find_last_of("/\\") + 1) + relative;
}

// Every test starts and ends in German, the program's state before it chooses.
class LanguageSwitch : public ::testing::Test {
protected:
    void TearDown() override { platform::useLanguage(De); }
};

}  // namespace

TEST(UserLanguage, FollowsTheEnvironmentAsGettextDoes)
{
    struct Case {
        const char *language, *lcAll, *lcMessages, *lang;
        UserLanguage expected;
    };
    // LC_ALL wins over LC_MESSAGES, and LC_MESSAGES over LANG. An empty value counts as unset.
    // LANGUAGE is read first, but only when the locale that applies is not C or POSIX. For
    // example, LANGUAGE "en" with LC_ALL "C.UTF-8" gives German even though LANG is German anyway,
    // because the C locale in LC_ALL turns LANGUAGE off.
    const Case cases[] = {
        {nullptr, nullptr, nullptr, nullptr, De},  // nothing set
        {nullptr, nullptr, nullptr, "de_DE.UTF-8", De},
        {nullptr, nullptr, nullptr, "de_AT", De},
        {nullptr, nullptr, nullptr, "en_US.UTF-8", En},
        {nullptr, nullptr, nullptr, "fr_FR.UTF-8", En},
        {nullptr, nullptr, nullptr, "C", De},
        {nullptr, nullptr, nullptr, "C.UTF-8", De},
        {nullptr, nullptr, nullptr, "POSIX", De},
        {"", "", "", "", De},  // set but empty counts as not set
        {nullptr, "en_US.UTF-8", "de_DE.UTF-8", "de_DE.UTF-8", En},  // LC_ALL first
        {nullptr, "", "en_GB.UTF-8", "de_DE.UTF-8", En},  // then LC_MESSAGES
        {nullptr, nullptr, "de_DE.UTF-8", "en_US.UTF-8", De},
        {"en:de", nullptr, nullptr, "de_DE.UTF-8", En},  // LANGUAGE's first entry before the locale
        {"de:en", nullptr, nullptr, "en_US.UTF-8", De},
        {"::en_US:de", nullptr, nullptr, "de_DE.UTF-8", En},  // empty entries are skipped
        {"en", nullptr, nullptr, "C", De},  // ... but not in the C locale
        {"en", nullptr, nullptr, nullptr, De},
        {"en", "C.UTF-8", nullptr, "de_DE.UTF-8", De},
        {":", nullptr, nullptr, "en_US.UTF-8", En},  // an empty list: the locale decides
    };
    for (const Case& c : cases)
        EXPECT_EQ(platform::languageOfEnvironment(c.language, c.lcAll, c.lcMessages, c.lang), c.expected)
            << "LANGUAGE=" << (c.language ? c.language : "(unset)")
            << " LC_ALL=" << (c.lcAll ? c.lcAll : "(unset)")
            << " LC_MESSAGES=" << (c.lcMessages ? c.lcMessages : "(unset)")
            << " LANG=" << (c.lang ? c.lang : "(unset)");
}

TEST(UserLanguage, GermanForEveryGermanWindowsDisplayLanguage)
{
    // In a Windows LANGID the primary language sits in the low 10 bits. 0x0407, 0x0807 and 0x0c07
    // all end in 0x007 and differ only in the sublanguage bits, so each one must map to German.
    EXPECT_EQ(platform::languageOfLangId(0x0407), De);  // Germany
    EXPECT_EQ(platform::languageOfLangId(0x0807), De);  // Switzerland
    EXPECT_EQ(platform::languageOfLangId(0x0c07), De);  // Austria
    EXPECT_EQ(platform::languageOfLangId(0x0409), En);
    EXPECT_EQ(platform::languageOfLangId(0x040c), En);  // French
    EXPECT_EQ(platform::languageOfLangId(0x0000), En);  // neutral
}

TEST(MessageCatalog, ReadsWhatMsgfmtWritesInEitherByteOrder)
{
    for (const char* relative : {CATALOG_LITTLE, CATALOG_BIG}) {
        const std::optional<platform::MessageCatalog> catalog = platform::readCatalog(besideTest(relative));
        ASSERT_TRUE(catalog) << relative;
        // A text missing from the catalog comes back as its German source. The empty source, which
        // in a catalog file holds the header, is looked up like any other and must not return the
        // header.
        EXPECT_EQ(catalog->find("Keine Treffer"), "No hits");
        EXPECT_EQ(catalog->find("Nicht gefunden: %1"), "Not found: %1");
        EXPECT_EQ(catalog->find("kein Text des Programms"), "kein Text des Programms");
        EXPECT_EQ(catalog->find(""), "");  // the header is no translation
    }
}

TEST(MessageCatalog, RefusesDamagedFiles)
{
    std::string good;
    ASSERT_EQ(platform::readRegularFile(besideTest(CATALOG_LITTLE), good), platform::RegularFileRead::Read);
    std::string badMagic = good;
    badMagic[0] = 'x';
    std::string farOffset = good;  // the first source's offset points past the end
    // Bytes 12 and 13 are the low half of the little-endian offset of the table of sources, which
    // is enough for this small file. Each table entry is a length followed by an offset, 4 bytes
    // each, so sourceTable + 4 + 3 is the top byte of the first source's offset. Setting it to
    // 0x7f makes that offset at least 0x7f000000.
    const uint32_t sourceTable = uint8_t(good[12]) | uint8_t(good[13]) << 8;
    farOffset[sourceTable + 4 + 3] = '\x7f';
    std::string unterminated = good.substr(0, good.size() - 1);  // the last string loses its zero
    // The cases are an empty file, a file cut off inside its header, a wrong magic number, an
    // offset past the end, and a last string without its terminating zero. Every one of them must
    // make parse fail as a whole.
    for (const std::string& bytes : {std::string(), good.substr(0, 20), badMagic, farOffset, unterminated})
        EXPECT_FALSE(platform::MessageCatalog::parse(bytes)) << bytes.size() << " bytes";
    EXPECT_FALSE(platform::readCatalog(besideTest("no-such-catalog.mo")));
}

TEST_F(LanguageSwitch, GivesTheSourceInGermanAndTheCatalogsTextInEnglish)
{
    const std::optional<platform::MessageCatalog> catalog = platform::readCatalog(besideTest(CATALOG_LITTLE));
    ASSERT_TRUE(catalog);
    EXPECT_EQ(platform::formatted("Ordner nicht gefunden: %1", {"/x"}), "Ordner nicht gefunden: /x");
    EXPECT_EQ(platform::groupedNumber(1234567), "1.234.567");

    // One call sets both the texts and the number format. English groups digits with commas where
    // German uses dots.
    platform::useLanguage(En, catalog);
    EXPECT_EQ(platform::textLanguage(), En);
    EXPECT_EQ(platform::translated("Keine Treffer"), "No hits");
    EXPECT_EQ(platform::formatted("Ordner nicht gefunden: %1", {"/x"}), "Folder not found: /x");
    EXPECT_EQ(platform::groupedNumber(1234567), "1,234,567");

    platform::useLanguage(En);  // English without its catalog: German texts, English numbers
    EXPECT_EQ(platform::translated("Keine Treffer"), "Keine Treffer");
    EXPECT_EQ(platform::groupedNumber(-1234), "-1,234");

    platform::useLanguage(De, catalog);  // German never looks into a catalog
    EXPECT_EQ(platform::translated("Keine Treffer"), "Keine Treffer");
}

TEST(Translation, FillsInTheArgumentsByNumber)
{
    // The arguments are numbered from 1, and "%%" stands for a single percent sign.
    EXPECT_EQ(platform::formatted("%2 vor %1", {"a", "b"}), "b vor a");
    EXPECT_EQ(platform::formatted("100%% von %1, %1", {"x"}), "100% von x, x");
    EXPECT_EQ(platform::formatted("%3 und %", {"a"}), "%3 und %");  // no such argument: as it stands
    // Each argument is inserted once and its text is not scanned again, so a "%2" inside an
    // argument stays as it is.
    EXPECT_EQ(platform::formatted("%1", {"%2"}), "%2");  // an argument is not read again
}

TEST(Translation, GroupsDigitsInThrees)
{
    // INT64_MIN is included because its absolute value does not fit in int64_t. The -100 case
    // checks that the sign does not count as a digit when the groups of three are formed.
    const std::pair<int64_t, const char*> cases[] = {
        {0, "0"},          {999, "999"},   {1000, "1.000"},
        {-1000, "-1.000"}, {-100, "-100"}, {INT64_MIN, "-9.223.372.036.854.775.808"},
    };
    for (const auto& [value, text] : cases)
        EXPECT_EQ(platform::groupDigits(value, '.'), text);
}

TEST(Translation, FindsTheCatalogFromTheProgramsFolder)
{
#ifdef _WIN32
    // The catalog is looked for at ..\share\locale\en\LC_MESSAGES\qenads.mo beside the program's
    // folder. The ".." is left in the path as it is, and only the English catalog is ever named,
    // since German needs none.
    EXPECT_EQ(platform::catalogPathFor("C:\\qen\\bin\\qenads-cli.exe"),
              "C:\\qen\\bin\\..\\share\\locale\\en\\LC_MESSAGES\\qenads.mo");
#else
    EXPECT_EQ(platform::catalogPathFor("/usr/bin/qenads-cli"),
              "/usr/bin/../share/locale/en/LC_MESSAGES/qenads.mo");
#endif
}
