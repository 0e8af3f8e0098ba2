#pragma once
// useradd and chpasswd give up rather than wait while another process holds the lock of
// /etc/passwd or /etc/shadow, so every test process that creates or changes an account takes
// turns on one lock file while it does.

namespace ferrovane::test {

class AccountLock {
 public:
  AccountLock();  // waits for the turn; throws std::runtime_error when the lock cannot be had
  ~AccountLock();
  AccountLock(const AccountLock&) = delete;
  AccountLock& operator=(const AccountLock&) = delete;

 private:
  int fd_;
};

}  // namespace ferrovane::test
