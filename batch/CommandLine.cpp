/*
 * Turns the batch tool's argument list into an Invocation and supplies the help texts. parse()
 * settles help, version and the command name first, then looks for -h or --help before any "--",
 * and only after that hands the rest to parseArguments, which splits options from positionals
 * against each command's own list of known names and switches. expectPositionals checks the
 * positional count, and the render branch then checks how its options combine. Selection::parse
 * turns --select into ranges that contains() and highest() read. Each refusal is a UsageError
 * carrying the command whose help explains it.
 */
#include "CommandLine.h"

#include <QHash>
#include <QRegularExpression>

#include <algorithm>

namespace CommandLine {

namespace {

// Shown for "import --help", "import -h" or "help import"; the JSON shape and exit code it
// promises are produced by the commands, not here.
QString importHelp()
{
    return QStringLiteral(
        "Kullanım: orvakimlik-batch import ÇALIŞMA_KİTABI [--mapping DOSYA]\n"
        "\n"
        "Çalışma kitabındaki kursiyerleri ana penceredeki \"Aktar\" komutuyla aynı biçimde aktarır\n"
        "(sütun ayarları her seferinde dosyadan yeniden okunur, eksik ayar \"Boş Geldi\" sayılır)\n"
        "ve kursiyer tablosunu standart çıktıya JSON olarak yazar: her satır için bir nesne, alanlar\n"
        "kendi adlarıyla; tarihler YYYY-AA-GG, boş alanlar null, RESIM bayt sayısı olarak.\n"
        "\n"
        "Aktarım bir hatayla durursa tablonun o anda tuttuğu satırlar yine yazılır, hata standart\n"
        "hataya yazılır ve çıkış kodu 1 olur.\n"
        "\n"
        "Seçenekler:\n"
        "  --mapping DOSYA   sütun ayar dosyası (verilmezse program klasöründeki ColoumSettings.ini)\n"
        "  -h, --help        bu yardım\n"
        "\n"
        "Örnek:\n"
        "  orvakimlik-batch import kurs.xlsx > kursiyerler.json\n");
}

// Describes every option that parse() accepts for render, so an option added to the known list at
// 359 needs a line here too.
QString renderHelp()
{
    return QStringLiteral(
        "Kullanım: orvakimlik-batch render ŞABLON ÇALIŞMA_KİTABI --out DOSYA.pdf\n"
        "                               [--mapping DOSYA] [--select all|N,M,…] [--photos KLASÖR\n"
        "                               [--photos-report DOSYA.json]] [--start-slot N] [--check]\n"
        "                               (--account DOSYA.json | --user AD)\n"
        "\n"
        "Çalışma kitabını \"Aktar\" gibi aktarır, seçilen kursiyerleri işaretler (SEC), fotoğrafları\n"
        "ekler, şablonu kursiyer tablosu (frxDBDataset1) ve merkezin hesap satırı (frxDBDataset2)\n"
        "üzerinden hazırlar ve önizlemedeki PDF dışa aktarımıyla aynı çiziciyle PDF'e yazar. PDF\n"
        "tek adımda yerine konur: bir hata olursa --out dosyası olduğu gibi kalır.\n"
        "\n"
        "Yazdırmadan önce şablon seçilen kursiyerlere karşı denetlenir (fotoğrafı olmayan, kutusuna\n"
        "sığmayan yazı, geçersiz T.C. Kimlik No, sırası bozuk tarihler, boş ya da aynı belge numarası,\n"
        "okunamayacak kadar sık QR kodu): bulunan her sorun standart hataya uyarı olarak yazılır ve\n"
        "PDF yine yazılır. --check ile sorunlar standart çıktıya yazılır ve bir sorun varsa PDF\n"
        "yazılmadan çıkış kodu 3 olur.\n"
        "\n"
        "Seçenekler:\n"
        "  --out DOSYA.pdf        yazılacak PDF (gerekli)\n"
        "  --mapping DOSYA        sütun ayar dosyası (verilmezse program klasöründeki ColoumSettings.ini)\n"
        "  --select all|N,M,…     yazdırılacak kursiyerler, SIRA numaralarıyla; aralık da olur: 1,3,5-8\n"
        "                         (verilmezse hepsi)\n"
        "  --photos KLASÖR        klasördeki resimler \"Fotoğrafları Yükle\" gibi seçilen kursiyerlere\n"
        "                         eşleştirilir: adında kursiyerin T.C. Kimlik No'su ya da adı soyadı\n"
        "                         geçen resim (büyük/küçük harf, Türkçe harfler, boşluk, _ ve - fark\n"
        "                         etmez); yüz bulunur, 15 : 19 vesikalık çerçeveyle kırpılır, JPEG\n"
        "                         kalite 90 saklanır. Okunamayan bir resim ya da bir kursiyere eşit\n"
        "                         uyan iki resim işi durdurur\n"
        "  --photos-report DOSYA.json\n"
        "                         fotoğraf özetini JSON olarak yazar: eşleşmeler (çerçeve, notlar),\n"
        "                         sorunlu dosyalar, fotoğrafsız kalan kursiyerler\n"
        "  --start-slot N         bir sayfada birkaç kart basan şablonda ilk sayfaya N. yerden başlar,\n"
        "                         üstteki N-1 yer boş kalır (yarısı kullanılmış kart sayfası için)\n"
        "  --check                yalnızca denetler: sorunları sekmeyle ayrılmış satırlar olarak\n"
        "                         standart çıktıya yazar; sorun varsa çıkış kodu 3, PDF yazılmaz;\n"
        "                         sorun yoksa --out verildiyse PDF'i yazar (--out gerekmez)\n"
        "  --account DOSYA.json   merkezin hesap satırı bir dosyadan: alan adı → metin, ör.\n"
        "                         {\"KURS_ADI\": \"…\", \"MESUL_MUDUR\": \"…\", \"IL_SAG_MUD1\": \"…\"}\n"
        "  --user AD              merkezin hesap satırı, programın bağlandığı veritabanından: şifre\n"
        "                         standart girdiden okunur (komut satırında asla verilmez), giriş\n"
        "                         penceresindeki gibi denetlenir; yanlışsa PDF yazılmaz\n"
        "  -h, --help             bu yardım\n"
        "\n"
        "Örnek:\n"
        "  orvakimlik-batch render \"Kimlik Kartı.fr3\" kurs.xlsx --out kartlar.pdf \\\n"
        "      --select 1-5 --photos fotograflar --account merkez.json\n"
        "  orvakimlik-batch render \"Kimlik Kartı.fr3\" kurs.xlsx --out kartlar.pdf --user merkez < sifre.txt\n");
}

// Returned by helpText for an empty or unrecognised topic, that is for "help", "-h" or "--help"
// given without a command.
QString programHelp()
{
    return QStringLiteral("Kullanım: orvakimlik-batch KOMUT [SEÇENEKLER]\n"
                          "\n"
                          "OrvaKimlik'in aktarımını ve yazdırmasını pencere açmadan yapar.\n"
                          "\n"
                          "Komutlar:\n"
                          "  import   çalışma kitabındaki kursiyerleri aktarır, kursiyer tablosunu JSON olarak yazar\n"
                          "  render   çalışma kitabındaki kursiyerlerin kartlarını ya da belgelerini PDF'e yazdırır\n"
                          "\n"
                          "Bir komutun yardımı: orvakimlik-batch KOMUT --help\n"
                          "\n"
                          "Seçenekler:\n"
                          "  -h, --help   bu yardım\n"
                          "  --version    sürüm\n"
                          "\n"
                          "Çıkış kodu: 0 başarılı, 1 iş bir hatayla durdu (hata standart hataya yazılır),\n"
                          "2 komut satırı hatalı, 3 render --check bir sorun buldu.\n");
}

// Used both on the first argument and as the predicate of std::any_of when parse() scans a
// command's arguments for a help request.
bool isHelp(const QString &argument)
{
    return argument == QLatin1String("-h") || argument == QLatin1String("--help");
}

// The result of one pass of parseArguments, before any command-specific checks.
struct Parsed
{
    QStringList positionals;
    QHash<QString, QString> options; // name without dashes -> value
    QStringList flags; // given switches, without dashes
};

// Options take a value ("--name VALUE" or "--name=VALUE") unless they are among FLAGS, which
// are switches. "--" ends the options.
Parsed parseArguments(const QString &command, const QStringList &arguments, const QStringList &known,
                      const QStringList &flags = {})
{
    Parsed parsed;
    bool optionsEnded = false;
    for (int i = 0; i < arguments.size(); ++i) {
        const QString &argument = arguments[i];
        // A lone "-", anything without a leading dash, and everything after "--" are positionals:
        // ["kurs.xlsx", "-", "--", "--out"] gives the positionals kurs.xlsx, - and --out.
        if (optionsEnded || argument == QLatin1String("-") || !argument.startsWith(QLatin1Char('-'))) {
            parsed.positionals.append(argument);
            continue;
        }
        // The "--" itself is dropped and never reaches the positionals.
        if (argument == QLatin1String("--")) {
            optionsEnded = true;
            continue;
        }
        QString name = argument;
        QString value;
        bool hasValue = false;
        // The "=" form is split only for long options and only when "=" is not the first
        // character: "--out=a.pdf" gives name "--out" and value "a.pdf", while "-x=1" keeps the
        // whole text as its name and is then refused as unknown.
        if (const int equals = argument.indexOf(QLatin1Char('='));
            equals > 0 && argument.startsWith(QLatin1String("--"))) {
            name = argument.left(equals);
            value = argument.mid(equals + 1);
            hasValue = true;
        }
        // Single-dash options get an empty bare name, so they never match a flag or a known option
        // and are refused below; "-h" never gets here because parse() handles it first.
        const QString bare = name.startsWith(QLatin1String("--")) ? name.mid(2) : QString();
        // Switches are checked before value options, so a switch given as "--check=yes" is refused
        // rather than read as a value, and a repeated switch is refused too.
        if (flags.contains(bare)) {
            if (hasValue)
                throw UsageError(QStringLiteral("%1 seçeneği bir değer almaz.").arg(name), command);
            if (parsed.flags.contains(bare))
                throw UsageError(QStringLiteral("%1 seçeneği bir kez verilebilir.").arg(name), command);
            parsed.flags.append(bare);
            continue;
        }
        if (bare.isEmpty() || !known.contains(bare))
            throw UsageError(QStringLiteral("%1 komutunun böyle bir seçeneği yok: %2").arg(command, name), command);
        // The value comes from the next argument unless that starts with "--": "--out --check" is
        // refused instead of taking --check as a file name, while a value such as "-5" or "-" is
        // accepted.
        if (!hasValue) {
            if (i + 1 >= arguments.size() || arguments[i + 1].startsWith(QLatin1String("--")))
                throw UsageError(QStringLiteral("%1 seçeneği bir değer ister.").arg(name), command);
            value = arguments[++i];
        }
        // Refusing empty values lets the commands read an empty option as "not given", which the
        // render checks from 374 on depend on.
        if (value.isEmpty())
            throw UsageError(QStringLiteral("%1 seçeneğinin değeri boş olamaz.").arg(name), command);
        if (parsed.options.contains(bare))
            throw UsageError(QStringLiteral("%1 seçeneği bir kez verilebilir.").arg(name), command);
        parsed.options.insert(bare, value);
    }
    return parsed;
}

// NAMES holds the placeholders of the expected positionals; the first missing one or the first
// extra argument is named. For import with no workbook, names[0], "ÇALIŞMA_KİTABI", appears in the
// message.
void expectPositionals(const QString &command, const QStringList &given, const QStringList &names)
{
    if (given.size() < names.size())
        throw UsageError(QStringLiteral("%1 komutu için %2 verilmedi.").arg(command, names[given.size()]), command);
    if (given.size() > names.size())
        throw UsageError(QStringLiteral("%1 komutu için fazla argüman: %2").arg(command, given[names.size()]), command);
}

} // namespace

// An empty range list means every row, which is what isAll() tests. Otherwise each comma-separated
// part is one number or an N-M range, with optional spaces: "1,3,5-8" becomes (1,1), (3,3) and
// (5,8).
Selection Selection::parse(const QString &text)
{
    Selection selection;
    if (text.trimmed().compare(QLatin1String("all"), Qt::CaseInsensitive) == 0)
        return selection;
    // At most nine digits keep toInt() within int, since 999999999 is below 2147483647, so the
    // conversions below cannot fail on size.
    static const QRegularExpression item(QStringLiteral("^\\s*(\\d{1,9})\\s*(?:-\\s*(\\d{1,9})\\s*)?$"));
    const QStringList parts = text.split(QLatin1Char(','));
    for (const QString &part : parts) {
        const QRegularExpressionMatch match = item.match(part);
        const auto bad = [&text, &part](const QString &why) {
            return UsageError(QStringLiteral("--select değeri geçersiz: \"%1\" (\"%2\" %3). Örnek: all ya da 1,3,5-8")
                                  .arg(text, part.trimmed(), why),
                              QStringLiteral("render"));
        };
        // An empty part, as in "1,,2" or a trailing comma, does not match and is refused.
        if (!match.hasMatch())
            throw bad(QStringLiteral("bir SIRA numarası ya da N-M aralığı değil"));
        const int first = match.captured(1).toInt();
        // A single number becomes the one-row range first..first.
        const int last = match.captured(2).isEmpty() ? first : match.captured(2).toInt();
        // A part of "0" is refused here, and so is "0-3".
        if (first < 1)
            throw bad(QStringLiteral("SIRA numaraları 1'den başlar"));
        // A reversed range such as "8-5" is refused.
        if (last < first)
            throw bad(QStringLiteral("aralığın sonu başından küçük"));
        // Ranges are kept as given, overlaps and repeats included: "1-3,2" stores both, which
        // contains() handles without harm.
        selection.m_ranges.append({first, last});
    }
    return selection;
}

// Scans the ranges in order: with "1,5-8", 6 gives true and 4 gives false; "all" gives true for
// any number.
bool Selection::contains(int sira) const
{
    if (isAll())
        return true;
    return std::any_of(m_ranges.cbegin(), m_ranges.cend(),
                       [sira](const QPair<int, int> &range) { return range.first <= sira && sira <= range.second; });
}

// With no ranges ("all") the loop does not run and the result is 0; "1,5-8,3" gives 8.
int Selection::highest() const
{
    int highest = 0;
    for (const auto &range : m_ranges)
        highest = qMax(highest, range.second);
    return highest;
}

Invocation parse(const QStringList &arguments)
{
    Invocation invocation;
    // An empty argument list is refused without a command, so the program's own help fits the
    // error.
    if (arguments.isEmpty())
        throw UsageError(QStringLiteral("Komut verilmedi."));
    const QString &first = arguments.first();
    // After "help" or -h/--help, only the second argument is looked at, and it must be one of the
    // two commands.
    if (isHelp(first) || first == QLatin1String("help")) {
        invocation.action = Invocation::Action::Help;
        if (arguments.size() > 1) {
            invocation.helpTopic = arguments[1];
            if (invocation.helpTopic != QLatin1String("import") && invocation.helpTopic != QLatin1String("render"))
                throw UsageError(QStringLiteral("Bilinmeyen komut: %1").arg(invocation.helpTopic));
        }
        return invocation;
    }
    // --version is recognised only as the first argument; anywhere else parseArguments refuses it
    // as unknown.
    if (first == QLatin1String("--version")) {
        invocation.action = Invocation::Action::Version;
        return invocation;
    }
    // A first argument that looks like an option gets a message saying the command must come
    // first.
    if (first != QLatin1String("import") && first != QLatin1String("render")) {
        if (first.startsWith(QLatin1Char('-')))
            throw UsageError(
                QStringLiteral("Önce bir komut verilmeli (import ya da render), sonra seçenekler: %1").arg(first));
        throw UsageError(QStringLiteral("Bilinmeyen komut: %1").arg(first));
    }

    // Help anywhere before "--" wins over every other check, so "render --help" with missing files
    // still shows help; after "--", a "-h" is kept as a positional.
    const QStringList rest = arguments.mid(1);
    const int end = int(rest.indexOf(QStringLiteral("--")));
    const QStringList beforeEnd = end < 0 ? rest : rest.mid(0, end);
    if (std::any_of(beforeEnd.cbegin(), beforeEnd.cend(), isHelp)) {
        invocation.action = Invocation::Action::Help;
        invocation.helpTopic = first;
        return invocation;
    }

    // Import knows only --mapping and has no switches.
    if (first == QLatin1String("import")) {
        const Parsed parsed = parseArguments(first, rest, {QStringLiteral("mapping")});
        expectPositionals(first, parsed.positionals, {QStringLiteral("ÇALIŞMA_KİTABI")});
        invocation.action = Invocation::Action::Import;
        invocation.import.workbook = parsed.positionals[0];
        invocation.import.mapping = parsed.options.value(QStringLiteral("mapping"));
        return invocation;
    }

    // --check is render's only switch; every other render option takes a value.
    const Parsed parsed = parseArguments(first, rest,
                                         {QStringLiteral("out"), QStringLiteral("mapping"), QStringLiteral("select"),
                                          QStringLiteral("photos"), QStringLiteral("photos-report"),
                                          QStringLiteral("account"), QStringLiteral("user"),
                                          QStringLiteral("start-slot")},
                                         {QStringLiteral("check")});
    expectPositionals(first, parsed.positionals, {QStringLiteral("ŞABLON"), QStringLiteral("ÇALIŞMA_KİTABI")});
    invocation.action = Invocation::Action::Render;
    RenderOptions &render = invocation.render;
    render.templatePath = parsed.positionals[0];
    render.workbook = parsed.positionals[1];
    render.out = parsed.options.value(QStringLiteral("out"));
    render.mapping = parsed.options.value(QStringLiteral("mapping"));
    render.photos = parsed.options.value(QStringLiteral("photos"));
    render.photosReport = parsed.options.value(QStringLiteral("photos-report"));
    // --photos-report summarises the photo matching, so it is refused unless --photos is also
    // given.
    if (!render.photosReport.isEmpty() && render.photos.isEmpty())
        throw UsageError(QStringLiteral("--photos-report yalnız --photos KLASÖR ile birlikte verilebilir."), first);
    render.account.file = parsed.options.value(QStringLiteral("account"));
    render.account.user = parsed.options.value(QStringLiteral("user"));
    render.check = parsed.flags.contains(QStringLiteral("check"));
    // The value is trimmed before conversion; "0", "-1" (which parseArguments lets through because
    // it has a single dash) and "abc" are all refused.
    if (parsed.options.contains(QStringLiteral("start-slot"))) {
        const QString slot = parsed.options.value(QStringLiteral("start-slot"));
        bool ok = false;
        render.startSlot = slot.trimmed().toInt(&ok);
        if (!ok || render.startSlot < 1)
            throw UsageError(
                QStringLiteral("--start-slot değeri 1 ya da daha büyük bir tam sayı olmalı: \"%1\"").arg(slot), first);
    }
    // --out may be left out only with --check.
    if (render.out.isEmpty() && !render.check)
        throw UsageError(QStringLiteral("render komutu için --out DOSYA.pdf verilmedi."), first);
    // Exactly one account source is needed: with neither given the first message is used, with
    // both the second. The equality test works because parseArguments never stores an empty value.
    if (render.account.file.isEmpty() == render.account.user.isEmpty())
        throw UsageError(
            render.account.file.isEmpty()
                ? QStringLiteral("render komutu için merkezin hesabı verilmedi: --account DOSYA.json ya da "
                                 "--user AD")
                : QStringLiteral("--account ile --user birlikte verilemez: merkezin hesabı ya bir "
                                 "dosyadan ya da veritabanından gelir."),
            first);
    // The selection is parsed last, so errors in the other options are reported first; without
    // --select the default Selection means every row.
    if (parsed.options.contains(QStringLiteral("select")))
        render.selection = Selection::parse(parsed.options.value(QStringLiteral("select")));
    return invocation;
}

// Any other text, including an empty one, gives the program's help.
QString helpText(const QString &command)
{
    if (command == QLatin1String("import"))
        return importHelp();
    if (command == QLatin1String("render"))
        return renderHelp();
    return programHelp();
}

} // namespace CommandLine
