/*
 * Holds two readers of a session log against each other: ScanListing, which works on a caller's
 * buffer and returns an optional, and ParseListingDocument, whose rows or exception serve as the
 * reference. Rows flattens a listing into plain strings so that gtest can compare and print it.
 * Where the scan declines a text, ParseListingLog is compared instead and must end as the full
 * parser does.
 */
#include "browser/ListingScan.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "browser/ListingLog.h"

namespace ferrovane::browser {
namespace {

// Copies five fields per entry into owned strings, so the rows may outlive the listing, as they
// must when a temporary is passed. The destination is not part of them and needs its own
// comparison.
std::vector<std::vector<std::string>> Rows(const RemoteListing& listing) {
  std::vector<std::vector<std::string>> rows;
  for (const RemoteEntry& e : listing.entries) {
    rows.push_back({std::string(e.name), std::string(e.type), std::string(e.size),
                    std::string(e.modification), std::string(e.permissions)});
  }
  return rows;
}

// The one-pass reader either declines a text or reads exactly what the full parser reads.
TEST(ListingScanTest, ReadsWhatTheFullParserReadsOrDeclines) {
  struct Case {
    const char* what;
    std::string xml;
    bool scanned;
  };
  const std::string file =
      R"(<file><filename value="a.txt" /><type value="-" /><size value="12" />)"
      R"(<modification value="m" /><permissions value="rw-r--r--" /></file>)";
  // A second listing passed as `ls` lands after the closing tag of the first one but inside the
  // same session, which the "only the first ls" case needs.
  const auto log = [](const std::string& files, const std::string& ls = "") {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<session name=\"u@h\">\r\n  <ls>\r\n"
           "    <destination value=\"/home/u\" />\r\n    <files>\r\n" +
           files + "\r\n    </files>\r\n  </ls>" + ls + "\r\n</session>\r\n";
  };
  // No expected rows are written out, only whether the scan takes the text; the rows come from the
  // full parser. In "references", for example, &#233; has to come out as the same bytes from both
  // readers.
  const Case cases[] = {
      {"plain", log(file), true},
      {"references",
       log(R"(<file><filename value="&amp;&lt;&gt;&quot;&apos;&#233;&#x1F600;" />)"
           R"(<type value='D' /></file>)"),
       true},
      {"missing and repeated fields, other elements, text",
       log(R"(<file><size /><filename value="x" /><filename value="y" /><owner value="o" />)"
           R"(<type value="L"><inner value="z" /></type>text &amp; more</file><dir/>)"),
       true},
      {"attributes in any order and quotes",
       log(R"(<file><filename x='1' value = "n" />)"
           R"(<size value="7" value="8" /></file>)"),
       true},
      {"only the first ls and its first files count",
       log(file, R"(<ls><files><file><filename value="late" /></file></files></ls>)"), true},
      {"no listing", "<session><failure><message>x</message></failure></session>", true},
      {"comment", log("<!-- c -->" + file), false},
      {"CDATA", log(file + "<x><![CDATA[a]]></x>"), false},
      {"processing instruction", log("<?pi x?>" + file), false},
      {"DOCTYPE", "<!DOCTYPE session><session/>", false},
      {"unknown reference", log(R"(<file><filename value="&nbsp;" /></file>)"), false},
      {"reference to NUL", log(R"(<file><filename value="&#0;" /></file>)"), false},
      {"line break in a value", log("<file><filename value=\"a\nb\" /></file>"), false},
      {"tab in a value", log("<file><filename value=\"a\tb\" /></file>"), false},
      {"upper-case hex reference", log(R"(<file><filename value="&#X41;" /></file>)"), false},
  };
  for (const Case& c : cases) {
    // The scan gets a writable copy, because c.xml must stay untouched for the full parser and for
    // the check after a decline. The copy stays alive for as long as `scanned` is used.
    std::string text = c.xml;
    const std::optional<RemoteListing> scanned = ScanListing(text.data(), text.size());
    EXPECT_EQ(scanned.has_value(), c.scanned) << c.what;
    const RemoteListing full = ParseListingDocument(c.xml);
    // Follows what the scan did, not c.scanned, so after a wrong accept or decline the matching
    // comparison still runs and adds its own message.
    if (scanned) {
      EXPECT_EQ(scanned->destination, full.destination) << c.what;
      EXPECT_EQ(Rows(*scanned), Rows(full)) << c.what;
    } else {
      EXPECT_EQ(text, c.xml) << c.what << ": a declined text is left as it was";
      EXPECT_EQ(Rows(ParseListingLog(c.xml)), Rows(full)) << c.what;
    }
  }
}

// Texts that are malformed, or that only a lenient parser takes, are left to the full parser:
// the outcome is its outcome, entries or error.
TEST(ListingScanTest, MalformedTextsAreLeftToTheFullParser) {
  // Some of these fail on a single detail: `x="1"y="2"` lacks the space between attributes,
  // `<session/><second/>` has two roots, and the last text has a space before the XML declaration,
  // which may stand only at the very start.
  const std::string texts[] = {
      "",
      "<session>",
      "<session><ls></session></ls>",
      "<session><ls><files><file><filename value=\"a\" /></file></files></ls>",
      "<session/><second/>",
      "<session><a x=\"1\"y=\"2\"/></session>",
      "<session><a x=\"1/></session>",
      "<session><a x=1/></session>",
      "<session></session>trailing",
      "<session><a></b></session>",
      "<session><1a/></session>",
      " <?xml version=\"1.0\"?><session/>",
  };
  // Turns both endings into one comparable string: printed rows on success, "error: " and the
  // message on failure. Both parsers get the same second argument, so it cannot make their
  // messages differ. An exception not derived from std::runtime_error is not caught here and fails
  // the test.
  const auto outcome = [](auto parse, const std::string& xml) {
    try {
      return ::testing::PrintToString(Rows(parse(xml, "log")));
    } catch (const std::runtime_error& error) {
      return std::string("error: ") + error.what();
    }
  };
  for (const std::string& xml : texts) {
    std::string text = xml;
    EXPECT_FALSE(ScanListing(text.data(), text.size())) << xml;
    EXPECT_EQ(outcome(ParseListingLog, xml), outcome(ParseListingDocument, xml)) << xml;
  }
  // The loop would also pass if both parsers accepted everything, so this pins one text as an
  // error. rfind with position 0 matches only at the start, hence the result 0.
  EXPECT_EQ(outcome(ParseListingLog, "<session>").rfind("error: ", 0), 0u);
}

}  // namespace
}  // namespace ferrovane::browser
