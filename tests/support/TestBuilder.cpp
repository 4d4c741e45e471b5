#include "support/TestBuilder.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

namespace testing_tlk {

namespace {
void RemoveTree(const std::string &path) {
    struct stat st;
    if (::lstat(path.c_str(), &st) != 0) return;
    if (S_ISDIR(st.st_mode)) {
        if (DIR *dir = ::opendir(path.c_str())) {
            while (dirent *e = ::readdir(dir)) {
                if (std::strcmp(e->d_name, ".") == 0 || std::strcmp(e->d_name, "..") == 0) continue;
                RemoveTree(path + "/" + e->d_name);
            }
            ::closedir(dir);
        }
        ::rmdir(path.c_str());
    } else {
        ::unlink(path.c_str());
    }
}
}  // namespace

ScratchDir::ScratchDir() {
    const char *base = std::getenv("TMPDIR");
    std::string pattern = std::string(base && *base ? base : "/tmp") + "/tlktest.XXXXXX";
    if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
}

ScratchDir::~ScratchDir() {
    RemoveTree(path_);
}

const std::string &ScratchDir::File(const std::string &name) {
    return paths_.emplace_back(path_ + "/" + name);
}

const std::string &ScratchDir::Write(const std::string &name, const std::string &bytes) {
    const std::string &path = File(name);
    WriteBytes(path, bytes);
    return path;
}

std::vector<std::string> ScratchDir::Names() const {
    std::vector<std::string> names;
    if (DIR *dir = ::opendir(path_.c_str())) {
        while (dirent *e = ::readdir(dir)) {
            if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0)
                names.emplace_back(e->d_name);
        }
        ::closedir(dir);
    }
    std::sort(names.begin(), names.end());
    return names;
}

const char *Fixture(const char *name) {
    static std::deque<std::string> paths;
    return paths.emplace_back(std::string(TLK_TEST_DATA) + "/" + name).c_str();
}

}  // namespace testing_tlk
