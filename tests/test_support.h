// Helpers shared by the tests: scratch folders, whole-file reads and writes,
// random tracks.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "fixtures.h"

// A fresh empty folder, removed with everything in it at the end of the test.
class ScratchFolder {
public:
    ScratchFolder();
    ~ScratchFolder();
    const std::filesystem::path& path() const { return m_path; }
    std::string operator/(const std::string& name) const { return (m_path / name).string(); }

private:
    std::filesystem::path m_path;
};

// Makes folder the current directory until the end of the scope.
class CurrentDirectory {
public:
    explicit CurrentDirectory(const std::filesystem::path& folder);
    ~CurrentDirectory();

private:
    std::filesystem::path m_previous;
};

void WriteFileBytes(const std::string& path, const Bytes& bytes);
std::string ReadFileText(const std::string& path);  // every byte, as it is on disk

// The path of a file in tests/golden.
std::string GoldenPath(const std::string& name);

// The bytes of tests/fixtures/NAME: hex bytes separated by white space, "#"
// starting a comment to the line's end. Throws std::runtime_error on any
// other text.
Bytes ReadFixture(const std::string& name);

// A tracks.bin of a header that says it holds tracks and records of random
// bytes from seed (a fixed sequence for each seed), every seventh with a
// zero longitude, which the point filter drops.
Bytes RandomTrack(std::size_t records, std::uint32_t seed);
