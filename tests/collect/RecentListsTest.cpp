// Readers of the recently-used list, the office recent list and the bookmarks.
#include <gtest/gtest.h>

#include "collect/RecentLists.h"

using namespace qcollect;

// Six bookmarks go in and three come out. A web link, a file URL whose percent escape decodes to a
// NUL byte, and a bookmark without href are dropped. An unreadable time keeps the file with time
// 0.
TEST(RecentLists, XbelBookmarksWithTheirTimes) {
  const std::string xbel = R"(<?xml version="1.0" encoding="UTF-8"?>
<xbel version="1.0" xmlns:bookmark="http://www.freedesktop.org/standards/desktop-bookmarks">
  <bookmark href="file:///home/u/a%20b.txt" added="2024-03-01T10:00:00Z" modified="2024-03-10T12:00:00.500000Z" visited="2024-03-02T10:00:00Z">
    <info><metadata><bookmark:applications><bookmark:application name="x" exec="&apos;x %u&apos;"/></bookmark:applications></metadata></info>
  </bookmark>
  <bookmark added='2024-03-05T00:00:00+02:00' href='file:///home/u/R&amp;D.txt'>
  </bookmark>
  <bookmark href="https://example.org/x" modified="2024-03-10T12:00:00Z"/>
  <bookmark href="file:///home/u/%00nul" modified="2024-03-10T12:00:00Z"/>
  <bookmark modified="2024-03-10T12:00:00Z"/>
  <bookmark href="file:///home/u/bad-time.txt" modified="yesterday"/>
</xbel>)";
  std::vector<SListedLink> links;
  ParseXbel(xbel, links);
  ASSERT_EQ(links.size(), 3u);
  EXPECT_EQ(links[0].m_Target, "/home/u/a b.txt");
  // The expected time is the modified stamp, which is also the latest of the three given.
  // 2024-03-10T12:00:00Z is Unix 1710072000, and the .5 second adds 5000000 ticks, so one tick is
  // 100 ns.
  EXPECT_EQ(links[0].m_OwnTime, qplat::FileTimeFromUnix(1710072000) + 5000000);
  EXPECT_EQ(links[1].m_Target, "/home/u/R&D.txt");
  // With only added given, that time is used. The +02:00 offset is taken off, so midnight of
  // 2024-03-05 (Unix 1709596800 as UTC) becomes 1709596800 - 7200.
  EXPECT_EQ(links[1].m_OwnTime, qplat::FileTimeFromUnix(1709596800 - 7200));
  EXPECT_EQ(links[2].m_Target, "/home/u/bad-time.txt");
  // A time that does not parse leaves 0 rather than dropping the entry.
  EXPECT_EQ(links[2].m_OwnTime, 0);
}

TEST(RecentLists, XbelIsReadAsXml) {
  // Markup that only looks like a bookmark: a comment, a CDATA section, a namespaced element. Entities in attribute
  // values are decoded once.
  const std::string xbel = R"(<?xml version="1.0" encoding="UTF-8"?>
<!-- <bookmark href="file:///home/u/in-comment.txt" modified="2024-03-10T12:00:00Z"/> -->
<xbel version="1.0" xmlns:bookmark="http://www.freedesktop.org/standards/desktop-bookmarks">
  <title><![CDATA[<bookmark href="file:///home/u/in-cdata.txt"/>]]></title>
  <folder><bookmark href="file:///home/u/nested.txt" modified="2024-03-10T12:00:00Z"/></folder>
  <bookmark href="file:///home/u/a%26b&amp;amp;.txt" visited="2024-03-10T12:00:00Z"/>
  <bookmark:bookmark href="file:///home/u/namespaced.txt"/>
</xbel>)";
  std::vector<SListedLink> links;
  ParseXbel(xbel, links);
  // Only the bookmark inside the folder and the one with the entity-laden href survive. The
  // comment, the CDATA text and the element in the bookmark namespace are not bookmarks.
  ASSERT_EQ(links.size(), 2u);
  EXPECT_EQ(links[0].m_Target, "/home/u/nested.txt");
  // &amp;amp; decodes once to &amp;, which then stays literal, while %26 is a percent escape that
  // becomes &.
  EXPECT_EQ(links[1].m_Target, "/home/u/a&b&amp;.txt");

  // A document cut short keeps the bookmarks before the cut.
  links.clear();
  // The second bookmark's attribute value never closes, so it is dropped while the complete first
  // one is kept.
  ParseXbel(R"(<xbel><bookmark href="file:///home/u/one"/><bookmark href="file:///home/u/tw)", links);
  ASSERT_EQ(links.size(), 1u);
  EXPECT_EQ(links[0].m_Target, "/home/u/one");
}

TEST(RecentLists, PlacesTakeTheUsersOwnEntries) {
  // KDE's places file: the system places and the hidden ones are not the user's favorites.
  const std::string places = R"(<?xml version="1.0" encoding="UTF-8"?>
<xbel xmlns:bookmark="http://www.freedesktop.org/standards/desktop-bookmarks" xmlns:kdepriv="http://www.kde.org/kdepriv">
 <bookmark href="file:///home/u"><title>Home</title><info><metadata owner="http://www.kde.org"><isSystemItem>true</isSystemItem></metadata></info></bookmark>
 <bookmark href="file:///home/u/Old"><title>Old</title><info><metadata owner="http://www.kde.org"><IsHidden>true</IsHidden></metadata></info></bookmark>
 <bookmark href="trash:/"><title>Trash</title></bookmark>
 <bookmark href="file:///home/u/Projects"><title>Projects</title><info><metadata owner="http://www.kde.org"><IsHidden>false</IsHidden></metadata></info></bookmark>
</xbel>)";
  std::vector<SListedLink> links;
  // The third argument turns on the places rules. An isSystemItem of true, an IsHidden of true and
  // the non-file trash URL each drop an entry, while IsHidden false keeps it.
  ParseXbel(places, links, true);
  ASSERT_EQ(links.size(), 1u);
  EXPECT_EQ(links[0].m_Target, "/home/u/Projects");
}

TEST(RecentLists, OfficePickListAndBookmarks) {
  const std::string xcu =
      R"(<item oor:path="/org.openoffice.Office.Histories/Histories/org.openoffice.Office.Histories:HistoryInfo['PickList']/ItemList/org.openoffice.Office.Histories:HistoryItem['file:///home/u/report.odt']"><prop oor:name="Title" oor:op="fuse"><value>report</value></prop></item>
<item oor:path="/org.openoffice.Office.Histories/Histories/org.openoffice.Office.Histories:HistoryInfo['PickList']/ItemList/org.openoffice.Office.Histories:HistoryItem['file:///home/u/report.odt']"><prop oor:name="Filter" oor:op="fuse"><value>writer8</value></prop></item>
<item oor:path="/org.openoffice.Office.Histories/Histories/org.openoffice.Office.Histories:HistoryInfo['HelpBookmarks']/ItemList/org.openoffice.Office.Histories:HistoryItem['file:///help']"></item>
<item oor:path="/org.openoffice.Office.Histories/Histories/org.openoffice.Office.Histories:HistoryInfo['PickList']/ItemList/org.openoffice.Office.Histories:HistoryItem['file:///home/u/T%C3%A4st&amp;1.ods']"></item>)";
  std::vector<SListedLink> links;
  // Only PickList items count. The report appears in two items, one per property, yet gives one
  // link, and the HelpBookmarks item is ignored.
  ParseOfficeRecent(xcu, links);
  ASSERT_EQ(links.size(), 2u);
  EXPECT_EQ(links[0].m_Target, "/home/u/report.odt");
  // &amp; in the path decodes to &, and the percent escapes become the raw bytes they name.
  EXPECT_EQ(links[1].m_Target, "/home/u/T\xC3\xA4st&1.ods");

  links.clear();
  // Each line is a URL, optionally followed by a space and a label. The sftp line and the blank
  // line give nothing, and the carriage return of a CRLF line is not part of the path.
  ParseBookmarks("file:///home/u/Work Work\nsftp://host/x\n\nfile:///home/u/My%20Docs\r\nfile:///home/u/plain", links);
  ASSERT_EQ(links.size(), 3u);
  EXPECT_EQ(links[0].m_Target, "/home/u/Work");
  EXPECT_EQ(links[1].m_Target, "/home/u/My Docs");
  EXPECT_EQ(links[2].m_Target, "/home/u/plain");
}

TEST(RecentLists, KindsByNameAndTimesAndEntities) {
  // The list kind is chosen from the path's file name, and any other name gives None.
  EXPECT_EQ(LinkListOf("/d/recently-used.xbel"), ELinkList::Xbel);
  EXPECT_EQ(LinkListOf("/d/user-places.xbel"), ELinkList::Places);
  EXPECT_EQ(LinkListOf("/c/libreoffice/4/user/registrymodifications.xcu"), ELinkList::OfficeSettings);
  EXPECT_EQ(LinkListOf("/c/gtk-3.0/bookmarks"), ELinkList::Bookmarks);
  EXPECT_EQ(LinkListOf("/c/other"), ELinkList::None);
  qplat::FileTime t = 0;
  EXPECT_TRUE(ParseIsoTime("1970-01-01T00:00:00Z", t));
  EXPECT_EQ(t, qplat::FileTimeFromUnix(0));
  // A month of 13 and a date without a time both fail.
  EXPECT_FALSE(ParseIsoTime("2024-13-01T00:00:00Z", t));
  EXPECT_FALSE(ParseIsoTime("2024-01-01", t));
  // Named, decimal and hex entities decode, while an unknown entity and a lone & at the end stay
  // as written.
  EXPECT_EQ(DecodeXmlText("a&lt;b&gt;&quot;&#65;&#x42;&bogus;&"), "a<b>\"AB&bogus;&");
  // A zero code point and one past the Unicode range each become the same three-byte sequence
  // instead of being dropped.
  EXPECT_EQ(DecodeXmlText("&#0;&#x110000;"), "\xEF\xBF\xBD\xEF\xBF\xBD");
}
