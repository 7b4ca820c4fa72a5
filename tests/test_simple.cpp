// Tests of the simplified URL, the reversed host and the flat URL functions.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "url_render.h"
#include "urlkeys/flat.h"
#include "urlkeys/ip.h"
#include "urlkeys/url.h"

using urlkeys_test::ExactCopy;

namespace {

// A heap buffer of exactly `size` bytes, so a write past it shows under ASan.
std::unique_ptr<char[]> Buffer(size_t size) { return std::unique_ptr<char[]>(new char[size]); }

TEST(SimpleUrl, Table) {
  const struct { const char* in; const char* simple; int result; } rows[] = {
      {"HTTP://User:Pw@Host.Test:8080/p/?x#f", "http://host.test:8080/p", 0},  // no user, query or fragment
      {"http://h:80/", "http://h:80", 0},                     // a written port stays, even the default
      {"ftp://host:/f", "ftp://host/f", 0},                   // a filled-in default port is not written
      {"Host.Test/a/b/", "host.test/a/b", 0},                 // no scheme, no "//"
      {"http:////", "http:", 0},                              // trailing slashes removed into the scheme's "//"
      {"http://192.168.001.010:81/x", "http://192.168.1.8:81/x", 0},  // leading 0 means octal
      {"http://1.2.3.4.5/x", "http://000.000.000.000/x", 1},  // too many parts
      {"http://host:80x/p", "http://host:80x", 0},            // the parse stopped at the port
  };
  for (const auto& row : rows) {
    auto text = ExactCopy(row.in);
    std::unique_ptr<cZuUrl> u(new cZuUrl(text.get()));
    auto out = Buffer(ZU_SIMPLE_URL_SIZE);
    EXPECT_EQ(u->bGetSimpleUrl(out.get()), row.result) << row.in;
    EXPECT_STREQ(out.get(), row.simple) << row.in;
  }
}

// Every field at its cap fills the simplified URL's stated size exactly, and
// the longest host fits the reversed host, which is cached until init.
TEST(SimpleUrl, LongestFieldsFitAndAuthRevIsCached) {
  std::unique_ptr<cZuUrl> u(new cZuUrl());
  u->init();
  const std::string text(ZU_PATH_SIZE, 's');  // longer than every field
  u->bSetScheme(text.c_str(), ZU_SCHEME_SIZE);
  u->bSetHostname(text.c_str(), ZU_HOSTNAME_SIZE);
  u->bSetPort_str(text.c_str(), ZU_PORT_STR_SIZE);
  u->bSetPath(text.c_str(), ZU_PATH_SIZE);
  auto out = Buffer(ZU_SIMPLE_URL_SIZE);
  EXPECT_EQ(u->bGetSimpleUrl(out.get()), 0);
  EXPECT_EQ(strlen(out.get()), static_cast<size_t>(ZU_SIMPLE_URL_SIZE - 1));
  EXPECT_EQ(strlen(u->bGetAuthRev()), static_cast<size_t>(ZU_HOSTNAME_SIZE - 1));
  u->bSetHostname("a.b", 3);
  EXPECT_EQ(strlen(u->bGetAuthRev()), static_cast<size_t>(ZU_HOSTNAME_SIZE - 1));  // cached until init
  u->init();
  u->bSetHostname("a.B", 3);
  EXPECT_STREQ(u->bGetAuthRev(), "b.a");
}

TEST(FlatFunctions, ParseUrlAndNumericHosts) {
  auto text = ExactCopy("http://Bob:Secret@Host.Test:/a/b?q#f");
  const size_t sizes[] = {ZU_SCHEME_SIZE, ZU_HOSTNAME_SIZE, ZU_PORT_STR_SIZE, ZU_USER_SIZE, ZU_PASSWORD_SIZE, ZU_PATH_SIZE};
  const char* want[] = {"http", "host.test", "", "Bob", "Secret", "a/b"};  // the filled-in port 80 is not returned
  std::unique_ptr<char[]> out[6];
  for (int i = 0; i < 6; ++i) out[i] = Buffer(sizes[i]);
  vZuParseUrl(text.get(), out[0].get(), out[1].get(), out[2].get(), out[3].get(), out[4].get(), out[5].get());
  for (int i = 0; i < 6; ++i) EXPECT_STREQ(out[i].get(), want[i]) << "output " << i;

  const struct { const char* in; int is_ip; const char* quad; } rows[] = {
      {"http://0x7f.1/", 1, "127.0.0.1"},
      {"10.1.2.3/x", 1, "10.1.2.3"},                  // no scheme: read as an authority
      {"http://1.2.3.4.5/", 1, "000.000.000.000"},    // accepted, converts to 0
      {"3232235777", 0, "000.000.000.000"},           // no dot: not an address
  };
  for (const auto& row : rows) {
    auto in = ExactCopy(row.in);
    auto quad = Buffer(16);
    EXPECT_EQ(bIsUrlIp(in.get()), row.is_ip) << row.in;
    EXPECT_EQ(bDottedQuadIp(in.get(), quad.get()), row.is_ip) << row.in;
    EXPECT_STREQ(quad.get(), row.quad) << row.in;
  }
}

}  // namespace
