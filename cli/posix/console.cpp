#include "cli/console.h"

#include <iconv.h>
#include <strings.h>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// The locale that names the language of messages, as gettext picks it.
std::string MessagesLocale() {
    for (const char* variable : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* value = std::getenv(variable);
        if (value && *value) return value;
    }
    return std::string();
}

// The character set a locale name carries: "ru_RU.KOI8-R@x" gives "KOI8-R".
std::string Charset(const std::string& locale) {
    const std::size_t dot = locale.find('.');
    if (dot == std::string::npos) return std::string();
    return locale.substr(dot + 1, locale.find('@', dot) - dot - 1);
}

bool IsUtf8(const std::string& charset) {
    return charset.empty() || strcasecmp(charset.c_str(), "UTF-8") == 0 || strcasecmp(charset.c_str(), "utf8") == 0;
}

}  // namespace

bool UserSpeaksRussian() {
    const std::string locale = MessagesLocale();
    if (locale.substr(0, locale.find_first_of("_.@")) != "ru") return false;
    if (ForConsole("Русский").empty()) return false;
    // The system's reasons (strerror) in the same language and character set,
    // where the locale is installed with them.
    std::setlocale(LC_MESSAGES, "");
    std::setlocale(LC_CTYPE, "");
    return true;
}

std::string ForConsole(const char* text) {
    const std::string charset = Charset(MessagesLocale());
    if (IsUtf8(charset)) return text;
    const iconv_t converter = iconv_open(charset.c_str(), "UTF-8");
    if (converter == reinterpret_cast<iconv_t>(-1)) return std::string();
    std::size_t left = std::strlen(text);
    std::string converted(left * 4, '\0');
    char* in = const_cast<char*>(text);
    char* out = &converted[0];
    std::size_t room = converted.size();
    const bool whole = iconv(converter, &in, &left, &out, &room) != static_cast<std::size_t>(-1);
    iconv_close(converter);
    if (!whole) return std::string();
    converted.resize(converted.size() - room);
    return converted;
}

std::string SystemErrorText(long error) { return error != 0 ? std::strerror(static_cast<int>(error)) : std::string(); }

void PrintErrorLine(const std::string& line) { std::fprintf(stderr, "%s\n", line.c_str()); }

void PrintOutput(const char* text) { std::fputs(text, stdout); }

const char* LanguageRule(bool russian) {
    return russian ? "\n"
                     "Переменные окружения:\n"
                     "  LC_ALL, LC_MESSAGES, LANG\n"
                     "        первая заданная из них выбирает язык сообщений и справки: русский,\n"
                     "        если она называет русский язык (ru, ru_RU.UTF-8; установлена такая\n"
                     "        локаль или нет), в кодировке, которую она называет (UTF-8, если\n"
                     "        никакой); иначе английский\n"
                   : "\n"
                     "Environment:\n"
                     "  LC_ALL, LC_MESSAGES, LANG\n"
                     "        the first of them that is set gives the language of messages and\n"
                     "        of this help: Russian where it names Russian (ru, ru_RU.UTF-8;\n"
                     "        whether or not that locale is installed), in the character set it\n"
                     "        names (UTF-8 where it names none); English otherwise\n";
}
