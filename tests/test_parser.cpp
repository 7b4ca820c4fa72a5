// Tests of the URL parser: whole records after bParseUrl, bParseHostinfo,
// over-long input, and text that lies inside the record being filled.
#include <gtest/gtest.h>

#include "url_render.h"
#include "urlkeys/url.h"

using namespace urlkeys::test;

namespace {

struct Row {
  const char* in;
  int result;
  const char* record;  // RenderUrl after bSetErrors(result)
};

const Row kUrlRows[] = {
    {"http://Mail.Shop.TEST/a/b.html?x=1&y=2#top", 0,
     "url=http://Mail.Shop.TEST/a/b.html?x=1&y=2#top|scheme=http|hostinfo=Mail.Shop.TEST|host=mail.shop.test|path=a/b.html|query=x=1&y=2|frag=top|port=0|err=0x0"},
    {"HTTP://User:Secret@Host.Test:8080/p", 0,
     "url=HTTP://User:Secret@Host.Test:8080/p|scheme=http|hostinfo=User:Secret@Host.Test:8080|user=User|pw=Secret|host=host.test|port_str=8080|path=p|port=8080|err=0x0"},
    {"http://host:80x/p?q", 2,  // stops at the bad port: no path or query
     "url=http://host:80x/p?q|scheme=http|hostinfo=host:80x|host=host|port_str=80x|port=80|err=0x4"},
    {"http://::1/", 2, "url=http://::1/|scheme=http|hostinfo=::1|port_str=:1|port=0|err=0x14"},
    {"http://[::1]:8080/x", 0,
     "url=http://[::1]:8080/x|scheme=http|hostinfo=[::1]:8080|host=::1|port_str=8080|path=x|port=8080|err=0x0"},
    {"http://[::1]xyz/x", 0,  // first and last character of the host part dropped
     "url=http://[::1]xyz/x|scheme=http|hostinfo=[::1]xyz|host=::1]xy|path=x|port=0|err=0x0"},
    {"http://h:18446744073709551696/", 0,  // 2^64+80 clamps, it does not wrap to 80
     "url=http://h:18446744073709551696/|scheme=http|hostinfo=h:18446744073709551696|host=h|port_str=18446744073709551696|port=-1|err=0x0"},
    {"prospero://h/x", 0,  // "://" at position 8 is too late
     "url=//prospero://h/x|hostinfo=prospero:|host=prospero|path=/h/x|port=0|err=0x20"},
    {"abcdefg://h/x", 0,  // "://" at position 7 is still a scheme
     "url=abcdefg://h/x|scheme=abcdefg|hostinfo=h|host=h|path=x|port=0|err=0x0"},
    {"a%3Fb://h", 0,
     "url=a?b://h|path=a|query=b://h|port=0|err=0x30"},  // decoded '?' ends the scheme scan
    {"http://h/%00x", 0,
     "url=http://h/|scheme=http|hostinfo=h|host=h|port=0|err=0x0"},  // %00 ends the text
    // Escapes whose "digits" lie below '0' decode to delimiters: "%3!" is ':', "%2&" is '/'.
    {"http://h%3!81/a%2&b%4!%.!", 0,
     "url=http://h:81/a/bJz|scheme=http|hostinfo=h:81|host=h|port_str=81|path=a/bJz|port=81|err=0x0"},
    // The first character decides the branch: '/' (one, two or three of
    // them), a delimiter, or a byte that may start a scheme.
    {"/://h/x", 0, "url=/://h/x|path=://h/x|port=0|err=0x30"},
    {"//h://x", 0, "url=//h://x|hostinfo=h:|host=h|path=/x|port=0|err=0x20"},
    {"///x://", 0, "url=///x://|path=//x://|port=0|err=0x30"},
    {"?://h", 0, "url=?://h|query=://h|port=0|err=0x30"},
    {"#://h", 0, "url=#://h|frag=://h|port=0|err=0x30"},
    {"\n://h", 0, "url=\\x0a://h|path=\\x0a://h|port=0|err=0x30"},
    {"@://h", 0, "url=@://h|scheme=@|hostinfo=h|host=h|port=0|err=0x0"},
    {"\\://h", 0, "url=\\x5c://h|scheme=\\x5c|hostinfo=h|host=h|port=0|err=0x0"},
    {"x://h", 0, "url=x://h|scheme=x|hostinfo=h|host=h|port=0|err=0x0"},
    // Empty and one-character texts, read after the "//" put in front.
    {"", 0, "url=//|port=0|err=0x30"},
    {"/", 0, "url=///|path=//|port=0|err=0x30"},
    {":", 0, "url=//:|hostinfo=:|port=0|err=0x30"},
    {"?", 0, "url=//?|port=0|err=0x30"},
    {"a", 0, "url=//a|hostinfo=a|host=a|port=0|err=0x20"},
    {"\\", 0, "url=//\\x5c|hostinfo=\\x5c|host=\\x5c|port=0|err=0x20"},
    // An empty port takes the scheme's default; 0 for a scheme not in the table.
    {"ftp://h:/f", 0, "url=ftp://h:/f|scheme=ftp|hostinfo=h:|host=h|path=f|port=21|err=0x0"},
    {"GOPHER://h:", 0, "url=GOPHER://h:|scheme=gopher|hostinfo=h:|host=h|port=70|err=0x0"},
    {"mailto://h:/", 0, "url=mailto://h:/|scheme=mailto|hostinfo=h:|host=h|port=0|err=0x0"},
};

TEST(Parser, ParseUrlTable) {
  for (const Row& row : kUrlRows) {
    auto u = std::make_unique<cZuUrl>();
    u->init();
    const int result = u->bParseUrl(Exact(row.in).data());
    EXPECT_EQ(result, row.result) << row.in;
    u->bSetErrors(result);
    EXPECT_EQ(RenderUrl(*u), row.record) << row.in;
  }
}

TEST(Parser, ParseHostinfoTable) {
  const Row rows[] = {
      // each record starts with port 7, to show where the port is left alone
      {"host:", 3, "hostinfo=host:|host=host|port=7|err=0x0"},
      {"host:8080/path", 3,
       "hostinfo=host:8080/path|host=host|port_str=8080/path|port=8080|err=0x0"},
      {"[::1]x:80", 1, "hostinfo=[::1]x:80|port=7|err=0x0"},  // ']' must be followed by ':'
      {"host:70000", 0,
       "hostinfo=host:70000|host=host|port_str=70000|port=4464|err=0x0"},  // low 16 bits
  };
  for (const Row& row : rows) {
    auto u = std::make_unique<cZuUrl>();
    u->init();
    u->bSetPort(7);
    EXPECT_EQ(u->bParseHostinfo(Exact(row.in).data()), row.result) << row.in;
    EXPECT_EQ(RenderUrl(*u), row.record) << row.in;
  }
}

// A port's digits may follow blanks (space, tab, vertical tab, form feed,
// carriage return) and one sign; a line feed is no blank.
TEST(Parser, PortAfterBlanks) {
  for (const char* blanks : {" ", "\t", "\v", "\f", "\r", " \t\v\f\r"}) {
    const std::string b = blanks;
    cZuUrl u(("http://h:" + b + "81/x").c_str());
    EXPECT_EQ(u.port, 81) << Escaped(blanks, b.size());
    EXPECT_EQ(u.errors, 0u) << Escaped(blanks, b.size());
    cZuUrl neg(("http://h:" + b + "-81/x").c_str());
    EXPECT_EQ(neg.port, -81) << Escaped(blanks, b.size());
    cZuUrl h;
    h.init();
    EXPECT_EQ(h.bParseHostinfo(("h:" + b + "81").c_str()), 0) << Escaped(blanks, b.size());
    EXPECT_EQ(h.port, 81) << Escaped(blanks, b.size());
  }
  cZuUrl h;
  h.init();
  EXPECT_EQ(h.bParseHostinfo("h:\n81"), 3);
  EXPECT_EQ(h.port, 0);
  cZuUrl after(("http://h:81 /x"));  // a blank after the digits is not skipped
  EXPECT_EQ(after.errors, static_cast<unsigned>(ZU_ERR_HOST2));
}

// The working copy holds 4095 characters: the input's first 4095 with a
// scheme, "//" and the first 4093 without.
TEST(Parser, LongInputIsCut) {
  const struct {
    std::string in;
    size_t field_len;
  } rows[] = {
      {"http://h/" + std::string(4087, 'a'), 4086},     // path
      {std::string(10000, 'a'), ZU_HOSTNAME_SIZE - 1},  // host
  };
  for (const auto& row : rows) {
    auto u = std::make_unique<cZuUrl>(Exact(row.in).data());
    EXPECT_EQ(strlen(u->url), 4095u) << row.in.size();
    EXPECT_EQ(strlen(u->scheme[0] ? u->path : u->hostname), row.field_len) << row.in.size();
  }
  // The port is read from its capped text: clamped, and the 'x' is cut off.
  const std::string port(ZU_PORT_STR_SIZE - 1, '9'),
      render = RenderUrl(cZuUrl(("http://h:" + port + "x/p").c_str()));
  EXPECT_NE(render.find("|port_str=" + port + "|path=p|port=-1|err=0x0"), std::string::npos);
}

// Text in the record's own fields, long enough to be copied in blocks: the
// copy into the working copy must not overwrite text it has yet to read.
TEST(Parser, TextInsideTheRecord) {
  const struct {
    const char* text;
    size_t skip;
    const char* want;
  } rows[] = {
      {"xxHost.Test/a/b/c/d/e/f/g/h/i/j/k", 2,  // "//" goes in front of the text where it lies
       "url=//Host.Test/a/b/c/d/e/f/g/h/i/j/k|hostinfo=Host.Test|host=host.test|path=a/b/c/d/e/f/g/h/i/j/k|port=0|err=0x0"},
      {"xhttp://Host.Test/a/b/c/d/e/f/g/h/i/j/k", 1,
       "url=http://Host.Test/a/b/c/d/e/f/g/h/i/j/k|scheme=http|hostinfo=Host.Test|host=host.test|path=a/b/c/d/e/f/g/h/i/j/k|port=0|err=0x0"},
  };
  for (const auto& row : rows) {
    auto u = std::make_unique<cZuUrl>();
    u->init();
    u->bSetUrl(row.text);
    EXPECT_EQ(u->bParseUrl(u->url + row.skip), 0) << row.text;
    EXPECT_EQ(RenderUrl(*u), row.want) << row.text;
    u->init();
    u->bSetQuery(row.text);  // from another field of the record, which stays
    EXPECT_EQ(u->bParseUrl(u->query + row.skip), 0) << row.text;
    std::string want = row.want;
    EXPECT_EQ(RenderUrl(*u), want.insert(want.find("|port="), std::string("|query=") + row.text))
        << row.text;
  }
}

}  // namespace
