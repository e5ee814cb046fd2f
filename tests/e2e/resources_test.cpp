// The resources compiled into Quorvane.exe, read back from the file: the two
// dialog templates control by control, the string, the icon group, the
// version and the manifest.
#include <gtest/gtest.h>

#include <cstring>
#include <cwctype>
#include <string>
#include <vector>

#include "driver.h"
#include "quorvane_version.h"

namespace {

using namespace e2e;

// Default language for lookups through Bytes; the manifest is the one resource here that is
// requested under another language.
const WORD kRussian = MAKELANGID(LANG_RUSSIAN, SUBLANG_DEFAULT);

// The executable loaded as data, for its resources.
class Resources {
public:
    // The data-file flags map the executable for resource access without running any of its code.
    Resources()
        : m_module(LoadLibraryExW(ProgramUnderTest(QUORVANE_EXE).c_str(), nullptr,
                                  LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE)) {}
    ~Resources() {
        if (m_module) FreeLibrary(m_module);
    }
    HMODULE module() const { return m_module; }

    // The bytes of resource (type, id) in Russian; empty when there is none.
    std::string Bytes(LPCSTR type, WORD id, WORD language = kRussian) const {
        HRSRC found = FindResourceExA(m_module, type, MAKEINTRESOURCEA(id), language);
        if (!found) return std::string();
        // The pointer refers to memory inside the mapped module, so the bytes are copied into a
        // string that doesn't depend on the module staying loaded.
        const void* data = LockResource(LoadResource(m_module, found));
        // The size is passed explicitly because resource data contains zero bytes, UTF-16 text
        // above all, and a plain C-string copy would stop at the first one.
        return std::string(static_cast<const char*>(data), SizeofResource(m_module, found));
    }

private:
    HMODULE m_module;
};

// A DLGTEMPLATEEX, read field by field.
class TemplateReader {
public:
    explicit TemplateReader(const std::string& bytes) : m_bytes(bytes) {}
    WORD Word() { return Read<WORD>(); }
    DWORD Dword() { return Read<DWORD>(); }
    short Short() { return Read<short>(); }
    BYTE Byte() { return Read<BYTE>(); }
    // A name or an ordinal: "#N" for an ordinal.
    std::wstring NameOrOrdinal() {
        // The word 0xFFFF announces an ordinal in the next word, so FFFF 0080 becomes "#128".
        // Otherwise the text is read from the peeked word on; a lone zero word gives an empty
        // string and is consumed.
        if (Peek() == 0xFFFF) {
            Word();
            return L"#" + std::to_wstring(Word());
        }
        return String();
    }
    std::wstring String() {
        std::wstring text;
        for (WORD c = Word(); c != 0; c = Word()) text += static_cast<wchar_t>(c);
        return text;
    }
    // Rounds up to a multiple of four, counted from the start of the template: 26 becomes 28, and
    // 28 stays 28.
    void AlignToDword() { m_at = (m_at + 3) & ~std::size_t{3}; }

private:
    template <typename T>
    T Read() {
        T value{};
        // Checked before copying, so a short template stops the test with an exception instead of
        // reading past the end. An absent resource arrives as an empty string and ends here on the
        // first read.
        if (m_at + sizeof(T) > m_bytes.size()) throw std::runtime_error("template ends early");
        // Copied rather than cast because a field can start at an offset that isn't aligned for
        // its type.
        std::memcpy(&value, m_bytes.data() + m_at, sizeof(T));
        m_at += sizeof(T);
        return value;
    }
    WORD Peek() {
        WORD value = Read<WORD>();
        m_at -= sizeof(WORD);
        return value;
    }
    const std::string& m_bytes;
    std::size_t m_at = 0;
};

// The tests fill this by position in their expected tables, so the order of the fields matters.
struct Control {
    DWORD id;
    std::wstring windowClass;  // "BUTTON" or "STATIC", whether named or given by ordinal
    std::wstring text;         // "#128" for the icon resource
    short x, y, cx, cy;
    DWORD style;
    DWORD exStyle;
    bool operator==(const Control& o) const {
        return id == o.id && windowClass == o.windowClass && text == o.text && x == o.x && y == o.y && cx == o.cx &&
               cy == o.cy && style == o.style && exStyle == o.exStyle;
    }
};

// Lets a failed EXPECT_EQ show a readable control. The id is printed signed, so kStatic appears as
// -1. The text is left out.
std::ostream& operator<<(std::ostream& out, const Control& c) {
    return out << "{id " << static_cast<int>(c.id) << ", class " << Wide2Narrow(c.windowClass) << ", "
               << c.x << "," << c.y << " " << c.cx << "x" << c.cy << ", style 0x" << std::hex << c.style
               << ", exStyle 0x" << c.exStyle << std::dec << "}";
}

struct Dialog {
    DWORD style, exStyle;
    short x, y, cx, cy;
    std::wstring caption, font;
    WORD pointSize;
    std::vector<Control> controls;
};

// Uses EXPECT rather than ASSERT, since the fatal macros can't be used in a function that returns
// a value. After a mismatch, reading simply goes on.
Dialog ReadDialog(const std::string& bytes) {
    TemplateReader in(bytes);
    Dialog dialog;
    EXPECT_EQ(in.Word(), 1);       // dlgVer
    EXPECT_EQ(in.Word(), 0xFFFF);  // signature of DLGTEMPLATEEX
    in.Dword();                    // helpID
    dialog.exStyle = in.Dword();
    dialog.style = in.Dword();
    const WORD count = in.Word();
    dialog.x = in.Short();
    dialog.y = in.Short();
    dialog.cx = in.Short();
    dialog.cy = in.Short();
    EXPECT_EQ(in.NameOrOrdinal(), L"");  // no menu
    EXPECT_EQ(in.NameOrOrdinal(), L"");  // the standard dialog class
    dialog.caption = in.String();
    // The font fields from here to the typeface exist only in templates with DS_SETFONT, which
    // kDialogStyle includes. They are read without testing the style.
    dialog.pointSize = in.Word();
    in.Word();  // weight
    in.Byte();  // italic
    in.Byte();  // charset
    dialog.font = in.String();
    for (WORD i = 0; i < count; ++i) {
        // Each item starts on a DWORD boundary, but the strings and extra data before it can end
        // anywhere.
        in.AlignToDword();
        Control c;
        in.Dword();  // helpID
        c.exStyle = in.Dword();
        c.style = in.Dword();
        c.x = in.Short();
        c.y = in.Short();
        c.cx = in.Short();
        c.cy = in.Short();
        c.id = in.Dword();
        c.windowClass = in.NameOrOrdinal();
        // Upper case makes the comparison independent of how the class name is spelled, for
        // example "Button".
        for (wchar_t& ch : c.windowClass) ch = static_cast<wchar_t>(towupper(ch));
        // Predefined classes may be stored as ordinals, 0x80 for a button and 0x82 for a static.
        // Only the class is translated, so an icon's text "#128" stays as it is.
        if (c.windowClass == L"#128") c.windowClass = L"BUTTON";
        if (c.windowClass == L"#130") c.windowClass = L"STATIC";
        c.text = in.NameOrOrdinal();
        const WORD extra = in.Word();
        // Creation data is skipped byte by byte so that the next item is read from the right
        // place.
        for (WORD k = 0; k < extra; ++k) in.Byte();
        dialog.controls.push_back(c);
    }
    return dialog;
}

constexpr DWORD kDialogStyle = DS_SETFONT | DS_MODALFRAME | DS_FIXEDSYS | WS_POPUP | WS_CAPTION | WS_SYSMENU;
// The id -1 of static controls, in the unsigned 32-bit form in which the extended template stores
// it.
constexpr DWORD kStatic = static_cast<DWORD>(-1);
const std::wstring kButton = L"BUTTON";
const std::wstring kStaticClass = L"STATIC";

TEST(Resources, MainDialogTemplate) {
    const Resources exe;
    ASSERT_TRUE(exe.module());
    const Dialog d = ReadDialog(exe.Bytes(RT_DIALOG, 102));
    EXPECT_EQ(d.style, kDialogStyle | WS_VISIBLE);
    EXPECT_EQ(d.exStyle, static_cast<DWORD>(WS_EX_APPWINDOW));
    EXPECT_EQ(std::vector<short>({d.x, d.y, d.cx, d.cy}), std::vector<short>({0, 0, 252, 105}));
    EXPECT_EQ(Wide2Narrow(d.caption), "Quorvane");
    EXPECT_EQ(Wide2Narrow(d.font), "MS Shell Dlg");
    EXPECT_EQ(d.pointSize, 8);
    const DWORD button = WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON;
    // Listed in template order, because the controls are compared index by index.
    const std::vector<Control> expected = {
        {IDCANCEL, kButton, L"Выход", 195, 82, 50, 16, button, 0},
        {1000, kButton, L"Выбрать файл tracks.bin и конвертировать", 7, 38, 238, 26, button, 0},
        {kStatic, kStaticClass,
         L"Утилита для \"вытаскивания трека из файла tracks.bin (Русса). Результат - файл в формате OziExplorer, "
         L"с названием Tracks_bin.plt, в той же директории",
         7, 7, 236, 29, WS_CHILD | WS_VISIBLE | WS_GROUP | SS_LEFT, 0},
    };
    // Fatal on a mismatch, because the loop below indexes both vectors by the same i.
    ASSERT_EQ(d.controls.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(d.controls[i], expected[i]);
        // Compares the text once more on its own, since the printed form of a Control doesn't show
        // it.
        EXPECT_EQ(Wide2Narrow(d.controls[i].text), Wide2Narrow(expected[i].text));
    }
}

TEST(Resources, AboutBoxTemplate) {
    const Resources exe;
    ASSERT_TRUE(exe.module());
    const Dialog d = ReadDialog(exe.Bytes(RT_DIALOG, 100));
    // Unlike the main dialog, this one is expected without WS_VISIBLE.
    EXPECT_EQ(d.style, kDialogStyle);
    EXPECT_EQ(d.exStyle, 0u);
    EXPECT_EQ(std::vector<short>({d.x, d.y, d.cx, d.cy}), std::vector<short>({0, 0, 235, 55}));
    EXPECT_EQ(Wide2Narrow(d.caption), "About Quorvane");
    EXPECT_EQ(Wide2Narrow(d.font), "MS Shell Dlg");
    EXPECT_EQ(d.pointSize, 8);
    ASSERT_EQ(d.controls.size(), 4u);
    const std::vector<Control> expected = {
        {kStatic, kStaticClass, L"#128", 11, 17, 20, 20, WS_CHILD | WS_VISIBLE | SS_ICON, 0},
        {kStatic, kStaticClass, Narrow2Wide("Quorvane Version " QUORVANE_VERSION_SHORT), 40, 10, 119, 8,
         WS_CHILD | WS_VISIBLE | WS_GROUP | SS_LEFT | SS_NOPREFIX, 0},
        {kStatic, kStaticClass, L"Конвертер tracks.bin в PLT", 40, 25, 119, 8,
         WS_CHILD | WS_VISIBLE | WS_GROUP | SS_LEFT, 0},
        {IDOK, kButton, L"OK", 178, 7, 50, 16, WS_CHILD | WS_VISIBLE | WS_GROUP | WS_TABSTOP | BS_DEFPUSHBUTTON, 0},
    };
    for (std::size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(d.controls[i], expected[i]);
}

TEST(Resources, StringIconVersionAndManifest) {
    const Resources exe;
    ASSERT_TRUE(exe.module());

    // String 101 sits in block 7 (ids 96..111) of the string table, at index 5.
    const std::string block = exe.Bytes(RT_STRING, 101 / 16 + 1);
    ASSERT_FALSE(block.empty());
    const auto* entries = reinterpret_cast<const WORD*>(block.data());
    std::size_t at = 0;
    // Each entry is a length word followed by that many characters, and an empty entry is just its
    // zero length word. Since 101 % 16 is 5, five entries are stepped over.
    for (int i = 0; i < 101 % 16; ++i) at += 1 + entries[at];
    // The strings have no terminator, so the length word at the entry's start sets how much is
    // taken.
    EXPECT_EQ(Wide2Narrow(std::wstring(reinterpret_cast<const wchar_t*>(entries + at + 1), entries[at])),
              "&About Quorvane...");

    // Icon 128: 48, 32 and 16 pixels, each in 16 colours, 256 colours and 24-bit.
    const std::string group = exe.Bytes(RT_GROUP_ICON, 128);
    ASSERT_GE(group.size(), 6u);
    const auto* header = reinterpret_cast<const WORD*>(group.data());
    // The header is three words, the third being the number of images.
    ASSERT_EQ(header[2], 9);
    std::vector<std::pair<int, int>> images;
    for (int i = 0; i < 9; ++i) {
        // Entries of 14 bytes follow the 6-byte header, so the second one starts at offset 20.
        const auto* entry = reinterpret_cast<const BYTE*>(group.data() + 6 + 14 * i);
        images.emplace_back(entry[0], entry[6]);  // width, bits per pixel
    }
    EXPECT_EQ(images, (std::vector<std::pair<int, int>>{
                          {48, 4}, {48, 8}, {48, 24}, {32, 4}, {32, 8}, {32, 24}, {16, 4}, {16, 8}, {16, 24}}));

    // The project's version, in both the file and the product version.
    const std::string version = exe.Bytes(RT_VERSION, 1);
    ASSERT_FALSE(version.empty());
    VS_FIXEDFILEINFO info;
    // The value 0xFEEF04BD in little-endian byte order. Searching for it finds the fixed part
    // without parsing the header and key in front of it.
    const std::size_t fixed = version.find("\xBD\x04\xEF\xFE");  // the structure's signature
    ASSERT_NE(fixed, std::string::npos);
    std::memcpy(&info, version.data() + fixed, sizeof(info));
    // Each DWORD packs two parts, the first in the upper 16 bits: 1 and 2 would give 0x00010002.
    const DWORD high = QUORVANE_VERSION_MAJOR << 16 | QUORVANE_VERSION_MINOR;
    const DWORD low = QUORVANE_VERSION_PATCH << 16 | QUORVANE_VERSION_TWEAK;
    EXPECT_EQ(info.dwFileVersionMS, high);
    EXPECT_EQ(info.dwFileVersionLS, low);
    EXPECT_EQ(info.dwProductVersionMS, high);
    EXPECT_EQ(info.dwProductVersionLS, low);
    // and as text (UTF-16), as the file's properties show it.
    const std::wstring text = Narrow2Wide(QUORVANE_VERSION);
    // Searches for the raw bytes of the UTF-16 text, so the block's string tables need not be
    // parsed.
    EXPECT_NE(version.find(std::string(reinterpret_cast<const char*>(text.data()), text.size() * sizeof(wchar_t))),
              std::string::npos);

    // The manifest: an assembly description with no dependencies.
    const std::string manifest = exe.Bytes(RT_MANIFEST, 1, MAKELANGID(LANG_NEUTRAL, SUBLANG_NEUTRAL));
    // This check also proves that the manifest exists; on an empty string the next one would pass
    // by itself.
    EXPECT_NE(manifest.find("<assembly"), std::string::npos);
    EXPECT_EQ(manifest.find("dependency"), std::string::npos);
}

}  // namespace
