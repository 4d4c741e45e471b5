/*
 * Gives tests their surroundings: a fixed text page, throwaway folders and stable path strings.
 * Initialising a namespace constant selects windows-1252, so no test has to call for it.
 * ScratchDir hands out references into a deque, where adding a path leaves earlier ones valid, and
 * its destructor removes the folder with its contents.
 */
#include "support/TestBuilder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <random>
#include <stdexcept>
#include <system_error>

#include "platform/CodePage.h"

namespace testing_tlk {

platform::CodePage LoadPage(const char *name) {
    platform::CodePage page;
    EXPECT_TRUE(platform::CodePage::Load(name, &page)) << name;
    return page;
}

namespace fs = std::filesystem;

// The tests' texts are Windows-1252, whatever the system's own page.
const bool TestsPage = platform::CodePage::Select("windows-1252");

ScratchDir::ScratchDir() {
    // A name no other test process picks: parallel runs share the temporary folder.
    std::random_device random;
    const fs::path base = fs::temp_directory_path();
    // create_directory returns false for a name already taken, so the loop draws another number;
    // after 100 failures the constructor throws.
    for (int attempt = 0; attempt < 100; ++attempt) {
        const fs::path path = base / ("tlktest." + std::to_string(random()));
        std::error_code error;
        if (fs::create_directory(path, error)) {
            path_ = path.generic_string();
            return;
        }
    }
    throw std::runtime_error("cannot make a scratch folder in " + base.string());
}

ScratchDir::~ScratchDir() {
    // The error_code overload keeps a failed removal from throwing out of the destructor, which
    // would end the program.
    std::error_code ignored;
    fs::remove_all(path_, ignored);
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
    for (const fs::directory_entry &entry : fs::directory_iterator(path_))
        names.push_back(entry.path().filename().string());
    // directory_iterator gives no fixed order.
    std::sort(names.begin(), names.end());
    return names;
}

const char *Fixture(const char *name) {
    static std::deque<std::string> paths;
    return paths.emplace_back(std::string(TLK_TEST_DATA) + "/" + name).c_str();
}

}  // namespace testing_tlk
