#include "test_support.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>

namespace fs = std::filesystem;

ScratchFolder::ScratchFolder() {
    static std::atomic<int> counter{0};
    const auto stamp = std::to_string(fs::file_time_type::clock::now().time_since_epoch().count());
    m_path = fs::temp_directory_path() / ("quorvane-test-" + stamp + "-" + std::to_string(counter++));
    fs::create_directories(m_path);
}

ScratchFolder::~ScratchFolder() {
    std::error_code ignored;
    fs::permissions(m_path, fs::perms::owner_all, fs::perm_options::add, ignored);
    fs::remove_all(m_path, ignored);
}

CurrentDirectory::CurrentDirectory(const fs::path& folder) : m_previous(fs::current_path()) {
    fs::current_path(folder);
}

CurrentDirectory::~CurrentDirectory() { fs::current_path(m_previous); }

void WriteFileBytes(const std::string& path, const Bytes& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!out) throw std::runtime_error("cannot write " + path);
}

std::string ReadFileText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + path);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string GoldenPath(const std::string& name) { return std::string(QUORVANE_GOLDEN_DIR) + "/" + name; }

Bytes ReadFixture(const std::string& name) {
    const std::string path = std::string(QUORVANE_FIXTURE_DIR) + "/" + name;
    std::istringstream lines(ReadFileText(path));
    Bytes bytes;
    for (std::string line; std::getline(lines, line);) {
        std::istringstream words(line.substr(0, line.find('#')));
        for (std::string word; words >> word;) {
            const bool hex = word.size() == 2 && std::isxdigit(static_cast<unsigned char>(word[0])) &&
                             std::isxdigit(static_cast<unsigned char>(word[1]));
            if (!hex) throw std::runtime_error(path + ": \"" + word + "\" is no hex byte");
            bytes.push_back(static_cast<unsigned char>(std::stoi(word, nullptr, 16)));
        }
    }
    return bytes;
}

Bytes RandomTrack(std::size_t records, std::uint32_t seed) {
    Bytes track = {0x01, 0, 0, 0, 0, 0, 0, 0};
    for (std::size_t i = 0; i < records; ++i) {
        unsigned char record[8];
        for (auto& byte : record) {
            seed = seed * 1103515245u + 12345u;
            byte = static_cast<unsigned char>(seed >> 16);
        }
        if (i % 7 == 0) std::fill(record, record + 4, 0);
        track.insert(track.end(), record, record + 8);
    }
    return track;
}
