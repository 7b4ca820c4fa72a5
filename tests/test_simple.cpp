// Tests of the simplified URL, the reversed host, bIsIp and the flat URL
// functions, with a cross-check of the flat functions against the record
// over the real URL list.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "url_render.h"
#include "urlkeys/flat.h"
#include "urlkeys/ip.h"
#include "urlkeys/url.h"

using urlkeys_test::ExactCopy;

namespace {

constexpr char kMarker = '~';

// A heap buffer of exactly `size` bytes filled with the marker, so a write
// past the stated size is caught by ASan and a missing NUL shows.
std::unique_ptr<char[]> MarkedBuffer(size_t size) {
  std::unique_ptr<char[]> buf(new char[size]);
  memset(buf.get(), kMarker, size);
  return buf;
}

// True when every byte after the terminator of `buf` still holds the marker,
// apart from trailing slashes that were written and then removed.
bool UntouchedAfterResult(const char* buf, size_t size) {
  size_t i = strlen(buf) + 1;
  while (i < size && buf[i] == '/') ++i;
  for (; i < size; ++i) {
    if (buf[i] != kMarker) return false;
  }
  return true;
}

const struct {
  const char* in;
  const char* simple;
  int result;
} kSimpleRows[] = {
    {"http://Mail.Shop.TEST/a/b.html?x=1#top", "http://mail.shop.test/a/b.html", 0},
    {"HTTP://User:Pw@Host.Test:8080/p/", "http://host.test:8080/p", 0},  // no user information
    {"http://h:80/", "http://h:80", 0},                     // a written port stays, even the default
    {"ftp://host:/f", "ftp://host/f", 0},                   // a filled-in default port is not written
    {"http://h//", "http://h", 0},
    {"http://h/a%2F/", "http://h/a", 0},
    {"Host.Test/a/b/", "host.test/a/b", 0},                 // no scheme, no "//"
    {"/path/x", "///path/x", 0},
    {"http:////", "http:", 0},                              // trailing slashes removed into the scheme's "//"
    {"", "", 0},
    {"http://0x7f.1/", "http://127.0.0.1", 0},
    {"http://192.168.001.010/x", "http://192.168.1.8/x", 0},  // leading 0 means octal
    {"http://0300.0250.1.1:81/a", "http://192.168.1.1:81/a", 0},
    {"http://1.2.3/x", "http://1.2.0.3/x", 0},
    {"http://1.2.3.4.5/x", "http://000.000.000.000/x", 1},  // too many dots
    {"http://0.0.0.0/", "http://000.000.000.000", 0},
    {"http://3232235777/p", "http://3232235777/p", 0},      // no dot: not an address
    {"http://10.0.0.1a/", "http://10.0.0.1a", 0},
    {"http://[::1]:8080/x", "http://::1:8080/x", 0},
    {"http://host:80x/p", "http://host:80x", 0},            // the parse stopped at the port
};

TEST(SimpleUrl, Table) {
  for (const auto& row : kSimpleRows) {
    auto text = ExactCopy(row.in);
    std::unique_ptr<cZuUrl> u(new cZuUrl(text.get()));
    auto out = MarkedBuffer(ZU_SIMPLE_URL_SIZE);
    EXPECT_EQ(u->bGetSimpleUrl(out.get()), row.result) << row.in;
    EXPECT_STREQ(out.get(), row.simple) << row.in;
    EXPECT_TRUE(UntouchedAfterResult(out.get(), ZU_SIMPLE_URL_SIZE)) << row.in;
  }
}

// Every field at its cap fills the buffer's 5634 bytes exactly.
TEST(SimpleUrl, LongestResultFitsTheStatedSize) {
  std::unique_ptr<cZuUrl> u(new cZuUrl());
  u->init();
  const std::string scheme(ZU_SCHEME_SIZE - 1, 's');
  const std::string host(ZU_HOSTNAME_SIZE - 1, 'h');
  const std::string port(ZU_PORT_STR_SIZE - 1, '9');
  const std::string path(ZU_PATH_SIZE, 'p');  // one more than fits
  u->bSetScheme(scheme.c_str(), static_cast<int>(scheme.size()));
  u->bSetHostname(host.c_str(), static_cast<int>(host.size()));
  u->bSetPort_str(port.c_str());
  u->bSetPath(path.c_str(), static_cast<int>(path.size()));
  auto out = MarkedBuffer(ZU_SIMPLE_URL_SIZE);
  EXPECT_EQ(u->bGetSimpleUrl(out.get()), 0);
  EXPECT_EQ(strlen(out.get()), static_cast<size_t>(ZU_SIMPLE_URL_SIZE - 1));
}

TEST(SimpleUrl, AuthRevIsCachedUntilInit) {
  std::unique_ptr<cZuUrl> u(new cZuUrl("http://Mail.Shop.TEST/"));
  EXPECT_STREQ(u->bGetAuthRev(), "test.shop.mail");
  u->bSetHostname("other.test", 10);
  EXPECT_STREQ(u->bGetAuthRev(), "test.shop.mail");
  u->init();
  EXPECT_STREQ(u->bGetAuthRev(), "");  // empty host: empty result
  u->bSetHostname("a.b.c", 5);
  EXPECT_STREQ(u->bGetAuthRev(), "c.b.a");
  const std::string longest(ZU_HOSTNAME_SIZE - 1, 'x');
  u->init();
  u->bSetHostname(longest.c_str(), static_cast<int>(longest.size()));
  EXPECT_EQ(std::string(u->bGetAuthRev()), longest);  // the longest host fits auth_rev
}

TEST(SimpleUrl, IsIp) {
  const struct {
    const char* host;
    int want;
  } rows[] = {
      {"127.0.0.1", 1}, {"0x7f.1", 1}, {"1.2.3.4.5", 1},
      {"3232235777", 0}, {"host.test", 0}, {"", 0},
  };
  for (const auto& row : rows) {
    std::unique_ptr<cZuUrl> u(new cZuUrl());
    u->init();
    u->bSetHostname(row.host, static_cast<int>(strlen(row.host)));
    EXPECT_EQ(u->bIsIp(), row.want) << row.host;
    u->freemem();
    u->bSetHostname(row.host, static_cast<int>(strlen(row.host)));
    EXPECT_EQ(u->bIsIp(), 0) << row.host << " after freemem";  // not initialised
  }
}

TEST(FlatFunctions, ParseUrl) {
  const struct {
    const char* in;
    const char* scheme;
    const char* host;
    const char* port;
    const char* user;
    const char* password;
    const char* path;
  } rows[] = {
      {"http://Bob:Secret@Host.Test:8080/a/b?q#f", "http", "host.test", "8080", "Bob", "Secret", "a/b"},
      {"Host.Test", "", "host.test", "", "", "", ""},
      {"ftp://host:/f", "ftp", "host", "", "", "", "f"},  // the filled-in port 21 is not returned
      {"http://[::1]:8080/x", "http", "::1", "8080", "", "", "x"},
  };
  const size_t sizes[] = {ZU_SCHEME_SIZE, ZU_HOSTNAME_SIZE, ZU_PORT_STR_SIZE, ZU_USER_SIZE, ZU_PASSWORD_SIZE,
                          ZU_PATH_SIZE};
  for (const auto& row : rows) {
    auto text = ExactCopy(row.in);
    std::unique_ptr<char[]> out[6];
    for (int i = 0; i < 6; ++i) out[i] = MarkedBuffer(sizes[i]);
    vZuParseUrl(text.get(), out[0].get(), out[1].get(), out[2].get(), out[3].get(), out[4].get(), out[5].get());
    const char* want[] = {row.scheme, row.host, row.port, row.user, row.password, row.path};
    for (int i = 0; i < 6; ++i) {
      EXPECT_STREQ(out[i].get(), want[i]) << row.in << " output " << i;
      EXPECT_TRUE(UntouchedAfterResult(out[i].get(), sizes[i])) << row.in << " output " << i;
    }
  }
}

TEST(FlatFunctions, NumericHosts) {
  const struct {
    const char* in;
    int is_ip;
    int quad_result;
    const char* quad;
  } rows[] = {
      {"http://127.0.0.1/", 1, 1, "127.0.0.1"},
      {"http://0x7f.1/", 1, 1, "127.0.0.1"},
      {"10.1.2.3/x", 1, 1, "10.1.2.3"},                  // no scheme: read as an authority
      {"http://1.2/", 1, 1, "1.0.0.2"},
      {"http://1.2.3.4.5/", 1, 1, "000.000.000.000"},    // accepted, converts to 0
      {"http://Host.Test/", 0, 0, "000.000.000.000"},
      {"3232235777", 0, 0, "000.000.000.000"},
      {"http:///x", 0, 0, "000.000.000.000"},            // no host
  };
  for (const auto& row : rows) {
    auto text = ExactCopy(row.in);
    EXPECT_EQ(bIsUrlIp(text.get()), row.is_ip) << row.in;
    auto out = MarkedBuffer(16);
    EXPECT_EQ(bDottedQuadIp(text.get(), out.get()), row.quad_result) << row.in;
    EXPECT_STREQ(out.get(), row.quad) << row.in;
  }
}

// Over the real URL list, the flat functions agree with the record they
// stand for, and the simplified URL stays within its buffer.
TEST(FlatFunctions, AgreeWithTheRecordOnRealUrls) {
  std::ifstream in(URLKEYS_TEST_DATA_DIR "/urls-top.txt");
  ASSERT_TRUE(in.good());
  std::unique_ptr<cZuUrl> u(new cZuUrl());
  std::vector<char> scheme(ZU_SCHEME_SIZE), host(ZU_HOSTNAME_SIZE), port(ZU_PORT_STR_SIZE), user(ZU_USER_SIZE),
      password(ZU_PASSWORD_SIZE), path(ZU_PATH_SIZE), simple(ZU_SIMPLE_URL_SIZE);
  std::string line;
  int count = 0;
  while (std::getline(in, line)) {
    ++count;
    char* url = line.data();
    u->init();
    u->bSetErrors(u->bParseUrl(url));
    vZuParseUrl(url, scheme.data(), host.data(), port.data(), user.data(), password.data(), path.data());
    ASSERT_STREQ(scheme.data(), u->scheme) << line;
    ASSERT_STREQ(host.data(), u->hostname) << line;
    ASSERT_STREQ(port.data(), u->port_str) << line;
    ASSERT_STREQ(user.data(), u->user) << line;
    ASSERT_STREQ(password.data(), u->password) << line;
    ASSERT_STREQ(path.data(), u->path) << line;
    ASSERT_EQ(bIsUrlIp(url), u->bIsIp()) << line;
    ASSERT_EQ(u->errors & ~0x10u, 0u) << line;  // every line has a scheme and parses
    u->bGetSimpleUrl(simple.data());
    ASSERT_LT(strlen(simple.data()), simple.size()) << line;
  }
  EXPECT_EQ(count, 48010);
}

}  // namespace
