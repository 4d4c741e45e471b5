/*
 * Composes talk table files byte by byte without the table class, so tests have contents to load
 * and to compare saves with, and manages the directory these files lie in. HeaderBytes and
 * RecordBytes lay out one header or record; TableBuilder collects entries and joins both with the
 * texts. ScratchDir makes a directory of its own and removes it with its contents when it is
 * destroyed.
 */
#include "TestBuilder.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace testing_tlk {

namespace {
void Put32(std::string &out, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}

// lstat does not follow links, so a symbolic link is itself unlinked and what it points to stays.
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

std::string HeaderBytes(std::uint32_t count, std::uint32_t dataOffset, const std::string &signature,
                        std::uint32_t reserved) {
    std::string out = signature;
    out.resize(8, '\0');
    Put32(out, reserved);
    Put32(out, count);
    Put32(out, dataOffset);
    return out;
}

std::string RecordBytes(std::int32_t unk1, const std::string &misc, std::uint32_t offset,
                        std::uint32_t size, std::int32_t unk2, std::uint16_t null) {
    std::string out;
    Put32(out, static_cast<std::uint32_t>(unk1));
    // The name field is exactly 22 bytes: a longer name is cut, a shorter one is padded with
    // zeros, and one of 22 has no closing zero.
    std::string name = misc.substr(0, 22);
    name.resize(22, '\0');
    out += name;
    out.push_back(static_cast<char>(null & 0xFF));
    out.push_back(static_cast<char>(null >> 8));
    Put32(out, offset);
    Put32(out, size);
    Put32(out, static_cast<std::uint32_t>(unk2));
    return out;
}

TableBuilder &TableBuilder::Entry(const std::string &text, const std::string &misc,
                                  std::int32_t unk2) {
    items_.push_back({text, misc, unk2});
    return *this;
}

std::string TableBuilder::Bytes() const {
    const auto count = static_cast<std::uint32_t>(items_.size());
    std::string out = HeaderBytes(count, 20 + 40 * count);
    std::uint32_t offset = 0;
    for (const Item &item : items_) {
        const auto size = static_cast<std::uint32_t>(item.text.size());
        const std::int32_t unk1 = size ? 7 : (item.misc.empty() ? 0 : 6);
        // Texts lie end to end: "one", "" and "ab" get Offsets 0, 0 and 3. An entry without text
        // gets 0, not the running offset.
        out += RecordBytes(unk1, item.misc, size ? offset : 0, size, item.unk2);
        offset += size;
    }
    for (const Item &item : items_) out += item.text;
    return out;
}

ScratchDir::ScratchDir() {
    const char *base = std::getenv("TMPDIR");
    std::string pattern = std::string(base && *base ? base : "/tmp") + "/tlktest.XXXXXX";
    // mkdtemp writes the chosen name over the X's in pattern, so path_ is set only afterwards.
    if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
}

ScratchDir::~ScratchDir() {
    RemoveTree(path_);
}

// Only composes the path; no file is made. Tests hold several of these references at once, so
// paths_ must keep its elements in place as it grows.
const std::string &ScratchDir::File(const std::string &name) {
    return paths_.emplace_back(path_ + "/" + name);
}

const std::string &ScratchDir::Write(const std::string &name, const std::string &bytes) {
    const std::string &path = File(name);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out) throw std::runtime_error("cannot write " + path);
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
    // readdir gives no fixed order, and tests compare the whole list.
    std::sort(names.begin(), names.end());
    return names;
}

std::string ReadFile(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

const char *Fixture(const char *name) {
    // The strings live until the program ends, and a deque does not move its elements when it
    // grows at the end, so pointers handed out earlier stay valid.
    static std::deque<std::string> paths;
    return paths.emplace_back(std::string(TLK_TEST_DATA) + "/" + name).c_str();
}

}  // namespace testing_tlk
