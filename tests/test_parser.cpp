// Tests of the URL parser: whole records after bParseUrl and the parsing
// constructor, bParseHostinfo, over-long input, a byte roller, and
// components of every length, so that each delimiter the parser looks for
// falls at every position of the 16-byte blocks it scans.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "url_render.h"
#include "urlkeys/url.h"

using urlkeys_test::ExactCopy;
using urlkeys_test::RenderUrl;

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
    {"http://bob@host/", 0, "url=http://bob@host/|scheme=http|hostinfo=bob@host|user=bob|host=host|port=0|err=0x0"},
    {"http://a@b@host/x", 0,  // the last '@' splits
     "url=http://a@b@host/x|scheme=http|hostinfo=a@b@host|user=a@b|host=host|path=x|port=0|err=0x0"},
    {"http://u:p:q@h/", 0,  // the user ends at the first ':'
     "url=http://u:p:q@h/|scheme=http|hostinfo=u:p:q@h|user=u|pw=p:q|host=h|port=0|err=0x0"},
    {"ftp://host:/f", 0, "url=ftp://host:/f|scheme=ftp|hostinfo=host:|host=host|path=f|port=21|err=0x0"},
    {"http://host/f", 0, "url=http://host/f|scheme=http|hostinfo=host|host=host|path=f|port=0|err=0x0"},
    {"http://host:80x/p?q", 2,  // stops at the bad port: no path or query
     "url=http://host:80x/p?q|scheme=http|hostinfo=host:80x|host=host|port_str=80x|port=80|err=0x4"},
    {"http://h:8080:90/", 2, "url=http://h:8080:90/|scheme=http|hostinfo=h:8080:90|host=h|port_str=8080:90|port=8080|err=0x4"},
    {"http://::1/", 2, "url=http://::1/|scheme=http|hostinfo=::1|port_str=:1|port=0|err=0x14"},
    {"http://[::1]:8080/x", 0,
     "url=http://[::1]:8080/x|scheme=http|hostinfo=[::1]:8080|host=::1|port_str=8080|path=x|port=8080|err=0x0"},
    {"http://[::1]/x", 0, "url=http://[::1]/x|scheme=http|hostinfo=[::1]|host=::1|path=x|port=0|err=0x0"},
    {"http://[::1]xyz/x", 0,  // first and last character of the host part dropped
     "url=http://[::1]xyz/x|scheme=http|hostinfo=[::1]xyz|host=::1]xy|path=x|port=0|err=0x0"},
    {"http://[::1/x", 1, "url=http://[::1/x|scheme=http|hostinfo=[::1|port=0|err=0x12"},
    {"http://u@[::1/x", 1, "url=http://u@[::1/x|scheme=http|hostinfo=u@[::1|user=u|port=0|err=0x12"},
    {"http://[]:1/", 0, "url=http://[]:1/|scheme=http|hostinfo=[]:1|port_str=1|port=1|err=0x10"},
    {"http://h:99999999999/", 0,  // low 32 bits
     "url=http://h:99999999999/|scheme=http|hostinfo=h:99999999999|host=h|port_str=99999999999|port=1215752191|err=0x0"},
    {"http://h:9223372036854775807/", 0,
     "url=http://h:9223372036854775807/|scheme=http|hostinfo=h:9223372036854775807|host=h|port_str=9223372036854775807|port=-1|err=0x0"},
    {"http://h:18446744073709551696/", 0,  // 2^64+80 clamps, it does not wrap to 80
     "url=http://h:18446744073709551696/|scheme=http|hostinfo=h:18446744073709551696|host=h|port_str=18446744073709551696|port=-1|err=0x0"},
    {"http://h:-9223372036854775807/", 0,
     "url=http://h:-9223372036854775807/|scheme=http|hostinfo=h:-9223372036854775807|host=h|port_str=-9223372036854775807|port=1|err=0x0"},
    {"http://h:-99999999999999999999/", 0,  // clamps to the minimum, low word 0
     "url=http://h:-99999999999999999999/|scheme=http|hostinfo=h:-99999999999999999999|host=h|port_str=-99999999999999999999|port=0|err=0x0"},
    {"http://h:-1/", 0, "url=http://h:-1/|scheme=http|hostinfo=h:-1|host=h|port_str=-1|port=-1|err=0x0"},
    {"http://h: 81/", 0, "url=http://h: 81/|scheme=http|hostinfo=h: 81|host=h|port_str= 81|port=81|err=0x0"},
    {"http://h:%0D+81/", 0,  // '+' decodes to a space before the sign is seen
     "url=http://h:\\x0d 81/|scheme=http|hostinfo=h:\\x0d 81|host=h|port_str=\\x0d 81|port=81|err=0x0"},
    {"http://h:%2B81/", 0, "url=http://h:+81/|scheme=http|hostinfo=h:+81|host=h|port_str=+81|port=81|err=0x0"},
    {"http://h:%2B/", 2, "url=http://h:+/|scheme=http|hostinfo=h:+|host=h|port_str=+|port=0|err=0x4"},  // sign, no digits
    {"http://h:%38%30/", 0, "url=http://h:80/|scheme=http|hostinfo=h:80|host=h|port_str=80|port=80|err=0x0"},
    {"http://Host.Test  /x", 0,
     "url=http://Host.Test  /x|scheme=http|hostinfo=Host.Test  |host=host.test|path=x|port=0|err=0x0"},
    {"http://  /x", 0, "url=http://  /x|scheme=http|hostinfo=  |path=x|port=0|err=0x10"},  // all spaces: no host
    {"http://my host/", 0, "url=http://my host/|scheme=http|hostinfo=my host|host=my host|port=0|err=0x0"},
    {"host.test/path/", 0, "url=//host.test/path/|hostinfo=host.test|host=host.test|path=path/|port=0|err=0x20"},
    {"Host.Test", 0, "url=//Host.Test|hostinfo=Host.Test|host=host.test|port=0|err=0x20"},
    {"mailto:joe@b", 0, "url=//mailto:joe@b|hostinfo=mailto:joe@b|user=mailto|pw=joe|host=b|port=0|err=0x20"},
    {"http:/x", 0, "url=//http:/x|hostinfo=http:|host=http|path=x|port=0|err=0x20"},
    {"prospero://h/x", 0,  // "://" at position 8 is too late
     "url=//prospero://h/x|hostinfo=prospero:|host=prospero|path=/h/x|port=0|err=0x20"},
    {"abcdefg://h/x", 0,  // "://" at position 7 is still a scheme
     "url=abcdefg://h/x|scheme=abcdefg|hostinfo=h|host=h|path=x|port=0|err=0x0"},
    {"z39.50r://h/x", 0, "url=z39.50r://h/x|scheme=z39.50r|hostinfo=h|host=h|path=x|port=0|err=0x0"},
    {"http%3A%2F%2Fhost/x", 0,  // the scheme test looks at the raw text
     "url=//http://host/x|hostinfo=http:|host=http|path=/host/x|port=0|err=0x20"},
    {"a%3Fb://h", 0, "url=a?b://h|path=a|query=b://h|port=0|err=0x30"},  // decoded '?' ends the scheme scan
    {"http://h/a%2Fb%3Fc", 0, "url=http://h/a/b?c|scheme=http|hostinfo=h|host=h|path=a/b|query=c|port=0|err=0x0"},
    {"http://h/p+q", 0, "url=http://h/p q|scheme=http|hostinfo=h|host=h|path=p q|port=0|err=0x0"},
    {"http://h/%00x", 0, "url=http://h/|scheme=http|hostinfo=h|host=h|port=0|err=0x0"},  // %00 ends the text
    {"http://h?q#f", 0, "url=http://h?q#f|scheme=http|hostinfo=h|host=h|query=q|frag=f|port=0|err=0x0"},
    {"http://h#f?q", 0, "url=http://h#f?q|scheme=http|hostinfo=h|host=h|frag=f?q|port=0|err=0x0"},
    {"http://h/p?a#b#c", 0, "url=http://h/p?a#b#c|scheme=http|hostinfo=h|host=h|path=p|query=a|frag=b#c|port=0|err=0x0"},
    {"http://h//a//", 0, "url=http://h//a//|scheme=http|hostinfo=h|host=h|path=/a//|port=0|err=0x0"},
    {"http://h\nx/p", 0,  // a line feed ends the authority, not the path
     "url=http://h\\x0ax/p|scheme=http|hostinfo=h|host=h|path=\\x0ax/p|port=0|err=0x0"},
    {"http:///x", 0, "url=http:///x|scheme=http|path=x|port=0|err=0x10"},
    {"http://", 0, "url=http://|scheme=http|port=0|err=0x10"},
    {"", 0, "url=//|port=0|err=0x30"},
    {"//host/p", 0, "url=////host/p|path=///host/p|port=0|err=0x30"},
    {"/path/x", 0, "url=///path/x|path=//path/x|port=0|err=0x30"},
    {"?q=1", 0, "url=//?q=1|query=q=1|port=0|err=0x30"},
    {"://h/x", 0, "url=://h/x|path=://h/x|port=0|err=0x30"},
    {"x:y://h", 0, "url=x:y://h|path=x:y://h|port=0|err=0x30"},  // a scheme ends at its first ':'
};

TEST(Parser, ParseUrlTable) {
  for (const Row& row : kUrlRows) {
    auto text = ExactCopy(row.in);
    std::unique_ptr<cZuUrl> u(new cZuUrl());
    u->init();
    const int result = u->bParseUrl(text.get());
    EXPECT_EQ(result, row.result) << row.in;
    u->bSetErrors(result);
    EXPECT_EQ(RenderUrl(*u), row.record) << row.in;
    std::unique_ptr<cZuUrl> c(new cZuUrl(text.get()));  // the parsing constructor agrees
    EXPECT_EQ(RenderUrl(*c), row.record) << row.in;
  }
}

const Row kHostinfoRows[] = {
    // Each record starts with port 7, to show where the port is left alone.
    {"Host.Test:8080", 0, "hostinfo=Host.Test:8080|host=host.test|port_str=8080|port=8080|err=0x0"},
    {"Host.Test", 2, "hostinfo=Host.Test|port=7|err=0x0"},
    {"", 2, "port=7|err=0x0"},
    {"host:", 3, "hostinfo=host:|host=host|port=7|err=0x0"},
    {"host:80x", 3, "hostinfo=host:80x|host=host|port_str=80x|port=80|err=0x0"},
    {"host:8080/path", 3, "hostinfo=host:8080/path|host=host|port_str=8080/path|port=8080|err=0x0"},
    {"a:b:c", 3, "hostinfo=a:b:c|host=a|port_str=b:c|port=0|err=0x0"},
    {"[::1]:443", 0, "hostinfo=[::1]:443|host=::1|port_str=443|port=443|err=0x0"},
    {"[::1]", 1, "hostinfo=[::1]|port=7|err=0x0"},
    {"[::1", 1, "hostinfo=[::1|port=7|err=0x0"},
    {"[::1]x:80", 1, "hostinfo=[::1]x:80|port=7|err=0x0"},  // ']' must be followed by ':'
    {"host:70000", 0, "hostinfo=host:70000|host=host|port_str=70000|port=4464|err=0x0"},  // low 16 bits
    {"host:-1", 0, "hostinfo=host:-1|host=host|port_str=-1|port=65535|err=0x0"},
    {"host:99999999999999999999", 0,
     "hostinfo=host:99999999999999999999|host=host|port_str=99999999999999999999|port=65535|err=0x0"},
};

TEST(Parser, ParseHostinfoTable) {
  for (const Row& row : kHostinfoRows) {
    auto text = ExactCopy(row.in);
    std::unique_ptr<cZuUrl> u(new cZuUrl());
    u->init();
    u->bSetPort(7);
    EXPECT_EQ(u->bParseHostinfo(text.get()), row.result) << row.in;
    EXPECT_EQ(RenderUrl(*u), row.record) << row.in;
  }
}

// The working copy holds 4095 characters: the input's first 4095 with a
// scheme, "//" and the first 4093 without.
TEST(Parser, LongInputIsCutToTheWorkingCopy) {
  const struct {
    const char* prefix;
    size_t length;   // total input length
    size_t url_len;  // expected length of `url`
  } rows[] = {
      {"http://h/", 4094, 4094}, {"http://h/", 4095, 4095}, {"http://h/", 4096, 4095},
      {"", 4092, 4094},          {"", 4093, 4095},          {"", 4094, 4095},
      {"http://h/", 10000, 4095}, {"", 10000, 4095},
  };
  for (const auto& row : rows) {
    std::string in = row.prefix;
    in.resize(row.length, 'a');
    auto text = ExactCopy(in.c_str());
    std::unique_ptr<cZuUrl> u(new cZuUrl(text.get()));
    ASSERT_EQ(strlen(u->url), row.url_len) << row.prefix << " + " << row.length;
    EXPECT_EQ(u->url[row.url_len - 1], 'a');
    if (row.prefix[0] != '\0') {
      EXPECT_EQ(strlen(u->path), row.url_len - strlen(row.prefix));
    } else {
      EXPECT_EQ(strlen(u->hostinfo), static_cast<size_t>(ZU_HOSTINFO_SIZE - 1));
      EXPECT_EQ(strlen(u->hostname), static_cast<size_t>(ZU_HOSTNAME_SIZE - 1));
    }
  }
}

// The port is converted from the stored, capped text.
TEST(Parser, PortIsReadFromTheCappedPortText) {
  const std::string digits(ZU_PORT_STR_SIZE - 1, '9');
  std::unique_ptr<cZuUrl> u(new cZuUrl(("http://h:" + digits + "x/p").c_str()));
  EXPECT_EQ(strlen(u->port_str), digits.size());
  EXPECT_EQ(u->port, -1);       // clamped
  EXPECT_EQ(u->errors, 0u);     // the 'x' was cut off with the text
  EXPECT_STREQ(u->path, "p");
}

TEST(Parser, TextMayLieInsideTheRecord) {
  std::unique_ptr<cZuUrl> u(new cZuUrl());
  u->init();
  u->bSetUrl("Host.Test/x");
  EXPECT_EQ(u->bParseUrl(u->url), 0);
  EXPECT_EQ(RenderUrl(*u), "url=//Host.Test/x|hostinfo=Host.Test|host=host.test|path=x|port=0|err=0x0");
}

// Text in the record's own fields, long enough to be copied in blocks: the
// copy into the working copy must not overwrite text it has yet to read.
TEST(Parser, LongTextInsideTheRecord) {
  const struct {
    const char* text;
    size_t skip;  // parse from this many characters into the stored text
    const char* want;
  } rows[] = {
      {"Host.Test/a/b/c/d/e/f/g/h/i/j/k", 0,  // "//" goes in front of the text where it lies
       "url=//Host.Test/a/b/c/d/e/f/g/h/i/j/k|hostinfo=Host.Test|host=host.test|path=a/b/c/d/e/f/g/h/i/j/k|port=0|err=0x0"},
      {"xxHost.Test/a/b/c/d/e/f/g/h/i/j/k", 2,
       "url=//Host.Test/a/b/c/d/e/f/g/h/i/j/k|hostinfo=Host.Test|host=host.test|path=a/b/c/d/e/f/g/h/i/j/k|port=0|err=0x0"},
      {"http://Host.Test/a/b/c/d/e/f/g/h/i/j/k", 0,
       "url=http://Host.Test/a/b/c/d/e/f/g/h/i/j/k|scheme=http|hostinfo=Host.Test|host=host.test|path=a/b/c/d/e/f/g/h/i/j/k|port=0|err=0x0"},
      {"xhttp://Host.Test/a/b/c/d/e/f/g/h/i/j/k", 1,
       "url=http://Host.Test/a/b/c/d/e/f/g/h/i/j/k|scheme=http|hostinfo=Host.Test|host=host.test|path=a/b/c/d/e/f/g/h/i/j/k|port=0|err=0x0"},
  };
  for (const auto& row : rows) {
    std::unique_ptr<cZuUrl> u(new cZuUrl());
    u->init();
    u->bSetUrl(row.text);
    EXPECT_EQ(u->bParseUrl(u->url + row.skip), 0) << row.text;
    EXPECT_EQ(RenderUrl(*u), row.want) << row.text;
    u->init();
    u->bSetQuery(row.text);  // from another field of the record, which stays
    EXPECT_EQ(u->bParseUrl(u->query + row.skip), 0) << row.text;
    std::string want = row.want;
    want.insert(want.find("|port="), std::string("|query=") + row.text);
    EXPECT_EQ(RenderUrl(*u), want) << row.text;
  }
}

// Sets each byte of a few URLs to each of some awkward values, and checks
// that every parse leaves a well-formed record (ASan watches the rest).
TEST(Parser, ByteRoller) {
  const char* seeds[] = {"http://u:p@Host.Test:80/a/b?q=1#f", "h.test/%41%C3%A9+x", "ftp://[::1]:21/x"};
  const unsigned char values[] = {'%', ':', '/', '?', '#', '@', '[', ']', '\n', ' ', '+', 'A', '0', 0xC3, 0xFF};
  const struct {
    size_t off;
    size_t size;
  } fields[] = {
      {offsetof(cZuUrl, url), ZU_URL_SIZE},           {offsetof(cZuUrl, hostinfo), ZU_HOSTINFO_SIZE},
      {offsetof(cZuUrl, password), ZU_PASSWORD_SIZE}, {offsetof(cZuUrl, hostname), ZU_HOSTNAME_SIZE},
      {offsetof(cZuUrl, port_str), ZU_PORT_STR_SIZE}, {offsetof(cZuUrl, fragment), ZU_FRAGMENT_SIZE},
      {offsetof(cZuUrl, scheme), ZU_SCHEME_SIZE},     {offsetof(cZuUrl, query), ZU_QUERY_SIZE},
      {offsetof(cZuUrl, user), ZU_USER_SIZE},         {offsetof(cZuUrl, path), ZU_PATH_SIZE},
  };
  std::unique_ptr<cZuUrl> u(new cZuUrl());
  for (const char* seed : seeds) {
    const size_t n = strlen(seed);
    for (size_t i = 0; i < n; ++i) {
      for (unsigned char v : values) {
        std::string in(seed);
        in[i] = static_cast<char>(v);
        auto text = ExactCopy(in.c_str());
        u->init();
        const int result = u->bParseUrl(text.get());
        ASSERT_TRUE(result >= 0 && result <= 2) << in;
        for (const auto& f : fields) {
          ASSERT_LT(strnlen(reinterpret_cast<const char*>(u.get()) + f.off, f.size), f.size) << in;
        }
        for (const char* p = u->hostname; *p; ++p) ASSERT_FALSE(*p >= 'A' && *p <= 'Z') << in;
        for (const char* p = u->scheme; *p; ++p) ASSERT_FALSE(*p >= 'A' && *p <= 'Z') << in;
        const size_t h = strlen(u->hostname);
        ASSERT_TRUE(h == 0 || u->hostname[h - 1] != ' ') << in;
      }
    }
  }
}

// Text of the field named `name` ("url", "scheme", "hostinfo", "user",
// "pw", "host", "port_str", "path", "query", "frag").
std::string Field(const cZuUrl& u, const std::string& name) {
  const struct {
    const char* name;
    const char* text;
  } fields[] = {
      {"url", u.url},   {"scheme", u.scheme}, {"hostinfo", u.hostinfo}, {"user", u.user},
      {"pw", u.password}, {"host", u.hostname}, {"port_str", u.port_str}, {"path", u.path},
      {"query", u.query}, {"frag", u.fragment},
  };
  for (const auto& f : fields) {
    if (name == f.name) return f.text;
  }
  ADD_FAILURE() << "no field " << name;
  return "";
}

// Replaces each '*' of `pattern` with n copies of `run`.
std::string Expand(const char* pattern, const char* run, size_t n) {
  std::string out;
  for (const char* p = pattern; *p != '\0'; ++p) {
    if (*p != '*') {
      out += *p;
      continue;
    }
    for (size_t i = 0; i < n; ++i) out += run;
  }
  return out;
}

struct RunRow {
  const char* in;      // input, '*' standing for n copies of run_in
  const char* run_in;
  const char* field;
  const char* want;    // the field, '*' standing for n copies of run_out
  const char* run_out;
};

const RunRow kRunRows[] = {
    {"http://*.Test/p", "A", "hostinfo", "*.Test", "A"},  // authority end at every offset
    {"http://*.Test/p", "A", "host", "*.test", "a"},      // lower-casing at every length
    {"http://*.Test/p", "A", "path", "p", ""},
    {"http://a*Z/", "[", "host", "a*z", "["},             // bytes beside the letters stay
    {"http://a*Z/", "`", "host", "a*z", "`"},
    {"http://a*Z/", "{", "host", "a*z", "{"},
    {"http://a*Z/", "\xC3\x84", "host", "a*z", "\xC4"},  // folded Latin-1 byte is not a letter
    {"http://h* /p", " ", "host", "h", ""},              // trailing spaces of any number go
    {"http://* h/p", " ", "host", "* h", " "},           // leading ones stay
    {"http://u*@h:8/p", "x", "user", "u*", "x"},          // '@' at every offset
    {"http://u*@h:8/p", "x", "host", "h", ""},
    {"http://u*@h:8/p", "x", "port_str", "8", ""},
    {"http://u:*@H/p", "x", "pw", "*", "x"},
    {"http://u:*@H/p", "x", "host", "h", ""},
    {"http://a:b@*:1/", "x", "user", "a", ""},            // the colon before '@' is not the port's
    {"http://a:b@*:1/", "x", "host", "*", "x"},
    {"http://*h/p:1", "x", "host", "*h", "x"},            // a ':' after the authority is not the port's
    {"http://h*:80/p", "x", "host", "h*", "x"},           // ':' at every offset
    {"http://h*:80/p", "x", "port_str", "80", ""},
    {"http://h:*/p", "1", "port_str", "*", "1"},
    {"http://[*]:5/p", ":", "host", "*", ":"},
    {"http://h/*?q#f", "x", "path", "*", "x"},            // '?' at every offset
    {"http://h/*?q#f", "x", "query", "q", ""},
    {"http://h/p?*#f", "x", "query", "*", "x"},           // '#' at every offset
    {"http://h/p?*#f", "x", "frag", "f", ""},
    {"http://h/p?q#*", "x", "frag", "*", "x"},
    {"http://h/p#*?", "x", "frag", "*?", "x"},
    {"http://h\\*/p", "x", "host", "h\\*", "x"},           // a backslash does not end the host
    {"http://h/*/", "/", "path", "*/", "/"},
    {"http://h/*%41b", "x", "path", "*Ab", "x"},          // the first escape at every offset
    {"http://h/a*+b", "x", "path", "a* b", "x"},
    {"http://h/a*%2Fb?c", "x", "path", "a*/b", "x"},
    {"http://h/a*%3Fc", "x", "query", "c", ""},
    {"http://h/a*\xC3\xA9", "x", "path", "a*\xE9", "x"},
    {"http://h/%41*%42", "x", "path", "A*B", "x"},         // plain runs between escapes
    {"http://h/*%00?q", "x", "query", "", ""},            // a decoded NUL ends the text
    {"http://h/*\xC4\x80#f", "x", "frag", "", ""},
    {"http://h/*%00/", "x", "path", "*", "x"},
    {"HTTP://*h/", "X", "host", "*h", "x"},
    {"HTTP://*h/", "X", "scheme", "http", ""},
    {"Ftp://x/*", "y", "scheme", "ftp", ""},
    {"://*/x", "h", "url", "://*/x", "h"},                // "://" at the first position
    {"abcdefg://*", "h", "scheme", "abcdefg", ""},        // ... and at the last that counts
    {"abcdefgh://*", "h", "url", "//abcdefgh://*", "h"},  // one further is too late
    {"h*.test/a", "x", "url", "//h*.test/a", "x"},        // no scheme: "//" in front
    {"h*.test/a", "x", "host", "h*.test", "x"},
    {"*", "x", "host", "*", "x"},
    {"/*", "x", "path", "//*", "x"},                     // "///" + text: a path only
    {"?*", "x", "query", "*", "x"},
};

TEST(Parser, ComponentsOfEveryLength) {
  std::unique_ptr<cZuUrl> u(new cZuUrl());
  for (const RunRow& row : kRunRows) {
    for (size_t n = 0; n <= 40; ++n) {
      const std::string in = Expand(row.in, row.run_in, n);
      auto text = ExactCopy(in.c_str());
      u->init();
      u->bParseUrl(text.get());
      ASSERT_EQ(Field(*u, row.field), Expand(row.want, row.run_out, n)) << row.field << " of '" << in << "'";
      std::unique_ptr<cZuUrl> c(new cZuUrl(text.get()));  // the parsing constructor agrees
      ASSERT_EQ(RenderUrl(*c), [&] {
        u->bSetErrors(0);
        return RenderUrl(*u);
      }()) << in;
    }
  }
}

}  // namespace
