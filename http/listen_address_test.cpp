/*
 * Checks the parser against a table of accepted and refused texts, and the list of links for
 * single hosts and for 0.0.0.0. The last part runs on the real interfaces of the machine running
 * the test.
 */
#include "http/listen_address.h"

#include <gtest/gtest.h>

namespace http {
namespace {

TEST(ListenAddress, TakesAddressColonPortAndRefusesTheRestInWords) {
  struct Case {
    const char* text;
    const char* host;  // null: refused
    int port;
  } cases[] = {
      {"127.0.0.1:8080", "127.0.0.1", 8080}, {"0.0.0.0:80", "0.0.0.0", 80},
      {"[::]:8080", "::", 8080},             {"[::1]:0", "::1", 0},
      {"localhost:65535", "localhost", 65535},
      {"8080", nullptr, 0},                  {":8080", nullptr, 0},
      {"127.0.0.1:", nullptr, 0},            {"127.0.0.1:65536", nullptr, 0},
      {"127.0.0.1:80x", nullptr, 0},         {"127.0.0.1:-1", nullptr, 0},
      {"::1:8080", nullptr, 0},              {"[::1]8080", nullptr, 0},
      {"[::1", nullptr, 0},
  };
  for (const Case& c : cases) {
    std::string error;
    const auto parsed = ParseListenAddress(c.text, error);
    // A refusal must also leave a message; the continue keeps the checks below, which read the
    // parsed value, to accepted texts.
    if (c.host == nullptr) {
      EXPECT_FALSE(parsed) << c.text;
      EXPECT_FALSE(error.empty()) << c.text;
      continue;
    }
    ASSERT_TRUE(parsed) << c.text << ": " << error;
    EXPECT_EQ(parsed->host, c.host);
    EXPECT_EQ(parsed->port, c.port);
  }
}

TEST(ListenAddress, AnAddressForEveryInterfaceListsTheMachinesOwnLoopbackLast) {
  EXPECT_EQ(AddressesToOpen("127.0.0.1", 8080), std::vector<std::string>{"http://127.0.0.1:8080/"});
  EXPECT_EQ(AddressesToOpen("::1", 8080), std::vector<std::string>{"http://[::1]:8080/"});
  // What comes before the loopback link differs between machines, so only the last entry is
  // compared.
  const auto every = AddressesToOpen("0.0.0.0", 8080);
  ASSERT_FALSE(every.empty());
  EXPECT_EQ(every.back(), "http://127.0.0.1:8080/");
}

}  // namespace
}  // namespace http
