/*
 * Checks how WebKit's view of the app's own schemes maps to the portable http form: origins, full
 * addresses, and the document token carried on call addresses. Each case is traced by its input,
 * so a failing row names itself.
 */
#include <gtest/gtest.h>

#include "platform/gtk/shell/portable_address.hpp"

namespace lintavel::gtk {
namespace {

TEST(GtkOrigins, OnlyTheLocalPageSchemeIsLocal) {
  struct Case {
    std::string_view webkit_origin;
    std::string_view portable;
    bool local;
  };
  const Case cases[] = {
      {"kesta://localhost", "http://kesta.localhost", true},
      // Real http(s) documents at the local host name: WebKit sends *.localhost to the loopback.
      {"http://kesta.localhost", "http://kesta.localhost", false},
      {"http://kesta.localhost:3002", "http://kesta.localhost:3002", false},
      {"https://kesta.localhost", "https://kesta.localhost", false},
      {"ipc://localhost", "http://ipc.localhost", false},
      {"kesta://localhost:8080", "http://kesta.localhost:8080", false},
      {"kesta://localhost.example", "kesta://localhost.example", false},
      {"http://localhost:3000", "http://localhost:3000", false},
      {"null", "null", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.webkit_origin);
    const PortableOrigin origin = to_portable_origin(c.webkit_origin);
    EXPECT_EQ(origin.origin, c.portable);
    EXPECT_EQ(origin.local_page, c.local);
  }
}

TEST(GtkOrigins, DocumentTokenTakenOffCallAddresses) {
  struct Case {
    std::string_view address;
    std::string_view token;  // empty: the address stays as it is
  };
  // A token is taken only when the query is exactly one lintavel-document parameter with a
  // non-empty value and no fragment; an empty value, a repeat, a fragment or a longer name leaves
  // the address untouched.
  const Case cases[] = {
      {"ipc://localhost/plugin%3Aevent%7Clisten?lintavel-document=4f2a-77", "4f2a-77"},
      {"ipc://localhost/x", ""},
      {"ipc://localhost/x?a=1", ""},
      {"ipc://localhost/x?lintavel-document=", ""},
      {"ipc://localhost/x?lintavel-document=a&lintavel-document=b", ""},
      {"ipc://localhost/x?lintavel-document=a#b", ""},
      {"ipc://localhost/x?lintavel-documents=a", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.address);
    std::string address(c.address);
    EXPECT_EQ(take_document_token(address), c.token);
    // On success the whole query is cut, so the first case ends at its path with the escapes kept.
    EXPECT_EQ(address, c.token.empty() ? c.address : c.address.substr(0, c.address.find('?')));
  }
}

// Only an exact localhost host of the two own schemes is rewritten, with path, query and fragment
// carried over; "localhostile" shows that a prefix match is not enough.
TEST(GtkOrigins, AddressesOfTheOwnSchemesOnly) {
  EXPECT_EQ(to_portable_address("kesta://localhost/index.html?a#b"), "http://kesta.localhost/index.html?a#b");
  EXPECT_EQ(to_portable_address("kesta://localhost"), "http://kesta.localhost");
  EXPECT_EQ(to_portable_address("ipc://localhost/x"), "http://ipc.localhost/x");
  EXPECT_EQ(to_portable_address("kesta://localhostile/x"), "kesta://localhostile/x");
  EXPECT_EQ(to_portable_address("http://kesta.localhost:3002/x"), "http://kesta.localhost:3002/x");
}

}  // namespace
}  // namespace lintavel::gtk
