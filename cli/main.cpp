// qenads-cli: the scan for named streams from a terminal. See `qenads-cli --help`.
#include <exception>
#include <iostream>
#include <string>
#include <vector>

#include "cli/CliOptions.h"
#include "cli/DumpCommand.h"
#include "cli/ExtractCommand.h"
#include "cli/ScanCommand.h"
#include "cli/TerminalText.h"
#include "platform/Console.h"
#include "platform/Translation.h"

namespace {

// Hit lines always pass the terminal's escape, as every message does. JSON escapes every control
// character itself. CSV keeps a name's characters for the spreadsheet, and only a terminal that
// shows it gets them escaped.
int runScan(const cli::CliOptions& options, std::ostream& err)
{
    const bool escaped = !options.json && (!options.csv || platform::stdoutIsTerminal());
    if (!escaped)
        return cli::runScan(options, std::cout, err, platform::stderrIsTerminal());
    cli::TerminalStream out(std::cout);
    return cli::runScan(options, out, err, platform::stderrIsTerminal());
}

}  // namespace

int main(int argc, char** argv)
{
    std::ios::sync_with_stdio(false);
    platform::prepareConsole();
    platform::useUserLanguage();
    cli::TerminalStream err(std::cerr);
    const cli::ParseResult parsed = cli::parseCommandLine(platform::commandLineArguments(argc, argv));
    if (!parsed.error.empty()) {
        err << "qenads-cli: " << parsed.error << cli::lineEnd
            << platform::translated("Hilfe: qenads-cli --help") << cli::lineEnd;
        return 2;
    }
    try {
        switch (parsed.options.command) {
            case cli::Command::Help:
                std::cout << cli::helpText();
                return 0;
            case cli::Command::Dump:
                // The dump shows every byte as a printable character of its own.
                return cli::runDump(parsed.options, std::cout, err);
            case cli::Command::Extract:
                return cli::runExtract(parsed.options, std::cout, err);
            case cli::Command::Scan:
                return runScan(parsed.options, err);
        }
    } catch (const std::exception& e) {
        err << "qenads-cli: " << platform::formatted("Fehler: %1", {e.what()}) << cli::lineEnd;
    }
    return 2;
}
