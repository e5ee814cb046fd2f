/*
 * Finds the files of a given name under folders and sorts them by path, numbers by value. FilesOf
 * passes plain paths through and hands each folder to FindFiles, whose Walk descends recursively
 * and gathers matches and whatever could not be listed or named. Each folder's results are sorted
 * by themselves, so the order of the given paths is kept.
 */
#include "framework/folder_walk.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "framework/folder.h"

namespace {

using framework::SystemPath;

bool SameNameIgnoringCase(const SystemPath& name, const char* sought) {
    if (name.size() != std::strlen(sought)) return false;
    for (std::size_t i = 0; i < name.size(); ++i) {
        // Only A to Z are folded, so other letters must match byte for byte.
        const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
        if (lower(name[i]) != lower(sought[i])) return false;
    }
    return true;
}

SystemPath Join(const SystemPath& folder, const SystemPath& name) {
    const bool endsInSeparator =
        !folder.empty() && (folder.back() == '/' || folder.back() == framework::kFolderSeparator);
    return endsInSeparator ? folder + name : folder + framework::kFolderSeparator + name;
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The most digits in a row in path.
std::size_t LongestNumber(const CString& path) {
    std::size_t longest = 0;
    std::size_t run = 0;
    for (const char* c = path.GetString(); *c != '\0'; ++c) {
        run = IsDigit(*c) ? run + 1 : 0;
        longest = std::max(longest, run);
    }
    return longest;
}

// path with every number in it led by zeros to width digits: numbers of one
// width sort as numbers wherever digits sort in order. Digits are ASCII in
// UTF-8 and in every ANSI code page, and in neither a part of another
// character.
CString Widened(const CString& path, std::size_t width) {
    std::string widened;
    for (const char* c = path.GetString(); *c != '\0';) {
        if (!IsDigit(*c)) {
            widened += *c++;
            continue;
        }
        const char* end = c;
        while (IsDigit(*end)) ++end;
        // width must be at least the longest run of digits in path, or the unsigned subtraction
        // wraps; PathBefore takes the maximum over both paths.
        widened.append(width - static_cast<std::size_t>(end - c), '0');
        widened.append(c, end);
        c = end;
    }
    return CString(widened.c_str());
}

class Walk {
public:
    Walk(const char* name, FileSearch& search) : m_name(name), m_search(search) {}

    void Folder(const SystemPath& folder) {
        framework::FolderId id;
        const bool identified = framework::IdentifyFolder(folder, id);
        if (identified) {
            // A folder already on the way down to this one would lead round in a circle. Only the
            // chain of open folders is compared, so one reached again elsewhere is walked again;
            // one without identity goes unchecked.
            if (std::find(m_inside.begin(), m_inside.end(), id) != m_inside.end()) return;
            m_inside.push_back(id);
        }
        std::vector<framework::FolderEntry> entries;
        const long error = framework::ListFolder(folder, entries);
        for (const framework::FolderEntry& entry : entries) {
            const SystemPath path = Join(folder, entry.name);
            if (entry.folder) {
                // Links to folders are skipped without a report; the folder the walk starts from
                // is not tested for this.
                if (!entry.link) Folder(path);
            } else if (SameNameIgnoringCase(entry.name, m_name)) {
                CString ansi;
                if (framework::ToAnsiPath(path, ansi)) {
                    m_search.found.push_back(ansi);
                } else {
                    m_search.leftOut.push_back({ansi, 0});
                }
            }
        }
        // What was listed before the error has been walked by now; the folder itself is added so
        // that the gap shows.
        if (error != 0) {
            CString ansi;
            framework::ToAnsiPath(folder, ansi);
            m_search.leftOut.push_back({ansi, error});
        }
        if (identified) m_inside.pop_back();
    }

private:
    const char* m_name;
    FileSearch& m_search;
    std::vector<framework::FolderId> m_inside;  // the folders being walked, outermost first
};

}  // namespace

bool PathBefore(const CString& a, const CString& b) {
    // With "t2" and "t10" width is 2, so "t02" comes before "t10". "t2" and "t02" widen alike, and
    // the plain byte comparison then puts "t02" first.
    const std::size_t width = std::max(LongestNumber(a), LongestNumber(b));
    const int byNames = framework::CompareNames(Widened(a, width), Widened(b, width));
    return byNames != 0 ? byNames < 0 : std::strcmp(a, b) < 0;
}

void FindFiles(const CString& folder, const char* name, FileSearch& search) {
    // A separate result lets the sort leave alone what search already holds.
    FileSearch walked;
    Walk(name, walked).Folder(framework::ToSystemPath(folder));
    std::stable_sort(walked.found.begin(), walked.found.end(), PathBefore);
    std::stable_sort(
        walked.leftOut.begin(), walked.leftOut.end(),
        [](const FileSearch::LeftOut& a, const FileSearch::LeftOut& b) { return PathBefore(a.path, b.path); });
    search.found.insert(search.found.end(), walked.found.begin(), walked.found.end());
    search.leftOut.insert(search.leftOut.end(), walked.leftOut.begin(), walked.leftOut.end());
}

GivenFiles FilesOf(const std::vector<CString>& paths, const char* name) {
    GivenFiles given;
    for (const CString& path : paths) {
        if (!IsFolder(path)) {
            given.files.push_back(path);
            continue;
        }
        FileSearch search;
        FindFiles(path, name, search);
        for (const FileSearch::LeftOut& entry : search.leftOut) {
            given.problems.push_back({entry.path, entry.systemError, false});
        }
        // Reported only when the folder was gone through without a match or a problem, so one
        // cause does not give two entries.
        if (search.found.empty() && search.leftOut.empty()) given.problems.push_back({path, 0, true});
        given.files.insert(given.files.end(), search.found.begin(), search.found.end());
    }
    return given;
}
