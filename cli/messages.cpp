#include "cli/messages.h"

#include "cli/console.h"

namespace {

struct Texts {
    const char* english;
    const char* russian;
};

// By Text, in order.
const Texts kTexts[] = {
    {"Usage: tracks2plt [OPTION]... FILE|FOLDER...\n", "Использование: tracks2plt [ПАРАМЕТР]... ФАЙЛ|ПАПКА...\n"},
    {"Convert tracks.bin track files into OziExplorer PLT track files,\n"
     "or into GPX, KML or GeoJSON tracks.\n"
     "\n"
     "Each FILE is written beside itself with \"_bin.plt\" in place of its extension\n"
     "(tracks.bin gives tracks_bin.plt); an existing file of that name is replaced.\n"
     "A FOLDER stands for every tracks.bin in it and below it, in any letter case,\n"
     "in the order of their paths as Explorer shows them (numbers as numbers, so\n"
     "day2 before day10; letter case ignored); links to folders are not followed.\n"
     "\n"
     "  -f, --format FORMAT  write FORMAT: plt (the default), gpx, kml or geojson,\n"
     "                       with its extension in place of \"plt\" (tracks_bin.gpx);\n"
     "                       points with a latitude above 90 degrees, which GPX,\n"
     "                       KML and GeoJSON cannot hold, are left out, and their\n"
     "                       number is reported on standard error\n"
     "  -o, --output PATH    write to PATH instead (\"-\": standard output), every\n"
     "                       file in the order given as one: a PLT of one track\n"
     "                       named PATH, each file after the first a new segment;\n"
     "                       a GPX, KML or GeoJSON track per file, named after its\n"
     "                       path (in GPX, files of one point are waypoints, first)\n"
     "      --simplify METRES\n"
     "                       leave out points while every point left out lies\n"
     "                       within METRES of the line through the points kept,\n"
     "                       measured on a sphere of the Earth's mean radius along\n"
     "                       great circles (within 0.5% of the WGS 84 ellipsoid);\n"
     "                       the first and last point of each file are kept, the\n"
     "                       others as they print without it; above 0, the points\n"
     "                       kept are reported on standard error, and 0 keeps\n"
     "                       every point and reports nothing\n"
     "      --drop-spikes    leave out the points of each spike: a point, or up to\n"
     "                       4 together, that leaves the track and comes back, by\n"
     "                       far more than the track's own steps around it (a\n"
     "                       first or last few points far from the rest count\n"
     "                       too); before simplifying\n"
     "      --break-at-jumps start a new segment after each jump: a step far longer\n"
     "                       than the track's own steps around it, after which the\n"
     "                       track goes on from where it landed (PLT: the break\n"
     "                       code; GPX: a new trkseg; KML: a MultiGeometry;\n"
     "                       GeoJSON: a MultiLineString)\n"
     "  -h, --help           show this help and exit\n"
     "      --version        show the version and exit\n"
     "\n"
     "PLT lines end in CR LF on every system, and the PLT's track name (line 5) is\n"
     "written in Windows-1251, as OziExplorer reads it, a character it lacks as\n"
     "\"?\". GPX, KML and GeoJSON are UTF-8 with LF line ends.\n"
     "\n"
     "Messages go to standard error as \"tracks2plt: FILE: what happened\", with\n"
     "the system's reason after another colon where it gave one, for example\n"
     "\"tracks2plt: day1/tracks.bin: cannot open: No such file or directory\".\n"
     "Bytes at the end of a file that make no whole record, and a file shorter\n"
     "than one record (which holds no point), are told of too, and so are a\n"
     "track's spikes and jumps, judged from its geometry alone (the first three\n"
     "of each named, with where and how far); they leave the status as it is.\n"
     "Without --drop-spikes and --break-at-jumps every point is written as it is.\n",
     "Преобразует файлы треков tracks.bin в файлы треков OziExplorer PLT\n"
     "или в треки GPX, KML и GeoJSON.\n"
     "\n"
     "Каждый ФАЙЛ записывается рядом с ним самим, с \"_bin.plt\" вместо расширения\n"
     "(из tracks.bin получается tracks_bin.plt); файл с таким именем заменяется.\n"
     "ПАПКА означает все файлы tracks.bin в ней и во вложенных папках (имя может\n"
     "быть написано любыми буквами) в порядке их путей, как в Проводнике (числа\n"
     "как числа, день2 раньше день10; без учёта регистра); в ссылки на папки\n"
     "программа не заходит.\n"
     "\n"
     "  -f, --format ФОРМАТ  записать в ФОРМАТЕ: plt (по умолчанию), gpx, kml или\n"
     "                       geojson, с его расширением вместо \"plt\"\n"
     "                       (tracks_bin.gpx);\n"
     "                       точки с широтой больше 90 градусов, которых GPX, KML\n"
     "                       и GeoJSON не допускают, пропускаются, и их число\n"
     "                       сообщается в стандартный поток ошибок\n"
     "  -o, --output ПУТЬ    записать в ПУТЬ (\"-\": в стандартный вывод), все файлы\n"
     "                       по порядку в один: в PLT один трек с именем ПУТЬ,\n"
     "                       каждый следующий файл с нового отрезка; в GPX, KML\n"
     "                       и GeoJSON трек на каждый файл, названный его путём\n"
     "                       (в GPX файлы из одной точки - путевые точки, первыми)\n"
     "      --simplify МЕТРЫ\n"
     "                       пропускать точки, пока каждая пропущенная лежит не\n"
     "                       дальше МЕТРОВ от линии через оставленные точки\n"
     "                       (расстояние - по дугам больших кругов на шаре\n"
     "                       среднего радиуса Земли, до 0,5% от эллипсоида\n"
     "                       WGS 84); первая и последняя точки каждого файла\n"
     "                       остаются, остальные записываются так же, как без\n"
     "                       него; если МЕТРЫ больше 0, число оставленных точек\n"
     "                       сообщается в стандартный поток ошибок, а 0\n"
     "                       оставляет все точки и ничего не сообщает\n"
     "      --drop-spikes    пропускать точки каждого выброса: точки (одной или до\n"
     "                       4 подряд), которая уходит от трека и возвращается,\n"
     "                       намного дальше собственных шагов трека вокруг неё\n"
     "                       (первые или последние точки вдали от остальных -\n"
     "                       тоже выброс); до упрощения\n"
     "      --break-at-jumps начинать новый отрезок после каждого скачка: шага\n"
     "                       намного длиннее шагов трека вокруг него, после\n"
     "                       которого трек идёт дальше оттуда, куда скакнул\n"
     "                       (PLT: код разрыва; GPX: новый trkseg; KML:\n"
     "                       MultiGeometry; GeoJSON: MultiLineString)\n"
     "  -h, --help           показать эту справку и выйти\n"
     "      --version        показать версию и выйти\n"
     "\n"
     "Строки PLT на любой системе кончаются на CR LF, а имя трека в PLT (строка 5)\n"
     "записывается в кодировке Windows-1251, как его читает OziExplorer; символ,\n"
     "которого в ней нет, становится \"?\". GPX, KML и GeoJSON - в UTF-8, строки\n"
     "кончаются на LF.\n"
     "\n"
     "Сообщения выводятся в стандартный поток ошибок в виде \"tracks2plt: ФАЙЛ: что\n"
     "случилось\", с причиной от системы после ещё одного двоеточия, если она есть,\n"
     "например \"tracks2plt: day1/tracks.bin: не могу открыть файл для чтения: ...\".\n"
     "О байтах в конце файла, не составляющих целой записи, о файле короче\n"
     "одной записи (в нём нет ни одной точки), а также о выбросах и скачках\n"
     "трека, найденных по одной его геометрии (первые три каждого вида - с тем,\n"
     "где и насколько), тоже сообщается; код возврата от этого не меняется.\n"
     "Без --drop-spikes и --break-at-jumps все точки записываются как есть.\n"},
    {nullptr, nullptr},
    {"\n"
     "Exit status:\n"
     "  0  every file converted\n"
     "  1  a file or folder had a problem (a read or write error ends the run); a\n"
     "     file without tracks still gets its output, a document without a track\n"
     "  2  a usage error\n"
     "\n"
     "Examples:\n"
     "  $ tracks2plt -f gpx -o week.gpx logs      # a week of daily logs as one GPX\n"
     "  $ tracks2plt --simplify 5 -f gpx -o trip.gpx trip/tracks.bin  # for a web map\n"
     "  tracks2plt: trip/tracks.bin: 351 of 20000 points kept (5 m)\n"
     "  $ tracks2plt --drop-spikes --break-at-jumps day3/tracks.bin\n"
     "  tracks2plt: day3/tracks.bin: 1 spike (point 9001, 39 km out and back)\n"
     "  tracks2plt: day3/tracks.bin: 1 point of spikes left out\n",
     "\n"
     "Код возврата:\n"
     "  0  все файлы преобразованы\n"
     "  1  с каким-либо файлом или папкой была проблема (ошибка чтения или записи\n"
     "     завершает работу); для файла без треков выходной файл всё равно\n"
     "     записывается: документ без трека\n"
     "  2  ошибка в параметрах\n"
     "\n"
     "Примеры:\n"
     "  $ tracks2plt -f gpx -o week.gpx logs      # логи за неделю в один GPX\n"
     "  $ tracks2plt --simplify 5 -f gpx -o trip.gpx trip/tracks.bin  # для веб-карты\n"
     "  tracks2plt: trip/tracks.bin: оставлено точек: 351 из 20000 (5 м)\n"
     "  $ tracks2plt --drop-spikes --break-at-jumps day3/tracks.bin\n"
     "  tracks2plt: day3/tracks.bin: выбросов: 1 (точка 9001, 39 км туда и обратно)\n"
     "  tracks2plt: day3/tracks.bin: пропущено точек выбросов: 1\n"},
    {"Try 'tracks2plt --help' for more information.\n",
     "По команде «tracks2plt --help» можно получить дополнительную информацию.\n"},
    {"invalid option -- '%s'", "недопустимый параметр -- «%s»"},
    {"option requires an argument -- '%s'", "параметр должен использоваться с аргументом -- %s"},
    {"option '%s' requires an argument", "для параметра «%s» требуется аргумент"},
    {"option '%s' doesn't allow an argument", "для параметра «%s» нельзя использовать аргумент"},
    {"unrecognized option '%s'", "параметр «%s» не распознан"},
    {"option '%s' is ambiguous; possibilities:%s", "двусмысленный параметр «%s»; возможные варианты:%s"},
    {"option '%s' given more than once", "параметр «%s» задан больше одного раза"},
    {"invalid argument '%s' for '%s'", "недопустимый аргумент «%s» для «%s»"},
    {"Valid arguments are: 'plt', 'gpx', 'kml', 'geojson'", "Допустимые аргументы: «plt», «gpx», «kml», «geojson»"},
    {"METRES is a distance in metres, 0 or more, such as 5 or 2.5",
     "МЕТРЫ - расстояние в метрах, 0 или больше, например 5 или 2.5"},
    {"missing file operand", "пропущен операнд, задающий файл"},
    {"cannot open", "не могу открыть файл для чтения"},
    {"cannot create", "не могу открыть файл для вывода"},
    {"cannot create: it is one of the files to convert",
     "не могу открыть файл для вывода: это один из преобразуемых файлов"},
    {"cannot list", "не могу прочитать папку"},
    {"the name cannot be written in the Windows code page", "имя не записывается в кодировке Windows"},
    {"no tracks.bin in this folder", "в папке нет ни одного файла tracks.bin"},
    {"no tracks in this file", "треков в файле не содержится"},
    {"a file in %s format, not a tracks.bin; nothing written", "файл в формате %s, а не tracks.bin; ничего не записано"},
    {"read error", "ошибка чтения"},
    {"write error", "ошибка записи"},
    {"standard output", "стандартный вывод"},
    {"%s point with latitude above 90 degrees left out", "пропущено точек с широтой больше 90 градусов: %s"},
    {"%s points with latitude above 90 degrees left out", "пропущено точек с широтой больше 90 градусов: %s"},
    {"the file is empty", "файл пуст"},
    {"the file is shorter than one record (%s of %s bytes)", "файл короче одной записи (байт: %s из %s)"},
    {"the last %s byte makes no whole record and was ignored",
     "последние байты (%s) не составляют целой записи и пропущены"},
    {"the last %s bytes make no whole record and were ignored",
     "последние байты (%s) не составляют целой записи и пропущены"},
    {"%s of %s points kept (%s m)", "оставлено точек: %s из %s (%s м)"},
    {"%s spike (%s)", "выбросов: %s (%s)"},
    {"%s spikes (%s)", "выбросов: %s (%s)"},
    {"point %s, %s km out and back", "точка %s, %s км туда и обратно"},
    {"points %s-%s, %s km out and back", "точки %s-%s, %s км туда и обратно"},
    {"%s jump (%s)", "скачков: %s (%s)"},
    {"%s jumps (%s)", "скачков: %s (%s)"},
    {"after point %s, %s km", "после точки %s, %s км"},
    {"...", "..."},
    {"%s point of spikes left out", "пропущено точек выбросов: %s"},
    {"%s points of spikes left out", "пропущено точек выбросов: %s"},
    {"the track broken at jumps: %s", "трек разорван на скачках: %s"},
    {".", ","},
};
static_assert(sizeof kTexts / sizeof kTexts[0] == static_cast<int>(Text::count), "a text for every Text");

}  // namespace

std::string Say(Text text, std::initializer_list<std::string> values) {
    static const bool russian = UserSpeaksRussian();
    // Our words converted once, on first use; the values (file names as the
    // system gave them, numbers) go in as they are.
    static std::string converted[static_cast<int>(Text::count)];
    static bool done[static_cast<int>(Text::count)] = {};
    const int index = static_cast<int>(text);
    const char* words = text == Text::helpLanguage ? LanguageRule(russian)
                        : russian                  ? kTexts[index].russian
                                                   : kTexts[index].english;
    if (russian) {
        if (!done[index]) {
            converted[index] = ForConsole(words);
            done[index] = true;
        }
        words = converted[index].c_str();
    }
    std::string said;
    const std::string* value = values.begin();
    for (const char* at = words; *at; ++at) {
        if (at[0] == '%' && at[1] == 's' && value != values.end()) {
            said += *value++;
            ++at;
        } else {
            said += *at;
        }
    }
    return said;
}
