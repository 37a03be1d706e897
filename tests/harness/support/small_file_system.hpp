// A file system that fills up: small, mounted over a folder for the life of a test.
#pragma once

#include <sched.h>
#include <sys/mount.h>

#include <filesystem>
#include <string>

// A small file system of its own, mounted over a folder for the life of the test, in a mount
// namespace of the test's own (which needs root): where it cannot be made, `made` is false.
class SmallFileSystem {
  public:
    SmallFileSystem(const std::filesystem::path& at, const char* size) : at_(at) {
        std::filesystem::create_directories(at);
        made_ =
            ::unshare(CLONE_NEWNS) == 0 &&
            ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0 &&
            ::mount("tmpfs", at.c_str(), "tmpfs", 0, (std::string("size=") + size).c_str()) == 0;
    }
    ~SmallFileSystem() {
        if (made_) ::umount2(at_.c_str(), MNT_DETACH);
    }
    bool made() const { return made_; }

  private:
    std::filesystem::path at_;
    bool made_ = false;
};
