/*
 * Turns the argument list of the command-line program into CliOptions, or into an error text.
 * Arguments are read left to right. Plain arguments become folders, switches are looked up in
 * flagSpecs and set a bool member, and options with a value are looked up in valueSpecs, whose
 * apply function stores the value and checks it. The first error ends parsing. Once every argument
 * is read, checkCombination rejects options that do not fit together. helpText returns the usage
 * text.
 */
#include "cli/CliOptions.h"

#include <charconv>
#include <string_view>

#include "platform/Translation.h"

namespace cli {

namespace {

using platform::formatted;
using platform::translated;

// More would only cost memory and switching: a scan waits for one disk or one server.
constexpr unsigned MaxThreads = 256;

// True only when the whole text is a base-10 integer that fits in int64_t. "12" gives 12, while
// "12k", " 12", "+5", "" and a number past the int64_t range give false. from_chars accepts a
// leading minus, so "-3" gives -3.
bool parseInteger(std::string_view text, int64_t& value)
{
    const char* end = text.data() + text.size();
    const auto [ptr, ec] = std::from_chars(text.data(), end, value);
    // The check ptr == end rejects trailing characters. With "12k", `value` has already been set
    // to 12 when false is returned; every caller turns false into an error, which ends parsing.
    return !text.empty() && ec == std::errc() && ptr == end;
}

// Sizes are plain byte counts with no unit suffix, and a negative count is rejected: "-1" gives
// false.
bool parseSize(std::string_view text, int64_t& value) { return parseInteger(text, value) && value >= 0; }

// Gives the column index in the order listed: "size" gives 2. The comparison is exact, so "Size"
// or any unknown name gives nullopt.
std::optional<unsigned> sortColumnOf(std::string_view name)
{
    constexpr std::string_view columns[] = {"name", "date", "size", "attributes", "streams"};
    for (unsigned i = 0; i < std::size(columns); ++i)
        if (name == columns[i])
            return i;
    return std::nullopt;
}

// Switches without a value.
struct FlagSpec {
    std::string_view name;
    // Pointer to the bool member of CliOptions that the switch sets.
    bool CliOptions::*member;
    // The value stored when the switch appears. It is false for the --no-* switches, which turn
    // off recursion and hidden entries.
    bool value;
};

// Lookup goes by exact name, so the order of entries does not matter. Repeating a switch simply
// sets the same value again.
constexpr FlagSpec flagSpecs[] = {
    {"--json", &CliOptions::json, true},
    {"--csv", &CliOptions::csv, true},
    {"--origin", &CliOptions::showOrigin, true},
    {"--overwrite", &CliOptions::overwrite, true},
    {"--descending", &CliOptions::descending, true},
    {"--case-sensitive", &CliOptions::caseSensitive, true},
    {"--contains-case", &CliOptions::containsCase, true},
    {"--no-recurse", &CliOptions::recurse, false},
    {"--no-hidden", &CliOptions::hidden, false},
    {"--remove-zone-identifier", &CliOptions::removeZoneIdentifier, true},
    {"--sidecars", &CliOptions::sidecars, true},
    {"--ntfs-system-files", &CliOptions::ntfsSystemFiles, true},
};

// Options with a value; `apply` returns an error text, empty when the value was taken.
struct ValueSpec {
    std::string_view name;
    // A plain function pointer, so the table entries below must be lambdas without captures.
    std::string (*apply)(CliOptions&, const std::string&);
};

// Each apply writes into the options before it checks the value, and a repeated option overwrites
// the earlier one. For example, "--sort name --sort size" leaves column 2.
const ValueSpec valueSpecs[] = {
    {"--sort",
     [](CliOptions& o, const std::string& v) {
         // An unknown name stores nullopt, which the next line turns into the error.
         o.sortColumn = sortColumnOf(v);
         return o.sortColumn
                    ? std::string()
                    : formatted("Unbekannte Sortierung: %1 (name, date, size, attributes, streams)", {v});
     }},
    {"--include",
     [](CliOptions& o, const std::string& v) {
         o.includeMasks = v;
         return std::string();
     }},
    {"--exclude",
     [](CliOptions& o, const std::string& v) {
         o.excludeMasks = v;
         return std::string();
     }},
    {"--contains",
     [](CliOptions& o, const std::string& v) {
         o.contains = v;
         // Given "--contains=", the empty text is stored and then rejected.
         return v.empty() ? translated("--contains braucht einen Text") : std::string();
     }},
    {"--min-size",
     [](CliOptions& o, const std::string& v) {
         return parseSize(v, o.minSize) ? std::string()
                                        : formatted("Ungültige Größe für --min-size: %1", {v});
     }},
    {"--max-size",
     [](CliOptions& o, const std::string& v) {
         return parseSize(v, o.maxSize) ? std::string()
                                        : formatted("Ungültige Größe für --max-size: %1", {v});
     }},
    {"--threads",
     [](CliOptions& o, const std::string& v) {
         const char* end = v.data() + v.size();
         // The count is parsed straight into o.threads and checked afterwards against 1 to
         // MaxThreads, so "0" and "257" are refused.
         const auto [ptr, ec] = std::from_chars(v.data(), end, o.threads);
         return !v.empty() && ec == std::errc() && ptr == end && o.threads >= 1 && o.threads <= MaxThreads
                    ? std::string()
                    : formatted("Ungültige Anzahl für --threads: %1 (1 bis %2)",
                                {v, std::to_string(MaxThreads)});
     }},
    {"--dump",
     [](CliOptions& o, const std::string& v) {
         // --dump and --extract also choose the command, and whichever comes last decides. Giving
         // both is refused later in checkCombination through the two paths.
         o.command = Command::Dump;
         o.dumpPath = v;
         return v.empty() ? translated("--dump braucht einen Pfad") : std::string();
     }},
    {"--stream",
     [](CliOptions& o, const std::string& v) {
         o.streamName = v;
         return v.empty() ? translated("--stream braucht einen Namen") : std::string();
     }},
    {"--zone",
     [](CliOptions& o, const std::string& v) {
         // Parsed into a local first, so o.zone is assigned only after the text has parsed. This
         // accepts any integer.
         int64_t zone = 0;
         if (!parseInteger(v, zone))
             return formatted("Ungültige Zone: %1 (eine Zahl, z. B. 3 für Internet)", {v});
         o.zone = zone;
         return std::string();
     }},
    {"--extract",
     [](CliOptions& o, const std::string& v) {
         o.command = Command::Extract;
         o.extractPath = v;
         return v.empty() ? translated("--extract braucht einen Pfad") : std::string();
     }},
    {"--output",
     [](CliOptions& o, const std::string& v) {
         o.outputPath = v;
         return v.empty() ? translated("--output braucht einen Dateinamen") : std::string();
     }},
};

// A linear search over a fixed table, with N deduced from the array reference. It returns a
// pointer into the static table, or null when no name matches exactly.
template <typename Option, size_t N>
const Option* findSpec(const Option (&specs)[N], std::string_view name)
{
    for (const Option& s : specs)
        if (s.name == name)
            return &s;
    return nullptr;
}

// Combinations that make no sense, checked once every argument is read.
std::string checkCombination(const CliOptions& o)
{
    // The checks run in a fixed order and the first one that fails gives the message, so a command
    // line with several faults reports only one of them.
    if (!o.dumpPath.empty() && !o.extractPath.empty())
        return translated("--dump und --extract schließen einander aus");
    // Extracting reads one stream of one path: it takes no folders and needs both --stream and
    // --output.
    if (o.command == Command::Extract) {
        if (!o.folders.empty())
            return formatted("--extract nimmt keine Ordner: %1", {o.folders.front()});
        if (!o.streamName)
            return translated("--extract braucht --stream NAME");
        if (!o.outputPath)
            return translated("--extract braucht --output DATEI (oder - für die Standardausgabe)");
        return {};
    }
    // This point is reached only when the command is not Extract, so --output and --overwrite are
    // refused here.
    if (o.outputPath || o.overwrite)
        return formatted("%1 gilt nur zusammen mit --extract", {o.outputPath ? "--output" : "--overwrite"});
    // A dump takes no folders; --stream is optional for it.
    if (o.command == Command::Dump) {
        if (!o.folders.empty())
            return formatted("--dump nimmt keine Ordner: %1", {o.folders.front()});
        return {};
    }
    // From here on the command is a search.
    if (o.streamName)
        return translated("--stream gilt nur zusammen mit --dump oder --extract");
    if (o.json && o.csv)
        return translated("--json und --csv schließen einander aus");
    if (o.folders.empty())
        return translated("Kein Ordner angegeben");
    // For example, "--min-size 100 --max-size 10" is refused.
    if (o.minSize > o.maxSize)
        return translated("--min-size ist größer als --max-size");
    return {};
}

}  // namespace

// Parsing stops and returns at the first error, leaving the options as far as they were read. Help
// returns at once, without the combination check.
ParseResult parseCommandLine(const std::vector<std::string>& args)
{
    ParseResult result;
    CliOptions& o = result.options;
    bool optionsEnded = false;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        // Empty arguments, arguments that do not start with '-', and a lone "-" are folders. After
        // "--" every argument is a folder, so "-- --json" gives a folder named "--json".
        if (optionsEnded || arg.empty() || arg[0] != '-' || arg == "-") {
            o.folders.push_back(arg);
            continue;
        }
        if (arg == "--") {
            optionsEnded = true;
            continue;
        }
        // Help wins over everything after it; arguments that follow are not looked at.
        if (arg == "--help" || arg == "-h") {
            o.command = Command::Help;
            return result;
        }
        // The argument is split at its first '=': "--include=a=b" gives the name --include and the
        // value "a=b". Without '=', the name is the whole argument.
        const size_t equals = arg.find('=');
        const std::string name = arg.substr(0, equals);
        if (const FlagSpec* f = findSpec(flagSpecs, name)) {
            // A switch with "=", such as "--json=1", is refused.
            if (equals != std::string::npos) {
                result.error = formatted("Option %1 nimmt keinen Wert", {name});
                return result;
            }
            o.*(f->member) = f->value;
            continue;
        }
        const ValueSpec* valueSpec = findSpec(valueSpecs, name);
        if (!valueSpec) {
            result.error = formatted("Unbekannte Option: %1", {name});
            return result;
        }
        std::string value;
        // "--name=" gives an empty value, which the apply function then judges.
        if (equals != std::string::npos) {
            value = arg.substr(equals + 1);
        } else if (i + 1 < args.size()) {
            // Without '=', the next argument is consumed whatever it looks like: "--include
            // --json" sets the masks to "--json".
            value = args[++i];
        } else {
            // The option was the last argument, so no value is left for it.
            result.error = formatted("Option %1 braucht einen Wert", {name});
            return result;
        }
        result.error = valueSpec->apply(o, value);
        if (!result.error.empty())
            return result;
    }
    // Combinations can only be judged here, after every argument is read, because options may come
    // in any order.
    result.error = checkCombination(o);
    return result;
}

std::string helpText()
{
    // The usage text names the options of the tables above, so an option added there needs its
    // line here too.
    return translated(R"(Aufruf: qenads-cli [Optionen] ORDNER...
        qenads-cli [Optionen] ABBILD-ODER-GERÄT [ORDNER-DARIN]
        qenads-cli --dump PFAD [--stream NAME]
        qenads-cli --extract PFAD --stream NAME --output DATEI

Durchsucht die Ordner und alle Unterordner (versteckte eingeschlossen) nach
Dateien und Ordnern mit benannten Datenströmen (Alternate Data Streams) und
gibt je Treffer eine Zeile aus: Pfad, Datum, Größe, Attribute und Streams,
durch Tabulatoren getrennt. Steuerzeichen in Namen erscheinen als #Code
(#9 für den Tabulator), so bleibt jeder Treffer eine Zeile.

Ein NTFS-Abbild oder -Gerät (Linux) wird direkt gelesen, nur lesend; seine
Treffer heißen ABBILD@OFFSET//PFAD-DARIN, z. B. /home/ich/win.img@0//Users/a,
und --dump und --extract nehmen diese Form.

Ausgabe:
  --json              JSON Lines: ein Objekt je Treffer (path, isFolder, date,
                      size, attributes, attrText, streams mit name, rawName,
                      platformName, size, streamId, type); Bytes, die kein
                      gültiges UTF-8 sind, erscheinen als \udcXX; mit
                      Herkunft (origin mit zoneId, zone, hostUrl,
                      referrerUrl), wo ein Treffer sie trägt; eine
                      unbekannte Streamgröße ist null (mit sizeAbove: 65536),
                      streamsIncomplete: true, wo sich nicht alle Streams
                      auflisten ließen; direkt aus einem Laufwerk gelesene
                      Treffer mit volume (path, offset, partition, kind),
                      pathInVolume, mftRecord und mftSequence
  --csv               CSV für Tabellenprogramme (UTF-8 mit BOM): eine Zeile
                      je Stream mit Pfad, Datum, Größe, Attributen, Stream,
                      Streamgröße und Zone
  --origin            in der Textausgabe eine Spalte mit der Herkunft: Zone
                      und Adressen aus Zone.Identifier oder den Marken
                      user.xdg.origin.url und user.xdg.referrer.url
  --sort SPALTE       sortieren nach name, date, size, attributes oder streams
  --descending        absteigend sortieren (ohne --sort nach dem Namen)

Filter (Masken, Größe und Inhalt gelten nur für Dateien):
  --include MASKEN    nur Dateien, deren Name auf eine Maske passt
  --exclude MASKEN    Dateien, deren Name auf eine Maske passt, auslassen
  --case-sensitive    Masken mit Groß-/Kleinschreibung vergleichen
  --min-size N        nur Dateien mit mindestens N Bytes
  --max-size N        nur Dateien mit höchstens N Bytes
  --contains TEXT     nur Dateien, deren Inhalt TEXT enthält
  --contains-case     TEXT mit Groß-/Kleinschreibung suchen
  --no-recurse        keine Unterordner durchsuchen
  --no-hidden         versteckte Dateien und Ordner auslassen
  --zone N            nur Treffer, deren Zone.Identifier die Zone N nennt
                      (0 Lokaler Computer, 1 Lokales Intranet,
                      2 Vertrauenswürdige Sites, 3 Internet,
                      4 Eingeschränkte Sites)
Masken werden durch "," oder ";" getrennt, z. B. "*.exe;*.dll"; "*" passt auf
beliebig viele Zeichen, "?" auf eines.

Suche:
  --threads N         die Streams mit N Threads abfragen (Voreinstellung: nach
                      der Zahl der Prozessoren); das Ergebnis ist mit jeder
                      Anzahl dasselbe
  --ntfs-system-files auf direkt gelesenen NTFS-Laufwerken auch deren eigene
                      Dateien ($MFT, $Extend und was darin liegt)
  --sidecars          Begleitdateien einbeziehen: eine gewöhnliche Datei
                      NAME:Zone.Identifier, die Windows beim Kopieren in ein
                      Linux-Dateisystem des WSL neben NAME legt, gilt als
                      Stream Zone.Identifier von NAME (fehlt NAME, als
                      eigener Treffer); auch für --dump, --extract und
                      --remove-zone-identifier

Aktionen:
  --remove-zone-identifier
                      nach der Suche den Stream Zone.Identifier jedes Treffers
                      entfernen; jede Entfernung und jeder Fehler wird auf der
                      Fehlerausgabe gemeldet
  --dump PFAD         Inhalt der Datei als Hex-Dump ausgeben
  --stream NAME       mit --dump oder --extract: den Stream NAME, z. B.
                      Zone.Identifier oder :Zone.Identifier:$DATA; trägt die
                      Datei ihn in zwei Schreibweisen, wählt der Name aus
                      platformName (etwa user.Zone.Identifier) einen
  --extract PFAD      mit --stream und --output: die Bytes eines Streams
                      unverändert in eine Datei schreiben
  --output DATEI      mit --extract: die Zieldatei; - für die Standardausgabe.
                      Die Datei entsteht erst, wenn alle Bytes geschrieben
                      sind; eine vorhandene wird nicht ersetzt
  --overwrite         mit --extract: eine vorhandene Zieldatei ersetzen
  -h, --help          diese Hilfe

Fortschritt, Meldungen und die Zusammenfassung stehen auf der Fehlerausgabe.

Exit-Status: 0 Treffer gefunden (oder Hex-Dump und Stream ausgegeben),
1 keine Treffer, 2 Fehler (auch wenn ein Ordner fehlt, ein Zone.Identifier
nicht entfernt oder ein Stream nicht gelesen werden konnte), 130 abgebrochen
mit Strg+C.
)");
}

}  // namespace cli
