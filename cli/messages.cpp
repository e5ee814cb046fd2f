#include "cli/messages.h"

#include <string>

#include "cli/console.h"

namespace {

struct Texts {
    const char* english;
    const char* russian;
};

// By Text, in order.
const Texts kTexts[] = {
    {"Usage: tracks2plt [-f FORMAT] [-o PATH] FILE...\n",
     "Использование: tracks2plt [-f ФОРМАТ] [-o ПУТЬ] ФАЙЛ...\n"},
    {"Convert tracks.bin track files into OziExplorer PLT track files,\n"
     "or into GPX, KML or GeoJSON tracks.\n"
     "\n"
     "Each FILE is written beside itself with \"_bin.plt\" in place of its extension\n"
     "(tracks.bin gives tracks_bin.plt); an existing file of that name is replaced.\n"
     "\n"
     "  -f, --format FORMAT\n"
     "                     write FORMAT: plt (the default), gpx, kml or geojson,\n"
     "                     with its extension in place of \"plt\" (tracks_bin.gpx);\n"
     "                     points with a latitude above 90 degrees, which GPX,\n"
     "                     KML and GeoJSON cannot hold, are left out, and their\n"
     "                     number is reported on standard error\n"
     "  -o, --output PATH  write the track of the single FILE to PATH instead;\n"
     "                     \"-\" writes it to standard output\n"
     "  -h, --help         show this help and exit\n"
     "      --version      show the version and exit\n"
     "\n"
     "Messages go to standard error as \"tracks2plt: FILE: what happened\", with\n"
     "the system's reason after another colon where it gave one, for example\n"
     "\"tracks2plt: day1/tracks.bin: cannot open: No such file or directory\".\n"
     "They are in Russian where LC_ALL, LC_MESSAGES or LANG (the first one set)\n"
     "names Russian, in English otherwise.\n"
     "\n"
     "Exit status: 0 when every file converted, 1 when any file had a problem\n"
     "(a read or write error ends the run), 2 for a usage error.\n",
     "Преобразует файлы треков tracks.bin в файлы треков OziExplorer PLT\n"
     "или в треки GPX, KML и GeoJSON.\n"
     "\n"
     "Каждый ФАЙЛ записывается рядом с ним самим, с \"_bin.plt\" вместо расширения\n"
     "(из tracks.bin получается tracks_bin.plt); файл с таким именем заменяется.\n"
     "\n"
     "  -f, --format ФОРМАТ\n"
     "                     записать в ФОРМАТЕ: plt (по умолчанию), gpx, kml или\n"
     "                     geojson, с его расширением вместо \"plt\" (tracks_bin.gpx);\n"
     "                     точки с широтой больше 90 градусов, которых GPX, KML\n"
     "                     и GeoJSON не допускают, пропускаются, и их число\n"
     "                     сообщается в стандартный поток ошибок\n"
     "  -o, --output ПУТЬ  записать трек единственного ФАЙЛА в ПУТЬ;\n"
     "                     \"-\" выводит его в стандартный вывод\n"
     "  -h, --help         показать эту справку и выйти\n"
     "      --version      показать версию и выйти\n"
     "\n"
     "Сообщения выводятся в стандартный поток ошибок в виде \"tracks2plt: ФАЙЛ: что\n"
     "случилось\", с причиной от системы после ещё одного двоеточия, если она есть,\n"
     "например \"tracks2plt: day1/tracks.bin: не могу открыть файл для чтения: ...\".\n"
     "Они на русском, если LC_ALL, LC_MESSAGES или LANG (первая заданная) называет\n"
     "русский язык, иначе на английском.\n"
     "\n"
     "Код возврата: 0, если все файлы преобразованы, 1, если с каким-либо файлом\n"
     "была проблема (ошибка чтения или записи завершает работу), 2 при ошибке\n"
     "в параметрах.\n"},
    {"Try 'tracks2plt --help' for more information.\n", "Подробнее: 'tracks2plt --help'.\n"},
    {"option requires an argument -- ", "параметру нужно значение -- "},
    {"more than one output given: ", "задано больше одного вывода: "},
    {"more than one format given: ", "задано больше одного формата: "},
    {"FORMAT must be plt, gpx, kml or geojson, not ", "ФОРМАТ должен быть plt, gpx, kml или geojson, а не "},
    {"unrecognized option ", "неизвестный параметр "},
    {"no FILE given", "не задан ФАЙЛ"},
    {"-o takes a single FILE", "с -o можно задать только один ФАЙЛ"},
    {"cannot open", "не могу открыть файл для чтения"},
    {"cannot create", "не могу открыть файл для вывода"},
    {"no tracks in this file", "треков в файле не содержится"},
    {"read error", "ошибка чтения"},
    {"write error", "ошибка записи"},
    {"standard output", "стандартный вывод"},
    {"%s point with latitude above 90 degrees left out", "пропущено точек с широтой больше 90 градусов: %s"},
    {"%s points with latitude above 90 degrees left out", "пропущено точек с широтой больше 90 градусов: %s"},
};
static_assert(sizeof kTexts / sizeof kTexts[0] == static_cast<int>(Text::count), "a text for every Text");

}  // namespace

const char* Say(Text text) {
    static const bool russian = UserSpeaksRussian();
    // Converted once, on first use.
    static std::string converted[static_cast<int>(Text::count)];
    static bool done[static_cast<int>(Text::count)] = {};
    const int index = static_cast<int>(text);
    if (!russian) return kTexts[index].english;
    if (!done[index]) {
        converted[index] = ForConsole(kTexts[index].russian);
        done[index] = true;
    }
    return converted[index].c_str();
}
