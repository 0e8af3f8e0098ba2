#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>

#include "TempDir.h"
#include "platform/SecretProtection.h"

namespace ferrovane {
namespace {

using platform::ProtectSecret;
using platform::UnprotectSecret;

class SecretProtectionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* old = std::getenv("XDG_CONFIG_HOME");
    saved_ = old ? old : "";
    setenv("XDG_CONFIG_HOME", home_.path().c_str(), 1);
  }
  void TearDown() override { setenv("XDG_CONFIG_HOME", saved_.c_str(), 1); }
  test::TempDir home_;
  std::string saved_;
};

TEST_F(SecretProtectionTest, RoundTripsWithAKeyReadableByTheOwnerOnly) {
  const std::string secret = "p@ss w\xC3\xB6rd \"x\"";
  const std::string a = ProtectSecret(secret);
  const std::string b = ProtectSecret(secret);
  EXPECT_TRUE(platform::IsProtected(a));
  EXPECT_EQ(a.find("ss w"), std::string::npos);
  EXPECT_NE(a, b) << "each protection uses a fresh nonce";
  EXPECT_EQ(UnprotectSecret(a), secret);
  EXPECT_EQ(UnprotectSecret(b), secret);

  struct stat st {};
  ASSERT_EQ(stat((home_.path() / "ferrovane" / "secret.key").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  EXPECT_EQ(st.st_size, 32);
}

TEST_F(SecretProtectionTest, RefusesDamagedValuesAndOtherKeys) {
  std::string stored = ProtectSecret("secret");
  std::string damaged = stored;
  damaged[damaged.size() - 3] = damaged[damaged.size() - 3] == 'A' ? 'B' : 'A';
  EXPECT_EQ(UnprotectSecret(damaged), std::nullopt);
  EXPECT_EQ(UnprotectSecret("not protected"), std::nullopt);
  EXPECT_EQ(UnprotectSecret(std::string(platform::kProtectedMarker) + "!!"), std::nullopt);

  test::TempDir otherUser;
  setenv("XDG_CONFIG_HOME", otherUser.path().c_str(), 1);
  EXPECT_EQ(UnprotectSecret(stored), std::nullopt);
}

}  // namespace
}  // namespace ferrovane
